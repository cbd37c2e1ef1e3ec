#pragma once
// The user's settings as the model holds them: read from "settings.json" at start-up and written
// whole at every change. The effects a change has elsewhere (the export going stale, undo, the
// hot keys following new shortcuts) are the facade's, which listens to `replaced`. GUI thread
// only.
#include <QObject>
#include <filesystem>

#include "app/model/settings/AppSettings.h"

namespace mirvo::app {

class FileWriter;

class SettingsStore final : public QObject {
    Q_OBJECT

  public:
    // Loads `file` (defaults when it is missing or unreadable; an undecodable file is first kept
    // as "settings.json.bad", or under the next free name, so that the next write cannot destroy
    // what the user might still want to mend by hand). Writes through `writer`, which must
    // outlive the store.
    SettingsStore(std::filesystem::path file, FileWriter& writer, QObject* parent = nullptr);

    const AppSettings& settings() const { return m_settings; }
    const std::filesystem::path& file() const { return m_file; }
    // Emits settingsChanged, writes the file (a value JSON cannot write leaves it as it was),
    // emits replaced with the settings before, and shortcutsChanged when the shortcuts differ.
    void setSettings(AppSettings settings);
    // Copies the picture `source` beside the settings file as "background." and its extension
    // (letter case kept) through a scratch file renamed over any earlier one, then stores its
    // path and chooses it ("custom") in one settings write. Nothing is copied when `source` is
    // that stored file already. A failed copy leaves the stored file and the settings as they
    // were: false.
    bool useBackgroundImage(const std::filesystem::path& source);

  signals:
    void settingsChanged();
    // After the write; `before` is what the settings were.
    void replaced(const AppSettings& before);
    // Last, only when the shortcuts differ from before: most writes (each step of a slider)
    // leave them alone.
    void shortcutsChanged();

  private:
    std::filesystem::path m_file;
    FileWriter& m_writer;
    AppSettings m_settings;
};

}  // namespace mirvo::app
