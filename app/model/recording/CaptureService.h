#pragma once
// What the recording lifecycle asks of capture: one take recorded into one bundle folder, the free
// space of the recordings' volume and where the displays are. The application runs on the X11
// service (X11CaptureService.h), tests on fakes.
#include <QRect>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureSession.h"
#include "core/KeyCombo.h"
#include "core/TrackLog.h"

namespace mirvo::app {

// One recording. start() and stop() block for as long as the devices take (seconds), so the model
// runs them on a pool thread, never both at once; the counts are read after stop() returned.
class Take {
  public:
    virtual ~Take() = default;
    // Creates the bundle folder and begins recording; throws what capture throws.
    virtual void start() = 0;
    // Ends the recording and writes "meta.json"; throws when the take could not be finished.
    virtual void stop() = 0;
    virtual std::int64_t frameCount() const = 0;
    virtual std::int64_t droppedFrameCount() const = 0;
    // Where the dropped frames left the movie behind the screen; none told by default.
    virtual capture::FrameGaps frameGaps() const { return {}; }
};

// How a take records, fixed before it starts.
struct TakeSettings {
    capture::CaptureTarget target;
    bool recordNarration = false;
    std::optional<std::string> microphoneID;  // none: the default source
    bool recordWebcam = false;
    std::optional<std::string> cameraID;  // none: the default camera
    bool recordSystemAudio = false;
    // Windows left out of the take (the stop panel).
    std::vector<std::uint32_t> excludeWindowIDs;
    // The application's own windows, whenever they appear (its tray icon, the tray's panel):
    // their clicks and scrolls are not recorded.
    platform::WindowIdRange excludeWindowsOf;
    // Presses of this combination (the record hot key, which stops the take) are not recorded.
    std::optional<KeyCombo> stopKey;
    // The stream ended on its own, with why; runs on a capture thread.
    std::function<void(std::exception_ptr)> onStreamStopped;
    // A track stopped or changed device during the take; runs on a capture thread.
    std::function<void(const TrackChange&)> onTrackChanged;
    // The master's encoders measured while the countdown showed; invalid: measured at the start.
    capture::MasterMeasuredAhead masterMeasuredAhead;
};

class CaptureService {
  public:
    virtual ~CaptureService() = default;
    // A take that has not started; throws when no take can be made at all (no X display).
    virtual std::unique_ptr<Take> makeTake(const std::filesystem::path& bundle,
                                           TakeSettings settings) = 0;
    // Bytes free for an ordinary user on the volume that holds (or will hold) `folder`; the
    // largest int64 when that cannot be told.
    virtual std::int64_t freeBytes(const std::filesystem::path& folder) = 0;
    // The displays' bounds in root pixels, in the server's order; empty without a display.
    virtual std::vector<QRect> screens() = 0;
    // The bounds of the display `target` lies on; none without a display.
    virtual std::optional<QRect> screenFor(const capture::CaptureTarget& target) = 0;
    // Begins measuring the master's encoders for a take of `target` (capture::measureMaster) off
    // the calling thread, so that a take started after a countdown need not wait for it; a take
    // of another size by then measures at its start. Invalid (the default) when nothing was begun.
    virtual capture::MasterMeasuredAhead measureMasterAhead(const capture::CaptureTarget&) {
        return {};
    }
};

}  // namespace mirvo::app
