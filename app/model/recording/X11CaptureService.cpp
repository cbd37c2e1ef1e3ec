#include "app/model/recording/X11CaptureService.h"

#include <QCoreApplication>
#include <QFile>
#include <QStorageInfo>
#include <QString>
#include <QThreadPool>
#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include "app/model/recording/Screens.h"
#include "app/model/system/WorkPool.h"
#include "capture/X11CaptureDevices.h"
#include "platform/x11/X11DisplayServer.h"

namespace mirvo::app {
namespace {

QRect toQRect(const platform::PixelRect& r) {
    return {r.x, r.y, r.width, r.height};
}

class SessionTake final : public Take {
  public:
    SessionTake(const std::filesystem::path& bundle, TakeSettings settings,
                capture::CaptureDevices devices)
        : m_session(bundle, std::move(devices)) {
        m_session.target = settings.target;
        m_session.recordNarration = settings.recordNarration;
        m_session.microphoneID = std::move(settings.microphoneID);
        m_session.recordWebcam = settings.recordWebcam;
        m_session.cameraID = std::move(settings.cameraID);
        m_session.recordSystemAudio = settings.recordSystemAudio;
        m_session.excludeWindowIDs = std::move(settings.excludeWindowIDs);
        m_session.excludeWindowsOf = settings.excludeWindowsOf;
        m_session.onStreamStopped = std::move(settings.onStreamStopped);
        m_session.onTrackChanged = std::move(settings.onTrackChanged);
        m_session.setStopKey(std::move(settings.stopKey));
        m_session.masterMeasuredAhead = std::move(settings.masterMeasuredAhead);
    }
    void start() override { m_session.start(); }
    void stop() override { m_session.stop(); }
    std::int64_t frameCount() const override { return m_session.frameCount(); }
    std::int64_t droppedFrameCount() const override { return m_session.droppedFrameCount(); }
    capture::FrameGaps frameGaps() const override { return m_session.frameGaps(); }

  private:
    capture::CaptureSession m_session;
};

}  // namespace

std::unique_ptr<Take> makeSessionTake(const std::filesystem::path& bundle, TakeSettings settings,
                                      capture::CaptureDevices devices) {
    return std::make_unique<SessionTake>(bundle, std::move(settings), std::move(devices));
}

X11CaptureService::X11CaptureService() = default;
X11CaptureService::~X11CaptureService() = default;

std::unique_ptr<Take> X11CaptureService::makeTake(const std::filesystem::path& bundle,
                                                  TakeSettings settings) {
    return makeSessionTake(bundle, std::move(settings), capture::x11CaptureDevices());
}

std::int64_t X11CaptureService::freeBytes(const std::filesystem::path& folder) {
    return freeBytesOf(folder);
}

std::int64_t X11CaptureService::freeBytesOf(const std::filesystem::path& folder) {
    // The recordings folder is made with the first take: before that, its volume is the one of
    // the nearest folder above it that exists.
    std::filesystem::path probe = folder;
    std::error_code error;
    while (!std::filesystem::exists(probe, error) && probe.has_relative_path())
        probe = probe.parent_path();
    const QStorageInfo storage(QFile::decodeName(probe.c_str()));
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    return available >= 0 ? available : std::numeric_limits<std::int64_t>::max();
}

std::vector<QRect> X11CaptureService::screens() {
    std::vector<QRect> found;
    if (platform::DisplayServer* s = server())
        for (const platform::DisplayInfo& display : s->displays())
            found.push_back(toQRect(display.bounds));
    return found;
}

std::optional<QRect> X11CaptureService::screenFor(const capture::CaptureTarget& target) {
    platform::DisplayServer* s = server();
    if (!s) return std::nullopt;
    const auto display = app::screenFor(target, *s);
    if (!display) return std::nullopt;
    return toQRect(display->bounds);
}

capture::MasterMeasuredAhead X11CaptureService::measureMasterAhead(
    const capture::CaptureTarget& target) {
    platform::DisplayServer* s = server();
    QThreadPool* pool = workPool();
    if (!s || !pool) return {};
    const std::optional<QSize> size = app::recordedSize(target, *s);
    if (!size || size->isEmpty()) return {};
    auto measured = std::make_shared<std::promise<capture::MasterMeasurement>>();
    capture::MasterMeasuredAhead ahead = measured->get_future().share();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        ("mirvo-master-measure-" + std::to_string(QCoreApplication::applicationPid()) + ".mov");
    // A thread of its own at once, as the take's start has: the countdown is short.
    pool->reserveThread();
    pool->startOnReservedThread(
        [measured, scratch, guard = m_measuring, w = size->width(), h = size->height()] {
            const std::lock_guard lock(*guard);
            try {
                measured->set_value(capture::measureMaster(w, h, capture::kTakeFrameRate, scratch));
            } catch (...) {
                measured->set_exception(std::current_exception());
            }
        });
    return ahead;
}

platform::DisplayServer* X11CaptureService::server() {
    if (!m_connected) {
        m_connected = true;
        try {
            m_server = platform::connectX11DisplayServer();
        } catch (const std::exception&) {
            // No X server: no screens, and every take fails to start with its own message.
        }
    }
    return m_server.get();
}

}  // namespace mirvo::app
