#pragma once
// The shortcut bindings of the settings and the two global hot keys that follow them: the
// rebinding, the conflicts, the suspension while a new combination is typed, and the report in
// errorMessage of the hot keys another application holds and of how a take stops on a desktop
// without a tray. The settings stay with their owner, which this part reads and writes through the
// functions it is handed; the owner calls followShortcuts when the shortcuts change. GUI thread
// only.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/model/AppServices.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/settings/ShortcutKeys.h"

namespace mirvo::app {

class HotkeyBindings final : public QObject {
    Q_OBJECT

  public:
    // What the part reaches of its owner: the settings now and their one write, and the message
    // field that the report shares with other problems.
    struct Owner {
        std::function<const AppSettings&()> settings;
        std::function<void(AppSettings)> setSettings;
        std::function<const std::optional<QString>&()> errorMessage;
        std::function<void(std::optional<QString>)> setErrorMessage;
    };
    // `hotkeys` outlives the part.
    HotkeyBindings(HotkeyService& hotkeys, Owner owner, QObject* parent = nullptr);

    // Stores `combo` for `action` in the settings' shortcuts, in one assignment of the settings;
    // none, or the action's default combination, removes its entry instead.
    void setCombo(const std::optional<KeyCombo>& combo, ShortcutAction action);
    // The combination `action` has with the settings now.
    KeyCombo combo(ShortcutAction action) const;
    // The first other action, in declaration order, whose effective combination is this action's.
    std::optional<ShortcutAction> shortcutConflict(ShortcutAction action) const;
    // A global hot key as messages name it: the combination it grabs with these settings and
    // what it does, e.g. "Ctrl+Alt+R (record)".
    static QString hotkeyLabel(const AppSettings& settings, ShortcutAction action);

    // Whether the desktop shows the tray icon, from which a take can be stopped; its owner says so
    // at start-up and whenever a tray comes or goes. Without one, errorMessage says how a take
    // stops instead; a tray that comes takes that sentence away again. True until told.
    bool trayShown() const { return m_trayShown; }
    void setTrayShown(bool shown);

    // While a new combination is typed, the global hot keys must not catch it: a grabbed key
    // never reaches the application's window, and it would start a take. Each suspension gives
    // both hot keys back to the window system until its resume; the last resume registers them
    // again with the shortcuts then in force. A resume without a suspension does nothing.
    void suspendHotkeys();
    void resumeHotkeys();
    bool hotkeysSuspended() const { return m_hotkeySuspensions > 0; }

    // Registers the hot keys with the settings now and says in errorMessage which ones another
    // application holds (at start-up).
    void registerHotkeys();
    // The settings' shortcuts changed: the hot keys follow, unless suspended (the last resume
    // registers the shortcuts then in force), and then shortcutsChanged.
    void followShortcuts();

  signals:
    // After the hot keys followed a change of the shortcuts.
    void shortcutsChanged();

  private:
    // Says in errorMessage which hot keys the last registration (at start-up or after a
    // rebinding) did not get.
    void reportTakenHotkeys();
    // What reportTakenHotkeys says: the hot keys another app holds and, without a tray, how a take
    // stops; none when all is well.
    std::optional<QString> reachMessage() const;

    HotkeyService& m_hotkeys;
    Owner m_owner;
    bool m_trayShown = true;
    int m_hotkeySuspensions = 0;
    std::optional<QString> m_reachMessage;  // the text reportTakenHotkeys set last
};

}  // namespace mirvo::app
