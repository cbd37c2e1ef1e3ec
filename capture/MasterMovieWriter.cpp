#include "MasterMovieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/media/VideoEncoder.h"

namespace mirvo::capture {

platform::EncoderPicture MasterSink::convert(const std::uint8_t*, int, int, int) {
    return {};
}

void MasterSink::writeConverted(const platform::EncoderPicture&, double) {
    throw std::logic_error("this master sink converts no pictures");
}

namespace {

// At most this much of the pictures' memory is made ready before a take: each megabyte cost
// about 10 ms of page faults on a loaded machine, before the take's first picture.
constexpr std::size_t kReservedPictureBytes = 24'000'000;

class MasterMovieSink final : public MasterSink {
  public:
    MasterMovieSink(const std::filesystem::path& file, const platform::VideoEncoderSettings& s,
                    double frameRate)
        : m_encoder(file, s), m_pictures(m_encoder.pictures()), m_frameRate(frameRate) {
        // The take's first grabs would otherwise convert into fresh memory, whose page faults
        // took 50 to 60 ms a picture on a loaded machine and made the grab miss its next tick.
        // A take whose encoder keeps up holds no more pictures than these: the one converted, the
        // one encoded and one waiting.
        m_pictures.reserve(3, kReservedPictureBytes);
    }

    platform::EncoderPicture convert(const std::uint8_t* pixels, int width, int height,
                                     int bytesPerLine) override {
        // Wrapped, not copied: the conversion reads the grab buffer itself.
        return m_pictures.convert(
            QImage(pixels, width, height, bytesPerLine, QImage::Format_RGB32));
    }
    void write(const QImage& picture, double time) override {
        m_encoder.append(picture, nextPts(time));
    }
    void writeConverted(const platform::EncoderPicture& picture, double time) override {
        m_encoder.append(picture, nextPts(time));
    }
    void finish() override { m_encoder.finish(); }
    double frameRate() const override { return m_frameRate; }

  private:
    // Two grabs closer than a tick of the time scale still get times of their own: the muxer
    // refuses a time that does not grow.
    std::int64_t nextPts(double time) {
        std::int64_t pts = std::llround(time * kMasterTimeScale);
        if (m_lastPts && pts <= *m_lastPts) pts = *m_lastPts + 1;
        m_lastPts = pts;
        return pts;
    }

    platform::VideoEncoder m_encoder;
    const platform::EncoderPictures m_pictures;  // any thread
    double m_frameRate;
    std::optional<std::int64_t> m_lastPts;
};

}  // namespace

std::unique_ptr<MasterSink> makeMasterMovieSink(const std::filesystem::path& file, int width,
                                                int height, const MasterFormat& format) {
    std::error_code ignored;  // a file that cannot be removed is met again when it is created
    std::filesystem::remove(file, ignored);
    return std::make_unique<MasterMovieSink>(file, masterEncoderSettings(format, width, height),
                                             format.frameRate);
}

MasterMovieWriter::MasterMovieWriter(std::unique_ptr<MasterSink> sink, MasterWriterOptions options)
    : m_sink(std::move(sink)),
      m_options(std::move(options)),
      m_pacer(m_options.framePeriod),
      m_thread([this] { run(); }) {}

MasterMovieWriter::~MasterMovieWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_queue.clear();  // an abandoned take keeps what was written, not what still waits
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

std::optional<double> MasterMovieWriter::epoch() const {
    if (!m_hasEpoch.load()) return std::nullopt;
    return m_epoch.load();
}

bool MasterMovieWriter::admit(double hostTime) {
    // The first picture fixes the epoch even when it cannot be queued.
    if (!m_hasEpoch.load()) {
        m_epoch.store(hostTime);
        m_hasEpoch.store(true);
    }
    std::lock_guard lock(m_mutex);
    if (m_closing) return false;  // a finished movie takes nothing more; no frame was lost to it
    m_lastPTS.store(hostTime);
    const std::size_t waiting = m_queue.size();
    if (!m_pacer.keep(hostTime, waiting) || waiting >= kQueueDepth) {
        ++m_droppedFrameCount;
        m_pacer.dropped(hostTime);
        return false;
    }
    m_pacer.kept(hostTime);
    m_grabOnItsWay = true;
    return true;
}

FrameGaps MasterMovieWriter::frameGaps() const {
    std::lock_guard lock(m_mutex);
    return m_pacer.gaps();
}

void MasterMovieWriter::push(Picture picture, double hostTime) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(picture), hostTime, std::chrono::steady_clock::now()});
        m_grabOnItsWay = false;
    }
    ++m_frameCount;
    m_changed.notify_one();
}

bool MasterMovieWriter::append(const QImage& picture, double hostTime) {
    if (!admit(hostTime)) return false;
    push({picture, {}}, hostTime);
    return true;
}

bool MasterMovieWriter::append(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                               double hostTime) {
    if (!admit(hostTime)) return false;
    // The conversion runs here rather than on the encoder's thread, which would otherwise convert
    // and encode in turn and leave the encoder's own threads waiting meanwhile.
    platform::EncoderPicture converted;
    try {
        converted = m_sink->convert(pixels, width, height, bytesPerLine);
    } catch (...) {
        failed(std::current_exception());
        return false;
    }
    if (!converted.isNull()) {
        push({{}, std::move(converted)}, hostTime);
        return true;
    }
    // Only this thread adds to the queue, so the room found above is still there after the copy,
    // which is made outside the lock. The copy goes into a picture the encoder has finished with:
    // a fresh 8 MB allocation a frame would cost more in page faults than the copy itself.
    QImage copy;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            copy = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (copy.width() != width || copy.height() != height)
        copy = QImage(width, height, QImage::Format_RGB32);
    const int rowBytes = width * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.scanLine(y), pixels + static_cast<std::ptrdiff_t>(y) * bytesPerLine,
                    rowBytes);
    push({std::move(copy), {}}, hostTime);
    return true;
}

void MasterMovieWriter::run() {
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds period = m_options.repeatAfter;
    const double periodSeconds = std::chrono::duration<double>(period).count();
    // The latest picture written, its capture time, when it reached the queue and how often it
    // was written again since.
    Picture shown;
    double shownAt = 0;
    Clock::time_point queuedAt;
    std::int64_t repeats = 0;
    // When the latest write ended: a picture queued before it waited for the encoder.
    Clock::time_point freeSince;
    double writtenUpTo = 0;  // host time of the latest write, repeats included
    for (;;) {
        Item item;
        bool repeat = false;
        bool last = false;  // the closing write at the last grab's time
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return m_closing || !m_queue.empty(); };
            if (period.count() <= 0 || shown.isNull() || m_error || m_repeatsEnded) {
                m_changed.wait(lock, ready);
            } else if (!m_changed.wait_until(lock, queuedAt + (repeats + 1) * period,
                                             [&] { return ready() || m_repeatsEnded; })) {
                // A grab taken before this repeat's time may still be on its way: a slow
                // conversion on a loaded machine let a repeat past it, which then pushed the
                // grab's own time later.
                if (m_grabOnItsWay) {
                    m_changed.wait(lock, [&] { return ready() || !m_grabOnItsWay; });
                    continue;
                }
                // Times on the picture's own grid, after it: no grab came since, so it still
                // showed. A slot the encoder missed while busy is skipped, not caught up on.
                repeats = std::max<std::int64_t>(repeats + 1, (Clock::now() - queuedAt) / period);
                repeat = true;
            }
            if (!repeat) {
                if (m_queue.empty()) {
                    if (!m_closing) continue;  // the repeats ended
                    // The take's last grabs may have been dropped for an encoder that fell
                    // behind, but the take lasts until the latest: the latest picture written
                    // still showed then, as it did for every dropped grab before.
                    if (!m_endAtLastGrab || shown.isNull() || m_error ||
                        m_lastPTS.load() <= writtenUpTo)
                        return;
                    item.picture = shown;
                    item.hostTime = m_lastPTS.load();
                    last = true;
                } else {
                    item = std::move(m_queue.front());
                    m_queue.pop_front();
                    if (m_error) continue;  // after a failure the rest is only taken off the queue
                }
            }
        }
        if (repeat) {
            item.picture = shown;
            item.hostTime = shownAt + static_cast<double>(repeats) * periodSeconds;
        }
        const Clock::time_point started = Clock::now();
        try {
            const double time = item.hostTime - m_epoch.load();
            if (item.picture.converted.isNull())
                m_sink->write(item.picture.image, time);
            else
                m_sink->writeConverted(item.picture.converted, time);
        } catch (...) {
            failed(std::current_exception());
            continue;
        }
        const Clock::time_point ended = Clock::now();
        writtenUpTo = item.hostTime;
        if (last) return;
        const bool waited = !repeat && item.queued <= freeSince;
        freeSince = ended;
        if (repeat) continue;
        if (waited) {
            std::lock_guard lock(m_mutex);
            m_pacer.drained(std::chrono::duration<double>(ended - started).count());
        }
        recycle(std::exchange(shown, std::move(item.picture)).image);
        shownAt = item.hostTime;
        queuedAt = item.queued;
        repeats = 0;
    }
}

void MasterMovieWriter::failed(std::exception_ptr error) {
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_grabOnItsWay = false;  // a failed conversion brings nothing
        first = !m_error;
        if (first) m_error = error;
    }
    m_changed.notify_all();
    if (first && m_options.onFailed) m_options.onFailed(error);
}

void MasterMovieWriter::endRepeats() {
    {
        std::lock_guard lock(m_mutex);
        m_repeatsEnded = true;
    }
    m_changed.notify_all();
}

void MasterMovieWriter::recycle(QImage picture) {
    if (picture.isNull() || !picture.isDetached()) return;
    std::lock_guard lock(m_mutex);
    if (m_spare.size() < kQueueDepth) m_spare.push_back(std::move(picture));
}

void MasterMovieWriter::finish() {
    if (m_finished) return;
    m_finished = true;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_endAtLastGrab = true;
    }
    m_changed.notify_all();
    m_thread.join();
    if (m_error) std::rethrow_exception(m_error);
    m_sink->finish();
}

}  // namespace mirvo::capture
