#pragma once
// Where mirvo_accessible_test_app puts its widgets, relative to its window's client area, so that
// tests know where to point without asking the application.
#include "platform/DisplayServer.h"

namespace mirvo::testing::accessible_test_app {

constexpr int kMinWidth = 300, kMinHeight = 320;

inline platform::PixelRect searchField(int width) {
    return {10, 10, width - 20, 30};
}
inline platform::PixelRect textView(int width) {
    return {10, 50, width - 20, 120};
}
inline platform::PixelRect pressButton() {
    return {10, 180, 120, 32};
}
inline platform::PixelRect movingPattern(int width, int height) {
    return {10, 222, width - 20, height - 232};
}

}  // namespace mirvo::testing::accessible_test_app
