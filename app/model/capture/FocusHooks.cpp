#include "app/model/capture/FocusHooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace mirvo::app {

namespace fs = std::filesystem;

namespace {

// A regular file (through any symbolic link) that this process may execute: `name` relative to
// the folder `dir` is open on.
bool isRunnable(int dir, const char* name) {
    struct stat info {};
    return ::fstatat(dir, name, &info, 0) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(dir, name, X_OK, AT_EACCESS) == 0;
}

// One step of a default hook: `command` runs only where `tool` exists, quietly, and whatever it
// answers the hook goes on.
std::string step(const char* tool, const std::string& command) {
    return std::string("if command -v ") + tool + " >/dev/null 2>&1; then\n    " + command +
           " >/dev/null 2>&1\nfi\n";
}

// Writes `text` as a new executable file; nothing when the name is taken, even by a dangling
// link. A file left half-written is removed rather than run.
void writeNew(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return;
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += std::size_t(n);
    }
    // 0755 whatever the umask, so that the file reads like any other program the user keeps.
    written = ::fchmod(fd, 0755) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(file.c_str());
}

}  // namespace

fs::path FocusHooks::defaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base = config ? fs::path(config) : fs::path();
    // The base directory specification ignores a relative path.
    if (!base.is_absolute()) {
        const char* home = std::getenv("HOME");
        base = fs::path(home ? home : "") / ".config";
    }
    return base / "Mirvo" / "hooks";
}

bool FocusHooks::isHookName(const std::string& name) {
    if (name.find_first_not_of(" \t") == std::string::npos) return false;
    if (name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string FocusHooks::defaultHook(bool on) {
    // Banners shown, and the quiet switches of the desktops that have one instead.
    const std::string banners = on ? "false" : "true";
    const std::string quiet = on ? "true" : "false";
    return std::string("#!/bin/sh\n# Mirvo runs this when a recording ") +
           (on ? "begins: it turns the desktop's notification banners off"
               : "stops: it turns the desktop's notification banners on again") +
           ".\n# Each step runs only where its desktop offers it; a failure is ignored.\n"
           "# Change it or put a program of your own in its place under the same name.\n" +
           step("gsettings",
                "gsettings set org.gnome.desktop.notifications show-banners " + banners) +
           step("xfconf-query",
                "xfconf-query -c xfce4-notifyd -p /do-not-disturb -n -t bool -s " + quiet) +
           step("dunstctl", "dunstctl set-paused " + quiet) + "exit 0\n";
}

FocusHooks::FocusHooks(fs::path folder) : m_folder(std::move(folder)) {}

void FocusHooks::run(const std::string& name) {
    if (!isHookName(name)) return;
    const fs::path path = m_folder / name;
    if (!isRunnable(AT_FDCWD, path.c_str())) return;
    QProcess hook;
    // The path itself is the program and its argv[0]: nothing is looked up on PATH and no shell
    // reads the name.
    hook.setProgram(QString::fromStdString(path.string()));
    hook.setStandardInputFile(QProcess::nullDevice());
    hook.setStandardOutputFile(QProcess::nullDevice());
    hook.setStandardErrorFile(QProcess::nullDevice());
    // Detached: the hook outlives the call and nobody waits to reap it.
    hook.startDetached();
}

std::set<std::string> FocusHooks::installed() const {
    std::set<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_folder.c_str()), ::closedir);
    if (!dir) return names;
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // A name run() refuses is never offered: the settings would call it found.
        if (isHookName(name) && isRunnable(fd, entry->d_name)) names.insert(name);
    }
    return names;
}

void FocusHooks::installDefaults(const std::string& onName, const std::string& offName) {
    std::error_code ignored;
    fs::create_directories(m_folder, ignored);
    if (isHookName(onName)) writeNew(m_folder / onName, defaultHook(true));
    if (isHookName(offName)) writeNew(m_folder / offName, defaultHook(false));
}

}  // namespace mirvo::app
