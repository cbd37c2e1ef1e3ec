#include "core/PlanBounds.h"

#include <gtest/gtest.h>

#include "core/Error.h"

namespace {

using namespace mirvo;
using json::Json;

// A plan like the ones the product writes, with every optional track present.
Json fullPlan() {
    EditPlan p;
    p.output = {1920, 1080, 60};
    p.timeRemap = {{0, 4, 1}, {4, 9, 2.4}, {12, 20, 1}};
    p.camera = {{0, {960, 540}, 1}, {2, {400, 300}, 1.9}};
    p.cursor = {{0, {10, 10}, "arrow"}, {1, {500, 400}, "iBeam"}};
    p.clicks = {{1, {500, 400}}};
    p.sfx = {{1, "click", 1}, {2, "whoosh", 0.7}};
    p.music = MusicPlan{"/m.m4a", -11, 8.12, 0.4, 1.8, {{1.4, -6}, {2.4, 0}}, 30};
    p.keystrokes = {{{1, 2, "⌘S"}}};
    p.captions = {{{2, 4, "Hello"}}};
    p.chapters = {{{0, "Start"}}};
    p.narration = NarrationPlan{"narration.wav", -0.08, 0};
    p.systemAudio = NarrationPlan{"system.wav", 0.02, -3};
    p.webcam = WebcamPlan{};
    p.webcam->file = "webcam.mov";
    p.titleCard = TextCard{"Title", std::nullopt, 2.2, "classic", "#7C6CFF"};
    p.endCard = p.titleCard;
    return p;
}

void check(const Json& doc) {
    PlanBounds::check(json::decode<EditPlan>(doc.dump()));
}

TEST(PlanBounds, PlansLikeTheProductsPass) {
    EXPECT_NO_THROW(check(fullPlan()));
    EXPECT_NO_THROW(PlanBounds::check(EditPlan{{1280, 720, 30}}));  // nothing but an output
    // The limits themselves are inside.
    struct Edge {
        const char* pointer;
        Json value;
    };
    const Edge edges[] = {
        {"/output/width", 8192},      {"/output/height", 16},        {"/output/fps", 240},
        {"/output/fps", 1},           {"/output/fps", 29.97},        {"/titleCard/duration", 86400},
        {"/titleCard/duration", 0},   {"/camera/1/zoom", 10},        {"/style/cornerRadius", 1000},
        {"/style/shadowRadius", 100}, {"/style/padding", 0},         {"/webcam/size", 0.5},
        {"/timeRemap/1/speed", 0.01}, {"/narration/offset", -86400}, {"/music/playDuration", -1},
    };
    for (const Edge& e : edges) {
        Json doc = fullPlan();
        doc[Json::json_pointer(e.pointer)] = e.value;
        EXPECT_NO_THROW(check(doc)) << e.pointer << " = " << e.value;
    }
}

// Numbers that read fine but that the renderer cannot use: each fails with code 3 and a text
// naming the file and the field.
TEST(PlanBounds, NumbersOutsideTheirLimitsNameTheirField) {
    struct Case {
        const char* pointer;
        Json value;
        const char* message;
    };
    const Case cases[] = {
        {"/output/fps", 1e15, "output.fps must be between 1 and 240"},
        {"/output/fps", 0, "output.fps must be between 1 and 240"},
        {"/output/width", 1921, "output.width must be an even number between 16 and 8192"},
        {"/output/height", 8194, "output.height must be an even number between 16 and 8192"},
        {"/output/height", 0, "output.height must be an even number between 16 and 8192"},
        {"/output/width", 2, "output.width must be an even number between 16 and 8192"},
        {"/titleCard/duration", 1e308, "titleCard.duration must be between 0 and 86400"},
        {"/endCard/duration", -1, "endCard.duration must be between 0 and 86400"},
        {"/camera/1/zoom", 1e308, "camera[1].zoom must be between 1 and 10"},
        {"/camera/1/zoom", 1.9e19, "camera[1].zoom must be between 1 and 10"},
        {"/camera/0/center/x", 1e300, "camera[0].center.x must be between"},
        {"/camera/0/tOut", 1e12, "camera[0].tOut must be between -86400 and 86400"},
        {"/style/cornerRadius", 1e308, "style.cornerRadius must be between 0 and 1000"},
        {"/style/shadowRadius", 1e9, "style.shadowRadius must be between 0 and 100"},
        {"/style/shadowRadius", 1e5, "style.shadowRadius must be between 0 and 100"},
        {"/style/shadowRadius", 3000, "style.shadowRadius must be between 0 and 100"},
        {"/style/padding", 0.5, "style.padding must be between 0 and 0.45"},
        {"/style/shadowOffsetY", -1e9, "style.shadowOffsetY must be between -1000 and 1000"},
        {"/style/cursorScale", 1e6, "style.cursorScale must be between 0 and 10"},
        {"/style/background",
         {{"pattern", {{"kind", "dots"}, {"ink", "#fff"}, {"paper", "#000"}, {"scale", 1e300}}}},
         "style.background.pattern.scale must be between 0 and 10"},
        {"/webcam/size", 1e308, "webcam.size must be between 0 and 0.5"},
        {"/webcam/size", 0.6, "webcam.size must be between 0 and 0.5"},
        {"/webcam/zoom", 1e30, "webcam.zoom must be between 0 and 10"},
        {"/webcam/offset", -1e20, "webcam.offset must be between -86400 and 86400"},
        {"/timeRemap", Json::array({{{"sourceStart", 0}, {"sourceEnd", 1e12}, {"speed", 1}}}),
         "timeRemap[0].sourceEnd must be between 0 and 86400"},
        {"/timeRemap/2/speed", 1e-300, "timeRemap[2].speed must be between 0.01 and 1000"},
        {"/timeRemap/2/speed", -1, "timeRemap[2].speed must be between 0.01 and 1000"},
        {"/timeRemap/0/sourceEnd", -1, "timeRemap[0].sourceEnd must be between 0 and 86400"},
        {"/timeRemap", Json::array({{{"sourceStart", 0}, {"sourceEnd", 86400}, {"speed", 0.5}}}),
         "timeRemap must play for at most 86400 s"},
        {"/timeRemap",
         Json::array({{{"sourceStart", 0}, {"sourceEnd", 86400}, {"speed", 1}},
                      {{"sourceStart", 0}, {"sourceEnd", 86400}, {"speed", 100}}}),
         "timeRemap must keep at most 86400 s of the recording"},
        {"/cursor/1/pos/y", -1e20, "cursor[1].pos.y must be between"},
        {"/clicks/0/t", 1e20, "clicks[0].t must be between -86400 and 86400"},
        {"/sfx/1/gain", 1e300, "sfx[1].gain must be between 0 and 100"},
        {"/sfx/0/tOut", -1e300, "sfx[0].tOut must be between -86400 and 86400"},
        {"/music/gainDb", 1e300, "music.gainDb must be between -120 and 60"},
        {"/music/fadeIn", -1, "music.fadeIn must be between 0 and 86400"},
        {"/music/duckPoints/1/gainDb", -1e300, "music.duckPoints[1].gainDb must be between"},
        {"/music/sourceOffset", 1e300, "music.sourceOffset must be between"},
        {"/narration/gainDb", 1e39, "narration.gainDb must be between -120 and 60"},
        {"/systemAudio/offset", 1e20, "systemAudio.offset must be between"},
        {"/keystrokes/0/tOutEnd", 1e300, "keystrokes[0].tOutEnd must be between"},
        {"/captions/0/tOut", -1e300, "captions[0].tOut must be between"},
        {"/chapters/0/tOut", 1e300, "chapters[0].tOut must be between"},
    };
    for (const Case& c : cases) {
        Json doc = fullPlan();
        doc[Json::json_pointer(c.pointer)] = c.value;
        try {
            check(doc);
            ADD_FAILURE() << c.pointer << " = " << c.value << " passed";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 3) << c.pointer;
            ASSERT_TRUE(e.description()) << c.pointer;
            EXPECT_EQ(e.description()->rfind(std::string("editplan.json: ") + c.message, 0), 0)
                << c.pointer << ": " << *e.description();
        }
    }
}

// A plan built in memory can hold what JSON cannot.
TEST(PlanBounds, NotANumberFails) {
    EditPlan plan = json::decode<EditPlan>(fullPlan().dump());
    plan.camera[0].zoom = std::nan("");
    EXPECT_THROW(PlanBounds::check(plan), Error);
}

}  // namespace
