#include "StyleSpec.h"

#include <array>
#include <string_view>

namespace mirvo {

namespace {

using Bg = StyleSpec::Background;

// Case names in the order of the variant's alternatives.
constexpr std::array<std::string_view, 7> kCaseNames = {
    "linearGradient", "color", "image", "gradient", "radial", "blobs", "pattern"};

Bg::Value readCase(std::size_t index, const json::Node& p) {
    p.requireObject();
    switch (index) {
        case 0:
            return Bg::LinearGradient{p.get<std::string>("top"), p.get<std::string>("bottom")};
        case 1:
            return Bg::Color{p.get<std::string>("_0")};
        case 2:
            return Bg::Image{p.get<std::string>("_0")};
        case 3:
            return Bg::Gradient{p.get<std::vector<std::string>>("colors"), p.get<double>("angle")};
        case 4:
            return Bg::Radial{p.get<std::string>("inner"), p.get<std::string>("outer")};
        case 5:
            return Bg::Blobs{p.get<std::string>("base"), p.get<std::vector<std::string>>("colors")};
        default:
            return Bg::Pattern{p.get<std::string>("kind"), p.get<std::string>("ink"),
                               p.get<std::string>("paper"), p.get<double>("scale")};
    }
}

struct PayloadWriter {
    json::Json operator()(const Bg::LinearGradient& c) const {
        return {{"top", c.top}, {"bottom", c.bottom}};
    }
    json::Json operator()(const Bg::Color& c) const { return {{"_0", c.hex}}; }
    json::Json operator()(const Bg::Image& c) const { return {{"_0", c.path}}; }
    json::Json operator()(const Bg::Gradient& c) const {
        return {{"colors", c.colors}, {"angle", c.angle}};
    }
    json::Json operator()(const Bg::Radial& c) const {
        return {{"inner", c.inner}, {"outer", c.outer}};
    }
    json::Json operator()(const Bg::Blobs& c) const {
        return {{"base", c.base}, {"colors", c.colors}};
    }
    json::Json operator()(const Bg::Pattern& c) const {
        return {{"kind", c.kind}, {"ink", c.ink}, {"paper", c.paper}, {"scale", c.scale}};
    }
};

}  // namespace

void to_json(json::Json& j, const StyleSpec::Background& b) {
    j = json::Json::object();
    j[std::string(kCaseNames[b.value.index()])] = std::visit(PayloadWriter{}, b.value);
}

void from_json(const json::Node& n, StyleSpec::Background& b) {
    std::size_t found = kCaseNames.size();
    int count = 0;
    for (std::size_t i = 0; i < kCaseNames.size(); ++i) {
        if (n.value().contains(kCaseNames[i])) {
            found = i;
            ++count;
        }
    }
    if (count != 1) n.fail("Invalid number of keys found, expected one.");
    b.value = readCase(found, n.at(kCaseNames[found]));
}

void to_json(json::Json& j, const StyleSpec& s) {
    j = {{"background", s.background},     {"padding", s.padding},
         {"cornerRadius", s.cornerRadius}, {"shadowOpacity", s.shadowOpacity},
         {"shadowRadius", s.shadowRadius}, {"shadowOffsetY", s.shadowOffsetY},
         {"cursorScale", s.cursorScale},   {"cursorAutoHide", s.cursorAutoHide},
         {"motionBlur", s.motionBlur},     {"fillsCanvas", s.fillsCanvas},
         {"cursorStyle", s.cursorStyle}};
}

void from_json(const json::Node& n, StyleSpec& s) {
    const StyleSpec d;
    s.background = n.getOr("background", d.background);
    s.padding = n.getOr("padding", d.padding);
    s.cornerRadius = n.getOr("cornerRadius", d.cornerRadius);
    s.shadowOpacity = n.getOr("shadowOpacity", d.shadowOpacity);
    s.shadowRadius = n.getOr("shadowRadius", d.shadowRadius);
    s.shadowOffsetY = n.getOr("shadowOffsetY", d.shadowOffsetY);
    s.cursorScale = n.getOr("cursorScale", d.cursorScale);
    s.cursorAutoHide = n.getOr("cursorAutoHide", d.cursorAutoHide);
    s.motionBlur = n.getOr("motionBlur", d.motionBlur);
    s.fillsCanvas = n.getOr("fillsCanvas", d.fillsCanvas);
    s.cursorStyle = n.getOr("cursorStyle", d.cursorStyle);
}

}  // namespace mirvo
