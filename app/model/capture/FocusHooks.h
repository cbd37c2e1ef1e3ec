#pragma once
// The hooks folder, $XDG_CONFIG_HOME/Mirvo/hooks: each executable file in it (or symbolic link
// to one) is a program the user can name in the settings. A hook starts by its path, with no
// arguments, no shell and its output thrown away, and is never waited for, so a name typed into
// the settings is only ever a file name inside this folder. Listing reads the folder and starts
// nothing. GUI thread.
#include <filesystem>
#include <set>
#include <string>

#include "app/model/capture/FocusShortcuts.h"

namespace mirvo::app {

class FocusHooks final : public FocusShortcuts {
  public:
    // $XDG_CONFIG_HOME/Mirvo/hooks, or ~/.config/Mirvo/hooks while that is unset or relative.
    static std::filesystem::path defaultFolder();
    // Whether `name` can name a hook at all: something besides spaces and tabs, no "/" or NUL,
    // neither "." nor "..".
    static bool isHookName(const std::string& name);
    // The default program: with `on`, it turns the desktop's notification banners off; without,
    // it turns them on again.
    static std::string defaultHook(bool on);

    explicit FocusHooks(std::filesystem::path folder = defaultFolder());

    void run(const std::string& name) override;
    std::set<std::string> installed() const override;
    std::filesystem::path folder() const override { return m_folder; }
    // Makes the folder when missing; a name that is taken or cannot name a hook is left alone.
    void installDefaults(const std::string& onName, const std::string& offName) override;

  private:
    std::filesystem::path m_folder;
};

}  // namespace mirvo::app
