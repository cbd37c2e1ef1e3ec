// Session records, plan tracks, side media plans and analysis records: their JSON forms and the
// small computations they carry.
#include <gtest/gtest.h>

#include "core/AnalysisRecords.h"
#include "core/EditPlanTracks.h"
#include "core/InputEvent.h"
#include "core/SessionMeta.h"
#include "core/SideMediaPlans.h"
#include "core/TrackLog.h"

namespace {

using namespace mirvo;
using json::Json;

template <class T>
T roundTrip(const T& v) {
    return json::decode<T>(json::encode(v));
}

std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    const Json doc = Json::parse(text);
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    return keys;
}

using Keys = std::vector<std::string>;

TEST(SessionMeta, OptionalFieldsAreLeftOutAndReadAsAbsent) {
    const std::string minimal =
        R"({"pixelWidth":1920,"pixelHeight":1080,"scaleFactor":2,"nominalFPS":60,"duration":12.5})";
    const SessionMeta m = json::decode<SessionMeta>(minimal);
    EXPECT_FALSE(m.appName || m.narrationOffset || m.webcamOffset || m.systemAudioOffset ||
                 m.title);
    EXPECT_EQ(keysOf(json::encode(m)),
              (Keys{"duration", "nominalFPS", "pixelHeight", "pixelWidth", "scaleFactor"}));

    SessionMeta full = m;
    full.appName = "Editor";
    full.narrationOffset = -0.12;
    full.webcamOffset = 0.3;
    full.systemAudioOffset = 0;
    full.title = "Demo";
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(roundTrip(full).narrationOffset, -0.12);
    EXPECT_EQ(keysOf(json::encode(full)),
              (Keys{"appName", "duration", "narrationOffset", "nominalFPS", "pixelHeight",
                    "pixelWidth", "scaleFactor", "systemAudioOffset", "title", "webcamOffset"}));
    // Nulls count as absent.
    EXPECT_FALSE(
        json::decode<SessionMeta>(
            R"({"pixelWidth":1,"pixelHeight":1,"scaleFactor":1,"nominalFPS":60,"duration":1,"title":null})")
            .title);
}

TEST(TrackLog, ChangesAndOffsetsRoundTripAndUnknownNamesFail) {
    const TrackLog empty = json::decode<TrackLog>("{}");
    EXPECT_EQ(empty, TrackLog{});
    EXPECT_EQ(json::encode(TrackLog{}, {json::Layout::Compact}), R"({"changes":[]})");

    TrackLog log;
    log.narrationOffset = -0.12;
    log.systemAudioOffset = 0.25;
    log.changes = {{TrackChange::Track::input, TrackChange::Kind::stopped, 1.5, std::nullopt},
                   {TrackChange::Track::systemAudio, TrackChange::Kind::switched, 2, "Headphones"},
                   {TrackChange::Track::microphone, TrackChange::Kind::stopped, 3, std::nullopt}};
    EXPECT_EQ(roundTrip(log), log);
    EXPECT_EQ(keysOf(json::encode(log)), (Keys{"changes", "narrationOffset", "systemAudioOffset"}));
    EXPECT_EQ(json::encode(log.changes[1], {json::Layout::Compact}),
              R"({"device":"Headphones","kind":"switched","t":2,"track":"systemAudio"})");

    for (const char* bad :
         {R"({"track":"camera","kind":"stopped","t":1})",
          R"({"track":"input","kind":"paused","t":1})", R"({"track":"input","kind":"stopped"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(json::decode<TrackLog>(std::string(R"({"changes":[)") + bad + "]}"),
                     json::DecodeError);
    }
}

TEST(InputEvent, KindsReadByNameAndUnknownKindsFail) {
    const char* names[] = {"click", "mouseUp", "keyDown", "scroll", "move", "dragStart", "dragEnd"};
    for (const char* name : names) {
        const std::string line =
            std::string(R"({"t":1,"kind":")") + name + R"(","pos":{"x":1,"y":2}})";
        const InputEvent e = json::decode<InputEvent>(line);
        EXPECT_EQ(toString(e.kind), name);
    }
    for (const char* bad : {R"("drag")", R"("Click")", "3", "null"}) {
        SCOPED_TRACE(bad);
        const std::string line =
            std::string(R"({"t":1,"kind":)") + bad + R"(,"pos":{"x":1,"y":2}})";
        EXPECT_THROW(json::decode<InputEvent>(line), json::DecodeError);
    }
}

TEST(InputEvent, UnknownKeysAreIgnoredAndAllOptionalsRoundTrip) {
    const InputEvent e = json::decode<InputEvent>(
        R"({"t":0.5,"kind":"click","pos":{"x":10,"y":20},"pressure":0.7,"button":1})");
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(json::encode(e, {json::Layout::Compact, false}),
              R"({"button":1,"kind":"click","pos":{"x":10,"y":20},"t":0.5})");

    const InputEvent full{3.25,
                          EventKind::click,
                          {100, 200},
                          0,
                          "Ctrl+S",
                          Vec2{0, -12},
                          AXInfo{"AXButton", {90, 190, 40, 20}, "Save"}};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(json::encode(full, {json::Layout::Compact, false}),
              R"({"ax":{"frame":{"h":20,"w":40,"x":90,"y":190},"role":"AXButton","title":"Save"},)"
              R"("button":0,"key":"Ctrl+S","kind":"click","pos":{"x":100,"y":200},)"
              R"("scroll":{"x":0,"y":-12},"t":3.25})");
}

TEST(AXInfo, UsableFrameOnA1080pRecording) {
    SessionMeta meta;
    meta.pixelWidth = 1920;
    meta.pixelHeight = 1080;
    struct Case {
        Rect frame;
        bool usable;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{100, 100, 8, 8}, true},        {{100, 100, 7.9, 8}, false},
        {{100, 100, 8, 7.9}, false},     {{100, 100, 1152, 20}, true},
        {{100, 100, 1153, 20}, false},   {{100, 100, 20, 648}, true},
        {{100, 100, 20, 649}, false},    {{-100, 10, 100, 20}, true},
        {{-100.5, 10, 100, 20}, false},  {{10, -20, 100, 20}, true},
        {{10, -20.5, 100, 20}, false},   {{1000, 10, 1016, 20}, true},
        {{1000, 10, 1017, 20}, false},   {{1000, 1000, 100, 134}, true},
        {{1000, 1000, 100, 135}, false}, {{nan, 10, 100, 20}, false},
        {{10, 10, nan, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.frame.x << "," << c.frame.y << "," << c.frame.w << "," << c.frame.h);
        const AXInfo ax{"AXButton", c.frame, std::nullopt};
        EXPECT_EQ(ax.usableFrame(meta).has_value(), c.usable);
    }
}

TEST(Rect, CenterAndInset) {
    EXPECT_EQ((Rect{0, 0, 100, 50}.insetBy(0.02)), (Rect{-2, -1, 104, 52}));
    EXPECT_EQ((Rect{10, 20, 30, 40}.center()), (Vec2{25, 40}));
    EXPECT_EQ((Rect{0, 0, 100, 50}.insetBy(-0.1)), (Rect{10, 5, 80, 40}));
}

TEST(PlanTracks, FocusMomentIdentityAndKeys) {
    const FocusMoment plain =
        json::decode<FocusMoment>(R"({"sourceTime":10,"kind":"click","zoom":2})");
    EXPECT_EQ(plain.effectiveTime(), 10);
    EXPECT_EQ(keysOf(json::encode(plain)), (Keys{"kind", "sourceTime", "zoom"}));

    const FocusMoment moved = json::decode<FocusMoment>(
        R"({"sourceTime":10,"kind":"click","zoom":2,"effectiveSourceTime":12.5,"hold":1.5,"title":"OK"})");
    EXPECT_EQ(moved.effectiveTime(), 12.5);
    EXPECT_EQ(moved.id(), 10);
    EXPECT_EQ(roundTrip(moved), moved);
}

TEST(PlanTracks, RequiredAndOptionalKeys) {
    struct Case {
        const char* what;
        const char* text;
        bool reads;
    };
    const Case musicCases[] = {
        {"no playDuration",
         R"({"file":"/m.m4a","gainDb":-6,"sourceOffset":1,"fadeIn":1,"fadeOut":2,"duckPoints":[]})",
         true},
        {"null playDuration",
         R"({"file":"/m.m4a","gainDb":-6,"sourceOffset":1,"fadeIn":1,"fadeOut":2,"duckPoints":[],"playDuration":null})",
         true},
        {"no duckPoints",
         R"({"file":"/m.m4a","gainDb":-6,"sourceOffset":1,"fadeIn":1,"fadeOut":2})", false},
        {"duck point without gain",
         R"({"file":"/m.m4a","gainDb":-6,"sourceOffset":1,"fadeIn":1,"fadeOut":2,"duckPoints":[{"tOut":1}]})",
         false},
    };
    for (const Case& c : musicCases) {
        SCOPED_TRACE(c.what);
        if (c.reads) {
            EXPECT_FALSE(json::decode<MusicPlan>(c.text).playDuration);
        } else {
            EXPECT_THROW(json::decode<MusicPlan>(c.text), json::DecodeError);
        }
    }
    EXPECT_THROW(json::decode<CursorSample>(R"({"t":1,"pos":{"x":1,"y":1}})"), json::DecodeError);
    EXPECT_THROW(json::decode<CameraKeyframe>(R"({"tOut":1,"center":[1,2],"zoom":2})"),
                 json::DecodeError);
    // Values are taken as stored: an unknown sound kind or a reversed chip reads unchanged.
    EXPECT_EQ(json::decode<SFXCue>(R"({"tOut":1,"kind":"boing","gain":-1})").kind, "boing");
    EXPECT_EQ(json::decode<KeystrokeChip>(R"({"tOut":3,"tOutEnd":1,"label":"x"})").tOutEnd, 1);

    const MusicPlan music{"/a/b.m4a", -12, 3, 1, 2, {{4, -8}, {1, 0}}, 30};
    EXPECT_EQ(roundTrip(music), music);
    EXPECT_EQ(
        json::encode(MusicPlan{"/m", 0, 0, 0, 0, {}, {}}, {json::Layout::Compact, false}),
        R"({"duckPoints":[],"fadeIn":0,"fadeOut":0,"file":"/m","gainDb":0,"sourceOffset":0})");
}

TEST(WebcamPlan, ReaderFillsDefaultsAndRoundnessFollowsShape) {
    const WebcamPlan d = json::decode<WebcamPlan>(R"({"file":"/w.mov"})");
    EXPECT_EQ(d, (WebcamPlan{"/w.mov", 0, "bottomLeft", 0.24, "circle", true, 0.5, false, 1, true,
                             false, false}));

    struct Case {
        const char* json;
        double roundness;
    };
    const Case cases[] = {
        {R"({"file":"f","shape":"square"})", 0.08},
        {R"({"file":"f","shape":"rounded"})", 0.22},
        {R"({"file":"f","shape":"rounded","roundness":0.3})", 0.3},
        {R"({"file":"f","shape":"Square"})", 0.5},
        {R"({"file":"f","shape":"circle","roundness":null})", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::decode<WebcamPlan>(c.json).roundness, c.roundness);
    }
    EXPECT_EQ((WebcamPlan{"f", 0, "topLeft", 0.2, "rounded", true, std::nullopt, false, 1, true,
                          false, false}
                   .roundness),
              0.22);
    EXPECT_EQ(
        (WebcamPlan{"f", 0, "topLeft", 0.2, "rounded", true, 0.4, false, 1, true, false, false}
             .roundness),
        0.4);

    EXPECT_THROW(json::decode<WebcamPlan>(R"({"offset":1})"), json::DecodeError);
    EXPECT_THROW(json::decode<WebcamPlan>(R"({"file":"f","ring":"yes"})"), json::DecodeError);
    EXPECT_EQ(keysOf(json::encode(d)).size(), 12u);
    EXPECT_EQ(roundTrip(d), d);
}

TEST(TextCard, ReaderDefaultsAndDesigns) {
    const TextCard card = json::decode<TextCard>(R"({"title":"Hello"})");
    EXPECT_EQ(card, (TextCard{"Hello", std::nullopt, 2.2, "classic", "#7C6CFF"}));
    EXPECT_EQ(keysOf(json::encode(card)), (Keys{"accentHex", "design", "duration", "title"}));
    EXPECT_THROW(json::decode<TextCard>(R"({"subtitle":"x"})"), json::DecodeError);
    const TextCard full{"T", "Sub", 3, "mono", "#112233"};
    EXPECT_EQ(roundTrip(full), full);

    const auto& designs = TextCard::designs();
    ASSERT_EQ(designs.size(), 6u);
    const char* ids[] = {"classic", "editorial", "pill", "underline", "mono", "glow"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(designs[i].id, ids[i]);
    EXPECT_EQ(designs[4].name, "Terminal");
}

TEST(TranscriptFile, ReadsWholeOrNotAtAll) {
    EXPECT_TRUE(json::decode<std::vector<TranscriptSegment>>("[]").empty());
    const std::vector<TranscriptSegment> segments{{0.5, 2, "Open the menu"}, {3, 4.25, "and save"}};
    EXPECT_EQ(json::decode<std::vector<TranscriptSegment>>(json::encode(segments)), segments);
    EXPECT_THROW(json::decode<std::vector<TranscriptSegment>>(
                     R"([{"start":0,"end":1,"text":"a"},{"start":1,"end":2}])"),
                 json::DecodeError);
    EXPECT_EQ(roundTrip(NarrationPlan{"/b/narration.wav", -0.2, 3}),
              (NarrationPlan{"/b/narration.wav", -0.2, 3}));
}

TEST(AnalysisRecords, SemanticsAndFramingFiles) {
    const SemanticNotes empty = json::decode<SemanticNotes>(R"({"chapters":[]})");
    EXPECT_FALSE(empty.heroSourceTime);
    EXPECT_TRUE(empty.chapters.empty());
    EXPECT_EQ(keysOf(json::encode(empty)), (Keys{"chapters"}));
    EXPECT_THROW(json::decode<SemanticNotes>(R"({"heroSourceTime":3})"), json::DecodeError);

    const SemanticNotes notes{12.5, {{0, "Intro"}, {20, "Export"}}};
    EXPECT_EQ(roundTrip(notes), notes);
    SemanticNotes swapped = notes;
    std::swap(swapped.chapters[0], swapped.chapters[1]);
    EXPECT_NE(swapped, notes);

    EXPECT_TRUE(json::decode<std::vector<FramingHint>>("[]").empty());
    const std::vector<FramingHint> hints{{1.5, {10, 20, 30, 40}}, {4, {0, 0, 8, 8}}};
    EXPECT_EQ(json::decode<std::vector<FramingHint>>(json::encode(hints)), hints);
    EXPECT_THROW(
        json::decode<std::vector<FramingHint>>(
            R"([{"sourceTime":1,"rect":{"x":1,"y":1,"w":1,"h":1}},{"sourceTime":2,"rect":{"x":1,"y":1,"w":1}}])"),
        json::DecodeError);
    EXPECT_EQ(json::encode(ChapterMarker{2.5, "Setup"}, {json::Layout::Compact, false}),
              R"({"tOut":2.5,"title":"Setup"})");
}

}  // namespace
