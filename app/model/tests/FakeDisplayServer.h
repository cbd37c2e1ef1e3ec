#pragma once
// A window server with chosen displays, pointer and windows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayServer.h"

namespace mirvo::app {

class FakeDisplayServer final : public platform::DisplayServer {
  public:
    std::vector<platform::DisplayInfo> screens;
    std::optional<platform::PointerPosition> pointer;
    std::vector<platform::WindowInfo> shownWindows;

    std::vector<platform::DisplayInfo> displays() override { return screens; }
    std::vector<platform::WindowInfo> windows() override { return shownWindows; }
    std::optional<platform::PixelRect> windowBounds(std::uint32_t id) override {
        for (const platform::WindowInfo& w : shownWindows)
            if (w.id == id) return w.bounds;
        return std::nullopt;
    }
    std::optional<std::string> activeApplicationName() override { return std::nullopt; }
    std::optional<platform::PointerPosition> pointerPosition() override { return pointer; }
};

}  // namespace mirvo::app
