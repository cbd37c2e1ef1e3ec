#include "app/model/settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <system_error>
#include <utility>

#include "app/model/render/FileWriter.h"
#include "core/FileIO.h"
#include "core/Json.h"

namespace mirvo::app {
namespace {

AppSettings loadSettings(const std::filesystem::path& file) {
    // No file is what a user who never changed a setting has: the defaults, without the cost of
    // a process's first exception (some milliseconds of every start).
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return {};
    std::string text;
    try {
        text = readFile(file);
    } catch (const std::exception&) {
        return {};
    }
    try {
        return json::decode<AppSettings>(text);
    } catch (const std::exception&) {
        try {
            moveToFreeName(file, std::filesystem::path(file) += ".bad");
        } catch (const std::exception&) {
            // Not moved: the defaults still hold.
        }
        return {};
    }
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, FileWriter& writer, QObject* parent)
    : QObject(parent),
      m_file(std::move(file)),
      m_writer(writer),
      m_settings(loadSettings(m_file)) {}

void SettingsStore::setSettings(AppSettings settings) {
    const AppSettings before = std::exchange(m_settings, std::move(settings));
    emit settingsChanged();
    try {
        m_writer.write(m_file, json::encode(m_settings));
    } catch (const std::exception&) {
        // A number JSON cannot write: the file keeps its last good state.
    }
    emit replaced(before);
    if (before.shortcuts != m_settings.shortcuts) emit shortcutsChanged();
}

bool SettingsStore::useBackgroundImage(const std::filesystem::path& source) {
    const QString suffix = QFileInfo(QFile::decodeName(source.c_str())).suffix();
    const std::filesystem::path destination =
        m_file.parent_path() /
        QFile::encodeName(QStringLiteral("background.") + suffix).toStdString();
    std::error_code notSame;
    // The stored picture chosen again: there is nothing to copy, and it is chosen all the same.
    if (!std::filesystem::equivalent(source, destination, notSame)) {
        try {
            copyFileOver(source, destination);
        } catch (const std::exception&) {
            return false;
        }
    }
    AppSettings settings = m_settings;
    settings.customBackgroundPath = destination.string();
    settings.backgroundID = "custom";
    setSettings(std::move(settings));
    return true;
}

}  // namespace mirvo::app
