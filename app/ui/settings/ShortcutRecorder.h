#pragma once
// The control of one rebindable command in the Shortcuts tab: a button showing the command's
// combination in force that, once clicked, records the next key press as its new combination; a
// reset button while the combination is not the default. A combination another command also uses
// is flagged, not refused. While recording, every key press of the application comes here first
// and goes no further (no menu, no other control sees it), and the global hot keys are suspended
// so that the window system hands their combinations to the application too. One recorder
// records at a time: starting one stops another. Hiding or destroying the control, or its window
// losing focus, stops the recording. GUI thread only; the bindings outlive it.
#include <QWidget>
#include <functional>

#include "app/model/settings/ShortcutAction.h"
#include "app/model/settings/ShortcutKeys.h"

class QAbstractButton;
class QKeyEvent;
class QToolButton;

namespace mirvo::app {

class HotkeyBindings;

class ShortcutRecorder final : public QWidget {
    Q_OBJECT

  public:
    struct Services {
        // Names a key press's key; empty: this session's keyboard layout.
        BaseKeyReader readKey;
        // Answers a combination that lacks a modifier; empty: the desktop's beep.
        std::function<void()> beep;
    };

    ShortcutRecorder(HotkeyBindings& bindings, ShortcutAction action, Services services = {},
                     QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    ShortcutAction action() const { return m_action; }
    bool isRecording() const { return m_recording; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void start();
    void stop();
    void handleKey(const QKeyEvent& press);
    void showCombination();

    HotkeyBindings& m_bindings;
    ShortcutAction m_action;
    Services m_services;
    bool m_recording = false;
    QAbstractButton* m_combo = nullptr;
    QToolButton* m_reset = nullptr;
};

}  // namespace mirvo::app
