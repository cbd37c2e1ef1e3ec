#include "CaptureSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "AXSampler.h"
#include "CameraRecorder.h"
#include "EventJournal.h"
#include "KeyLabel.h"
#include "RawInput.h"
#include "Ticker.h"
#include "TrackLogFile.h"
#include "core/Error.h"
#include "core/SessionBundle.h"
#include "platform/HostClock.h"
#include "platform/media/MediaError.h"

namespace mirvo::capture {

namespace {

constexpr auto kPollPeriod = std::chrono::nanoseconds(1'000'000'000 / 120);
// The recorded window's frame (and the excluded windows' bounds) are read again every this many
// poll ticks, 20 times a second.
constexpr std::int64_t kFrameRefreshTicks = 6;
// The side tracks' offsets and changes reach "tracks.json" within this many ticks, a quarter
// second.
constexpr std::int64_t kTrackLogTicks = 30;

const char* const kNoInputListener =
    "Mirvo can't see clicks and typing: this X server offers no input extension to listen with, "
    "and the edit is made from them. Log in to an X11 session (Wayland is not supported yet), "
    "then try again.";

bool contains(const platform::PixelRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

std::uint32_t mainDisplay(const std::vector<platform::DisplayInfo>& displays) {
    for (const platform::DisplayInfo& d : displays)
        if (d.primary) return d.id;
    return displays.empty() ? 0 : displays.front().id;
}

std::uint32_t displayContaining(const std::vector<platform::DisplayInfo>& displays, double x,
                                double y) {
    for (const platform::DisplayInfo& d : displays)
        if (contains(d.bounds, x, y)) return d.id;
    return mainDisplay(displays);
}

// Runs a device's stop, which is not meant to throw, where nothing may escape.
template <class F>
void quietly(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "warning: stopping capture: %s\n", e.what());
    } catch (...) {
    }
}

// Why a write failed, in the system's words ("No space left on device") where it has them.
std::string whyWriteFailed(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::system_error& e) {
        return e.code().message();
    } catch (const platform::MediaError& e) {
        // FFmpeg hands on a system call's failure as its negated errno, which never reaches
        // 4096; its own codes are far larger tags.
        if (e.code() < 0 && e.code() > -4096) return std::generic_category().message(-e.code());
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A side track's device from its factory; a session given none has no such device.
template <class Device>
std::unique_ptr<Device> made(const std::function<std::unique_ptr<Device>()>& factory,
                             const char* what) {
    if (!factory) throw std::runtime_error(std::string("this session has no ") + what + " device");
    return factory();
}

}  // namespace

std::uint32_t displayID(platform::DisplayServer& server, double x, double y) {
    return displayContaining(server.displays(), x, y);
}

std::uint32_t displayIDUnderCursor(platform::DisplayServer& server) {
    const platform::PointerPosition p =
        server.pointerPosition().value_or(platform::PointerPosition{});
    return displayID(server, p.x, p.y);
}

RecordedGeometry recordedGeometry(const CaptureTarget& target, platform::DisplayServer& server) {
    RecordedGeometry recorded;
    const std::vector<platform::DisplayInfo> displays = server.displays();
    std::uint32_t id = 0;
    if (const auto* screen = std::get_if<CaptureTarget::Screen>(&target.value)) {
        id = screen->displayID;
    } else if (const auto* w = std::get_if<CaptureTarget::Window>(&target.value)) {
        for (platform::WindowInfo& candidate : server.windows())
            if (candidate.id == w->windowID) recorded.window = std::move(candidate);
        if (!recorded.window) throw Error(24, "window no longer exists");
        const platform::PixelRect& b = recorded.window->bounds;
        id = displayContaining(displays, b.x + b.width * 0.5, b.y + b.height * 0.5);
    } else if (const auto* area = std::get_if<CaptureTarget::Area>(&target.value)) {
        id = displayContaining(displays, area->x + area->width * 0.5, area->y + area->height * 0.5);
    } else {
        id = displayIDUnderCursor(server);
    }
    auto display = std::find_if(displays.begin(), displays.end(),
                                [&](const platform::DisplayInfo& d) { return d.id == id; });
    if (display == displays.end()) display = displays.begin();
    if (display == displays.end()) throw Error(20, "no display available");
    recorded.displayID = display->id;

    std::int64_t width = 0, height = 0;
    if (const std::optional<platform::WindowInfo>& window = recorded.window) {
        recorded.origin = {double(window->bounds.x), double(window->bounds.y)};
        width = window->bounds.width;
        height = window->bounds.height;
    } else if (const auto* area = std::get_if<CaptureTarget::Area>(&target.value)) {
        recorded.origin = {area->x, area->y};
        width = static_cast<std::int64_t>(area->width);
        height = static_cast<std::int64_t>(area->height);
    } else {
        recorded.origin = {double(display->bounds.x), double(display->bounds.y)};
        width = display->bounds.width;
        height = display->bounds.height;
    }
    // The movie's encoder takes even sizes only: an odd size loses one pixel.
    recorded.width = static_cast<int>(width - width % 2);
    recorded.height = static_cast<int>(height - height % 2);
    return recorded;
}

CaptureSession::CaptureSession(std::filesystem::path bundleURL, CaptureDevices devices)
    : m_bundleURL(std::move(bundleURL)), m_devices(std::move(devices)) {
    if (!m_devices.masterSink)
        m_devices.masterSink = [this](const std::filesystem::path& file, int width, int height) {
            return makeMeasuredMasterSink(file, width, height, frameRate, masterMeasuredAhead);
        };
}

CaptureSession::~CaptureSession() {
    stopEverything();
}

void CaptureSession::setStopKey(std::optional<KeyCombo> combo) {
    std::lock_guard lock(m_eventsLock);
    m_stopKey = std::move(combo);
}

bool CaptureSession::excludesWindowsFromPicture() const {
    return std::holds_alternative<CaptureTarget::Window>(target.value);
}

std::int64_t CaptureSession::frameCount() const {
    return m_writer ? m_writer->frameCount() : m_frameCount;
}

std::int64_t CaptureSession::droppedFrameCount() const {
    return m_writer ? m_writer->droppedFrameCount() : m_droppedFrameCount;
}

FrameGaps CaptureSession::frameGaps() const {
    return m_writer ? m_writer->frameGaps() : m_frameGaps;
}

Vec2 CaptureSession::transform(double x, double y) const {
    std::lock_guard lock(m_originLock);
    return {m_placement.windowScale * (x - m_placement.origin.x),
            m_placement.windowScale * (y - m_placement.origin.y)};
}

void CaptureSession::start() {
    if (m_phase != Phase::created) throw std::logic_error("a capture session is started once");
    // A session whose start failed is neither started again nor stopped: its owner releases it.
    m_phase = Phase::done;
    try {
        startSteps();
    } catch (...) {
        stopEverything();
        throw;
    }
    m_phase = Phase::recording;
}

void CaptureSession::startSteps() {
    platform::DisplayServer& server = *m_devices.displayServer;

    // The excluded windows are known before the first event, so that a click on the stop panel
    // right at the start is already left out.
    m_excludedIDs = excludeWindowIDs;
    m_excludedRange = excludeWindowsOf;
    refreshExcludedAreas();
    m_ax = std::make_unique<AXSampler>(std::move(m_devices.accessibility));
    m_trackLog = std::make_unique<TrackLogFile>(m_bundleURL / "tracks.json");

    // 1. The input listener: clicks, keys and scrolls are collected from here on.
    m_listening = true;
    const bool listening = m_devices.input->start(
        [this](const platform::RawInputEvent& raw) { handleInput(raw); },
        [this](const std::string& reason) {
            m_inputListenerLost = true;
            std::fprintf(stderr, "warning: input listener stopped: %s\n", reason.c_str());
            trackChanged(TrackChange::Track::input, TrackChange::Kind::stopped,
                         platform::hostTimeSeconds(), std::nullopt);
        });
    if (!listening) throw Error(25, kNoInputListener);

    // 2–4. The display and what is recorded of it, from the target.
    const RecordedGeometry recorded = recordedGeometry(target, server);
    m_displayID = recorded.displayID;

    // 5–7. The scale is 1 on X11; the name and the geometry.
    m_appName = server.activeApplicationName();
    platform::ScreenStreamConfig config;
    config.fps = frameRate;
    const Vec2 origin = recorded.origin;
    if (const std::optional<platform::WindowInfo>& window = recorded.window) {
        m_windowID = window->id;
        config.window = window->id;
        m_recordedWindowWidth = window->bounds.width;
        if (!window->appName.empty()) m_appName = window->appName;
    } else {
        config.source = {static_cast<int>(origin.x), static_cast<int>(origin.y), 0, 0};
    }
    m_pixelWidth = recorded.width;
    m_pixelHeight = recorded.height;
    config.width = config.source.width = recorded.width;
    config.height = config.source.height = recorded.height;
    {
        std::lock_guard lock(m_originLock);
        m_placement = {origin, 1};
    }

    // 8. The folder, and the events file that grows as the take goes.
    std::filesystem::create_directories(m_bundleURL);
    m_journal = std::make_unique<EventJournal>(
        m_bundleURL / "events.jsonl",
        [this](std::exception_ptr error) { writeFailed("events.jsonl", std::move(error)); });

    // 9. The master movie.
    const std::filesystem::path movie = m_bundleURL / "screen.mov";
    std::error_code ignored;
    std::filesystem::remove(movie, ignored);
    std::unique_ptr<MasterSink> sink = m_devices.masterSink(movie, static_cast<int>(m_pixelWidth),
                                                            static_cast<int>(m_pixelHeight));
    if (!sink) throw Error(21);
    // A master chosen for fewer pictures than asked gets them evenly from the stream itself.
    if (sink->frameRate() > 0) config.fps = std::min(config.fps, sink->frameRate());
    MasterWriterOptions options;
    // The stream skips pictures while the screen does not change.
    options.repeatAfter = kMasterRepeatPeriod;
    // An encoder that falls behind gets pictures on an even grid of the stream's ticks.
    options.framePeriod = 1.0 / config.fps;
    options.onFailed = [this](std::exception_ptr error) {
        m_movieFailure = writeFailed("screen.mov", std::move(error));
    };
    m_writer = std::make_unique<MasterMovieWriter>(std::move(sink), std::move(options));

    // 10–11. The system audio, then the screen stream. The screen stream carries no sound here:
    // the system audio has a source of its own, which can fail alone.
    if (recordSystemAudio) {
        auto writer = std::make_unique<SystemAudioWriter>(
            m_bundleURL / "system.wav",
            [this](std::exception_ptr error) { writeFailed("system.wav", std::move(error)); });
        try {
            writer->start(made(m_devices.systemAudioSource, "system audio"),
                          audioChanges(TrackChange::Track::systemAudio, "system audio"));
            m_systemAudio = std::move(writer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "warning: system audio unavailable: %s\n", e.what());
        }
    }
    m_streaming = true;
    m_devices.screen->start(
        config, [this](const platform::ScreenFrame& frame) { onFrame(frame); },
        [this](const std::string& reason) { onStreamEnded(reason); });

    // 12. The microphone, 13. the camera: a failure (also of making the device) only warns, and
    // the take goes on without that track.
    if (recordNarration) {
        try {
            auto mic = std::make_unique<MicRecorder>(
                made(m_devices.microphoneSource, "microphone"), [this](std::exception_ptr error) {
                    writeFailed("narration.wav", std::move(error));
                });
            mic->start(m_bundleURL / "narration.wav", microphoneID,
                       audioChanges(TrackChange::Track::microphone, "microphone"));
            m_mic = std::move(mic);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "warning: microphone unavailable: %s\n", e.what());
        }
    }
    if (recordWebcam) {
        try {
            auto camera = std::make_unique<CameraRecorder>(made(m_devices.camera, "camera"));
            camera->start(m_bundleURL / "webcam.mov", cameraID);
            m_camera = std::move(camera);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "warning: camera unavailable: %s\n", e.what());
        }
    }

    // 14. The pointer poll.
    m_poll = std::make_unique<Ticker>(kPollPeriod, [this] { pollTick(); });
}

void CaptureSession::stop() {
    if (m_phase != Phase::recording)
        throw std::logic_error("a capture session is stopped once, after a successful start");
    m_phase = Phase::done;
    m_stopping = true;
    // Whatever the outcome below, nothing runs on afterwards.
    struct StopAll {
        CaptureSession& session;
        ~StopAll() { session.stopEverything(); }
    } stopAll{*this};

    // 1. No new input after this.
    m_poll->stop();
    quietly([&] { m_devices.input->stop(); });
    m_listening = false;
    // 2–3. The stream: its stop's errors do not stop the stop. Then the frames are all in.
    quietly([&] { m_devices.screen->stop(); });
    m_streaming = false;

    // 4. The movie, before anything else can keep the stop waiting: until it is finished its
    // writer repeats the last picture, which would run the movie on past the take.
    try {
        m_writer->finish();
    } catch (const std::exception&) {
        // In the words the take's owner was given when it happened.
        if (m_movieFailure) std::rethrow_exception(m_movieFailure);
        throw;
    } catch (...) {
        throw Error(22);
    }
    m_frameCount = m_writer->frameCount();
    m_droppedFrameCount = m_writer->droppedFrameCount();
    m_frameGaps = m_writer->frameGaps();
    // A look-up still running fills its click before the copy; queued ones are dropped.
    m_ax->stop();

    // 5. Without a frame there is no clock to put the events on, and nothing was journaled.
    const std::optional<double> epoch = m_writer->epoch();
    m_journal->close();
    if (!epoch) {
        std::error_code ignored;
        std::filesystem::remove(m_bundleURL / "events.jsonl", ignored);
        throw Error(23, "no frames captured");
    }

    // 6. The events on the session clock, in time order; those before the first frame left out.
    std::vector<InputEvent> events;
    {
        std::lock_guard lock(m_eventsLock);
        events.reserve(m_events.size());
        for (InputEvent e : m_events) {
            e.t -= *epoch;
            if (e.t >= 0) events.push_back(std::move(e));
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });

    // 7–9. Each side file's offset is its first sample's time − epoch; a file that recorded
    // nothing is deleted.
    const auto sideOffset = [&](std::optional<double> start,
                                const char* file) -> std::optional<double> {
        if (start) return *start - *epoch;
        std::error_code ignored;
        std::filesystem::remove(m_bundleURL / file, ignored);
        return std::nullopt;
    };
    std::optional<double> narrationOffset, webcamOffset, systemAudioOffset;
    if (m_mic) narrationOffset = sideOffset(m_mic->stop(), "narration.wav");
    m_mic.reset();
    if (m_camera) webcamOffset = sideOffset(m_camera->stop(), "webcam.mov");
    m_camera.reset();
    if (m_systemAudio) systemAudioOffset = sideOffset(m_systemAudio->stop(), "system.wav");
    m_systemAudio.reset();
    // The changes up to the end, beside what meta.json says of the offsets.
    m_trackLog->update(*epoch, {narrationOffset, webcamOffset, systemAudioOffset});

    // 10–11.
    SessionBundle bundle;
    bundle.url = m_bundleURL;
    bundle.meta.appName = m_appName;
    bundle.meta.pixelWidth = m_pixelWidth;
    bundle.meta.pixelHeight = m_pixelHeight;
    bundle.meta.scaleFactor = 1;
    bundle.meta.nominalFPS = 60;
    bundle.meta.duration = std::max(0.0, m_writer->lastPTS() - *epoch);
    bundle.meta.narrationOffset = narrationOffset;
    bundle.meta.webcamOffset = webcamOffset;
    bundle.meta.systemAudioOffset = systemAudioOffset;
    bundle.events = std::move(events);
    bundle.writeMetadata();
}

void CaptureSession::stopEverything() noexcept {
    m_stopping = true;
    // Sources first, so that nothing reaches what is released after them.
    if (m_poll) m_poll->stop();
    if (m_listening) quietly([&] { m_devices.input->stop(); });
    m_listening = false;
    if (m_streaming) quietly([&] { m_devices.screen->stop(); });
    m_streaming = false;
    if (m_ax) m_ax->stop();
    if (m_writer) {
        m_frameCount = m_writer->frameCount();
        m_droppedFrameCount = m_writer->droppedFrameCount();
        m_frameGaps = m_writer->frameGaps();
    }
    m_writer.reset();  // an unfinished movie stays as far as it was written
    // A side recorder is finished on every way out, also when the stop fails before asking it,
    // so that no device stays open and every side file is complete.
    if (m_mic) m_mic->stop();
    m_mic.reset();
    if (m_camera) m_camera->stop();
    m_camera.reset();
    if (m_systemAudio) m_systemAudio->stop();
    m_systemAudio.reset();
    m_journal.reset();
    m_poll.reset();
    m_ax.reset();
    m_trackLog.reset();
}

void CaptureSession::handleInput(const platform::RawInputEvent& raw) {
    std::optional<InputEvent> event = recordedEvent(raw);
    if (!event) return;
    {
        std::lock_guard lock(m_eventsLock);
        if (raw.type == platform::RawInputEvent::Type::keyPress) {
            if (m_stopKey && isPressOf(raw, *m_stopKey)) return;
        } else {
            for (const platform::PixelRect& r : m_excludedAreas)
                if (contains(r, raw.x, raw.y)) return;
        }
    }
    if (raw.type != platform::RawInputEvent::Type::keyPress && ownWindowAt(raw.x, raw.y)) return;
    if (event->kind == EventKind::keyDown)
        event->key = KeyLabel::label(raw.keysym, raw.shiftedKeysym, raw.state);
    // Scroll amounts are scaled by the display's scale alone, which is 1 here.
    event->pos = transform(raw.x, raw.y);
    const bool click = event->kind == EventKind::click;
    const std::size_t index = appendEvent(std::move(*event));
    if (!click) return;
    m_ax->sample(
        raw.x, raw.y,
        [this, index](const std::string& role, const std::optional<std::string>& title,
                      const platform::PixelRect& extents) {
            Placement placement;
            {
                std::lock_guard lock(m_originLock);
                placement = m_placement;
            }
            const double s = placement.windowScale;
            AXInfo ax{role,
                      {s * (extents.x - placement.origin.x), s * (extents.y - placement.origin.y),
                       s * extents.width, s * extents.height},
                      title};
            std::lock_guard lock(m_eventsLock);
            if (index < m_events.size()) m_events[index].ax = std::move(ax);
        });
}

std::size_t CaptureSession::appendEvent(InputEvent event) {
    std::lock_guard lock(m_eventsLock);
    // Stamped under the lock, so that the list is in time order whichever thread appends.
    event.t = platform::hostTimeSeconds();
    event.bound();
    m_events.push_back(event);
    if (m_journalEpoch && event.t - *m_journalEpoch >= 0) {
        event.t -= *m_journalEpoch;
        m_journal->append(event);
    }
    return m_events.size() - 1;
}

void CaptureSession::onFrame(const platform::ScreenFrame& frame) {
    m_writer->append(frame.pixels, frame.width, frame.height, frame.bytesPerLine, frame.hostTime);
    if (m_epochSeen.load(std::memory_order_relaxed)) return;
    const std::optional<double> epoch = m_writer->epoch();
    if (!epoch) return;
    // The events that waited for the clock go to the file now, those before the first frame not.
    std::lock_guard lock(m_eventsLock);
    m_journalEpoch = *epoch;
    for (InputEvent e : m_events) {
        e.t -= *epoch;
        if (e.t >= 0) m_journal->append(e);
    }
    m_epochSeen = true;
}

void CaptureSession::onStreamEnded(const std::string& reason) {
    m_writer->endRepeats();  // what the stream showed last is gone from the screen
    std::fprintf(stderr, "stream stopped: %s\n", reason.c_str());
    if (onStreamStopped) onStreamStopped(std::make_exception_ptr(std::runtime_error(reason)));
}

std::exception_ptr CaptureSession::writeFailed(const char* file, std::exception_ptr error) {
    const std::string why =
        std::string("could not write \"") + file + "\": " + whyWriteFailed(std::move(error));
    std::exception_ptr failure = std::make_exception_ptr(std::runtime_error(why));
    // The first failure says why the take ends; what fails after it follows from it.
    if (m_stopping || m_writeFailed.exchange(true)) return failure;
    std::fprintf(stderr, "recording stopped: %s\n", why.c_str());
    if (onStreamStopped) onStreamStopped(failure);
    return failure;
}

void CaptureSession::pollTick() {
    if (++m_pollTicks % kFrameRefreshTicks == 0) {
        refreshWindowFrame();
        refreshExcludedAreas();
    }
    if (m_pollTicks % kTrackLogTicks == 0) keepTrackLog();
    const platform::PointerPosition p = m_devices.input->pointerPosition();
    InputEvent event;
    event.kind = EventKind::move;
    event.pos = transform(p.x, p.y);
    appendEvent(std::move(event));
}

void CaptureSession::trackChanged(TrackChange::Track track, TrackChange::Kind kind, double hostTime,
                                  std::optional<std::string> device) {
    m_trackLog->note(track, kind, hostTime, device);
    if (!onTrackChanged) return;
    std::optional<double> epoch;
    {
        std::lock_guard lock(m_eventsLock);
        epoch = m_journalEpoch;
    }
    onTrackChanged({track, kind, epoch ? std::max(0.0, hostTime - *epoch) : 0, std::move(device)});
}

platform::AudioSource::ChangeHandler CaptureSession::audioChanges(TrackChange::Track track,
                                                                  const char* name) {
    return [this, track, name](const platform::AudioStreamChange& change) {
        if (change.kind == platform::AudioStreamChange::Kind::switched) {
            std::fprintf(stderr, "warning: %s switched to %s\n", name, change.detail.c_str());
            trackChanged(track, TrackChange::Kind::switched, change.hostTime, change.detail);
        } else {
            std::fprintf(stderr, "warning: %s stopped: %s\n", name, change.detail.c_str());
            trackChanged(track, TrackChange::Kind::stopped, change.hostTime, std::nullopt);
        }
    };
}

void CaptureSession::keepTrackLog() {
    const std::optional<double> epoch = m_writer->epoch();
    if (!epoch) return;
    const auto since = [&](std::optional<double> start) -> std::optional<double> {
        if (start) return *start - *epoch;
        return std::nullopt;
    };
    m_trackLog->update(*epoch, {m_mic ? since(m_mic->startTime()) : std::nullopt,
                                m_camera ? since(m_camera->startTime()) : std::nullopt,
                                m_systemAudio ? since(m_systemAudio->startTime()) : std::nullopt});
}

void CaptureSession::refreshWindowFrame() {
    if (!m_windowID) return;
    const std::optional<platform::PixelRect> bounds =
        m_devices.displayServer->windowBounds(*m_windowID);
    // A window that is gone or (nearly) empty keeps the last placement.
    if (!bounds || bounds->width <= 1) return;
    std::lock_guard lock(m_originLock);
    m_placement.origin = {double(bounds->x), double(bounds->y)};
    m_placement.windowScale = m_recordedWindowWidth / bounds->width;
}

bool CaptureSession::ownWindowAt(double x, double y) const {
    if (m_excludedRange.mask == 0) return false;
    // Asked at each click rather than kept: the application's windows come and go (a tray
    // panel opened to stop the take), and its tray icon sits inside another client's window.
    const std::vector<std::uint32_t> path = m_devices.displayServer->windowsAt(
        static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    return std::any_of(path.begin(), path.end(),
                       [&](std::uint32_t window) { return m_excludedRange.contains(window); });
}

void CaptureSession::refreshExcludedAreas() {
    if (m_excludedIDs.empty()) return;
    std::vector<platform::PixelRect> areas;
    for (const std::uint32_t id : m_excludedIDs)
        if (auto bounds = m_devices.displayServer->windowBounds(id)) areas.push_back(*bounds);
    std::lock_guard lock(m_eventsLock);
    m_excludedAreas = std::move(areas);
}

}  // namespace mirvo::capture
