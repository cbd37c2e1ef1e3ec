#include "EventLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "KeyLabel.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "platform/HostClock.h"

namespace mirvo {

namespace {

constexpr auto kPollPeriod = std::chrono::nanoseconds(1'000'000'000 / 120);
constexpr auto kFlushPeriod = std::chrono::seconds(1);
constexpr std::uint32_t kComboModifiers =
    KeyLabel::kShiftMask | KeyLabel::kControlMask | KeyLabel::kMod1Mask | KeyLabel::kMod4Mask;

bool inside(const Rect& r, double x, double y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Writes all of `bytes`; false (with errno set) when the file refuses.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

struct EventLogger::State {
    std::unique_ptr<platform::InputListener> listener;
    std::filesystem::path file;

    // Serialises start and stop, so that a stop from the session and the destructor cannot
    // interleave with a start.
    std::mutex lifecycle;
    bool running = false;

    // Guards everything below; the listener and the poll both emit under it.
    mutable std::mutex mutex;
    double startTime = 0;
    std::vector<InputEvent> events;
    std::string pending;  // lines logged since the last flush
    std::function<void(const InputEvent&)> onEvent;
    std::optional<KeyCombo> stopKey;
    std::vector<Rect> excluded;

    // The poll and the flusher wait on this until their next turn or the stop.
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread poll, flusher;
    std::atomic<bool> listenerLost{false};
    int fd = -1;
    bool appendFailed = false;

    void handle(const platform::RawInputEvent& raw);
    void emit(InputEvent event);
    bool dropped(const platform::RawInputEvent& raw) const;
    void pollLoop();
    void flushLoop();
    void flush();
    void shutDown();  // stops the sources and the threads, closes the file
};

bool EventLogger::State::dropped(const platform::RawInputEvent& raw) const {
    using Type = platform::RawInputEvent::Type;
    if (raw.type == Type::keyPress) {
        if (!stopKey) return false;
        const auto name = KeyCombo::keyNameForKeysym(raw.keysym);
        return name && *name == stopKey->key &&
               (raw.state & kComboModifiers) == stopKey->platformModifiers();
    }
    for (const Rect& r : excluded)
        if (inside(r, raw.x, raw.y)) return true;
    return false;
}

void EventLogger::State::handle(const platform::RawInputEvent& raw) {
    using Type = platform::RawInputEvent::Type;
    InputEvent e;
    e.pos = {raw.x, raw.y};
    switch (raw.type) {
        case Type::buttonPress:
            if (raw.button == 1 || raw.button == 3) {
                e.kind = EventKind::click;
                e.button = raw.button == 1 ? 0 : 1;
            } else if (raw.button >= 4 && raw.button <= 7) {
                // One wheel step per button press: up and left are positive, as the other
                // platform's line deltas are.
                static constexpr Vec2 kSteps[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
                e.kind = EventKind::scroll;
                e.scroll = kSteps[raw.button - 4];
            } else {
                return;
            }
            break;
        case Type::buttonRelease:
            if (raw.button != 1) return;
            e.kind = EventKind::mouseUp;
            e.button = 0;
            break;
        case Type::keyPress:
            // Modifier keys alone are not key presses: they show in the combination they belong to.
            if (KeyLabel::isModifier(raw.keysym)) return;
            e.kind = EventKind::keyDown;
            e.key = "kc:" + std::to_string(raw.keycode);
            break;
    }
    std::lock_guard lock(mutex);
    if (dropped(raw)) return;
    emit(std::move(e));
}

// Called with `mutex` held: the time is taken under it, so the list is in time order whichever
// thread emits.
void EventLogger::State::emit(InputEvent event) {
    event.t = platform::hostTimeSeconds() - startTime;
    // What the listener reports is finite; bounding keeps a wild value from failing the encode.
    event.bound();
    events.push_back(event);
    if (fd >= 0 && !appendFailed) pending += JSONL::encode(std::vector<InputEvent>{event});
    if (onEvent) onEvent(events.back());
}

void EventLogger::State::pollLoop() {
    auto next = std::chrono::steady_clock::now() + kPollPeriod;
    std::unique_lock wakeLock(wakeMutex);
    while (!wake.wait_until(wakeLock, next, [&] { return stopping; })) {
        wakeLock.unlock();
        const platform::PointerPosition p = listener->pointerPosition();
        {
            std::lock_guard lock(mutex);
            InputEvent e;
            e.kind = EventKind::move;
            e.pos = {p.x, p.y};
            emit(std::move(e));
        }
        wakeLock.lock();
        next += kPollPeriod;
        // After a stall, carry on from now instead of catching up with a burst of samples.
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now + kPollPeriod;
    }
}

void EventLogger::State::flushLoop() {
    std::unique_lock wakeLock(wakeMutex);
    while (!wake.wait_for(wakeLock, kFlushPeriod, [&] { return stopping; })) {
        wakeLock.unlock();
        flush();
        wakeLock.lock();
    }
}

// Only the flusher and shutDown (after joining it) write, so the lines go out in order.
void EventLogger::State::flush() {
    std::string bytes;
    {
        std::lock_guard lock(mutex);
        bytes.swap(pending);
    }
    if (bytes.empty() || fd < 0 || appendFailed) return;
    // A write that fails (full disk) ends the appending; stop still writes the whole list.
    if (!writeAll(fd, bytes) || ::fdatasync(fd) != 0) {
        std::lock_guard lock(mutex);
        appendFailed = true;
        pending.clear();
    }
}

void EventLogger::State::shutDown() {
    listener->stop();
    {
        std::lock_guard lock(wakeMutex);
        stopping = true;
    }
    wake.notify_all();
    if (poll.joinable()) poll.join();
    if (flusher.joinable()) flusher.join();
    flush();
    if (fd >= 0) ::close(fd);
    std::lock_guard lock(mutex);
    fd = -1;
    running = false;
}

EventLogger::EventLogger(std::unique_ptr<platform::InputListener> listener,
                         std::filesystem::path eventsFile)
    : m_state(std::make_unique<State>()) {
    m_state->listener = std::move(listener);
    m_state->file = std::move(eventsFile);
}

EventLogger::~EventLogger() {
    if (!m_state) return;
    try {
        stop();
    } catch (...) {
        // The file as appended stays; a destructor has nobody to report to.
    }
}

EventLogger::EventLogger(EventLogger&&) noexcept = default;

EventLogger& EventLogger::operator=(EventLogger&& other) noexcept {
    if (this != &other) {
        EventLogger old(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool EventLogger::start() {
    State& s = *m_state;
    std::lock_guard life(s.lifecycle);
    if (s.running) return true;
    int fd = -1;
    if (!s.file.empty()) {
        fd = ::open(s.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "create " + s.file.string());
    }
    {
        std::lock_guard lock(s.mutex);
        s.startTime = platform::hostTimeSeconds();
        s.events.clear();
        s.pending.clear();
        s.fd = fd;
        s.appendFailed = false;
    }
    {
        std::lock_guard lock(s.wakeMutex);
        s.stopping = false;
    }
    s.running = true;
    try {
        s.listenerLost = false;
        const auto lost = [&s](const std::string& reason) {
            s.listenerLost = true;
            std::fprintf(stderr, "warning: input listener stopped: %s\n", reason.c_str());
        };
        if (!s.listener->start([&s](const platform::RawInputEvent& raw) { s.handle(raw); }, lost)) {
            s.shutDown();
            std::error_code ignored;
            if (!s.file.empty()) std::filesystem::remove(s.file, ignored);
            return false;
        }
        s.poll = std::thread([&s] { s.pollLoop(); });
        if (fd >= 0) s.flusher = std::thread([&s] { s.flushLoop(); });
    } catch (...) {
        s.shutDown();
        throw;
    }
    return true;
}

bool EventLogger::listenerLost() const {
    return m_state->listenerLost;
}

void EventLogger::stop() {
    State& s = *m_state;
    std::lock_guard life(s.lifecycle);
    if (!s.running) return;
    s.shutDown();
    if (s.file.empty()) return;
    std::string bytes;
    {
        std::lock_guard lock(s.mutex);
        bytes = JSONL::encode(s.events);
    }
    replaceFile(s.file, bytes);
}

std::vector<InputEvent> EventLogger::events() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->events;
}

void EventLogger::setOnEvent(std::function<void(const InputEvent&)> onEvent) {
    std::lock_guard lock(m_state->mutex);
    m_state->onEvent = std::move(onEvent);
}

void EventLogger::setStopKey(std::optional<KeyCombo> combo) {
    std::lock_guard lock(m_state->mutex);
    m_state->stopKey = std::move(combo);
}

void EventLogger::setExcludedAreas(std::vector<Rect> areas) {
    std::lock_guard lock(m_state->mutex);
    m_state->excluded = std::move(areas);
}

}  // namespace mirvo
