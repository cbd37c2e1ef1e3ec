// Exports that must not lose a file: each case runs the real export on a small synthetic
// recording and ends in a clear error or a correct movie, with the previous destination as it was
// and nothing of the export's own left beside it.
#include <gtest/gtest.h>

#include <QProcess>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/ScratchJournal.h"
#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "planner/EditPlanner.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/GifProbe.h"
#include "platform/tests/WavWriter.h"
#include "render/AudioMixer.h"
#include "render/GIFExporter.h"
#include "render/OfflineExporter.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using mirvo::testing::TempDir;

const std::string kPrevious = "the previous export";

// Every file below a folder with its bytes; symlinks as where they lead.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[name] = readFile(it->path());
        else
            files[name] = "folder";
    }
    return files;
}

void writeTone(const fs::path& file, double hz, float level, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 44100) * 2);
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        const auto v =
            static_cast<float>(level * std::sin(2 * std::numbers::pi * hz * double(f) / 44100));
        samples[2 * f] = samples[2 * f + 1] = v;
    }
    mirvo::testing::writeWav16(file, samples, 2, 44100);
}

// The level of one frequency in the left channel, in dB of a full-scale sine (Goertzel).
double levelDb(const platform::DecodedAudio& audio, double hz) {
    const std::size_t n = audio.frameCount();
    const double w = 2 * std::numbers::pi * hz / audio.sampleRate;
    double s1 = 0, s2 = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const double s = audio.samples[f * std::size_t(audio.channels)] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 20 * std::log10(2 * std::sqrt(std::max(power, 1e-30)) / double(n));
}

// A small recording beside a folder of exports, and a plan over the whole of it.
struct Fixture {
    TempDir dir;
    fs::path exports = dir.path() / "exports";
    SessionBundle bundle;
    EditPlan plan;
    Fixture() {
        const mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
        bundle = mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
        fs::create_directories(exports);
        plan = mirvo::testing::plainPlan(spec);
    }
};

// What an export did: its error (code 0 for any other exception), the progress it reported, and
// whether the folders around it kept every file as it was.
struct Outcome {
    std::optional<int> code;  // absent: the export succeeded
    std::string text;
    std::int64_t framesWritten = 0;
};

Outcome runExport(const Fixture& f, const EditPlan& plan, const fs::path& destination) {
    Outcome o;
    try {
        OfflineExporter(f.bundle, plan).exportTo(destination, [&](const auto& p) {
            o.framesWritten = p.frame;
        });
    } catch (const Error& e) {
        o.code = e.code();
        o.text = e.what();
    } catch (const std::exception& e) {
        o.code = 0;
        o.text = e.what();
    }
    return o;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

TEST(ExportSafety, DestinationsThatAreTheRecordingOrAFolderOrNowhereAreRefusedBeforeAnyWork) {
    Fixture f;
    const fs::path master = f.bundle.screenMovieURL();
    fs::create_symlink(master, f.exports / "link.mp4");
    fs::create_hard_link(master, f.exports / "hard.mp4");
    fs::create_symlink(f.bundle.url, f.exports / "bundle-link");
    fs::create_directories(f.exports / "Folder.mp4");
    struct Case {
        fs::path destination;
        std::string text;   // what the error says, before the destination
        bool whole = true;  // false: the error names a file of the destination's folder
    };
    const std::string ofRecording = "the destination is a file of the recording: ";
    const std::string folder = "the destination is a folder: ";
    const Case cases[] = {
        {master, ofRecording},
        {f.exports / ".." / "rec.mirvo" / "screen.mov", ofRecording},
        {f.exports / "link.mp4", ofRecording},
        {f.exports / "hard.mp4", ofRecording},
        {f.exports / "bundle-link" / "screen.mov", ofRecording},
        {f.bundle.metaURL(), ofRecording},
        {f.bundle.eventsURL(), ofRecording},
        {f.bundle.url / "Export.mp4", ofRecording},  // not yet there, but inside the bundle
        {f.exports / "Folder.mp4", folder},
        {f.bundle.url, folder},
        // A folder that is not there: the writer cannot start, and nothing is created on the way.
        {f.exports / "no such folder" / "Demo.mp4", "could not create ", false},
    };
    for (const bool withSound : {false, true}) {
        EditPlan plan = f.plan;
        if (withSound) plan.sfx = {{0.5, "click", 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.destination.string() + (withSound ? " with sound" : ""));
            const auto bundleBefore = snapshot(f.bundle.url);
            const auto exportsBefore = snapshot(f.exports);
            const Outcome o = runExport(f, plan, c.destination);
            ASSERT_EQ(o.code, 3) << o.text;
            if (c.whole) {
                EXPECT_EQ(o.text, c.text + c.destination.string());
            } else {
                const std::string folderNamed = c.text + c.destination.parent_path().string() + "/";
                EXPECT_EQ(o.text.substr(0, folderNamed.size()), folderNamed);
            }
            EXPECT_EQ(o.framesWritten, 0);
            EXPECT_EQ(snapshot(f.bundle.url), bundleBefore);
            EXPECT_EQ(snapshot(f.exports), exportsBefore);
        }
    }
}

TEST(ExportSafety, EditsWithoutAFrameFailAndKeepThePreviousMovie) {
    Fixture f;
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);
    struct Case {
        const char* name;
        std::function<EditPlan()> plan;
    };
    const auto planned = [&](double duration) {
        EditPlanner::Inputs in;
        in.events = f.bundle.events;
        in.meta = f.bundle.meta;
        in.meta.duration = duration;
        in.output = f.plan.output;
        return EditPlanner::plan(in);
    };
    const auto withCards = [&](EditPlan p) {
        p.titleCard = TextCard{"Title", std::nullopt, 0.2, "classic", "#7C6CFF"};
        p.endCard = p.titleCard;
        return p;
    };
    const Case cases[] = {
        {"empty remap",
         [&] {
             EditPlan p = f.plan;
             p.timeRemap.clear();
             return p;
         }},
        {"empty remap with sound",
         [&] {
             EditPlan p = f.plan;
             p.timeRemap.clear();
             p.sfx = {{0.1, "click", 1}};
             return p;
         }},
        {"less than a frame",
         [&] {
             EditPlan p = f.plan;
             p.timeRemap = {{0, 0.02, 1}};
             return p;
         }},
        {"meta duration 0", [&] { return planned(0); }},
        {"meta duration -1", [&] { return planned(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(f.exports);
        const Outcome o = runExport(f, c.plan(), out);
        ASSERT_EQ(o.code, 8) << o.text;
        EXPECT_EQ(o.text, "the edit shows no frame of the recording: " +
                              f.bundle.screenMovieURL().string());
        EXPECT_EQ(o.framesWritten, 0);
        EXPECT_EQ(snapshot(f.exports), before);
    }
    // A length no recording has is cut back to the master's pictures, and cards around an edit that
    // shows nothing are still a movie of those cards.
    const std::int64_t cardFrames = std::int64_t(0.2 * f.plan.output.fps + 1e-6);
    const struct {
        const char* name;
        std::function<EditPlan()> plan;
        std::int64_t frames;
    } movies[] = {
        {"meta duration huge", [&] { return planned(4.3e301); }, 30},
        {"empty remap between cards",
         [&] {
             EditPlan p = withCards(f.plan);
             p.timeRemap.clear();
             return p;
         },
         2 * cardFrames},
        {"meta duration 0 with cards", [&] { return withCards(planned(0)); }, 2 * cardFrames},
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const Outcome o = runExport(f, movie.plan(), out);
        ASSERT_FALSE(o.code) << o.text;
        EXPECT_EQ(o.framesWritten, movie.frames);
        platform::VideoDecoder decoder(out);
        int frames = 0;
        while (decoder.next()) ++frames;
        EXPECT_EQ(frames, movie.frames);
        replaceFile(out, kPrevious);
    }
}

TEST(ExportSafety, IntermediatesNeverTakeTheNameOfAUsersFile) {
    Fixture f;
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);
    replaceFile(f.exports / "Demo.video.mp4", "a user's video");
    replaceFile(f.exports / "Demo.soundtrack.m4a", "a user's sound");
    replaceFile(f.exports / "Demo.partial.mp4", "a user's partial");
    // A link at the next free name leads to a file that must not come to be.
    fs::create_symlink(f.exports / "elsewhere.mp4", f.exports / "Demo.video-2.mp4");
    EditPlan plan = f.plan;
    plan.sfx = {{0.5, "click", 1}};
    auto expected = snapshot(f.exports);
    const Outcome o = runExport(f, plan, out);
    ASSERT_FALSE(o.code) << o.text;
    EXPECT_EQ(o.framesWritten, 30);
    const auto after = snapshot(f.exports);
    expected.erase("Demo.mp4");
    auto others = after;
    others.erase("Demo.mp4");
    EXPECT_EQ(others, expected);  // every other file as it was, and no new one
    EXPECT_FALSE(fs::exists(f.exports / "elsewhere.mp4"));
    platform::VideoDecoder decoder(out);
    int frames = 0;
    while (decoder.next()) ++frames;
    EXPECT_EQ(frames, 30);
    EXPECT_GT(platform::decodeAudioFile(out).frameCount(), 0u);
}

// An export killed midway cannot remove its intermediates; the journal it was given lists them,
// so that the next sweep removes them, and only them.
TEST(ExportSafety, AnExportKilledMidwayLeavesWhatItsJournalLists) {
    Fixture f;
    const fs::path journals = f.dir.path() / "journals";
    const fs::path planFile = f.dir.path() / "plan.json";
    replaceFile(f.exports / "Demo.partial.mp4", "a user's partial");
    EditPlan plan = f.plan;
    plan.sfx = {{0.5, "click", 1}};
    replaceFile(planFile, json::encode(plan));
    QProcess probe;
    probe.start(
        QStringLiteral(MIRVO_EXPORT_KILL_PROBE),
        {QString::fromStdString(f.bundle.url.string()), QString::fromStdString(planFile.string()),
         QString::fromStdString((f.exports / "Demo.mp4").string()),
         QString::fromStdString(journals.string())});
    ASSERT_TRUE(probe.waitForFinished(120'000)) << "the export did not end";
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << probe.readAllStandardError().data();
    const std::set<fs::path> left = {f.exports / "Demo.partial-2.mp4", f.exports / "Demo.video.mp4",
                                     f.exports / "Demo.soundtrack.m4a"};
    for (const fs::path& file : left) EXPECT_TRUE(fs::exists(file)) << file;

    const std::vector<fs::path> removed = ScratchJournal::removeLeftovers(journals);
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()), left);
    EXPECT_EQ(snapshot(f.exports),
              (std::map<std::string, std::string>{{"Demo.partial.mp4", "a user's partial"}}));
    EXPECT_TRUE(fs::is_empty(journals));
}

TEST(ExportSafety, SoundFilesThatDoNotDecodeFailBeforeTheRender) {
    Fixture f;
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);
    replaceFile(f.bundle.url / "words.m4a", "not sound at all\n");
    struct Case {
        const char* name;
        std::function<void(EditPlan&)> change;
    };
    const Case cases[] = {
        {"music of words", [](EditPlan& p) { p.music = MusicPlan{"words.m4a"}; }},
        {"music missing", [](EditPlan& p) { p.music = MusicPlan{"gone.m4a"}; }},
        {"music that is a movie without sound",
         [](EditPlan& p) { p.music = MusicPlan{"screen.mov"}; }},
        {"narration of words",
         [](EditPlan& p) {
             p.narration = NarrationPlan{"words.m4a", 0, 0};
         }},
        {"system audio missing",
         [](EditPlan& p) {
             p.systemAudio = NarrationPlan{"system.wav", 0, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditPlan plan = f.plan;
        c.change(plan);
        const auto bundleBefore = snapshot(f.bundle.url);
        const auto before = snapshot(f.exports);
        const Outcome o = runExport(f, plan, out);
        ASSERT_EQ(o.code, 0) << o.text;  // the platform's error, naming the file
        EXPECT_NE(o.text.find(f.bundle.url.string()), std::string::npos) << o.text;
        EXPECT_EQ(o.framesWritten, 0);
        EXPECT_EQ(snapshot(f.exports), before);
        EXPECT_EQ(snapshot(f.bundle.url), bundleBefore);
    }
}

// The user's loud 3 kHz tone lies outside the bundle; the bundle holds a quiet 440 Hz file of the
// same name. Whatever way the plan names the outside file, the export hears only the bundle's.
TEST(ExportSafety, SideFilesOutsideTheBundleAreNeverHeard) {
    Fixture f;
    const fs::path privateTone = f.dir.path() / "private" / "tone.wav";
    fs::create_directories(privateTone.parent_path());
    writeTone(privateTone, 3000, 0.5f, 1.5);
    writeTone(f.bundle.url / "tone.wav", 440, 0.3f, 1.5);
    writeTone(f.bundle.url / "loud.wav", 3000, 0.5f, 1.5);  // proves the measure hears a tone
    fs::create_symlink(privateTone, f.bundle.url / "leak.wav");
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);

    const std::string upAndOver = fs::relative(privateTone, fs::current_path()).string();
    ASSERT_TRUE(startsWith(upAndOver, "..")) << upAndOver;
    struct Case {
        std::string file;
        bool heard3k;  // the 3 kHz tone is in the movie
        bool fails;
    };
    const Case cases[] = {
        {"loud.wav", true, false},
        {privateTone.string(), false, false},
        {upAndOver, false, false},
        {(f.bundle.url / ".." / "private" / "tone.wav").string(), false, false},
        {"leak.wav", false, true},
        {(f.bundle.url / "leak.wav").string(), false, true},
    };
    for (const bool asNarration : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file + (asNarration ? " as narration" : " as music"));
            EditPlan plan = f.plan;
            if (asNarration)
                plan.narration = NarrationPlan{c.file, 0, 0};
            else
                plan.music = MusicPlan{c.file};
            replaceFile(out, kPrevious);
            const auto before = snapshot(f.exports);
            const Outcome o = runExport(f, plan, out);
            if (c.fails) {
                ASSERT_EQ(o.code, 0) << o.text;
                EXPECT_NE(o.text.find("side file leads outside the bundle"), std::string::npos)
                    << o.text;
                EXPECT_EQ(o.framesWritten, 0);
                EXPECT_EQ(snapshot(f.exports), before);
                continue;
            }
            ASSERT_FALSE(o.code) << o.text;
            const platform::DecodedAudio sound = platform::decodeAudioFile(out);
            const double tone = levelDb(sound, 3000);
            if (c.heard3k) {
                EXPECT_GT(tone, -20) << tone;
            } else {
                EXPECT_LT(tone, -45) << tone;
                EXPECT_GT(levelDb(sound, 440), -20);  // the bundle's own file plays
            }
        }
    }
}

TEST(ExportSafety, SizeTheEncoderCannotTakeIsRefusedAndLeavesNothing) {
    Fixture f;
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "silent");
        EditPlan plan = f.plan;
        plan.output = {161, 91, 30};  // H.264 in 4:2:0 takes even sizes only
        if (withSound) plan.sfx = {{0.5, "click", 1}};
        const auto before = snapshot(f.exports);
        const Outcome o = runExport(f, plan, out);
        ASSERT_EQ(o.code, 3) << o.text;
        EXPECT_TRUE(startsWith(o.text, "editplan.json: output.width must be an even number"))
            << o.text;
        EXPECT_EQ(snapshot(f.exports), before);
    }
    // The encoder refuses it too, by itself, where x264 would only say "Generic error".
    platform::VideoEncoderSettings settings;
    settings.width = 161;
    settings.height = 91;
    settings.fps = 30;
    settings.bitRate = 1'000'000;
    const auto before = snapshot(f.exports);
    try {
        platform::VideoEncoder encoder(f.exports / "odd.mp4", settings);
        ADD_FAILURE() << "an odd size was taken";
    } catch (const platform::MediaStartError& e) {
        EXPECT_NE(std::string(e.what()).find("161x91: H.264 takes even sizes only"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(snapshot(f.exports), before);
}

// A video stream no decoder reads (a codec FFmpeg only encodes): the readers cannot start.
TEST(ExportSafety, ReadersThatCannotStartSaySo) {
    if (!mirvo::testing::haveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
    Fixture f;
    const fs::path undecodable = f.dir.path() / "undecodable.nut";
    mirvo::testing::runFfmpeg("-f lavfi -i testsrc=s=320x200:r=10:d=0.3 -c:v a64multi -f nut " +
                              mirvo::testing::quotedForShell(undecodable));
    fs::copy_file(undecodable, f.bundle.screenMovieURL(), fs::copy_options::overwrite_existing);
    const fs::path out = f.exports / "Demo.mp4";
    replaceFile(out, kPrevious);
    const auto before = snapshot(f.exports);
    const Outcome o = runExport(f, f.plan, out);
    ASSERT_EQ(o.code, 2) << o.text;
    EXPECT_TRUE(startsWith(o.text, "could not start reading " + f.bundle.screenMovieURL().string() +
                                       " (find a decoder for '"))
        << o.text;
    EXPECT_EQ(snapshot(f.exports), before);

    try {
        GIFExporter::exportGif(undecodable, f.exports / "Demo.gif", 12, 960);
        FAIL() << "made a GIF of an undecodable video";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 31);
        EXPECT_TRUE(startsWith(e.what(), "could not start reading " + undecodable.string()))
            << e.what();
    }
    EXPECT_EQ(snapshot(f.exports), before);
}

TEST(ExportSafety, MuxErrorsSayWhatFailed) {
    TempDir dir;
    const fs::path sound = dir.path() / "sound.wav";
    writeTone(sound, 440, 0.3f, 0.5);
    try {
        AudioMixer::mux(sound, sound, dir.path() / "out.mp4");
        FAIL() << "joined a movie without video";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 13);
        EXPECT_TRUE(startsWith(e.what(),
                               "the video has no video track or the soundtrack no audio "
                               "track (find a video stream in '" +
                                   sound.string()))
            << e.what();
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.mp4"));

    // Both streams are there, but an MPEG-4 file takes neither ProRes nor PCM.
    Fixture f;
    try {
        AudioMixer::mux(f.bundle.screenMovieURL(), sound, dir.path() / "out.mp4");
        FAIL() << "joined ProRes and PCM into MPEG-4";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 14);
        EXPECT_TRUE(startsWith(e.what(), "could not join the video and the soundtrack ("))
            << e.what();
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.mp4"));
}

TEST(ExportSafety, GifThatWouldReplaceItsVideoOrAFolderIsRefused) {
    Fixture f;
    const fs::path movie = f.exports / "Demo.mp4";
    EditPlan plan = f.plan;
    ASSERT_FALSE(runExport(f, plan, movie).code);
    fs::create_symlink(movie, f.exports / "link.gif");
    fs::create_hard_link(movie, f.exports / "hard.gif");
    fs::create_directories(f.exports / "Folder.gif");
    struct Case {
        fs::path gif;
        std::string text;
    };
    const std::string own = "the GIF would replace its own video: ";
    const Case cases[] = {
        {movie, own},
        {f.exports / ".." / "exports" / "Demo.mp4", own},
        {f.exports / "link.gif", own},
        {f.exports / "hard.gif", own},
        {f.exports / "Folder.gif", "the GIF's location is a folder: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gif.string());
        const auto before = snapshot(f.exports);
        try {
            GIFExporter::exportGif(movie, c.gif, 12, 960);
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 32);
            EXPECT_EQ(std::string(e.what()), c.text + c.gif.string());
        }
        EXPECT_EQ(snapshot(f.exports), before);
    }
    // The same movie still makes a GIF beside it.
    GIFExporter::exportGif(movie, f.exports / "Demo.gif", 12, 960);
    EXPECT_TRUE(fs::exists(f.exports / "Demo.gif"));
}

}  // namespace
