#include "UserDefaults.h"

#include <QSettings>
#include <QVariant>

namespace mirvo::app {

UserDefaults::UserDefaults() : m_settings(std::make_unique<QSettings>("Mirvo", "Mirvo")) {}

UserDefaults::UserDefaults(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // QVariant::toBool would take "1", "yes" or any other non-empty text as true.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void UserDefaults::setBool(const QString& key, bool value) {
    m_settings->setValue(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
}

void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
}

}  // namespace mirvo::app
