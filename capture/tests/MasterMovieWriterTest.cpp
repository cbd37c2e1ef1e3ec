#include "capture/MasterMovieWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/tests/WaitUntil.h"
#include "platform/media/VideoDecoder.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/SolidMovie.h"

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;
using platform::VideoDecoder;

fs::path freshDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("mirvo_capture_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

std::vector<platform::DecodedFrame> decodeAll(const fs::path& file) {
    VideoDecoder decoder(file);
    std::vector<platform::DecodedFrame> frames;
    while (auto frame = decoder.next()) frames.push_back(*frame);
    return frames;
}

TEST(MasterMovieWriter, MovieStartsAtFirstFrameAndKeepsVariableGaps) {
    const fs::path dir = freshDir("gaps");
    const fs::path file = dir / "screen.mov";
    // Host times as CLOCK_MONOTONIC gives them: far from 0, uneven gaps, a pause of over a second.
    const double start = 51234.5678;
    const std::vector<double> offsets = {0, 1.0 / 60, 0.1, 0.15, 0.5, 1.75, 1.8};
    const QColor colours[] = {Qt::red,  Qt::green,   Qt::blue, Qt::yellow,
                              Qt::cyan, Qt::magenta, Qt::white};
    {
        MasterMovieWriter writer(makeMasterMovieSink(file, 96, 64));
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            ASSERT_TRUE(writer.append(solid(96, 64, colours[i]), start + offsets[i]));
            // The encoder keeps up with a picture at a time.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(writer.epoch(), start);
        EXPECT_EQ(writer.lastPTS(), start + offsets.back());
        writer.finish();
        EXPECT_EQ(writer.frameCount(), static_cast<std::int64_t>(offsets.size()));
        EXPECT_EQ(writer.droppedFrameCount(), 0);
    }
    EXPECT_EQ(VideoDecoder(file).size(), QSize(96, 64));
    const auto frames = decodeAll(file);
    ASSERT_EQ(frames.size(), offsets.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].time, offsets[i], 1e-4) << "frame " << i;
        const QColor got = frames[i].image.pixelColor(48, 32);
        EXPECT_NEAR(got.red(), colours[i].red(), 4) << "frame " << i;
        EXPECT_NEAR(got.green(), colours[i].green(), 4) << "frame " << i;
        EXPECT_NEAR(got.blue(), colours[i].blue(), 4) << "frame " << i;
    }
    const auto end = VideoDecoder::picturesEnd(file);
    ASSERT_TRUE(end);
    EXPECT_GT(*end, offsets.back());
    EXPECT_LT(*end, offsets.back() + 0.5);

    if (!testing::haveMediaTools()) GTEST_SKIP() << "ffprobe is not installed";
    const auto probed = testing::probe(file);
    const auto video = testing::streamOf(probed, "video");
    ASSERT_FALSE(video.is_null());
    EXPECT_EQ(video.at("codec_name"), "prores");
    EXPECT_EQ(video.at("codec_tag_string"), "apcs");  // ProRes 422 LT
    EXPECT_EQ(video.at("profile"), "LT");
    EXPECT_EQ(video.at("width"), 96);
    EXPECT_EQ(video.at("height"), 64);
    EXPECT_EQ(std::stod(video.at("start_time").get<std::string>()), 0.0);
    fs::remove_all(dir);
}

// Passes everything on to a real sink, noting the threads that convert and write.
class ThreadNotingSink final : public MasterSink {
  public:
    struct Seen {
        std::mutex mutex;
        std::set<std::thread::id> converting, writing;
        int unconverted = 0;  // pictures written as they came
    };
    ThreadNotingSink(std::unique_ptr<MasterSink> inner, std::shared_ptr<Seen> seen)
        : m_inner(std::move(inner)), m_seen(std::move(seen)) {}
    platform::EncoderPicture convert(const std::uint8_t* pixels, int width, int height,
                                     int bytesPerLine) override {
        {
            std::lock_guard lock(m_seen->mutex);
            m_seen->converting.insert(std::this_thread::get_id());
        }
        return m_inner->convert(pixels, width, height, bytesPerLine);
    }
    void write(const QImage& picture, double time) override {
        {
            std::lock_guard lock(m_seen->mutex);
            ++m_seen->unconverted;
        }
        m_inner->write(picture, time);
    }
    void writeConverted(const platform::EncoderPicture& picture, double time) override {
        {
            std::lock_guard lock(m_seen->mutex);
            m_seen->writing.insert(std::this_thread::get_id());
        }
        m_inner->writeConverted(picture, time);
    }
    void finish() override { m_inner->finish(); }

  private:
    std::unique_ptr<MasterSink> m_inner;
    std::shared_ptr<Seen> m_seen;
};

// In every master format, grabs are converted on the grabbing thread, so that the encoder's thread
// only encodes, and the movie keeps their pictures at their times.
TEST(MasterMovieWriter, GrabsAreConvertedWhereTheyAreGrabbedInEveryMasterFormat) {
    using Codec = MasterFormat::Codec;
    const struct {
        MasterFormat format;
        const char* codecName;
    } cases[] = {{{}, "prores"}, {{Codec::h264, 30}, "h264"}};
    const fs::path dir = freshDir("formats");
    const double start = 9876.5;
    const std::vector<double> offsets = {0, 0.05, 0.1, 0.4, 0.45};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::white};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codecName);
        const fs::path file = dir / (std::string(c.codecName) + ".mov");
        auto seen = std::make_shared<ThreadNotingSink::Seen>();
        {
            MasterMovieWriter writer(std::make_unique<ThreadNotingSink>(
                makeMasterMovieSink(file, 96, 64, c.format), seen));
            // One grab buffer, painted again for each grab.
            QImage buffer(96, 64, QImage::Format_RGB32);
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                buffer.fill(colours[i]);
                ASSERT_TRUE(writer.append(buffer.constBits(), 96, 64,
                                          static_cast<int>(buffer.bytesPerLine()),
                                          start + offsets[i]));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            writer.finish();
        }
        EXPECT_EQ(seen->converting, std::set<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(seen->writing.size(), 1u);
        EXPECT_FALSE(seen->writing.contains(std::this_thread::get_id()));
        EXPECT_EQ(seen->unconverted, 0);
        const auto frames = decodeAll(file);
        ASSERT_EQ(frames.size(), offsets.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].time, offsets[i], 1e-4) << "frame " << i;
            EXPECT_LE(testing::maxDifference(frames[i].image, colours[i]), 4) << "frame " << i;
        }
        if (!testing::haveMediaTools()) continue;
        const auto video = testing::streamOf(testing::probe(file), "video");
        ASSERT_FALSE(video.is_null());
        EXPECT_EQ(video.at("codec_name"), c.codecName);
    }
    fs::remove_all(dir);
}

// Holds every picture in write() until released, and records what it was given.
class GatedSink final : public MasterSink {
  public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int entered = 0;
        std::vector<std::pair<QImage, double>> written;
        bool finished = false;
        bool failWrites = false;
    };
    explicit GatedSink(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    void write(const QImage& picture, double time) override {
        std::unique_lock lock(m_shared->mutex);
        ++m_shared->entered;
        m_shared->changed.notify_all();
        m_shared->changed.wait(lock, [&] { return m_shared->open; });
        if (m_shared->failWrites) throw std::runtime_error("disk full");
        m_shared->written.emplace_back(picture, time);
    }
    void finish() override { m_shared->finished = true; }

  private:
    std::shared_ptr<Shared> m_shared;
};

TEST(MasterMovieWriter, SlowEncoderDropsAndCountsWhatFindsTheQueueFull) {
    auto shared = std::make_shared<GatedSink::Shared>();
    MasterMovieWriter writer(std::make_unique<GatedSink>(shared));
    const double start = 700.0;
    // The first picture goes to the encoder, which then stalls in it.
    ASSERT_TRUE(writer.append(solid(8, 8, QColor(0, 0, 0)), start));
    {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->entered == 1; });
    }
    // A grab buffer that is reused after each append: what was queued must not change with it.
    QImage buffer = solid(8, 8, Qt::black);
    std::vector<bool> queued;
    for (int i = 1; i <= 12; ++i) {
        buffer.fill(QColor(i * 10, 0, 0));
        queued.push_back(writer.append(buffer.constBits(), 8, 8,
                                       static_cast<int>(buffer.bytesPerLine()), start + i / 60.0));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(queued[i], i < static_cast<int>(MasterMovieWriter::kQueueDepth)) << i;
    EXPECT_EQ(writer.frameCount(), 1 + static_cast<std::int64_t>(MasterMovieWriter::kQueueDepth));
    EXPECT_EQ(writer.droppedFrameCount(),
              12 - static_cast<std::int64_t>(MasterMovieWriter::kQueueDepth));
    EXPECT_EQ(writer.lastPTS(), start + 12 / 60.0);
    {
        std::lock_guard lock(shared->mutex);
        shared->open = true;
    }
    shared->changed.notify_all();
    writer.finish();
    EXPECT_TRUE(shared->finished);
    // What was queued, then the latest of it once more at the last grab's time: the movie lasts
    // as long as the take, the dropped grabs standing as the picture before them.
    const std::size_t kept = 1 + MasterMovieWriter::kQueueDepth;
    ASSERT_EQ(shared->written.size(), kept + 1);
    for (std::size_t i = 0; i < kept; ++i) {
        EXPECT_NEAR(shared->written[i].second, i / 60.0, 1e-9);
        EXPECT_EQ(shared->written[i].first.pixelColor(3, 3).red(), static_cast<int>(i) * 10);
    }
    EXPECT_NEAR(shared->written.back().second, 12 / 60.0, 1e-9);
    EXPECT_EQ(shared->written.back().first.pixelColor(3, 3).red(),
              static_cast<int>(MasterMovieWriter::kQueueDepth) * 10);
    // Nothing is taken after the end.
    EXPECT_FALSE(writer.append(solid(8, 8, Qt::black), start + 1));
    EXPECT_EQ(writer.droppedFrameCount(),
              12 - static_cast<std::int64_t>(MasterMovieWriter::kQueueDepth));
}

TEST(MasterMovieWriter, GivenTheGrabsTickASlowEncoderGetsEvenlySpacedPicturesToTheEnd) {
    auto shared = std::make_shared<GatedSink::Shared>();
    const double tick = 1.0 / 60;
    MasterMovieWriter writer(std::make_unique<GatedSink>(shared), {.framePeriod = tick});
    const double start = 300.0;
    ASSERT_TRUE(writer.append(solid(8, 8, Qt::black), start));
    {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->entered == 1; });
    }
    // The encoder stalls in the first picture while the screen changes at every tick: rather than
    // the next few pictures and then nothing, the queue gets ever fewer of them, to the end.
    const int ticks = 24;
    for (int i = 1; i <= ticks; ++i) writer.append(solid(8, 8, QColor(i, 0, 0)), start + i * tick);
    {
        std::lock_guard lock(shared->mutex);
        shared->open = true;
    }
    shared->changed.notify_all();
    writer.finish();
    auto written = shared->written;
    ASSERT_GE(written.size(), 2u);
    // The movie runs to the last grab: when that one was dropped, the latest kept picture is
    // written again at its time.
    EXPECT_NEAR(written.back().second, ticks * tick, 1e-9);
    if (writer.frameCount() < static_cast<std::int64_t>(written.size())) {
        EXPECT_EQ(written.back().first.cacheKey(), written[written.size() - 2].first.cacheKey());
        written.pop_back();
    }
    EXPECT_EQ(writer.frameCount(), static_cast<std::int64_t>(written.size()));
    EXPECT_EQ(writer.frameCount() + writer.droppedFrameCount(), ticks + 1);
    double longestStep = 0;
    for (std::size_t i = 1; i < written.size(); ++i) {
        const double step = written[i].second - written[i - 1].second;
        EXPECT_GE(step, written[i - 1].second - (i > 1 ? written[i - 2].second : 0) - 1e-9) << i;
        longestStep = std::max(longestStep, step);
    }
    // The pictures reach to the end as evenly as they came: no run, then nothing.
    const double trailing = ticks * tick - written.back().second;
    EXPECT_LE(trailing, longestStep + 1e-9);
    const double longest = std::max(longestStep, trailing);
    EXPECT_NEAR(writer.frameGaps().longestGap, longest, 1e-9);
    EXPECT_GT(writer.frameGaps().keptRate, 0);
}

TEST(MasterMovieWriter, TheSinksFailureIsReportedAtOnceAndRethrownByFinish) {
    auto shared = std::make_shared<GatedSink::Shared>();
    shared->open = true;
    shared->failWrites = true;
    std::mutex mutex;
    std::vector<std::exception_ptr> reported;
    MasterWriterOptions options;
    options.repeatAfter = std::chrono::milliseconds(10);  // a failed writer repeats nothing
    options.onFailed = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        reported.push_back(error);
    };
    MasterMovieWriter writer(std::make_unique<GatedSink>(shared), options);
    for (int i = 0; i < 3; ++i) writer.append(solid(8, 8, Qt::black), 5.0 + i);
    // Before the end: the owner learns of it while the take goes on.
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        std::lock_guard lock(mutex);
        return !reported.empty();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(shared->entered, 1);
    try {
        writer.finish();
        ADD_FAILURE() << "finished";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_FALSE(shared->finished);
    std::lock_guard lock(mutex);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(reported[0]), std::runtime_error);
}

// A still screen sends one picture: the writer writes it again on its own grid of capture times
// until a new one comes, and counts none of those as frames.
TEST(MasterMovieWriter, RepeatsTheLatestPictureOnItsOwnGridWhileNoNewOneComes) {
    using namespace std::chrono_literals;
    constexpr auto kPeriod = 40ms;
    const double period = std::chrono::duration<double>(kPeriod).count();
    auto shared = std::make_shared<GatedSink::Shared>();
    shared->open = true;
    MasterMovieWriter writer(std::make_unique<GatedSink>(shared), {.repeatAfter = kPeriod});
    const double start = 300.0;
    const auto grabbed = [&](double offset, const QColor& colour) {
        const auto at = std::chrono::steady_clock::now();
        writer.append(solid(8, 8, colour), start + offset);
        return at;
    };
    const auto first = grabbed(0, Qt::red);
    std::this_thread::sleep_until(first + 7 * kPeriod + kPeriod / 2);
    const double later = 0.3;  // the second grab's capture time, after the first's repeats
    const auto second = grabbed(later, Qt::blue);
    std::this_thread::sleep_until(second + 3 * kPeriod + kPeriod / 2);
    // Once the stream has ended, what it showed last is not repeated.
    writer.endRepeats();
    std::this_thread::sleep_for(kPeriod);  // a repeat under way when the stream ended lands
    std::size_t written = 0;
    {
        std::lock_guard lock(shared->mutex);
        written = shared->written.size();
    }
    std::this_thread::sleep_for(3 * kPeriod);
    writer.finish();
    EXPECT_EQ(shared->written.size(), written);

    EXPECT_EQ(writer.frameCount(), 2);
    EXPECT_EQ(writer.droppedFrameCount(), 0);
    EXPECT_EQ(writer.lastPTS(), start + later);
    ASSERT_GE(shared->written.size(), 4u);
    double previous = -1;
    int reds = 0, blues = 0;
    for (const auto& [picture, time] : shared->written) {
        EXPECT_GT(time, previous);
        previous = time;
        const bool red = picture.pixelColor(1, 1) == QColor(Qt::red);
        const double base = red ? 0 : later;
        (red ? reds : blues)++;
        // Whole periods after the picture's own capture time, and never past the next grab.
        const double steps = (time - base) / period;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << time;
        if (red) {
            EXPECT_LT(time, later);
        }
    }
    // A busy machine may skip a slot, never add one.
    EXPECT_GE(reds, 2);
    EXPECT_LE(reds, 8);
    EXPECT_GE(blues, 2);
    EXPECT_LE(blues, 4);
    EXPECT_NEAR(shared->written[reds].second, later, 1e-9);
}

// A grab's conversion that outlasts the repeat period on a loaded machine: no repeat of the
// picture before is written past the grab's time, and the grab keeps its own time.
TEST(MasterMovieWriter, NoRepeatOvertakesAGrabStillBeingConverted) {
    using namespace std::chrono_literals;
    static constexpr auto kPeriod = 40ms;
    struct SlowConversion final : MasterSink {
        std::mutex mutex;
        std::vector<std::pair<QRgb, double>> written;
        platform::EncoderPicture convert(const std::uint8_t*, int, int, int) override {
            std::this_thread::sleep_for(4 * kPeriod);
            return {};  // copied as it came, after the wait
        }
        void write(const QImage& picture, double time) override {
            std::lock_guard lock(mutex);
            written.emplace_back(picture.pixel(0, 0), time);
        }
        void finish() override {}
    };
    auto sink = std::make_unique<SlowConversion>();
    SlowConversion& seen = *sink;
    MasterMovieWriter writer(std::move(sink), {.repeatAfter = kPeriod});
    writer.append(solid(8, 8, Qt::red), 50.0);
    std::this_thread::sleep_for(kPeriod / 2);
    const QImage blue = solid(8, 8, Qt::blue);
    const double grabbed = 50.0 + 0.02;  // half a period after the first
    writer.append(blue.constBits(), blue.width(), blue.height(), blue.bytesPerLine(), grabbed);
    writer.finish();

    const QRgb blueRgb = QColor(Qt::blue).rgb();
    double previous = -1;
    bool blueSeen = false;
    for (const auto& [pixel, time] : seen.written) {
        EXPECT_GT(time, previous);
        previous = time;
        if (pixel == blueRgb) {
            if (!blueSeen) {
                EXPECT_NEAR(time, 0.02, 1e-9) << "the grab's own time";
            }
            blueSeen = true;
        } else {
            EXPECT_FALSE(blueSeen) << "the picture before came back after the grab";
            EXPECT_LT(time, 0.02) << "a repeat timed past the grab";
        }
    }
    EXPECT_TRUE(blueSeen);
}

TEST(MasterMovieWriter, UnfinishedWriterStopsItsThread) {
    auto shared = std::make_shared<GatedSink::Shared>();
    shared->open = true;
    auto writer = std::make_unique<MasterMovieWriter>(std::make_unique<GatedSink>(shared));
    for (int i = 0; i < 5; ++i) writer->append(solid(8, 8, Qt::black), 5.0 + i);
    writer.reset();
    EXPECT_FALSE(shared->finished);
    EXPECT_LE(shared->written.size(), 5u);
}

// A child process records a pattern in real time and is killed mid-way: the master it leaves
// decodes up to about a second before the kill.
TEST(MasterMovieWriter, KilledRecordingKeepsAllButTheLastSecond) {
    const fs::path dir = freshDir("killed");
    const fs::path file = dir / "screen.mov";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    constexpr double kFps = 30;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        MasterMovieWriter writer(makeMasterMovieSink(file, 160, 96));
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < 30 * 20; ++i) {
            writer.append(solid(160, 96, QColor::fromHsv((i * 7) % 360, 200, 220)),
                          90.0 + i / kFps);
            ::write(fds[1], &i, sizeof i);
            std::this_thread::sleep_until(
                wallStart + std::chrono::microseconds(static_cast<long>((i + 1) * 1e6 / kFps)));
        }
        ::_exit(1);  // never reached in time: the parent kills it first
    }
    ::close(fds[1]);
    int last = -1;
    while (last < 75) {  // 2.5 s into the recording
        int i;
        ASSERT_EQ(::read(fds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i));
        last = i;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int i; ::read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i);) last = i;
    ::close(fds[0]);

    const double killedAt = last / kFps;
    const auto end = VideoDecoder::picturesEnd(file);
    ASSERT_TRUE(end) << "nothing survived of " << killedAt << " s";
    EXPECT_GT(*end, killedAt - 1.3);
    EXPECT_LE(*end, killedAt + 0.1);
    const auto frames = decodeAll(file);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().time, 0.0);
    EXPECT_GT(frames.back().time, killedAt - 1.3);
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_NEAR(frames[i].time - frames[i - 1].time, 1 / kFps, 1e-3) << "frame " << i;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirvo::capture
