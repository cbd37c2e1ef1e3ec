// The events file's own reader against the generic document reader it stands in for: the same
// records and the same errors, line numbers included, over lines written by hand to hit each way a
// line can be odd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/InputEvent.h"
#include "core/Jsonl.h"

namespace {

using namespace mirvo;

struct Outcome {
    std::string records;  // the records written back, which shows every field and a zero's sign
    std::string error;    // empty when the text decodes
};

template <class Decode>
Outcome outcomeOf(Decode&& decode) {
    try {
        return {JSONL::encode(decode()), {}};
    } catch (const json::DecodeError& e) {
        return {{}, e.what()};
    }
}

// What the generic line-by-line document reader makes of the text.
std::vector<InputEvent> referenceDecode(std::string_view text) {
    std::vector<InputEvent> records;
    JSONL::detail::forEachLine(text, [&](std::string_view piece, std::size_t lineNumber) {
        records.push_back(JSONL::detail::decodeLine<InputEvent>(piece, lineNumber));
    });
    return records;
}

const std::string kMove = R"({"kind":"move","pos":{"x":7,"y":8.5},"t":2})";

TEST(EventLines, DecodeLikeTheDocumentReader) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // nullptr: decodes; otherwise a part of the error message
    };
    const Case cases[] = {
        {"every field",
         R"({"ax":{"frame":{"h":24,"w":80,"x":-40.5,"y":1e2},"role":"AXButton","title":"Save"},)"
         R"("button":1,"kind":"click","pos":{"x":5,"y":6},"t":0.1})"
         "\n"
         R"({"key":"Ctrl+\/ \u00e9\ud83d\ude00","kind":"keyDown","pos":{"x":0,"y":0},"t":3})"
         "\n"
         R"({"kind":"scroll","pos":{"x":0,"y":0},"scroll":{"x":0,"y":-24},"t":4})"
         "\n"
         R"({"ax":{"frame":{"h":1,"w":1,"x":0,"y":0},"role":""},"kind":"dragEnd","pos":{"x":0,"y":0},"t":5})"
         "\n",
         nullptr},
        {"keys in any order, spaces between tokens",
         " { \"t\" : 1 , \"pos\" : { \"y\" : 2 , \"x\" : 1 } , \"kind\" : \"mouseUp\" } \n",
         nullptr},
        {"blank lines and no final line feed", "\n\n" + kMove + "\n\n\n" + kMove, nullptr},
        {"carriage returns and trailing spaces", kMove + "\r\n" + kMove + "  \t\r\n", nullptr},
        {"a carriage return alone", kMove + "\n\r\n", "line 2"},
        {"spaces alone", kMove + "\n   \n", "line 2"},
        {"unknown keys of every type, nested too",
         R"({"extra":[1,-2.5e3,"s",true,false,null,{"a":[]},{}],"kind":"move","more":null,)"
         R"("pos":{"x":1,"y":2,"z":{"w":18446744073709551615}},"t":1})",
         nullptr},
        {"a repeated key: the last one counts",
         R"({"kind":"move","pos":{"x":1,"y":2},"t":1,"t":2,"pos":{"x":3,"y":4}})", nullptr},
        {"null optionals are absent",
         R"({"ax":null,"button":null,"key":null,"kind":"move","pos":{"x":1,"y":2},"scroll":null,"t":1})",
         nullptr},
        {"negative zeros", R"({"kind":"move","pos":{"x":-0,"y":-0.0},"t":-0e0})", nullptr},
        {"huge and tiny numbers that still read",
         R"({"kind":"move","pos":{"x":18446744073709551616,"y":1e-400},"t":1.7976931348623157e308})",
         nullptr},
        {"a whole number written with a fraction",
         R"({"button":1.0,"kind":"click","pos":{"x":0,"y":0},"t":0})", nullptr},
        {"the smallest integer, reached as a rounded double",
         R"({"button":-9223372036854775809,"kind":"click","pos":{"x":0,"y":0},"t":0})", nullptr},
        {"a byte-order mark", "\xEF\xBB\xBF" + kMove, nullptr},
        {"a malformed line among good ones",
         kMove + "\n" + kMove + "\n{\"t\":1,\"kind\":\n" + kMove, "line 3"},
        {"trailing text", kMove + " x", "line 1"},
        {"two objects on a line", kMove + kMove, "line 1"},
        {"not an object", "[1,2]", "expected an object"},
        {"missing comma", R"({"kind":"move" "pos":{"x":1,"y":2},"t":1})", "corrupt JSON"},
        {"trailing comma", R"({"kind":"move","pos":{"x":1,"y":2},"t":1,})", "corrupt JSON"},
        {"t as a string", kMove + "\n" + R"({"kind":"move","pos":{"x":1,"y":2},"t":"1"})",
         "t: expected a number, found string (line 2)"},
        {"pos as a list", R"({"kind":"move","pos":[1,2],"t":1})", "pos: expected an object"},
        {"kind as a number", R"({"kind":4,"pos":{"x":1,"y":2},"t":1})", "kind: expected a string"},
        {"frame width as a string",
         R"({"ax":{"frame":{"h":1,"w":"1","x":0,"y":0},"role":"r"},"kind":"click","pos":{"x":0,"y":0},"t":0})",
         "ax.frame.w: expected a number, found string"},
        {"fractional button", R"({"button":1.5,"kind":"click","pos":{"x":0,"y":0},"t":0})",
         "button: expected a whole number"},
        {"button past the integer range",
         R"({"button":9223372036854775808,"kind":"click","pos":{"x":0,"y":0},"t":0})",
         "button: integer out of range"},
        {"button as a boolean", R"({"button":true,"kind":"click","pos":{"x":0,"y":0},"t":0})",
         "button: expected an integer"},
        {"a number beyond a double", R"({"kind":"move","pos":{"x":1,"y":2},"t":1e400})",
         "number overflow"},
        {"a number beyond a double under an unknown key",
         R"({"extra":[-1e400],"kind":"move","pos":{"x":1,"y":2},"t":1})", "number overflow"},
        {"malformed value under an unknown key",
         R"({"extra":{"a":tru},"kind":"move","pos":{"x":1,"y":2},"t":1})", "corrupt JSON"},
        {"unknown kind", R"({"kind":"tap","pos":{"x":1,"y":2},"t":1})",
         "kind: unknown event kind \"tap\" (line 1)"},
        {"missing t", R"({"kind":"move","pos":{"x":1,"y":2}})", "t: required key is missing"},
        {"null t", R"({"kind":"move","pos":{"x":1,"y":2},"t":null})", "t: required key is missing"},
        {"missing pos.y", R"({"kind":"move","pos":{"x":1},"t":1})",
         "pos.y: required key is missing"},
        {"missing frame", R"({"ax":{"role":"r"},"kind":"click","pos":{"x":0,"y":0},"t":0})",
         "ax.frame: required key is missing"},
        {"a tab inside a string",
         "{\"key\":\"a\tb\",\"kind\":\"keyDown\",\"pos\":{\"x\":0,\"y\":0},\"t\":0}",
         "corrupt JSON"},
        {"a form feed between tokens", "{\"kind\":\"move\",\f\"pos\":{\"x\":0,\"y\":0},\"t\":0}",
         "corrupt JSON"},
        {"invalid UTF-8 in a string",
         "{\"key\":\"a\xC3\",\"kind\":\"keyDown\",\"pos\":{\"x\":0,\"y\":0},\"t\":0}",
         "corrupt JSON"},
        {"a lone surrogate escape",
         R"({"key":"\udc00","kind":"keyDown","pos":{"x":0,"y":0},"t":0})", "corrupt JSON"},
        {"a lone surrogate escape in an unknown key",
         R"({"\ud800":1,"kind":"move","pos":{"x":0,"y":0},"t":0})", "corrupt JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome expected = outcomeOf([&] { return referenceDecode(c.text); });
        const Outcome actual = outcomeOf([&] { return JSONL::decode<InputEvent>(c.text); });
        if (c.expected)
            EXPECT_NE(expected.error.find(c.expected), std::string::npos) << expected.error;
        else
            EXPECT_EQ(expected.error, "");
        EXPECT_EQ(actual.records, expected.records);
        EXPECT_EQ(actual.error, expected.error);
    }
}

// Lines are read in place inside the file's bytes, or from a copy when too near its end for the
// reader's look-ahead: a long file holds both, and every line must come out the same.
TEST(EventLines, LongFileReadsEveryLine) {
    std::vector<InputEvent> events;
    for (int i = 0; i < 2000; ++i)
        events.push_back(
            {i * 0.25,
             i % 7 == 0 ? EventKind::keyDown : EventKind::move,
             Vec2{i * 1.5, -i / 3.0},
             {},
             i % 7 == 0 ? std::optional<std::string>(std::string(i % 40, 'k')) : std::nullopt,
             {},
             {}});
    const std::string text = JSONL::encode(events);
    EXPECT_EQ(JSONL::decode<InputEvent>(text), events);
    const std::string tail = text.substr(text.find('\n', text.size() - 200) + 1);
    EXPECT_EQ(JSONL::encode(JSONL::decode<InputEvent>(tail)), JSONL::encode(referenceDecode(tail)));
}

}  // namespace

namespace {

using namespace mirvo;

struct CutCase {
    const char* what;
    std::string text;
    int records;           // -1: the decode fails
    const char* expected;  // a part of the error message when it fails
};

// `line` written twice in full, then `last`.
std::string twoLinesThen(const std::string& line, const std::string& last) {
    return line + "\n" + line + "\n" + last;
}

// A crash while capture writes the file leaves its last line cut short, without its line feed:
// that one line is dropped. Every other bad line, a cut one that has its line feed included, still
// fails the load with its line number.
TEST(EventLines, ALastLineCutShortByACrashIsDropped) {
    const std::string full =
        R"({"key":"Ctrl+\u00e9","kind":"keyDown","pos":{"x":712.5,"y":80},"t":12.25})";
    const auto cutAt = [&](const std::string& marker) {
        return full.substr(0, full.find(marker) + marker.size());
    };
    const CutCase cases[] = {
        {"inside a number", twoLinesThen(full, cutAt(R"("x":71)")), 2, nullptr},
        {"inside a fraction", twoLinesThen(full, cutAt(R"("x":712.)")), 2, nullptr},
        {"inside a string", twoLinesThen(full, cutAt(R"("key":"Ct)")), 2, nullptr},
        {"inside an escape", twoLinesThen(full, cutAt(R"("Ctrl+\u0)")), 2, nullptr},
        {"inside a key", twoLinesThen(full, cutAt(R"(,"ki)")), 2, nullptr},
        {"after a key", twoLinesThen(full, cutAt(R"(,"kind")")), 2, nullptr},
        {"after a colon", twoLinesThen(full, cutAt(R"(,"kind":)")), 2, nullptr},
        {"after a comma", twoLinesThen(full, cutAt(R"("keyDown",)")), 2, nullptr},
        {"after a nested object", twoLinesThen(full, cutAt(R"("y":80})")), 2, nullptr},
        {"inside a character of several bytes",
         twoLinesThen(full, std::string(R"({"key":"Ctrl+)") + "\xC3"), 2, nullptr},
        {"after the opening brace", twoLinesThen(full, "{"), 2, nullptr},
        {"after blank lines", full + "\n\n\n" + cutAt(R"("t":1)"), 1, nullptr},
        {"the only line", cutAt(R"("pos":{)"), 0, nullptr},
        {"a complete last line without its line feed stays", twoLinesThen(full, full), 3, nullptr},
        {"a cut line with its line feed", twoLinesThen(full, cutAt(R"("x":71)") + "\n"), -1,
         "line 3"},
        {"a cut line before good ones", full + "\n" + cutAt(R"("x":71)") + "\n" + full, -1,
         "line 2"},
        {"a cut line before a blank last line", full + "\n" + cutAt(R"("x":71)") + "\n\n", -1,
         "line 2"},
        {"a last line of the wrong record",
         twoLinesThen(full, R"({"kind":"tap","pos":{"x":1,"y":2},"t":1})"), -1,
         "unknown event kind \"tap\" (line 3)"},
        {"a last line with a value of the wrong type",
         twoLinesThen(full, R"({"kind":"move","pos":{"x":1,"y":2},"t":"1"})"), -1, "line 3"},
        {"a last line with stray text after it", twoLinesThen(full, full + " x"), -1, "line 3"},
        {"a last line whose last byte is bad",
         twoLinesThen(full, std::string(R"({"key":"a)") + "\x01"), -1, "line 3"},
        {"a last line with a byte that no document holds", twoLinesThen(full, R"({"key":tru})"), -1,
         "line 3"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const std::vector<InputEvent> events = JSONL::decode<InputEvent>(c.text);
            EXPECT_EQ(static_cast<int>(events.size()), c.records);
            for (const InputEvent& e : events) EXPECT_EQ(e.key, "Ctrl+\u00e9");
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(c.records, -1) << e.what();
            if (c.expected) {
                EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            }
        }
    }
}

// The generic decode of any JSON-lines text drops a cut last line the same way.
TEST(EventLines, EveryJsonLinesDecodeDropsALastLineCutShort) {
    const std::string full = R"({"x":7,"y":-8.5})";
    const CutCase cases[] = {
        {"inside a number", twoLinesThen(full, R"({"x":7,"y":-8.)"), 2, nullptr},
        {"after a key", twoLinesThen(full, R"({"x")"), 2, nullptr},
        {"complete without a line feed", twoLinesThen(full, full), 3, nullptr},
        {"cut with its line feed", twoLinesThen(full, "{\"x\":7\n"), -1, "line 3"},
        {"a value of the wrong type", twoLinesThen(full, R"({"x":7,"y":"8"})"), -1, "line 3"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(static_cast<int>(JSONL::decode<Vec2>(c.text).size()), c.records);
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(c.records, -1) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

using namespace mirvo;

// Numbers no screen or session holds are read at the bounds, the same by both readers, so that
// whatever adds or averages them later stays finite.
TEST(EventLines, NumbersAreReadWithinTheirBounds) {
    const std::string text =
        R"({"ax":{"frame":{"h":1e300,"w":-1e300,"x":1e7,"y":-1e6},"role":"r"},"button":0,)"
        R"("kind":"click","pos":{"x":1.7976931348623157e308,"y":-1e308},"t":1e308})"
        "\n"
        R"({"kind":"scroll","pos":{"x":12.5,"y":-3},"scroll":{"x":-2e6,"y":999999.5},"t":-86401})"
        "\n"
        R"({"kind":"move","pos":{"x":1000000,"y":-1000000},"t":86400})"
        "\n";
    const double c = InputEvent::kMaxCoordinate;
    const double d = InputEvent::kMaxTime;
    std::vector<InputEvent> expected = {
        {d, EventKind::click, {c, -c}, 0, {}, {}, AXInfo{"r", {c, -c, -c, c}, {}}},
        {-d, EventKind::scroll, {12.5, -3}, {}, {}, Vec2{-c, 999999.5}, {}},
        {d, EventKind::move, {c, -c}, {}, {}, {}, {}},
    };
    EXPECT_EQ(JSONL::decode<InputEvent>(text), expected);
    EXPECT_EQ(referenceDecode(text), expected);
    for (InputEvent& e : expected) EXPECT_TRUE(e.withinBounds());
    InputEvent wild{std::nan(""), EventKind::move, {std::nan(""), -INFINITY}, {}, {}, {}, {}};
    EXPECT_FALSE(wild.withinBounds());
    wild.bound();
    EXPECT_EQ(wild, (InputEvent{0, EventKind::move, {0, -c}, {}, {}, {}, {}}));
}

}  // namespace
