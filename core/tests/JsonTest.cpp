#include "core/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/EditPlan.h"
#include "core/InputEvent.h"
#include "core/Jsonl.h"
#include "core/SessionMeta.h"

namespace {

using namespace mirvo;

TEST(Json, DecodeErrorsNameTheKeyPath) {
    const EditPlan plan{{1920, 1080, 60}, {}, {{0, 2, 1}, {5, 9, 2}}, {}, {}, {}, {}};
    json::Json doc = plan;

    struct Case {
        const char* what;
        json::Json::json_pointer pointer;
        json::Json replacement;  // null removes the key
        const char* path;
    };
    const Case cases[] = {
        {"missing required key", json::Json::json_pointer("/sfx"), nullptr, "sfx"},
        {"wrong type in a list", json::Json::json_pointer("/timeRemap/1/speed"), "fast",
         "timeRemap[1].speed"},
        {"fractional integer", json::Json::json_pointer("/output/width"), 1920.5, "output.width"},
        {"nested default-filled record", json::Json::json_pointer("/style/padding"), "wide",
         "style.padding"},
        {"background case payload",
         json::Json::json_pointer("/style/background/linearGradient/top"), 7,
         "style.background.linearGradient.top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json::Json broken = doc;
        if (c.replacement.is_null())
            broken[c.pointer.parent_pointer()].erase(c.pointer.back());
        else
            broken[c.pointer] = c.replacement;
        try {
            json::decode<EditPlan>(broken.dump());
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

TEST(Json, IntegerFieldsMustBeWholeAndInRange) {
    struct Case {
        const char* value;
        bool reads;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"1080", true, 1080},
        {"1080.0", true, 1080},
        {"-3", true, -3},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"1080.5", false, 0},
        {"1e300", false, 0},
        {"9223372036854775808", false, 0},
        {"9.3e18", false, 0},
        {"\"1080\"", false, 0},
        {"true", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string text =
            std::string(R"({"pixelWidth":)") + c.value +
            R"(,"pixelHeight":1,"scaleFactor":1,"nominalFPS":60,"duration":1})";
        if (c.reads) {
            EXPECT_EQ(json::decode<SessionMeta>(text).pixelWidth, c.expected);
        } else {
            EXPECT_THROW(json::decode<SessionMeta>(text), json::DecodeError);
        }
    }
}

TEST(Json, NonFiniteNumbersAreRefusedOnWriteAndRead) {
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        SessionMeta meta;
        meta.narrationOffset = v;
        try {
            json::encode(meta);
            ADD_FAILURE() << "encoded " << v;
        } catch (const json::EncodeError& e) {
            EXPECT_EQ(e.path(), "narrationOffset");
        }
    }
    // A number too large for a double is not silently read as infinity.
    EXPECT_THROW(json::decode<Vec2>(R"({"x":1e400,"y":0})"), json::DecodeError);
}

TEST(Json, CorruptTextFailsAtTheRoot) {
    for (const char* text : {"", "{", R"({"x":1,"y":})", "[1,2", "nul"}) {
        SCOPED_TRACE(text);
        try {
            json::decode<Vec2>(text);
            ADD_FAILURE();
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(e.path(), "");
        }
    }
    EXPECT_THROW(json::decode<Vec2>("[1,2]"), json::DecodeError);  // not an object
}

TEST(Json, PrettyOutputSortsKeysAndEscapesSlashesOnlyWhenAsked) {
    const json::Json doc = {{"b", "a/b"}, {"a", 1}};
    EXPECT_EQ(json::dump(doc, {json::Layout::Compact, false}), R"({"a":1,"b":"a/b"})");
    EXPECT_EQ(json::dump(doc, {json::Layout::Compact, true}), R"({"a":1,"b":"a\/b"})");
    EXPECT_EQ(json::dump(doc), "{\n  \"a\": 1,\n  \"b\": \"a/b\"\n}");
}

TEST(Json, NumbersRoundTripExactly) {
    for (double v : {0.1, -0.12, 1.0 / 3.0, 12.598394, 1e-300, 123456789.123456789, -0.0}) {
        const Vec2 p{v, 0};
        EXPECT_EQ(json::decode<Vec2>(json::encode(p)).x, v);
    }
}

// Each double in the shortest text that reads back to the same bits, through both readers (the
// document reader and the events file's own).
TEST(Json, NumbersAreWrittenInTheirShortestForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "-0.0"},  // "-0" would read back as the integer 0, losing the sign
        {12, "12"},
        {-12.5, "-12.5"},
        {1e15, "1e+15"},
        {1e21, "1e+21"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {3483.966103277917, "3483.966103277917"},  // nlohmann's own digits have one more
        {9007199254740992.0, "9007199254740992"},  // 2^53
        {9007199254740994.0, "9007199254740994"},  // 2^53 + 2
        {1e-300, "1e-300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const InputEvent event{c.value, EventKind::move, {c.value, 640}, {}, {}, {}, {}};
        const std::string line = json::encode(event, {json::Layout::Compact, false});
        const std::string n = c.text;
        EXPECT_EQ(line, R"({"kind":"move","pos":{"x":)" + n + R"(,"y":640},"t":)" + n + "}");
        const InputEvent viaDocument = json::decode<InputEvent>(line);
        const InputEvent viaLines = JSONL::decode<InputEvent>(line + "\n").at(0);
        // An event is read within its bounds; any other record keeps every number as written.
        const double t = std::min(c.value, InputEvent::kMaxTime);
        const double x = std::min(c.value, InputEvent::kMaxCoordinate);
        for (double back : {viaDocument.t, viaLines.t})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(t));
        for (double back : {viaDocument.pos.x, viaLines.pos.x})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x));
        const std::string pointLine =
            json::encode(Vec2{c.value, 640}, {json::Layout::Compact, false});
        for (const Vec2& point :
             {json::decode<Vec2>(pointLine), JSONL::decode<Vec2>(pointLine + "\n").at(0)})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(c.value));
    }
    // Pretty files are written the same way; whole numbers read back into double fields.
    EXPECT_EQ(json::dump(json::Json{{"a", 2.0}, {"b", "2.0"}, {"c", 7}}),
              "{\n  \"a\": 2,\n  \"b\": \"2.0\",\n  \"c\": 7\n}");
    EXPECT_EQ(json::decode<Vec2>(R"({"x":12,"y":12.0})"), (Vec2{12, 12}));
}

TEST(Json, InvalidUtf8IsReplacedRatherThanLosingTheRecord) {
    InputEvent e{1, EventKind::keyDown, {0, 0}, {}, std::string("a\xff"), {}, {}};
    const std::string text = json::encode(e, {json::Layout::Compact, false});
    EXPECT_EQ(json::decode<InputEvent>(text).key, "a\xEF\xBF\xBD");
}

// Text read back with its invalid UTF-8 replaced as the writer replaces it; valid text (control
// characters and escapes included) is kept byte for byte.
TEST(Json, ValidUtf8ReplacesWhatTheWriterReplaces) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
        {"\x01 \" \\ /", "\x01 \" \\ /"},
        {"a\xFF!", "a\uFFFD!"},
        {"\xE9 x", "\uFFFD x"},
        {"cut \xC3", "cut \uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::validUtf8(c.text), c.expected) << c.text;
        const std::string written = json::dump(json::Json(c.text), {json::Layout::Compact, false});
        EXPECT_EQ(json::parse(written).get<std::string>(), c.expected) << c.text;
    }
}

}  // namespace
