#pragma once
// The Shortcuts tab of the settings window: one section per group of rebindable commands, each
// command's title (and "works anywhere" for the two global ones) beside its recorder; a hint on
// how recording works; then a fixed reference of the keys that cannot be rebound, those of the
// player, the editor and the screenshot editor. It keeps no state: the recorders read and change
// the bindings themselves. GUI thread only.
#include "app/ui/kit/PaneForm.h"
#include "app/ui/settings/ShortcutRecorder.h"

namespace mirvo::app {

class HotkeyBindings;

class ShortcutsPane final : public PaneForm {
    Q_OBJECT

  public:
    explicit ShortcutsPane(HotkeyBindings& bindings, QWidget* parent = nullptr,
                           const ShortcutRecorder::Services& services = {});
};

}  // namespace mirvo::app
