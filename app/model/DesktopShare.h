#pragma once
// What the model hands to the desktop for a finished file: the file manager, the clipboard, the
// default application and the mail client. GUI thread only.
#include <filesystem>

namespace mirvo::app {

class DesktopShare {
  public:
    virtual ~DesktopShare() = default;
    virtual void showInFolder(
        const std::filesystem::path& file) = 0;                    // file manager, file selected
    virtual void copyFile(const std::filesystem::path& file) = 0;  // clipboard, text/uri-list
    virtual void openWithDefaultApplication(const std::filesystem::path& file) = 0;
    virtual bool canEmail() const = 0;
    virtual void email(const std::filesystem::path& file) = 0;
};

// Hands nothing anywhere and offers no mail.
struct NoDesktopShare final : DesktopShare {
    void showInFolder(const std::filesystem::path&) override {}
    void copyFile(const std::filesystem::path&) override {}
    void openWithDefaultApplication(const std::filesystem::path&) override {}
    bool canEmail() const override { return false; }
    void email(const std::filesystem::path&) override {}
};

}  // namespace mirvo::app
