#pragma once
// A standalone input logger: clicks, primary-button releases, key presses, scrolls and 120 Hz
// pointer samples as InputEvents, kept in order in memory and, when given a file, appended to it
// as they come (flushed about once a second, so a crash loses at most about a second of input)
// and written whole at stop. Positions are root-window pixels; times are seconds since start.
//
// Threads: events arrive on the listener's thread and the logger's own poll thread; every member
// may be called from any thread. The onEvent callback runs on those threads, one call at a time
// and in the order of `events()`; it must not call back into the logger. Destroying a running
// logger stops it first; no callback reaches it afterwards.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "core/InputEvent.h"
#include "core/KeyCombo.h"
#include "platform/InputListener.h"

namespace mirvo {

class EventLogger {
  public:
    // `eventsFile` empty: the events are kept in memory only.
    explicit EventLogger(std::unique_ptr<platform::InputListener> listener,
                         std::filesystem::path eventsFile = {});
    ~EventLogger();
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;
    // A moved-from logger may only be destroyed or assigned to.
    EventLogger(EventLogger&&) noexcept;
    EventLogger& operator=(EventLogger&&) noexcept;

    // Starts a new take (the events of an earlier one are dropped) and truncates the file. False
    // when the listener is refused (no input extension): the logger stays idle and leaves no file.
    // Throws std::system_error when the file cannot be created. A running logger is left as is.
    bool start();
    // Stops the listener and the poll, then writes the file whole in place of what was appended.
    // The events stay. Does nothing when not running. Throws std::system_error when the file
    // cannot be written; the appended file is then left as it is.
    void stop();

    std::vector<InputEvent> events() const;
    // The listener lost the X server for good during this take (a warning line went to standard
    // error); the events end there.
    bool listenerLost() const;
    void setOnEvent(std::function<void(const InputEvent&)> onEvent);

    // Presses of this combination (what stops the recording) are left out; std::nullopt: none.
    void setStopKey(std::optional<KeyCombo> combo);
    // Clicks, releases and scrolls inside these root-window rectangles (the windows kept out of
    // the recording, such as its stop panel) are left out. Pointer samples are kept, so that the
    // pointer's path stays continuous.
    void setExcludedAreas(std::vector<Rect> areas);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo
