#include "OfflineExporter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <system_error>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/Numeric.h"
#include "core/PathSafety.h"
#include "core/PlanBounds.h"
#include "core/RemapCurve.h"
#include "platform/Processors.h"
#include "platform/media/MediaError.h"
#include "render/AudioMixer.h"
#include "render/CameraRig.h"
#include "render/ComposePool.h"
#include "render/EncodeQueue.h"
#include "render/ExportFrameInputs.h"
#include "render/FrameCompositor.h"
#include "render/MasterMovie.h"
#include "render/SourceReader.h"

namespace mirvo {

namespace {

// The writer cannot start: here also a destination that would take the place of a folder or of
// the recording itself.
constexpr int kCannotStart = 3;
constexpr int kNoBufferPool = 4;
constexpr int kNoBuffer = 5;
// A recording without a single picture, or a movie with no frame at all: refusing beats a movie
// of cards around nothing, or an empty movie over the previous export.
constexpr int kNoPictures = 8;

// Two composing threads keep up with the encoder on zooming 1080p frames on a few processors; on
// more, x264 encodes faster than two compose and a third keeps it fed. Each holds a compositor with
// its canvas-sized buffers, so no more than that.
int composeThreads() {
    return std::clamp(platform::usableProcessors() / 2, 2, 3);
}

// What a content frame is composed from. Two frames alike in all of it compose to the same
// picture, so the second is not composed: a still screen under a resting camera is most of a
// screen recording.
struct FrameRecipe {
    QImage source;  // compared by identity: the reader hands out an unchanged picture again
    CameraRig::State camera;
    FrameCompositor::Overlays overlays;
    std::optional<FrameCompositor::Motion> motion;

    bool sameAs(const FrameRecipe& o) const {
        const FrameCompositor::Overlays &a = overlays, &b = o.overlays;
        // A webcam picture changes from frame to frame.
        return source.cacheKey() == o.source.cacheKey() && camera == o.camera &&
               motion == o.motion && a.cursor == b.cursor && a.ripples == b.ripples &&
               a.keystroke == b.keystroke && a.caption == b.caption && a.chapter == b.chapter &&
               !a.webcam && !b.webcam;
    }
};

// Frames queued ahead of the encoder, composed or repeated. x264 takes pictures in bursts (it
// waits for its lookahead, then for its oldest frame thread, then takes several at once): with
// only a few frames between it and the composers, it sat idle for a fifth of an export on eight
// processors while they caught up.
constexpr std::size_t kFramesAhead = 16;
// Composed frames waiting to be taken, for each composing thread: one under way and one done
// while the encoder is busy.
constexpr std::size_t kComposedPerThread = 2;

std::int64_t truncated(double v) {
    return clampToInt64(v, 0, INT64_MAX);
}

// Frames in a stretch of time. The curve's length is a sum of thousands of small steps: 10 s can
// come out a hair short and would lose the last frame to the truncation.
std::int64_t framesIn(double seconds, double fps) {
    return truncated(seconds * fps + 1e-6);
}

platform::EncoderPictures makeConverter(int width, int height) {
    try {
        return platform::EncoderPictures(width, height);
    } catch (const platform::MediaError& e) {
        throw Error(kNoBufferPool, std::string("no pixel buffer pool (") + e.what() + ")");
    }
}

platform::EncoderPicture converted(const platform::EncoderPictures& converter,
                                   const QImage& image) {
    try {
        return converter.convert(image);
    } catch (const platform::MediaError& e) {
        throw Error(kNoBuffer, std::string("no pixel buffer for a frame (") + e.what() + ")");
    }
}

// A file of the export's own beside the destination; one that cannot be created (no such folder,
// no right to write there) is the writer not starting.
ScratchFile freshScratch(const std::filesystem::path& wanted, ScratchJournal* journal) {
    try {
        return ScratchFile::createFresh(wanted, journal);
    } catch (const std::system_error& e) {
        throw Error(kCannotStart, "could not create " + wanted.string() + " (" + e.what() + ")");
    }
}

std::filesystem::path withSuffix(const std::filesystem::path& destination, const char* suffix) {
    std::filesystem::path p = destination;
    p.replace_extension();
    p += suffix;
    return p;
}

}  // namespace

OfflineExporter::OfflineExporter(SessionBundle bundle, EditPlan plan)
    : m_bundle(std::move(bundle)), m_plan(std::move(plan)) {}

OfflineExporter::FrameCounts OfflineExporter::frameCounts(const EditPlan& plan) {
    return frameCounts(plan, RemapCurve(plan.timeRemap, kPlanRampDuration));
}

OfflineExporter::FrameCounts OfflineExporter::frameCounts(const EditPlan& plan,
                                                          const RemapCurve& curve) {
    const double fps = plan.output.fps;
    FrameCounts counts;
    counts.title = plan.titleCard ? framesIn(plan.titleCard->duration, fps) : 0;
    counts.content = framesIn(curve.outputDuration(), fps);
    counts.end = plan.endCard ? framesIn(plan.endCard->duration, fps) : 0;
    return counts;
}

std::int64_t OfflineExporter::bitRate(const OutputSpec& output) {
    return truncated(output.fps * static_cast<double>(output.width) *
                     static_cast<double>(output.height) * 0.12);
}

bool OfflineExporter::needsSoundtrack(const EditPlan& plan) {
    return plan.music || !plan.sfx.empty() || plan.narration || plan.systemAudio;
}

std::pair<std::filesystem::path, std::filesystem::path> OfflineExporter::intermediates(
    const std::filesystem::path& destination) {
    return {withSuffix(destination, ".video.mp4"), withSuffix(destination, ".soundtrack.m4a")};
}

std::optional<std::pair<Vec2, std::string>> OfflineExporter::interpolate(
    const std::vector<CursorSample>& samples, double t) {
    return ExportFrameInputs::interpolate(samples, t);
}

void OfflineExporter::checkDestination(const std::filesystem::path& destination) const {
    std::error_code ec;
    if (std::filesystem::is_directory(destination, ec))
        throw Error(kCannotStart, "the destination is a folder: " + destination.string());
    // Through "..", symlinks and hard links: a recording must never be lost to its own export.
    if (liesInside(destination, m_bundle.url) || isFileOf(destination, m_bundle.url))
        throw Error(kCannotStart,
                    "the destination is a file of the recording: " + destination.string());
}

void OfflineExporter::exportTo(const std::filesystem::path& destination,
                               const std::function<void(const Progress&)>& onProgress,
                               const std::atomic<bool>* cancel, ScratchJournal* journal) {
    // The plan may come from anyone: numbers it cannot render fail here, before any file is
    // opened or written.
    PlanBounds::check(m_plan);
    const OutputSpec& out = m_plan.output;
    const double fps = out.fps;

    checkDestination(destination);
    SourceReader screen(m_bundle.screenMovieURL());
    const QSize sourceSize = screen.naturalSize();
    // A recording cut short holds fewer pictures than its meta, and so the plan, claims: the
    // content, and the sound with it, ends with its last picture instead of holding it.
    if (const std::optional<double> end = MasterMovie::picturesEnd(m_bundle))
        m_plan.timeRemap = MasterMovie::endingAt(m_plan.timeRemap, *end);

    std::optional<SourceReader> webcam;
    if (m_plan.webcam) {
        try {
            webcam.emplace(SessionBundle::resolveSideFile(m_bundle.url, m_plan.webcam->file));
        } catch (const std::exception&) {
            // A webcam movie that cannot be opened drops the bubble, not the export.
        }
    }
    const RemapCurve remap(m_plan.timeRemap, kPlanRampDuration);
    ExportFrameInputs inputs(m_plan, m_bundle.events, remap);

    const FrameCounts counts = frameCounts(m_plan, remap);
    // An edit that shows nothing of the recording still plays its cards; with no card either the
    // movie would have no picture at all.
    if (counts.total() < 1)
        throw Error(kNoPictures, "the edit shows no frame of the recording: " +
                                     m_bundle.screenMovieURL().string());
    const std::int64_t total = counts.total();

    const bool withSound = needsSoundtrack(m_plan);
    // A music or voice file that is not sound is found out now, not after the whole render.
    if (withSound) AudioMixer::checkSources(m_plan, m_bundle.url);

    const auto [videoPath, soundPath] = intermediates(destination);
    // Written beside the destination and moved over it only when complete; with sound, the video
    // goes to its named intermediate first and the mux writes the finished file. Each is a new
    // file: a user's file that has the name already is left alone and another name taken.
    ScratchFile finished = freshScratch(partialPath(destination), journal);
    std::optional<ScratchFile> video;
    std::optional<ScratchFile> sound;
    if (withSound) {
        video.emplace(freshScratch(videoPath, journal));
        sound.emplace(freshScratch(soundPath, journal));
    }
    {
        platform::VideoEncoderSettings settings;
        settings.codec = platform::VideoEncoderSettings::Codec::h264;
        settings.width = static_cast<int>(out.width);
        settings.height = static_cast<int>(out.height);
        settings.fps = fps;
        settings.bitRate = bitRate(out);
        EncodeQueue encoder(video ? video->path() : finished.path(), settings);
        std::vector<FrameCompositor> compositors;
        const int threads = composeThreads();
        for (int k = 0; k < threads; ++k) compositors.emplace_back(out, m_plan.style, sourceSize);
        // The compose threads also convert for the encoder, whose own thread is the bottleneck.
        // Made before the pool, whose jobs use it until the pool is gone.
        const platform::EncoderPictures converter = makeConverter(settings.width, settings.height);
        ComposePool<platform::EncoderPicture> pool(std::move(compositors));
        CameraRig rig(m_plan.camera, sourceSize.width(), sourceSize.height());
        const double dt = 1 / fps;

        std::int64_t written = 0;
        // For every frame queued, in order: whether it repeats the picture before it.
        std::deque<bool> repeats;
        platform::EncoderPicture lastPicture;
        std::optional<FrameRecipe> lastRecipe;  // of the last frame composed, while content
        const auto writeOldest = [&] {
            if (!repeats.front()) lastPicture = pool.take();
            repeats.pop_front();
            encoder.append(lastPicture, written);
            ++written;
            if (onProgress) onProgress({written, total});
        };
        for (std::int64_t i = 0; i < total; ++i) {
            if (cancel && cancel->load()) throw ExportCancelled();
            if (i < counts.title && m_plan.titleCard) {
                const double progress = double(i) / double(counts.title);
                pool.submit(
                    [&card = *m_plan.titleCard, progress, &converter](FrameCompositor& compositor) {
                        return converted(converter, compositor.composeCard(card, progress));
                    });
                repeats.push_back(false);
                lastRecipe.reset();
            } else if (i >= counts.title + counts.content && m_plan.endCard) {
                const double progress = double(i - counts.title - counts.content) /
                                        double(std::max<std::int64_t>(counts.end, 1));
                pool.submit(
                    [&card = *m_plan.endCard, progress, &converter](FrameCompositor& compositor) {
                        return converted(converter, compositor.composeCard(card, progress));
                    });
                repeats.push_back(false);
                lastRecipe.reset();
            } else {
                const double t = double(i - counts.title) * dt;
                const double src = remap.sourceTime(t);
                const std::optional<QImage> frame = screen.frame(src);
                if (!frame) {
                    if (i == counts.title)
                        throw Error(kNoPictures, "the recording has no pictures: " +
                                                     m_bundle.screenMovieURL().string());
                    break;
                }
                const CameraRig::State camera = rig.step(t, dt);
                const FrameCompositor::Card card = pool.front().card(camera);
                FrameCompositor::Overlays overlays = inputs.overlays(t, src);
                if (webcam) {
                    if (auto picture = webcam->frame(std::max(0.0, src - m_plan.webcam->offset)))
                        overlays.webcam =
                            FrameCompositor::Webcam{std::move(*picture), *m_plan.webcam};
                }
                FrameRecipe recipe{*frame, camera, std::move(overlays),
                                   inputs.motion(src, card, camera.center)};
                inputs.frameWritten(src, card);
                const bool repeat = lastRecipe && recipe.sameAs(*lastRecipe);
                if (!repeat) {
                    pool.submit([recipe, &converter](FrameCompositor& compositor) {
                        return converted(converter,
                                         compositor.compose(recipe.source, recipe.camera,
                                                            recipe.overlays, recipe.motion));
                    });
                    lastRecipe = std::move(recipe);
                }
                repeats.push_back(repeat);
            }
            // A few frames ahead keep every composing thread busy while the oldest is encoded.
            while (pool.queued() > kComposedPerThread * pool.threads() ||
                   repeats.size() > kFramesAhead)
                writeOldest();
        }
        while (!repeats.empty()) writeOldest();
        encoder.finish();
    }

    if (withSound) {
        try {
            const double duration = double(total) / fps;
            AudioMixer::renderSoundtrack(m_plan, duration, m_bundle.url, sound->path());
            AudioMixer::mux(video->path(), sound->path(), finished.path());
        } catch (...) {
            // On a soundtrack or mux failure both intermediates stay beside the destination.
            video->keep();
            sound->keep();
            throw;
        }
    }
    finished.moveTo(destination);
    // The intermediates go when they leave scope, after the finished movie is in place.
}

}  // namespace mirvo
