#pragma once
// The framing style of an edited video or framed screenshot: canvas fill, margin, corners, shadow
// and pointer drawing. Plain values.
#include <string>
#include <variant>
#include <vector>

#include "Json.h"

namespace mirvo {

struct StyleSpec {
    // The canvas fill: a tagged union stored as an object with exactly one key, the case name.
    struct Background {
        struct LinearGradient {
            std::string top, bottom;
            bool operator==(const LinearGradient&) const = default;
        };
        struct Color {
            std::string hex;  // stored under "_0"
            bool operator==(const Color&) const = default;
        };
        struct Image {
            std::string path;  // stored under "_0"
            bool operator==(const Image&) const = default;
        };
        struct Gradient {
            std::vector<std::string> colors;
            double angle = 0;  // degrees
            bool operator==(const Gradient&) const = default;
        };
        struct Radial {
            std::string inner, outer;
            bool operator==(const Radial&) const = default;
        };
        struct Blobs {
            std::string base;
            std::vector<std::string> colors;
            bool operator==(const Blobs&) const = default;
        };
        struct Pattern {
            std::string
                kind;  // "dots", "grid", "diagonal", "waves", "hex", "rings", "checker", ...
            std::string ink, paper;
            double scale = 0;
            bool operator==(const Pattern&) const = default;
        };
        using Value = std::variant<LinearGradient, Color, Image, Gradient, Radial, Blobs, Pattern>;
        Value value;

        static Background linearGradient(std::string top, std::string bottom) {
            return {LinearGradient{std::move(top), std::move(bottom)}};
        }
        static Background color(std::string hex) { return {Color{std::move(hex)}}; }
        static Background image(std::string path) { return {Image{std::move(path)}}; }
        static Background gradient(std::vector<std::string> colors, double angle) {
            return {Gradient{std::move(colors), angle}};
        }
        static Background radial(std::string inner, std::string outer) {
            return {Radial{std::move(inner), std::move(outer)}};
        }
        static Background blobs(std::string base, std::vector<std::string> colors) {
            return {Blobs{std::move(base), std::move(colors)}};
        }
        static Background pattern(std::string kind, std::string ink, std::string paper,
                                  double scale) {
            return {Pattern{std::move(kind), std::move(ink), std::move(paper), scale}};
        }

        bool operator==(const Background&) const = default;
    };

    Background background = Background::linearGradient("#20242E", "#0B0D12");
    double padding = 0.06;  // fraction of the canvas height; unused when fillsCanvas
    double cornerRadius = 24;
    double shadowOpacity = 0.45;
    double shadowRadius = 60;
    double shadowOffsetY = 24;
    double cursorScale = 2;
    bool cursorAutoHide = true;
    bool motionBlur = false;
    bool fillsCanvas = false;
    std::string cursorStyle = "system";  // "system", "circle" or "hidden"

    bool operator==(const StyleSpec&) const = default;
};

void to_json(json::Json& j, const StyleSpec::Background& b);
void from_json(const json::Node& n, StyleSpec::Background& b);
// Every key is optional on reading: a missing or null key keeps its default.
void to_json(json::Json& j, const StyleSpec& s);
void from_json(const json::Node& n, StyleSpec& s);

}  // namespace mirvo
