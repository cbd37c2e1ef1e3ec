// The model's shortcut bindings, and the report of the global hot keys another app holds and of
// how a take stops on a desktop without a tray.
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

void AppModel::suspendHotkeys() {
    if (m_hotkeySuspensions++ == 0) m_services.hotkeys->releaseHotkeys();
}

void AppModel::resumeHotkeys() {
    if (m_hotkeySuspensions == 0 || --m_hotkeySuspensions > 0) return;
    m_services.hotkeys->registerHotkeys(m_settings);
    reportTakenHotkeys();
}

void AppModel::setTrayShown(bool shown) {
    if (shown == m_trayShown) return;
    m_trayShown = shown;
    reportTakenHotkeys();
}

std::optional<QString> AppModel::reachMessage() const {
    // The labels name the combinations in force: a rebound key is the one another application
    // holds, not the default.
    const bool recordKey = m_services.hotkeys->recordingHotkeyRegistered();
    QStringList taken;
    if (!recordKey) taken << hotkeyLabel(m_settings, ShortcutAction::toggleRecording);
    if (!m_services.hotkeys->panelHotkeyRegistered())
        taken << hotkeyLabel(m_settings, ShortcutAction::capturePanel);
    QStringList sentences;
    if (!taken.isEmpty())
        sentences << QStringLiteral("Another app already uses ") +
                         taken.join(QStringLiteral(" and ")) +
                         QStringLiteral(", so that shortcut won't reach Mirvo.")
                  << (m_trayShown ? QStringLiteral("The tray icon and the File menu still work.")
                                  : QStringLiteral("The File menu still works."));
    // The application's windows are hidden while it records: without a tray the user must know
    // beforehand how to end a take.
    if (!m_trayShown) {
        const QString stop =
            recordKey
                ? QString::fromStdString(
                      hotkeyCombo(m_settings.shortcuts, ShortcutAction::toggleRecording).display())
                : QStringLiteral("the Stop button that stays on the screen");
        sentences << QStringLiteral(
                         "This desktop has no system tray, so Mirvo shows no icon "
                         "there: stop a recording with ") +
                         stop + QStringLiteral(".");
    }
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

void AppModel::reportTakenHotkeys() {
    // Without an X server no key can be grabbed at all, and the permission hint already says that
    // Mirvo needs an X11 session; "another app" would be the wrong culprit.
    // Suspended, neither hot key is held on purpose: the report waits for the resume.
    if (!m_services.hotkeys->hotkeysAvailable() || hotkeysSuspended()) return;
    const std::optional<QString> message = reachMessage();
    // Another problem showing stays until there is something of this to say; a sentence of this
    // that no longer holds goes.
    if (message)
        setErrorMessage(message);
    else if (m_errorMessage && m_errorMessage == m_reachMessage)
        setErrorMessage(std::nullopt);
    m_reachMessage = message;
}

}  // namespace mirvo::app
