#pragma once
// The music controls of the selected recording: a header with the track's name (or "No track"),
// a hint and a button that removes the track, which also takes a dropped audio file; a grid of
// chips for the built-in tracks, the online search and a file of the user's; and, once a track
// of more than a second is in place, the bar that picks the section that plays. Every change
// goes through the model's music operations; the view keeps only which built-in track is being
// generated and whether the search sheet is open. GUI thread only; the model outlives the view.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/system/QueuedResults.h"
#include "app/music/MusicLibrary.h"

class QDialog;
class QGridLayout;
class QLabel;
class QToolButton;

namespace mirvo::app {

class AppModel;
class MusicChip;
class MusicTrimBar;

class MusicSection final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kRowSpacing = 10;  // between the header, the chips and the bar
    static constexpr int kHeaderSpacing = 10;
    static constexpr int kChipSpacing = 6;
    static constexpr int kBarHeight = 22;
    static constexpr int kBarPadding = 2;
    // A track must be longer than this for its section to be picked.
    static constexpr double kLeastBarDuration = 1.0;

    // What the section reaches outside itself through; an empty one takes the default.
    struct Services {
        // Makes the online search sheet with the section as its parent; empty (the default), or
        // none made: "Find online…" does nothing.
        std::function<QDialog*(QWidget* parent)> makeSearchSheet;
        // Asks the user for an audio file; none when cancelled. Default: the system's file
        // dialog, run modally, offering audio files.
        std::function<std::optional<std::filesystem::path>(QWidget* parent)> pickFile;
        // Makes a built-in track's file off the GUI thread and hands it (none on failure) back
        // through the results. Default: MusicLibrary::ensureInBackground.
        std::function<void(const MusicLibrary::Track&, QueuedResults,
                           std::function<void(std::optional<std::filesystem::path>)>)>
            generateTrack;
    };

    explicit MusicSection(AppModel& model, Services services = {}, QWidget* parent = nullptr);
    ~MusicSection() override;

    // Generates the built-in track's file when it is missing and installs it as the selected
    // recording's music; while it runs, every track chip is disabled and this one reads "…". A
    // track that cannot be made changes nothing.
    void useTrack(const MusicLibrary::Track& track);
    // Lets the user choose an audio file and installs it.
    void pickMusic();
    // Opens the search sheet, window-modal, unless one is open or none can be made.
    void openSearch();

    const std::optional<QString>& generatingTrack() const { return m_generatingTrack; }
    bool showSearch() const { return m_searchSheet != nullptr; }

  private:
    void showTrack();
    void showChips();

    AppModel& m_model;
    Services m_services;
    QueuedResults m_results{this};
    std::optional<QString> m_generatingTrack;
    QDialog* m_searchSheet = nullptr;

    QLabel* m_status = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_hint = nullptr;
    QToolButton* m_remove = nullptr;
    std::vector<MusicChip*> m_trackChips;  // in the order of MusicLibrary::all()
    MusicChip* m_findOnline = nullptr;
    MusicChip* m_chooseFile = nullptr;
    QWidget* m_barRow = nullptr;
    MusicTrimBar* m_bar = nullptr;
};

}  // namespace mirvo::app
