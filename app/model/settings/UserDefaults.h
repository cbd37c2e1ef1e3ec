#pragma once
// The application's user defaults, QSettings("Mirvo", "Mirvo") in INI form, read through typed
// accessors. INI keeps every value as text, so a bool reads back only from "true" or "false" (or a
// bool set in this process); anything else reads as none and the caller takes its own default.
// GUI thread only.
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace mirvo::app {

class UserDefaults {
  public:
    // The user's defaults: ~/.config/Mirvo/Mirvo.conf (XDG_CONFIG_HOME).
    UserDefaults();
    // An INI file of the caller's choice; tests keep theirs in a temporary folder.
    explicit UserDefaults(const QString& iniFile);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void remove(const QString& key);

  private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace mirvo::app
