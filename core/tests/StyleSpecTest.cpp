#include "core/StyleSpec.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo;
using Bg = StyleSpec::Background;
using json::Json;

TEST(StyleSpec, EmptyObjectReadsAsTheDefaultStyle) {
    const StyleSpec s = json::decode<StyleSpec>("{}");
    EXPECT_EQ(s.background, Bg::linearGradient("#20242E", "#0B0D12"));
    EXPECT_EQ(s.padding, 0.06);
    EXPECT_EQ(s.cornerRadius, 24);
    EXPECT_EQ(s.shadowOpacity, 0.45);
    EXPECT_EQ(s.shadowRadius, 60);
    EXPECT_EQ(s.shadowOffsetY, 24);
    EXPECT_EQ(s.cursorScale, 2);
    EXPECT_TRUE(s.cursorAutoHide);
    EXPECT_FALSE(s.motionBlur);
    EXPECT_FALSE(s.fillsCanvas);
    EXPECT_EQ(s.cursorStyle, "system");
    EXPECT_EQ(s, StyleSpec{});

    StyleSpec noMargin;
    noMargin.padding = 0;
    EXPECT_EQ(json::decode<StyleSpec>(R"({"padding":0})"), noMargin);
    EXPECT_EQ(json::decode<StyleSpec>(R"({"padding":null,"cursorStyle":"laser"})").cursorStyle,
              "laser");
    EXPECT_THROW(json::decode<StyleSpec>(R"({"motionBlur":1})"), json::DecodeError);
    EXPECT_EQ(Json::parse(json::encode(StyleSpec{})).size(), 11u);
}

TEST(StyleSpec, EveryBackgroundCaseRoundTripsInItsStoredForm) {
    struct Case {
        Bg background;
        const char* text;
    };
    const Case cases[] = {
        {Bg::linearGradient("#000000", "#FFFFFF"),
         R"({"linearGradient":{"bottom":"#FFFFFF","top":"#000000"}})"},
        {Bg::color("#FFFFFF"), R"({"color":{"_0":"#FFFFFF"}})"},
        {Bg::image("/home/u/bg.png"), R"({"image":{"_0":"/home/u/bg.png"}})"},
        {Bg::gradient({"#111111", "#222222", "#333333"}, 45),
         R"({"gradient":{"angle":45,"colors":["#111111","#222222","#333333"]}})"},
        {Bg::gradient({}, 10), R"({"gradient":{"angle":10,"colors":[]}})"},
        {Bg::radial("#4C46A8", "#0B0A1E"), R"({"radial":{"inner":"#4C46A8","outer":"#0B0A1E"}})"},
        {Bg::blobs("#17103A", {"#7C3AED"}), R"({"blobs":{"base":"#17103A","colors":["#7C3AED"]}})"},
        {Bg::pattern("hex", "#4A2E5C", "#1B1224", 0.1),
         R"({"pattern":{"ink":"#4A2E5C","kind":"hex","paper":"#1B1224","scale":0.1}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::encode(c.background, {json::Layout::Compact, false}), c.text);
        EXPECT_EQ(json::decode<Bg>(c.text), c.background);
    }
}

TEST(StyleSpec, BackgroundNeedsExactlyOneCaseKey) {
    const char* kInvalid = "Invalid number of keys found, expected one.";
    for (const char* text : {R"({"color":{"_0":"#FFFFFF"},"image":{"_0":"/x.png"}})", "{}",
                             R"({"colour":{"_0":"#FFFFFF"}})"}) {
        SCOPED_TRACE(text);
        try {
            json::decode<Bg>(text);
            ADD_FAILURE();
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(e.reason(), kInvalid);
        }
    }
    EXPECT_EQ(json::decode<Bg>(R"({"color":{"_0":"#FFFFFF"},"extra":1})"), Bg::color("#FFFFFF"));
    EXPECT_THROW(json::decode<Bg>(R"({"linearGradient":{"top":"#000000"}})"), json::DecodeError);
    EXPECT_THROW(json::decode<Bg>(R"({"color":{"_0":7}})"), json::DecodeError);
    EXPECT_THROW(json::decode<Bg>(R"({"gradient":{"angle":1,"colors":["#000000",3]}})"),
                 json::DecodeError);
    EXPECT_THROW(json::decode<Bg>(R"({"color":null})"), json::DecodeError);
}

}  // namespace
