#include "EventLogger.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "EventJournal.h"
#include "RawInput.h"
#include "Ticker.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "platform/HostClock.h"

namespace mirvo {

namespace {

constexpr auto kPollPeriod = std::chrono::nanoseconds(1'000'000'000 / 120);

bool inside(const Rect& r, double x, double y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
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
    std::function<void(const InputEvent&)> onEvent;
    std::optional<KeyCombo> stopKey;
    std::vector<Rect> excluded;
    std::unique_ptr<capture::EventJournal> journal;  // while running with a file

    std::unique_ptr<capture::Ticker> poll;
    std::atomic<bool> listenerLost{false};

    void handle(const platform::RawInputEvent& raw);
    void emit(InputEvent event);
    bool dropped(const platform::RawInputEvent& raw) const;
    void pollTick();
    void shutDown();  // stops the sources and the poll, closes the journal
};

bool EventLogger::State::dropped(const platform::RawInputEvent& raw) const {
    if (raw.type == platform::RawInputEvent::Type::keyPress)
        return stopKey && capture::isPressOf(raw, *stopKey);
    for (const Rect& r : excluded)
        if (inside(r, raw.x, raw.y)) return true;
    return false;
}

void EventLogger::State::handle(const platform::RawInputEvent& raw) {
    std::optional<InputEvent> e = capture::recordedEvent(raw);
    if (!e) return;
    if (e->kind == EventKind::keyDown) e->key = "kc:" + std::to_string(raw.keycode);
    std::lock_guard lock(mutex);
    if (dropped(raw)) return;
    emit(std::move(*e));
}

// Called with `mutex` held: the time is taken under it, so the list is in time order whichever
// thread emits.
void EventLogger::State::emit(InputEvent event) {
    event.t = platform::hostTimeSeconds() - startTime;
    // What the listener reports is finite; bounding keeps a wild value from failing the encode.
    event.bound();
    events.push_back(event);
    if (journal) journal->append(event);
    if (onEvent) onEvent(events.back());
}

void EventLogger::State::pollTick() {
    const platform::PointerPosition p = listener->pointerPosition();
    std::lock_guard lock(mutex);
    InputEvent e;
    e.kind = EventKind::move;
    e.pos = {p.x, p.y};
    emit(std::move(e));
}

void EventLogger::State::shutDown() {
    listener->stop();
    if (poll) poll->stop();
    poll.reset();
    // Nothing emits any more: the journal can go without the lock.
    if (journal) journal->close();
    std::lock_guard lock(mutex);
    journal.reset();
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
    std::unique_ptr<capture::EventJournal> journal;
    if (!s.file.empty()) journal = std::make_unique<capture::EventJournal>(s.file);
    {
        std::lock_guard lock(s.mutex);
        s.startTime = platform::hostTimeSeconds();
        s.events.clear();
        s.journal = std::move(journal);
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
        s.poll = std::make_unique<capture::Ticker>(kPollPeriod, [&s] { s.pollTick(); });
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
