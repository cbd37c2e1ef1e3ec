#pragma once
// Writes the recording's master movie from the screen stream's pictures. The grab thread hands
// each picture with its CLOCK_MONOTONIC time to append(), which converts it for the encoder there
// when the sink can; an encoder thread of the writer's own takes them from a queue of at most
// kQueueDepth pictures. A picture that finds the queue full is
// dropped and counted, never waited for, so the grab never falls behind the screen; given the
// grab's tick, the writer also keeps an even rate when the encoder falls behind (FramePacer). The
// first picture fixes the epoch: the movie starts there at time 0 and runs on the capture times.
//
// A still screen sends no pictures, and the movie's fragments are only written once a later
// picture arrives: asked to, the encoder writes the latest picture again when nothing new has come
// for a while, at the capture clock's time it still showed, so that every fragment holds a picture
// and a crash keeps what was shown. Those repeats are no grabs: the counters and lastPTS() leave
// them out.
//
// append() from one producer thread at a time; the counters and epoch() from any thread;
// finish() once, after the last append. Destroying a writer that was not finished stops its
// thread and leaves the file as far as it was written.
#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "FramePacer.h"
#include "MasterFormat.h"
#include "platform/media/EncoderPicture.h"

namespace mirvo::capture {

// Where the writer's pictures end up; called on the writer's encoder thread only, but convert() on
// the thread that appends, while the encoder thread writes.
class MasterSink {
  public:
    virtual ~MasterSink() = default;
    // A grab (packed 32-bit BGRA) converted into the encoder's own pixels, for writeConverted():
    // the conversion then runs on the grab's thread and the encoder's thread only encodes. Null
    // (the default): this sink takes pictures through write(). Throws on failure (memory short).
    virtual platform::EncoderPicture convert(const std::uint8_t* pixels, int width, int height,
                                             int bytesPerLine);
    // `time` is seconds after the first picture, growing. Throws on a failed write.
    virtual void write(const QImage& picture, double time) = 0;
    // The same for a picture convert() made; the default throws std::logic_error.
    virtual void writeConverted(const platform::EncoderPicture& picture, double time);
    // Completes the file. Throws on failure.
    virtual void finish() = 0;
    // The most pictures a second the movie was chosen for (see MasterFormat); 0 (the default):
    // whatever the take asks.
    virtual double frameRate() const { return 0; }
};

// "screen.mov" in `format` (by default ProRes 422 LT at the take's rate) in a fragmented QuickTime
// movie (a fragment about every second, so a crash keeps all but the last second), times in
// 1/kMasterTimeScale seconds. Replaces any file there. Throws platform::MediaError /
// MediaStartError.
inline constexpr int kMasterTimeScale = 60000;
std::unique_ptr<MasterSink> makeMasterMovieSink(const std::filesystem::path& file, int width,
                                                int height, const MasterFormat& format = {});

// How often a writer that repeats writes the latest picture again while no new one comes. A
// tenth of a second keeps what a crash leaves within about a second of it (a fragment is written
// once a picture a second later has left the encoder) at a small cost for a screen that stands
// still.
inline constexpr std::chrono::milliseconds kMasterRepeatPeriod{100};

struct MasterWriterOptions {
    // The latest picture is written again every this long while no new one comes; zero: never,
    // for producers that send every picture themselves.
    std::chrono::milliseconds repeatAfter{0};
    // Seconds between the grab's pictures. Above 0, an encoder that falls behind gets every
    // second (third, ...) picture of that grid rather than whichever find the queue free; 0:
    // every picture that finds room is kept.
    double framePeriod = 0;
    // Called once, on the encoder thread (the appending one for a failed conversion), with the
    // sink's first failure (a full disk); nothing is written after it, and finish() rethrows it.
    std::function<void(std::exception_ptr)> onFailed;
};

class MasterMovieWriter {
  public:
    // At most this many pictures wait for the encoder.
    static constexpr std::size_t kQueueDepth = 8;

    explicit MasterMovieWriter(std::unique_ptr<MasterSink> sink, MasterWriterOptions options = {});
    ~MasterMovieWriter();
    MasterMovieWriter(const MasterMovieWriter&) = delete;
    MasterMovieWriter& operator=(const MasterMovieWriter&) = delete;

    // Queues a picture grabbed at `hostTime` (seconds of CLOCK_MONOTONIC); returns false when it
    // was dropped because the queue was full (counted) or the writer has finished (not counted).
    // The picture is shared, not copied: the caller must not paint into it afterwards.
    bool append(const QImage& picture, double hostTime);
    // The same for packed 32-bit BGRA pixels (a grab buffer the caller reuses): converted by the
    // sink, or else copied, when queued.
    bool append(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                double hostTime);

    // The screen no longer shows the latest picture (its stream ended): it is not repeated any
    // more. Any thread.
    void endRepeats();

    // Host time of the first picture appended, absent before it.
    std::optional<double> epoch() const;
    // Host time of the latest picture appended (0 before the first); repeats do not count.
    double lastPTS() const { return m_lastPTS.load(); }
    std::int64_t frameCount() const { return m_frameCount.load(); }
    std::int64_t droppedFrameCount() const { return m_droppedFrameCount.load(); }
    // The gaps the dropped pictures left so far.
    FrameGaps frameGaps() const;

    // Writes what is queued and completes the file, which then runs until lastPTS() even when the
    // last grabs were dropped (the latest written picture stands for them). Rethrows the first
    // error of the sink (a picture that could not be written, a file that cannot be completed).
    void finish();

  private:
    // Decides queue or drop for a picture at `hostTime`; true when there is room.
    bool admit(double hostTime);
    // A picture as the sink takes it: converted ahead, or else as it came.
    struct Picture {
        QImage image;
        platform::EncoderPicture converted;
        bool isNull() const { return image.isNull() && converted.isNull(); }
    };
    void push(Picture picture, double hostTime);
    void run();
    // Keeps the first failure of the sink, which ends the writing, and reports it.
    void failed(std::exception_ptr error);
    // Keeps a written picture nobody else holds for the next grab's copy.
    void recycle(QImage picture);

    std::unique_ptr<MasterSink> m_sink;
    MasterWriterOptions m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    struct Item {
        Picture picture;
        double hostTime;
        std::chrono::steady_clock::time_point queued;
    };
    std::deque<Item> m_queue;      // guarded by m_mutex
    std::vector<QImage> m_spare;   // guarded by m_mutex; written pictures to copy grabs into
    bool m_closing = false;        // guarded by m_mutex
    bool m_repeatsEnded = false;   // guarded by m_mutex
    bool m_endAtLastGrab = false;  // guarded by m_mutex; finish() asked for a complete movie
    // Guarded by m_mutex: a grab admitted and still being converted or copied on its own thread.
    // No repeat is written meanwhile, as it would be timed after that grab.
    bool m_grabOnItsWay = false;
    std::exception_ptr m_error;  // guarded by m_mutex; the sink's first failure
    FramePacer m_pacer;          // guarded by m_mutex
    std::atomic<bool> m_hasEpoch{false};
    std::atomic<double> m_epoch{0};
    std::atomic<double> m_lastPTS{0};
    std::atomic<std::int64_t> m_frameCount{0};
    std::atomic<std::int64_t> m_droppedFrameCount{0};
    bool m_finished = false;
    std::thread m_thread;  // last: started once everything above exists
};

}  // namespace mirvo::capture
