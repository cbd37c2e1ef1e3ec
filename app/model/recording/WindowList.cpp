#include "app/model/recording/WindowList.h"

#include <unistd.h>

#include "platform/x11/X11StillGrabber.h"

namespace mirvo::app {

namespace {

class X11WindowSource final : public WindowSource {
  public:
    platform::ClientWindows windows() override { return platform::readClientWindows(); }
    void viewPicture(std::uint32_t id, const std::function<void(const QImage&)>& use) override {
        m_grabber.viewWindow(id, use);
    }

  private:
    platform::X11StillGrabber m_grabber;
};

}  // namespace

WindowSourceFactory x11WindowSource() {
    return [] { return std::make_unique<X11WindowSource>(); };
}

std::uint32_t WindowList::currentPid() {
    return std::uint32_t(::getpid());
}

WindowList::WindowList(WindowSourceFactory source, std::uint32_t ownPid, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_ownPid(ownPid) {}

WindowList::~WindowList() {
    // Joined here, before QObject's destructor: results the worker posted meanwhile are dropped
    // with this object's pending events, never delivered to it.
    stopWorker();
}

void WindowList::stopWorker() {
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
    m_stop = false;
}

void WindowList::refresh() {
    stopWorker();
    // Results of an earlier refresh that are still queued are ignored from now on.
    const std::uint32_t generation = ++m_generation;
    m_worker = std::thread([this, source = m_source, generation] { work(source, generation); });
}

void WindowList::work(WindowSourceFactory makeSource, std::uint32_t generation) {
    std::unique_ptr<WindowSource> source;
    std::vector<PickableWindow> found;
    try {
        source = makeSource();
        found = pickableWindows(source->windows(), m_ownPid);
    } catch (...) {
        return;
    }
    std::vector<std::uint32_t> ids;
    for (const PickableWindow& w : found) ids.push_back(w.id);
    QMetaObject::invokeMethod(
        this,
        [this, generation, found = std::move(found)]() mutable {
            if (generation != m_generation) return;
            m_windows = std::move(found);
            emit windowsChanged();
        },
        Qt::QueuedConnection);

    // One grab after the other: only one is ever asked of the server at a time.
    for (std::uint32_t id : ids) {
        if (m_stop) return;
        QImage thumbnail;
        try {
            // Scaled straight from the grab's own buffer: no full-size copy per window.
            source->viewPicture(id,
                                [&](const QImage& picture) { thumbnail = thumbnailOf(picture); });
        } catch (...) {
            continue;  // the entry keeps its placeholder
        }
        if (thumbnail.isNull()) continue;
        QMetaObject::invokeMethod(
            this,
            [this, generation, id, thumbnail = std::move(thumbnail)]() mutable {
                if (generation != m_generation) return;
                for (PickableWindow& w : m_windows)
                    if (w.id == id) {
                        w.thumbnail = std::move(thumbnail);
                        emit windowsChanged();
                        return;
                    }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace mirvo::app
