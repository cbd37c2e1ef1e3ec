#include "ProxyStore.h"

#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Error.h"
#include "core/FileIO.h"
#include "platform/media/MediaError.h"
#include "platform/media/ScaledVideoReader.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoEncoder.h"

namespace mirvo::app::ProxyStore {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProxyName = "proxy.mp4";
constexpr const char* kMasterName = "screen.mov";
constexpr int kMaxWidth = 960;
constexpr std::int64_t kBitRate = 8'000'000;
// A temporary file this old belongs to no running build: builds of one bundle run one at a time
// and take minutes at most, so it was left by a crash or a quit.
constexpr auto kStaleAge = std::chrono::seconds(3600);

// A build under way: its result, how many callers wait for it, and its stop, asked for once the
// last of them stopped waiting.
struct Build {
    std::shared_future<fs::path> result;
    std::stop_source stop;
    int waiters = 0;
    // Cleared when the caller that started the build stops waiting: it hears no more progress.
    std::shared_ptr<std::atomic<bool>> progressWanted = std::make_shared<std::atomic<bool>>(true);
};

struct InFlight {
    std::mutex lock;
    std::map<fs::path, std::shared_ptr<Build>> builds;
};

// Never destroyed: a detached build may still leave the table while the process exits.
InFlight& inFlight() {
    static auto* table = new InFlight;
    return *table;
}

// One entry per bundle folder however the caller spells it.
fs::path keyOf(const fs::path& bundle) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(bundle, error);
    if (error) key = bundle.lexically_normal();
    if (!key.has_filename()) key = key.parent_path();
    return key;
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// A proxy that does not read to its end (cut short by a crash before it reached the disk, or
// damaged) is no proxy: the preview would stay black for good.
bool usable(const fs::path& proxy) {
    std::error_code unknown;
    return fs::exists(proxy, unknown) && platform::VideoDecoder::readsWhole(proxy);
}

// "proxy.tmp.mp4" is deleted whatever its age; any other "proxy….tmp.mp4" once older than
// kStaleAge (or when its age cannot be read). Nothing else, and nothing in sub-folders.
void removeStaleTempFiles(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    const auto now = fs::file_time_type::clock::now();
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path& file = entry->path();
        const std::string name = file.filename().string();
        if (!name.starts_with("proxy") || !name.ends_with(".tmp.mp4")) continue;
        if (name != "proxy.tmp.mp4") {
            std::error_code unreadable;
            const auto modified = fs::last_write_time(file, unreadable);
            if (!unreadable && now - modified <= kStaleAge) continue;
        }
        removeQuietly(file);
    }
}

// A build's file until it is complete: deleted when the build leaves before keeping it.
class TemporaryFile {
  public:
    explicit TemporaryFile(fs::path file) : m_file(std::move(file)) {}
    ~TemporaryFile() {
        if (!m_kept) removeQuietly(m_file);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& path() const { return m_file; }
    void keep() { m_kept = true; }

  private:
    fs::path m_file;
    bool m_kept = false;
};

fs::path temporaryFileIn(const fs::path& folder) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return folder / ("proxy-" + uuid.toStdString() + ".tmp.mp4");
}

platform::ScaledVideoReader openMaster(const fs::path& master) {
    try {
        return platform::ScaledVideoReader(master);
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound()) throw Error(kNoVideoTrack);
        throw;
    }
}

fs::path build(const fs::path& bundle, const Progress& progress, std::stop_token stop) {
    const fs::path proxy = bundle / kProxyName;
    // A caller that found no proxy just before the build ahead of it moved its file into place.
    if (usable(proxy)) return proxy;
    removeQuietly(proxy);
    removeStaleTempFiles(bundle);

    const fs::path master = bundle / kMasterName;
    platform::ScaledVideoReader reader = openMaster(master);
    const double duration = platform::VideoDecoder::picturesEnd(master).value_or(0);
    const QSize size = proxySize(reader.size());

    platform::VideoEncoderSettings settings;
    settings.codec = platform::VideoEncoderSettings::Codec::h264;
    settings.width = size.width();
    settings.height = size.height();
    // The master skips pictures that did not change, so its rate is only nominal: each picture is
    // written at its own time, in the master's own time scale.
    settings.fps = reader.nominalRate() > 0 ? reader.nominalRate() : 60;
    settings.timeScale = reader.timeScale();
    settings.bitRate = kBitRate;
    settings.intraOnly = true;
    // Declared before the writer, so that the writer has closed the file when it is deleted.
    TemporaryFile temporary(temporaryFileIn(bundle));
    platform::VideoEncoder writer(temporary.path(), settings);
    try {
        reader.scaleTo(size);
    } catch (const platform::MediaError&) {
        throw Error(kNoFrameBuffers, "could not allocate frame buffers");
    }

    bool started = false;
    while (std::optional<platform::ScaledFrame> frame = reader.next()) {
        // Nobody waits any more (the application quits): the temporary file goes with the build.
        if (stop.stop_requested()) throw Error(kStopped, "the preview proxy build was stopped");
        writer.append(frame->picture, frame->ticks);
        if (duration > 0 && progress) progress(std::min(frame->time / duration, 1.0));
        started = true;
    }
    if (!started) throw Error(kNoFrameWritten);
    writer.finish();
    // On disk before the rename: after a power cut the proxy is whole or absent.
    flushToDisk(temporary.path());

    // Another build finished first: its proxy stands, this one goes with the temporary file.
    std::error_code unknown;
    if (fs::exists(proxy, unknown)) return proxy;
    // A file that cannot be moved stays for the sweep of a later build.
    temporary.keep();
    fs::rename(temporary.path(), proxy);
    try {
        flushToDisk(bundle);
    } catch (const std::system_error&) {
        // The rename stands; only its durability is not sure.
    }
    return proxy;
}

// The body of a build's thread: the table forgets the build before its callers learn the result,
// so that one who retries after a failure starts a new build rather than meeting the old one.
void runBuild(const fs::path& key, const fs::path& bundle, const Progress& progress,
              std::shared_ptr<std::atomic<bool>> progressWanted, std::stop_token stop,
              std::promise<fs::path> result) {
    std::optional<fs::path> proxy;
    std::exception_ptr failure;
    const Progress reported = [&](double p) {
        if (progress && progressWanted->load()) progress(p);
    };
    try {
        proxy = build(bundle, reported, std::move(stop));
    } catch (...) {
        failure = std::current_exception();
    }
    {
        InFlight& table = inFlight();
        std::lock_guard lock(table.lock);
        table.builds.erase(key);
    }
    if (failure)
        result.set_exception(failure);
    else
        result.set_value(*proxy);
}

}  // namespace

QSize proxySize(QSize master) {
    const double scale = std::min(double(kMaxWidth) / master.width(), 1.0);
    const auto evenBelow = [scale](int side) {
        return 2 * static_cast<int>(std::trunc(side * scale / 2));
    };
    return QSize(evenBelow(master.width()), evenBelow(master.height()));
}

fs::path ensure(const fs::path& bundle, const Progress& progress, std::stop_token stop) {
    const fs::path proxy = bundle / kProxyName;
    if (usable(proxy)) return proxy;

    const fs::path key = keyOf(bundle);
    InFlight& table = inFlight();
    std::shared_ptr<Build> joined;
    bool started = false;
    while (!joined) {
        std::shared_future<fs::path> stopping;
        {
            std::lock_guard lock(table.lock);
            if (const auto running = table.builds.find(key); running != table.builds.end()) {
                // A build nobody waits for any more is on its way out: wait for it to go, then
                // start anew.
                if (running->second->stop.stop_requested()) {
                    stopping = running->second->result;
                } else {
                    joined = running->second;
                    ++joined->waiters;
                }
            } else {
                auto fresh = std::make_shared<Build>();
                std::promise<fs::path> promise;
                fresh->result = promise.get_future().share();
                fresh->waiters = 1;
                table.builds.emplace(key, fresh);
                try {
                    std::thread(runBuild, key, bundle, progress, fresh->progressWanted,
                                fresh->stop.get_token(), std::move(promise))
                        .detach();
                } catch (...) {
                    table.builds.erase(key);
                    throw;
                }
                joined = fresh;
                started = true;
            }
        }
        if (stopping.valid()) stopping.wait();
    }
    const auto leave = [&] {
        std::lock_guard lock(table.lock);
        if (--joined->waiters == 0 && stop.stop_requested()) joined->stop.request_stop();
    };
    if (stop.stop_possible()) {
        // Looked at often enough that quitting never waits for a build.
        while (joined->result.wait_for(std::chrono::milliseconds(20)) !=
               std::future_status::ready) {
            if (!stop.stop_requested()) continue;
            if (started) joined->progressWanted->store(false);
            leave();
            throw Error(kStopped, "the preview proxy build was stopped");
        }
    }
    joined->result.wait();
    leave();
    return joined->result.get();
}

}  // namespace mirvo::app::ProxyStore
