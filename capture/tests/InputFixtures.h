#pragma once
// What the capture tests build raw input from and read recorded events with.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/FileIO.h"
#include "core/InputEvent.h"
#include "core/Jsonl.h"
#include "platform/InputListener.h"

namespace mirvo::testing {

inline platform::RawInputEvent button(platform::RawInputEvent::Type type, std::uint32_t b, double x,
                                      double y) {
    platform::RawInputEvent e;
    e.type = type;
    e.button = b;
    e.x = x;
    e.y = y;
    return e;
}

inline platform::RawInputEvent key(std::uint32_t keycode, std::uint32_t keysym,
                                   std::uint32_t shifted = 0, std::uint32_t state = 0) {
    platform::RawInputEvent e;
    e.type = platform::RawInputEvent::Type::keyPress;
    e.keycode = keycode;
    e.keysym = keysym;
    e.shiftedKeysym = shifted;
    e.state = state;
    return e;
}

// An event of `kind` at a position, every other field absent: what a table of expected events
// starts from.
inline InputEvent eventAt(EventKind kind, double x, double y) {
    InputEvent e;
    e.kind = kind;
    e.pos = {x, y};
    return e;
}

inline std::vector<InputEvent> withoutMoves(const std::vector<InputEvent>& events) {
    std::vector<InputEvent> out;
    for (const InputEvent& e : events)
        if (e.kind != EventKind::move) out.push_back(e);
    return out;
}

inline std::vector<InputEvent> readEvents(const std::filesystem::path& file) {
    return JSONL::decode<InputEvent>(readFile(file));
}

// Whether `condition` came true within `seconds` (checked every 5 ms).
template <class Condition>
bool waitUntil(Condition condition, double seconds = 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The threads this process runs now: what a stopped recorder must have given back.
inline int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The thread count once it has come down to `expected` (or after a second): a joined thread may
// still be listed for a moment while the kernel finishes its exit.
inline int settledThreadCount(int expected) {
    int n = threadCount();
    for (int i = 0; i < 100 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threadCount();
    }
    return n;
}

}  // namespace mirvo::testing
