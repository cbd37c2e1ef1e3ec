#pragma once
// The export sheet: the format, resolution and frame rate of the next export (written straight
// into the settings), the canvas it will have, where it goes, and the actions on the recording's
// last export. It shows the model live and holds nothing of its own: the chosen destination is
// the model's exportDestination. The Export button hands over to exportFromSheet, which closes
// the sheet; the other ways of closing are the presenter's. Window-modal, 520 wide, as tall as
// its content, always dark. GUI thread only.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/model/settings/AppSettings.h"

class QLabel;
class QCheckBox;

namespace mirvo::app {

class AppStatus;
class ExportJobs;
class RecordingLibrary;
class SettingsStore;
class ElidedLabel;
class GlowButton;
class SegmentedPicker;

class ExportSheet final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 520;

    // What the save dialog is asked for: one file type (its filter and suffix), starting in
    // `folder` with `fileName` (without the suffix) suggested.
    struct SaveRequest {
        std::filesystem::path folder;
        QString fileName;
        QString filter;
        QString suffix;
        bool operator==(const SaveRequest&) const = default;
    };
    // Runs a modal save dialog over `parent`; none when the user cancels.
    using FileChooser =
        std::function<std::optional<std::filesystem::path>(QWidget& parent, const SaveRequest&)>;
    // The desktop's save dialog.
    static FileChooser systemFileChooser();

    ExportSheet(AppStatus& status, SettingsStore& settings, RecordingLibrary& recordings,
                ExportJobs& jobs, FileChooser chooseFile, QWidget* parent = nullptr);

    // "16:9 · 1920×1080": the aspect's label and the export canvas of these settings.
    static QString canvasText(AppSettings::Aspect aspect, AppSettings::Resolution resolution);
    // A recording's name as a file name: "/", ":" and control characters become "-".
    static QString suggestedFileName(const QString& name);
    // `path` with a leading `home` folder written "~"; any other path as it is.
    static QString homeRelative(const QString& path, const QString& home);

    // Choose… and Reset.
    void chooseDestination();
    void resetDestination();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void changeSettings(const std::function<void(AppSettings&)>& change);
    void refresh();

    AppStatus& m_status;
    SettingsStore& m_settings;
    RecordingLibrary& m_recordings;
    ExportJobs& m_jobs;
    FileChooser m_chooseFile;
    QLabel* m_subtitle;
    SegmentedPicker* m_format;
    SegmentedPicker* m_resolution;
    SegmentedPicker* m_fps;
    QLabel* m_canvas;
    QLabel* m_gifNote;
    ElidedLabel* m_destination;
    QLabel* m_fileName;
    GlowButton* m_choose;
    GlowButton* m_reset;
    QCheckBox* m_reveal;
    QWidget* m_lastExport;
    GlowButton* m_share;
    GlowButton* m_makeGif;
    QLabel* m_staleNote;
    GlowButton* m_export;
};

}  // namespace mirvo::app
