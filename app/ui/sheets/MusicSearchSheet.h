#pragma once
// The sheet that finds Creative-Commons music online: the user searches, listens to a result in
// place and picks one with "Use", which downloads it, installs it as the selected recording's
// music and saves its credit beside it. Progress and failures show in the sheet's own note.
// Window-modal, fixed size, dark; Escape and "Close" close it and stop the preview, as does any
// hiding. Closing only hides it: the opener deletes it (deleteLater on finished). Answers that
// arrive once it is closed or deleted are dropped: a late download installs nothing. GUI thread
// only.
#include <QDialog>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/music/MusicSearch.h"
#include "platform/StreamPlayer.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace mirvo::app {

class AppModel;
class GlowButton;

class MusicSearchSheet final : public QDialog {
    Q_OBJECT

  public:
    MusicSearchSheet(AppModel& model, MusicSearch& search, platform::StreamPlayerFactory players,
                     QWidget* parent = nullptr);
    ~MusicSearchSheet() override;

    // The line under a result's title: creator (or "Unknown"), duration as m:ss (empty when
    // unknown) and licence, between " · ".
    static QString details(const OnlineTrack& track);
    // Milliseconds as whole minutes and remaining whole seconds, "3:05"; empty when unknown.
    static QString durationText(std::optional<std::int64_t> milliseconds);

    void runSearch();
    void togglePreview(const OnlineTrack& track);
    void stopPreview();
    void use(const OnlineTrack& track);

    void done(int result) override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    struct Row {
        QString id;
        GlowButton* use;
        QToolButton* preview;
    };

    QString query() const;
    void searched(std::vector<OnlineTrack> tracks, std::exception_ptr error);
    void downloaded(const OnlineTrack& track, const std::filesystem::path& bundle,
                    const std::filesystem::path& file, std::exception_ptr error);
    void setNote(std::optional<QString> note);
    void showRows();
    void refresh();

    AppModel& m_model;
    MusicSearch& m_search;
    platform::StreamPlayerFactory m_players;

    bool m_searching = false;
    std::uint64_t m_closings = 0;  // counts closings: an answer for an earlier opening is dropped
    std::vector<OnlineTrack> m_results;
    std::optional<QString> m_usingTrackID;
    std::unique_ptr<platform::StreamPlayer> m_previewPlayer;
    std::optional<QString> m_previewingID;

    QLineEdit* m_query;
    GlowButton* m_searchButton;
    QLabel* m_note;
    QVBoxLayout* m_list;
    std::vector<Row> m_rows;
};

}  // namespace mirvo::app
