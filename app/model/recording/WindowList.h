#pragma once
// The other applications' windows for the window picker. refresh() reads the window list and
// grabs the thumbnails on one worker thread with a connection of its own: `windows` is published
// first with names only, then again as each thumbnail arrives, in list order. Everything but the
// worker runs on the GUI thread; destroying the list stops the worker and waits for it.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/model/recording/PickableWindow.h"

namespace mirvo::app {

// Where a list's windows and pictures come from. Made, used and destroyed on the worker thread.
class WindowSource {
  public:
    virtual ~WindowSource() = default;
    // The window manager's client windows, top first. Throws when they cannot be read.
    virtual platform::ClientWindows windows() = 0;
    // Lends one window's own picture at its size to `use`, valid during the call only. Throws
    // when it cannot be grabbed.
    virtual void viewPicture(std::uint32_t id, const std::function<void(const QImage&)>& use) = 0;
};
// Makes a source; may throw (no display), which leaves the list as it was.
using WindowSourceFactory = std::function<std::unique_ptr<WindowSource>()>;

// The X server DISPLAY names: its EWMH client list and Composite grabs.
WindowSourceFactory x11WindowSource();

class WindowList final : public QObject {
    Q_OBJECT

  public:
    // `ownPid`: the process whose windows are never offered (ours by default).
    explicit WindowList(WindowSourceFactory source = x11WindowSource(),
                        std::uint32_t ownPid = currentPid(), QObject* parent = nullptr);
    ~WindowList() override;
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    const std::vector<PickableWindow>& windows() const { return m_windows; }

    // Reads the list again on the worker, first stopping a refresh still under way. Returns at
    // once. A list that cannot be read leaves `windows` unchanged; a failed grab leaves that
    // entry's thumbnail null.
    void refresh();

    static std::uint32_t currentPid();

  signals:
    void windowsChanged();

  private:
    void stopWorker();
    void work(WindowSourceFactory source, std::uint32_t generation);

    WindowSourceFactory m_source;
    std::uint32_t m_ownPid;
    std::vector<PickableWindow> m_windows;
    std::uint32_t m_generation = 0;  // of the refresh whose results are taken
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

}  // namespace mirvo::app
