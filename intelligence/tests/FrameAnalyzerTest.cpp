#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "intelligence/FrameAnalyzer.h"
#include "intelligence/tests/CacheLinks.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/UiFrames.h"

namespace mirvo {
namespace {

using testing::UiLayout;
using testing::UiScene;

SessionMeta metaOf(std::int64_t width, std::int64_t height) {
    SessionMeta meta;
    meta.pixelWidth = width;
    meta.pixelHeight = height;
    return meta;
}

InputEvent click(double t, Vec2 pos, std::optional<AXInfo> ax = std::nullopt) {
    InputEvent e;
    e.t = t;
    e.kind = EventKind::click;
    e.pos = pos;
    e.button = 0;
    e.ax = std::move(ax);
    return e;
}

AXInfo element(Rect frame) {
    return {"AXButton", frame, std::nullopt};
}

TEST(FrameAnalyzer, BestRegionChoosesTheSmallestPlausibleRectangleAroundThePoint) {
    // A 1000 × 1000 frame: 1.5 % of it is 15,000 px², 60 % is 600,000 px².
    const QSizeF frame(1000, 1000);
    const Rect box{100, 100, 200, 100};  // 2 % growth: 4 px left and right, 2 px up and down
    const struct {
        const char* name;
        Vec2 point;
        std::vector<Rect> candidates;
        std::optional<Rect> expected;
    } cases[] = {
        {"inside", {150, 150}, {box}, box},
        {"1 % of its width left of the left edge", {98, 150}, {box}, box},
        {"3 % of its width left of the left edge", {94, 150}, {box}, std::nullopt},
        {"on the grown right edge", {304, 150}, {box}, box},
        {"on the grown bottom edge", {150, 202}, {box}, box},
        {"3 % of its height below", {150, 203}, {box}, std::nullopt},
        {"exactly 60 % of the frame", {300, 500}, {{0, 0, 600, 1000}}, Rect{0, 0, 600, 1000}},
        {"61 % of the frame", {300, 500}, {{0, 0, 610, 1000}}, std::nullopt},
        {"exactly 1.5 % of the frame", {10, 10}, {{0, 0, 150, 100}}, Rect{0, 0, 150, 100}},
        {"under 1.5 % of the frame", {10, 10}, {{0, 0, 149, 100}}, std::nullopt},
        {"the smaller of two nested", {150, 150}, {{0, 0, 500, 500}, box}, box},
        {"equal areas: the first wins", {150, 150}, {box, {120, 50, 100, 200}}, box},
        {"equal areas the other way",
         {150, 150},
         {{120, 50, 100, 200}, box},
         Rect{120, 50, 100, 200}},
        {"a later larger one does not replace", {150, 150}, {box, {0, 0, 500, 500}}, box},
        {"none", {150, 150}, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameAnalyzer::bestRegion(c.point, c.candidates, frame), c.expected) << c.name;
}

TEST(FrameAnalyzer, NeedyClicksAreClicksWithoutAUsableElementFrame) {
    const SessionMeta meta = metaOf(1920, 1080);
    InputEvent key;
    key.t = 0.5;
    key.kind = EventKind::keyDown;
    InputEvent up = click(0.7, {10, 10});
    up.kind = EventKind::mouseUp;
    const std::vector<InputEvent> events = {
        click(1, {100, 100}),                                   // no element
        key,                                                    // not a click
        click(2, {200, 200}, element({150, 180, 120, 40})),     // usable
        click(3, {300, 300}, element({0, 0, 1920, 1080})),      // the whole screen
        click(4, {400, 400}, element({400, 400, 0, 0})),        // zero-sized
        click(5, {500, 500}, element({5000, 5000, 100, 100})),  // off the recording
        up,                                                     // not a click
    };
    std::vector<double> times;
    for (const InputEvent& e : FrameAnalyzer::needyClicks(events, meta)) times.push_back(e.t);
    EXPECT_EQ(times, (std::vector<double>{1, 3, 4, 5}));
}

TEST(FrameAnalyzer, CacheRules) {
    const SessionMeta meta = metaOf(640, 360);
    const std::vector<InputEvent> needy = {click(1, {100, 100})};
    testing::TempDir dir;
    const auto cache = FrameAnalyzer::cacheURL(dir.path());
    EXPECT_EQ(cache, dir.path() / "framing.json");

    // Every click has its element: nothing to do, nothing written, even without a movie.
    EXPECT_TRUE(FrameAnalyzer::loadOrAnalyze(dir.path(), meta,
                                             {click(1, {160, 100}, element({150, 80, 100, 40}))})
                    .empty());
    EXPECT_FALSE(std::filesystem::exists(cache));

    // A movie that cannot be read at all: an empty list, cached.
    std::ofstream(dir.path() / "screen.mov") << "not a movie";
    EXPECT_TRUE(FrameAnalyzer::loadOrAnalyze(dir.path(), meta, needy).empty());
    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_EQ(json::parse(readFile(cache)), json::Json::array());

    // A cached empty list is the answer, even with needy clicks and without a movie.
    std::filesystem::remove(dir.path() / "screen.mov");
    EXPECT_TRUE(FrameAnalyzer::loadOrAnalyze(dir.path(), meta, needy).empty());

    // Cached hints come back as stored, pretty-printed with sorted keys.
    const std::vector<FramingHint> stored = {{1, {10, 20, 30, 40}}, {2.5, {1, 2, 3, 4}}};
    replaceFile(cache, json::encode(stored));
    EXPECT_EQ(FrameAnalyzer::loadOrAnalyze(dir.path(), meta, needy), stored);

    // A cache that is not a list of hints is analysed again and replaced.
    for (const char* bad : {"{", R"([{"sourceTime": 1}])", R"({"sourceTime": 1})"}) {
        replaceFile(cache, bad);
        std::ofstream(dir.path() / "screen.mov") << "still not a movie";
        EXPECT_TRUE(FrameAnalyzer::loadOrAnalyze(dir.path(), meta, needy).empty()) << bad;
        EXPECT_EQ(json::parse(readFile(cache)), json::Json::array()) << bad;
    }
}

TEST(FrameAnalyzer, AStoppedAnalysisThrowsCancelledAndWritesNothing) {
    testing::TempDir dir;
    // A movie that cannot be read would otherwise be cached as an empty list.
    std::ofstream(dir.path() / "screen.mov") << "not a movie";
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(FrameAnalyzer::loadOrAnalyze(dir.path(), metaOf(640, 360), {click(1, {1, 1})},
                                              stop.get_token()),
                 Cancelled);
    EXPECT_FALSE(std::filesystem::exists(FrameAnalyzer::cacheURL(dir.path())));
}

TEST(FrameAnalyzer, ACacheThatIsNoFileOfTheBundleIsAnalysedAgainAndReplaced) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "screen.mov") << "not a movie";
    testing::expectTheCacheStaysInTheBundle(FrameAnalyzer::cacheURL(dir.path()), [&] {
        EXPECT_TRUE(
            FrameAnalyzer::loadOrAnalyze(dir.path(), metaOf(640, 360), {click(1, {1, 1})}).empty());
    });
    EXPECT_EQ(readFile(FrameAnalyzer::cacheURL(dir.path())), "[]");
}

TEST(FrameAnalyzer, AnUnwritableCacheStillGivesTheHints) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "screen.mov") << "not a movie";
    // A folder where the cache file would go cannot be replaced by a file.
    std::filesystem::create_directory(FrameAnalyzer::cacheURL(dir.path()));
    EXPECT_TRUE(
        FrameAnalyzer::loadOrAnalyze(dir.path(), metaOf(640, 360), {click(1, {1, 1})}).empty());
}

// A recording of a window, 640 × 360 pixels, written in fragments like the recording master, whose
// pictures change at uneven times: the window (0 s), an empty desktop (0.01 s), the window again
// (0.2 s), the window with a card in its content panel (0.5 s, and again at 0.8 s, the last).
void writeWindowMovie(const std::filesystem::path& file) {
    platform::VideoEncoderSettings settings;
    settings.codec = platform::VideoEncoderSettings::Codec::proresLT;
    settings.width = 640;
    settings.height = 360;
    settings.fps = 30;
    settings.timeScale = 600;
    settings.fragmented = true;
    platform::VideoEncoder encoder(file, settings);
    const std::pair<UiScene, std::int64_t> pictures[] = {{UiScene::window, 0},
                                                         {UiScene::desktop, 6},
                                                         {UiScene::window, 120},
                                                         {UiScene::windowWithCard, 300},
                                                         {UiScene::windowWithCard, 480}};
    for (const auto& [scene, index] : pictures)
        encoder.append(testing::drawUiFrame(640, 360, scene), index);
    encoder.finish();
}

Rect scaled(const QRectF& r, double factor) {
    return {r.x() * factor, r.y() * factor, r.width() * factor, r.height() * factor};
}

Vec2 centre(const Rect& r) {
    return r.center();
}

bool near(const Rect& a, const Rect& b, double slack) {
    return std::abs(a.x - b.x) <= slack && std::abs(a.y - b.y) <= slack &&
           std::abs(a.x + a.w - b.x - b.w) <= slack && std::abs(a.y + a.h - b.y - b.h) <= slack;
}

TEST(FrameAnalyzer, ClicksInDrawnPanelsAndButtonsGetThemAsHints) {
    testing::TempDir dir;
    writeWindowMovie(dir.path() / "screen.mov");
    const UiLayout l(640);
    // Recorded at half the movie's size: the frame's pixels are scaled back by 2.
    const SessionMeta meta = metaOf(320, 180);
    const double half = 0.5;
    const Rect button0 = scaled(l.button[0], half);
    const Rect button1 = scaled(l.button[1], half);
    const Rect content = scaled(l.content, half);
    const Rect card = scaled(l.card, half);
    const Rect sidebar = scaled(l.sidebar, half);
    const std::vector<InputEvent> events = {
        click(0.02, centre(button1)),  // looked up at 0 s, before the desktop shows
        click(0.1, centre(button1)),   // looked up at 0.05 s: the empty desktop
        click(0.3, centre(button0)),
        click(0.4, centre(button1), element({0, 0, 20, 20})),  // has its element: no look-up
        click(0.54, centre(card)),  // looked up at 0.49 s: no card yet, the panel around it
        click(0.56, centre(card)),  // 0.51 s: the card
        click(0.6, {sidebar.x + 10, sidebar.y + 60}),  // on the sidebar's text
        click(0.62, {5, 5}),                           // on the desktop
        click(0.64, {310, 170}),                       // on the desktop
        click(5, centre(button0)),                     // past the end of the movie
    };
    const struct {
        double t;
        Rect rect;
    } expected[] = {{0.02, button1}, {0.3, button0}, {0.54, content}, {0.56, card}, {0.6, sidebar}};

    const std::vector<FramingHint> hints = FrameAnalyzer::loadOrAnalyze(dir.path(), meta, events);
    ASSERT_EQ(hints.size(), std::size(expected));
    for (std::size_t i = 0; i < hints.size(); ++i) {
        EXPECT_EQ(hints[i].sourceTime, expected[i].t);
        // Outlines are found within a pixel or two of the frame's, half that when recorded.
        EXPECT_TRUE(near(hints[i].rect, expected[i].rect, 1.5))
            << "at " << expected[i].t << ": " << json::encode(hints[i].rect);
    }
    EXPECT_EQ(json::decode<std::vector<FramingHint>>(readFile(FrameAnalyzer::cacheURL(dir.path()))),
              hints);
    EXPECT_EQ(FrameAnalyzer::loadOrAnalyze(dir.path(), meta, events), hints);

    // At the movie's own size the rectangles are the frame's.
    const auto same = FrameAnalyzer::analyze(dir.path() / "screen.mov", metaOf(640, 360),
                                             {click(0.3, centre(scaled(l.button[2], 1)))});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_TRUE(near(same[0].rect, scaled(l.button[2], 1), 3)) << json::encode(same[0].rect);
}

}  // namespace
}  // namespace mirvo
