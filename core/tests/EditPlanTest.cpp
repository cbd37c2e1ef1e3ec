#include "core/EditPlan.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo;
using json::Json;

EditPlan minimalPlan() {
    return EditPlan{{1920, 1080, 60}, StyleSpec{}, {{0, 2, 1}, {5, 9, 2}}, {}, {}, {}, {}};
}

EditPlan fullPlan() {
    EditPlan p = minimalPlan();
    p.style.background = StyleSpec::Background::pattern("dots", "#111111", "#EEEEEE", 0.05);
    p.camera = {{0, {960, 540}, 1}, {1.5, {300, 200}, 2.2}};
    p.cursor = {{0, {10, 10}, "arrow"}, {0.5, {20, 15}, "iBeam"}};
    p.clicks = {{1.2, {300, 200}}};
    p.sfx = {{0.7, "click", 1}, {2, "whoosh", 0.5}};
    p.music = MusicPlan{"/music/a.m4a", -14, 3.5, 1, 2, {{1, -10}, {2, 0}}, 12};
    p.focusMoments = std::vector<FocusMoment>{{1.2, "click", "Save", 2.2, {}, {}}};
    p.keystrokes = std::vector<KeystrokeChip>{{0.2, 1.4, "Ctrl+S"}};
    p.captions = std::vector<CaptionChip>{{0, 2, "Hello there"}};
    p.narration = NarrationPlan{"/b/narration.wav", -0.1, 0};
    p.chapters = std::vector<ChapterMarker>{{0, "Start"}};
    p.webcam = WebcamPlan{"/b/webcam.mov", 0.2,  "topRight", 0.3,   "rounded", false,
                          std::nullopt,    true, 1.2,        false, true,      true};
    p.systemAudio = NarrationPlan{"/b/system.wav", 0, -6};
    p.titleCard = TextCard{"Title", "Sub", 2.2, "glow", "#FF0000"};
    p.endCard = TextCard{"Thanks", std::nullopt, 1.5, "pill", "#00FF00"};
    return p;
}

std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    const Json doc = Json::parse(text);
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    return keys;
}

TEST(EditPlanJson, MinimalPlanHasExactlyTheSevenRequiredKeys) {
    const std::string text = json::encode(minimalPlan());
    EXPECT_EQ(keysOf(text), (std::vector<std::string>{"camera", "clicks", "cursor", "output", "sfx",
                                                      "style", "timeRemap"}));
    EXPECT_EQ(json::decode<EditPlan>(text), minimalPlan());
    // width and height are integers in the file.
    EXPECT_TRUE(Json::parse(text)["output"]["width"].is_number_integer());
}

TEST(EditPlanJson, FullPlanRoundTrips) {
    const EditPlan p = fullPlan();
    const std::string text = json::encode(p);
    EXPECT_EQ(keysOf(text).size(), 17u);
    EXPECT_EQ(json::decode<EditPlan>(text), p);
}

TEST(EditPlanJson, EmptyListsStayPresentAndNullsReadAbsent) {
    EditPlan p = minimalPlan();
    p.keystrokes = std::vector<KeystrokeChip>{};
    const std::string text = json::encode(p);
    EXPECT_TRUE(Json::parse(text)["keystrokes"].is_array());
    const EditPlan back = json::decode<EditPlan>(text);
    ASSERT_TRUE(back.keystrokes.has_value());
    EXPECT_TRUE(back.keystrokes->empty());

    Json doc = Json::parse(text);
    doc["keystrokes"] = nullptr;
    doc["music"] = nullptr;
    doc["unknown"] = {1, 2};
    const EditPlan nulled = json::decode<EditPlan>(doc.dump());
    EXPECT_FALSE(nulled.keystrokes);
    EXPECT_FALSE(nulled.music);
}

TEST(EditPlanJson, MissingOrMalformedMembers) {
    const Json good = fullPlan();
    struct Case {
        const char* what;
        const char* key;
        Json value;  // discarded value: the key is removed
        bool remove;
        bool reads;
    };
    const Case cases[] = {
        {"no sfx", "sfx", nullptr, true, false},
        {"null camera", "camera", nullptr, false, false},
        {"no music", "music", nullptr, true, true},
        {"malformed optional", "music", "loud", false, false},
        {"style read with defaults", "style", Json::object(), false, true},
        {"card with only a title", "titleCard", {{"title", "T"}}, false, true},
        {"width not whole",
         "output",
         {{"width", 1920.5}, {"height", 1080}, {"fps", 60}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json doc = good;
        if (c.remove)
            doc.erase(c.key);
        else
            doc[c.key] = c.value;
        if (c.reads)
            EXPECT_NO_THROW(json::decode<EditPlan>(doc.dump()));
        else
            EXPECT_THROW(json::decode<EditPlan>(doc.dump()), json::DecodeError);
    }
}

TEST(EditPlanJson, NonFiniteNumberWritesNothing) {
    EditPlan p = fullPlan();
    p.camera[1].zoom = std::nan("");
    try {
        json::encode(p);
        FAIL();
    } catch (const json::EncodeError& e) {
        EXPECT_EQ(e.path(), "camera[1].zoom");
    }
}

TEST(EditPlanTime, PiecewiseLinearQueries) {
    const EditPlan p = minimalPlan();  // 0–2 s at 1×, 5–9 s at 2×
    EXPECT_EQ(p.outputDuration(), 4);
    struct Case {
        double in, out;
    };
    const Case toOutput[] = {{3, 2}, {7, 3}, {12, 4}, {-1, 0}, {0, 0}, {2, 2}, {5, 2}, {9, 4}};
    for (const Case& c : toOutput) EXPECT_EQ(p.outputTime(c.in), c.out) << "source " << c.in;
    const Case toSource[] = {{2, 2}, {3, 7}, {10, 9}, {-1, 0}, {0, 0}, {1, 1}, {4, 9}};
    for (const Case& c : toSource) EXPECT_EQ(p.sourceTime(c.in), c.out) << "output " << c.in;

    EditPlan empty = p;
    empty.timeRemap.clear();
    EXPECT_EQ(empty.outputDuration(), 0);
    EXPECT_EQ(empty.outputTime(5), 0);
    EXPECT_EQ(empty.sourceTime(5), 0);
}

TEST(EditPlanTime, CardsAddLeadInAndOutButNotDuration) {
    EditPlan p = minimalPlan();
    p.titleCard = TextCard{"T", std::nullopt, 2.2, "classic", "#7C6CFF"};
    EXPECT_EQ(p.leadIn(), 2.2);
    EXPECT_EQ(p.leadOut(), 0);
    EXPECT_EQ(p.outputDuration(), 4);
}

}  // namespace
