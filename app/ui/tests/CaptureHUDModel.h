#pragma once
// A model for the capture panel's tests: granted, its volume with room (a start counts down), the
// one screen `screen`, the take windows the test hands it, its user defaults and recordings in
// `folder`.
#include <QRect>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/model/AppModel.h"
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
    AppServices services{
        clock,
        writer,
        std::make_unique<UserDefaults>(QString::fromStdString((folder / "Mirvo.conf").string())),
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        std::make_unique<platform::FakePermissionProbe>()};
    services.panels = std::move(panels);
    services.capture = std::make_unique<HUDCapture>(screen);
    return std::make_unique<AppModel>(std::move(services), folder / "sessions");
}

}  // namespace mirvo::app::testing
