#pragma once
// Records one session into one bundle folder: the screen of a display, a window or an area into
// "screen.mov", and every click, key press and scroll with the pointer's position 120 times a
// second into "events.jsonl", all on the host clock and rebased at stop on the first frame.
//
// X11 has one scale: a point is a root-window pixel, so positions in a recording are root pixels
// less the recorded origin. The listener gives its events no time of their own: each is stamped
// with the host clock when it arrives, as the poll's samples are.
//
// Threads: start() and stop() from one thread at a time (never both at once); the configurable
// fields are set before start(). Events arrive on the listener's thread, pointer samples on the
// session's poll thread, frames on the stream's thread, accessibility answers on the sampler's.
// onStreamStopped runs on the stream's thread (or a writer's) and must not call stop() itself: it
// hands the stop to another thread. Destroying a session that was started and not stopped stops
// everything first, writing nothing more; no callback reaches a destroyed session.
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "MasterMovieWriter.h"
#include "MicRecorder.h"
#include "SystemAudioWriter.h"
#include "core/Geometry.h"
#include "core/InputEvent.h"
#include "core/KeyCombo.h"
#include "core/TrackLog.h"
#include "platform/Accessibility.h"
#include "platform/AudioSource.h"
#include "platform/DisplayServer.h"
#include "platform/InputListener.h"
#include "platform/ScreenStream.h"
#include "platform/VideoSource.h"

namespace mirvo::capture {

// The screen pictures a second a take asks for unless told otherwise.
inline constexpr double kTakeFrameRate = 60;

class AXSampler;
class CameraRecorder;
class EventJournal;
class Ticker;
class TrackLogFile;

// What a recording (or a screenshot) covers.
struct CaptureTarget {
    struct Screen {  // one display, chosen by the user
        std::uint32_t displayID = 0;
        bool operator==(const Screen&) const = default;
    };
    struct Window {  // one window of another application
        std::uint32_t windowID = 0;
        bool operator==(const Window&) const = default;
    };
    struct Area {  // a dragged area in root-window pixels
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area&) const = default;
    };
    struct Display {  // the display under the pointer when the recording starts
        bool operator==(const Display&) const = default;
    };
    std::variant<Screen, Window, Area, Display> value = Display{};

    static CaptureTarget screen(std::uint32_t displayID) { return {Screen{displayID}}; }
    static CaptureTarget window(std::uint32_t windowID) { return {Window{windowID}}; }
    static CaptureTarget area(double x, double y, double width, double height) {
        return {Area{x, y, width, height}};
    }
    static CaptureTarget display() { return {Display{}}; }

    bool operator==(const CaptureTarget&) const = default;
};

// The id of the display containing a root-window point; the main display (the primary output, else
// the first) when none does; 0 when the server has no display.
std::uint32_t displayID(platform::DisplayServer& server, double x, double y);
// The same for the pointer's position ((0, 0) when it cannot be read).
std::uint32_t displayIDUnderCursor(platform::DisplayServer& server);

// Where a take of `target` records if it starts now: the display it lies on, the window it follows
// (a window target only), the top left of what is recorded in root pixels and the picture's size,
// even on both sides as the master's encoder takes it (an odd side loses a pixel). Throws
// mirvo::Error 24 when the window is gone, 20 when the server has no display.
struct RecordedGeometry {
    std::uint32_t displayID = 0;
    std::optional<platform::WindowInfo> window;
    Vec2 origin;
    int width = 0, height = 0;
};
RecordedGeometry recordedGeometry(const CaptureTarget& target, platform::DisplayServer& server);

// The devices a session records with; it owns them for its life.
struct CaptureDevices {
    std::unique_ptr<platform::DisplayServer> displayServer;
    std::unique_ptr<platform::InputListener> input;
    std::unique_ptr<platform::ScreenStream> screen;
    std::unique_ptr<platform::Accessibility> accessibility;  // null: clicks get no `ax`
    // Makes the master movie's sink for (file, width, height); empty: makeMeasuredMasterSink at the
    // session's frameRate, from its masterMeasuredAhead. A null result means it cannot start and
    // has no error of its own to say why.
    std::function<std::unique_ptr<MasterSink>(const std::filesystem::path&, int, int)> masterSink;
    // Make the audio sources of the microphone and of the system audio, and the camera, of a take
    // that asks for them (x11CaptureDevices() gives PulseAudio's and V4L2's); empty: the session
    // has no such device, and the track is left out with its warning line.
    std::function<std::unique_ptr<platform::AudioSource>()> microphoneSource;
    std::function<std::unique_ptr<platform::AudioSource>()> systemAudioSource;
    std::function<std::unique_ptr<platform::VideoSource>()> camera;
};

class CaptureSession {
  public:
    CaptureSession(std::filesystem::path bundleURL, CaptureDevices devices);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Configurable before start().
    CaptureTarget target;
    // Windows whose clicks, releases and scrolls are left out of the events (the stop panel), for
    // every target. Only a window target also keeps them out of the picture: see
    // excludesWindowsFromPicture().
    std::vector<std::uint32_t> excludeWindowIDs;
    // The application's own windows (its tray icon, panels and pickers), whenever they appear
    // during the take: a click, release or scroll on any window of this range, or inside one, is
    // left out of the events as well.
    platform::WindowIdRange excludeWindowsOf;
    // The take cannot go on: the stream ended on its own (never without an error on X11, where the
    // user cannot end the sharing from outside), or a file of the take could not be written (a
    // full disk, a quota, an I/O error: "could not write "narration.wav": No space left on
    // device", once, for the first such file). The error says why; the owner is expected to stop
    // the session, which keeps what was written.
    std::function<void(std::exception_ptr)> onStreamStopped;
    // A track stopped or changed device during the take (the input listener lost, the microphone
    // gone, the system audio moved to a new default output or stopped), on the thread that saw
    // it; `t` is on the session clock (0 before the first frame). Each also goes to standard error
    // and into "tracks.json".
    std::function<void(const TrackChange&)> onTrackChanged;
    // The side recorders' settings; a session without those recorders records screen and input
    // only and leaves their offsets absent.
    bool recordNarration = false;
    std::optional<std::string> microphoneID;
    bool recordWebcam = false;
    std::optional<std::string> cameraID;
    bool recordSystemAudio = false;
    // At most this many screen pictures a second (the benches also measure 30); fewer when the
    // master's sink was chosen for fewer (see MasterFormat).
    double frameRate = kTakeFrameRate;
    // The master's measurement begun ahead (see makeMeasuredMasterSink), for the default sink.
    MasterMeasuredAhead masterMeasuredAhead;

    // Presses of this combination (the stop hot key) are left out of the events.
    void setStopKey(std::optional<KeyCombo> combo);
    // Whether excludeWindowIDs also keeps those windows out of "screen.mov": an X11 root grab
    // cannot leave a window out, so only a window target (which grabs that window alone) does.
    // For other targets the caller keeps its own windows off the captured area.
    bool excludesWindowsFromPicture() const;

    // Starts the listener, the stream, the master movie, the camera when recordWebcam is on (one
    // that cannot start only writes a warning line) and the pointer poll. Errors: Error(25)
    // when the server offers no way to listen to input (nothing else has started and no folder is
    // made), Error(24) when a window target's window is gone, Error(20) without displays,
    // Error(21) when the movie's sink cannot start and says nothing, and the devices' and file
    // system's own errors. On any failure everything started is stopped again before the error
    // goes on. Throws std::logic_error when called a second time.
    void start();
    // Stops everything, finishes "screen.mov" and writes "tracks.json" (when a side track started
    // or a track changed; kept current during the take as well), "meta.json" and the whole
    // "events.jsonl". Errors: the movie's own error (a picture that could not be written: the error
    // reported for it), Error(22) when it fails without one, Error(23) when no frame came; those
    // write no metadata, and leave the files as far as they were written. Everything is stopped
    // whatever the outcome. Throws std::logic_error unless the session was started successfully
    // and not stopped yet.
    void stop();

    // Read after a successful stop.
    std::int64_t frameCount() const;
    std::int64_t droppedFrameCount() const;
    // Where dropped pictures left the movie without a change the screen showed.
    FrameGaps frameGaps() const;
    // The listener lost the X server for good during the take (a warning line went to standard
    // error); the recording went on without input from then on.
    bool inputListenerLost() const { return m_inputListenerLost; }
    // The display recorded, once started.
    std::uint32_t displayID() const { return m_displayID; }

  private:
    struct Placement {
        Vec2 origin;             // top left of what is recorded, root pixels
        double windowScale = 1;  // recorded window width ÷ its current width
    };

    Vec2 transform(double x, double y) const;
    void handleInput(const platform::RawInputEvent& raw);
    // Stamps the event with the host clock and keeps it; returns its index.
    std::size_t appendEvent(InputEvent event);
    void onFrame(const platform::ScreenFrame& frame);
    void onStreamEnded(const std::string& reason);
    // Builds the error of a file that could not be written and reports the take's first one to
    // onStreamStopped, unless the session is stopping anyway; returns it. Any thread.
    std::exception_ptr writeFailed(const char* file, std::exception_ptr error);
    void pollTick();
    void refreshWindowFrame();
    void refreshExcludedAreas();
    // Whether a window of excludeWindowsOf is at the root-window point. Any thread.
    bool ownWindowAt(double x, double y) const;
    // The change of a track: into the track log and to onTrackChanged.
    void trackChanged(TrackChange::Track track, TrackChange::Kind kind, double hostTime,
                      std::optional<std::string> device);
    // What a side track's audio source tells of its stream goes to trackChanged, with a warning
    // line naming the track.
    platform::AudioSource::ChangeHandler audioChanges(TrackChange::Track track, const char* name);
    // Writes the side tracks' offsets known so far and the changes into "tracks.json".
    void keepTrackLog();
    void startSteps();
    // Stops whatever runs, in the order that keeps every callback away from what is released.
    void stopEverything() noexcept;

    std::filesystem::path m_bundleURL;
    CaptureDevices m_devices;

    enum class Phase { created, recording, done };
    Phase m_phase = Phase::created;

    // Written by start before the sources run, read without a lock afterwards.
    std::uint32_t m_displayID = 0;
    std::int64_t m_pixelWidth = 0, m_pixelHeight = 0;
    std::optional<std::string> m_appName;
    std::optional<std::uint32_t> m_windowID;
    double m_recordedWindowWidth = 0;

    mutable std::mutex m_originLock;
    Placement m_placement;  // guarded by m_originLock

    mutable std::mutex m_eventsLock;
    std::vector<InputEvent> m_events;                  // guarded; times in host seconds
    std::optional<double> m_journalEpoch;              // guarded; set with the first frame
    std::optional<KeyCombo> m_stopKey;                 // guarded
    std::vector<platform::PixelRect> m_excludedAreas;  // guarded; the excluded windows' bounds

    std::atomic<bool> m_inputListenerLost{false};
    std::atomic<bool> m_epochSeen{false};      // the stream thread's shortcut past the first frame
    std::int64_t m_pollTicks = 0;              // the poll thread's own
    std::vector<std::uint32_t> m_excludedIDs;  // excludeWindowIDs as start found them
    platform::WindowIdRange m_excludedRange;   // excludeWindowsOf as start found it
    std::int64_t m_frameCount = 0, m_droppedFrameCount = 0;  // the writer's, once it is gone
    FrameGaps m_frameGaps;                                   // the same

    // From the start of a stop on, failures go unreported: the take ends anyway.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_writeFailed{false};  // a failed write was reported
    std::exception_ptr m_movieFailure;       // the encoder thread's; read once it has ended

    // Started by start() in this order; stopEverything() stops the sources (poll, listener,
    // stream) before what they feed.
    std::unique_ptr<AXSampler> m_ax;
    bool m_listening = false;
    std::unique_ptr<EventJournal> m_journal;
    std::unique_ptr<MasterMovieWriter> m_writer;
    bool m_streaming = false;
    std::unique_ptr<Ticker> m_poll;
    std::unique_ptr<SystemAudioWriter> m_systemAudio;
    std::unique_ptr<MicRecorder> m_mic;
    std::unique_ptr<CameraRecorder> m_camera;  // while "webcam.mov" is recorded
    std::unique_ptr<TrackLogFile> m_trackLog;  // from the start of start() on
};

}  // namespace mirvo::capture
