#pragma once
// What the desktop offers for handing a finished file on: the file manager, the clipboard, the
// file's default application and the mail client. Each call returns at once; what the desktop does
// with it happens later or not at all. GUI thread only.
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

// A desktop that takes nothing: every call does nothing, and there is no mail client.
struct NoDesktopShare final : DesktopShare {
    void showInFolder(const std::filesystem::path&) override {}
    void copyFile(const std::filesystem::path&) override {}
    void openWithDefaultApplication(const std::filesystem::path&) override {}
    bool canEmail() const override { return false; }
    void email(const std::filesystem::path&) override {}
};

}  // namespace mirvo::app
