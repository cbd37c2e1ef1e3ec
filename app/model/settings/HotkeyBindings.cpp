#include "app/model/settings/HotkeyBindings.h"

#include <QStringList>
#include <string>
#include <utility>

namespace mirvo::app {

HotkeyBindings::HotkeyBindings(HotkeyService& hotkeys, Owner owner, QObject* parent)
    : QObject(parent), m_hotkeys(hotkeys), m_owner(std::move(owner)) {}

void HotkeyBindings::setCombo(const std::optional<KeyCombo>& combo, ShortcutAction action) {
    AppSettings changed = m_owner.settings();
    const std::string raw(rawValue(action));
    // The table never holds a default: a reset and a re-recorded default read alike.
    if (combo && *combo != defaultCombo(action))
        changed.shortcuts[raw] = *combo;
    else
        changed.shortcuts.erase(raw);
    m_owner.setSettings(std::move(changed));
}

KeyCombo HotkeyBindings::combo(ShortcutAction action) const {
    return effectiveCombo(m_owner.settings().shortcuts, action);
}

std::optional<ShortcutAction> HotkeyBindings::shortcutConflict(ShortcutAction action) const {
    const KeyCombo mine = combo(action);
    for (const ShortcutAction other : kAllShortcutActions)
        if (other != action && combo(other) == mine) return other;
    return std::nullopt;
}

QString HotkeyBindings::hotkeyLabel(const AppSettings& settings, ShortcutAction action) {
    const QString what = action == ShortcutAction::toggleRecording
                             ? QStringLiteral("record")
                             : QStringLiteral("capture panel");
    return QString::fromStdString(hotkeyCombo(settings.shortcuts, action).display()) +
           QStringLiteral(" (") + what + QStringLiteral(")");
}

void HotkeyBindings::suspendHotkeys() {
    if (m_hotkeySuspensions++ == 0) m_hotkeys.releaseHotkeys();
}

void HotkeyBindings::resumeHotkeys() {
    if (m_hotkeySuspensions == 0 || --m_hotkeySuspensions > 0) return;
    registerHotkeys();
}

void HotkeyBindings::registerHotkeys() {
    m_hotkeys.registerHotkeys(m_owner.settings());
    reportTakenHotkeys();
}

void HotkeyBindings::followShortcuts() {
    // Suspended, the keys stay given back: the last resume registers the shortcuts then in force.
    if (!hotkeysSuspended()) registerHotkeys();
    emit shortcutsChanged();
}

void HotkeyBindings::setTrayShown(bool shown) {
    if (shown == m_trayShown) return;
    m_trayShown = shown;
    reportTakenHotkeys();
}

std::optional<QString> HotkeyBindings::reachMessage() const {
    const AppSettings& settings = m_owner.settings();
    // The labels name the combinations in force: a rebound key is the one another application
    // holds, not the default.
    const bool recordKey = m_hotkeys.recordingHotkeyRegistered();
    QStringList taken;
    if (!recordKey) taken << hotkeyLabel(settings, ShortcutAction::toggleRecording);
    if (!m_hotkeys.panelHotkeyRegistered())
        taken << hotkeyLabel(settings, ShortcutAction::capturePanel);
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
                      hotkeyCombo(settings.shortcuts, ShortcutAction::toggleRecording).display())
                : QStringLiteral("the Stop button that stays on the screen");
        sentences << QStringLiteral(
                         "This desktop has no system tray, so Mirvo shows no icon "
                         "there: stop a recording with ") +
                         stop + QStringLiteral(".");
    }
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

void HotkeyBindings::reportTakenHotkeys() {
    // Without an X server no key can be grabbed at all, and the permission hint already says that
    // Mirvo needs an X11 session; "another app" would be the wrong culprit.
    // Suspended, neither hot key is held on purpose: the report waits for the resume.
    if (!m_hotkeys.hotkeysAvailable() || hotkeysSuspended()) return;
    const std::optional<QString> message = reachMessage();
    // Another problem showing stays until there is something of this to say; a sentence of this
    // that no longer holds goes.
    const std::optional<QString>& shown = m_owner.errorMessage();
    if (message)
        m_owner.setErrorMessage(message);
    else if (shown && shown == m_reachMessage)
        m_owner.setErrorMessage(std::nullopt);
    m_reachMessage = message;
}

}  // namespace mirvo::app
