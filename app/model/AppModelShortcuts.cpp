// The model's shortcut bindings and the report of the global hot keys another app holds.
#include <QStringList>
#include <string>
#include <utility>

#include "app/model/AppModel.h"

namespace mirvo::app {

void AppModel::setCombo(const std::optional<KeyCombo>& combo, ShortcutAction action) {
    AppSettings changed = m_settings;
    const std::string raw(rawValue(action));
    // The table never holds a default: a reset and a re-recorded default read alike.
    if (combo && *combo != defaultCombo(action))
        changed.shortcuts[raw] = *combo;
    else
        changed.shortcuts.erase(raw);
    setSettings(std::move(changed));
}

std::optional<ShortcutAction> AppModel::shortcutConflict(ShortcutAction action) const {
    const KeyCombo mine = effectiveCombo(m_settings.shortcuts, action);
    for (const ShortcutAction other : kAllShortcutActions)
        if (other != action && effectiveCombo(m_settings.shortcuts, other) == mine) return other;
    return std::nullopt;
}

QString AppModel::hotkeyLabel(const AppSettings& settings, ShortcutAction action) {
    const QString what = action == ShortcutAction::toggleRecording
                             ? QStringLiteral("record")
                             : QStringLiteral("capture panel");
    return QString::fromStdString(hotkeyCombo(settings.shortcuts, action).display()) +
           QStringLiteral(" (") + what + QStringLiteral(")");
}

void AppModel::reportTakenHotkeys() {
    // Without an X server no key can be grabbed at all, and the permission hint already says that
    // Mirvo needs an X11 session; "another app" would be the wrong culprit.
    if (!m_services.hotkeys->hotkeysAvailable()) return;
    // The labels name the combinations in force: a rebound key is the one another application
    // holds, not the default.
    QStringList taken;
    if (!m_services.hotkeys->recordingHotkeyRegistered())
        taken << hotkeyLabel(m_settings, ShortcutAction::toggleRecording);
    if (!m_services.hotkeys->panelHotkeyRegistered())
        taken << hotkeyLabel(m_settings, ShortcutAction::capturePanel);
    if (!taken.isEmpty())
        setErrorMessage(QStringLiteral("Another app already uses ") +
                        taken.join(QStringLiteral(" and ")) +
                        QStringLiteral(", so that shortcut won't reach Mirvo. The tray icon and "
                                       "the File menu still work."));
}

}  // namespace mirvo::app
