#pragma once
// A model for the capture panel's tests: granted, its volume with room (a start counts down), the
// one screen `screen`, the take windows the test hands it, its user defaults and recordings in
// `folder`.
#include <QRect>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/model/AppModel.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/capture/CaptureHUDParts.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app::testing {

struct HUDCapture final : CaptureService {
    explicit HUDCapture(QRect screen) : screen(screen) {}
    std::unique_ptr<Take> makeTake(const std::filesystem::path&, TakeSettings) override {
        throw std::runtime_error("no takes in the capture panel's tests");
    }
    std::int64_t freeBytes(const std::filesystem::path&) override { return std::int64_t(1) << 40; }
    std::vector<QRect> screens() override { return {screen}; }
    std::optional<QRect> screenFor(const capture::CaptureTarget&) override { return screen; }
    QRect screen;
};

inline std::unique_ptr<AppModel> hudModel(Clock& clock, FileWriter& writer,
                                          const std::filesystem::path& folder,
                                          std::unique_ptr<RecordingPanels> panels, QRect screen) {
    std::filesystem::create_directories(folder / "sessions");
    platform::FakePermissionProbe* probe = nullptr;
    return probedModel(clock, writer, folder, folder / "sessions", probe,
                       std::make_unique<HUDCapture>(screen), std::move(panels));
}

}  // namespace mirvo::app::testing
