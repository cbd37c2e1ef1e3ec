// The recording part on its own, with the rest of the model stood in by plain values: what it does
// while the phase it shares belongs to an export.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/recording/TakeLifecycle.h"
#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

struct PanelLog final : NoRecordingPanels {
    std::vector<std::string>& calls;
    explicit PanelLog(std::vector<std::string>& log) : calls(log) {}
    void hideApplication() override { calls.push_back("hide"); }
    void showApplication() override { calls.push_back("show"); }
    void showCountdownPanel(const QRect&, int, int, std::function<void()>) override {
        calls.push_back("countdown");
    }
    std::uint32_t showStopPanel(const QRect&, const QDateTime&, std::function<void()>) override {
        calls.push_back("stop panel");
        return 0;
    }
    void pickArea(std::function<void(std::optional<QRectF>)>) override { calls.push_back("pick"); }
};

TEST(TakeLifecycle, TakeCommandsDoNothingWhileAnExportHoldsThePhase) {
    const QTemporaryDir dir;
    testing::FakeClock clock;
    FileWriter writer;
    std::vector<std::string> calls;
    AppServices services{.clock = clock,
                         .fileWriter = writer,
                         .userDefaults = nullptr,
                         .preview = nullptr,
                         .hotkeys = nullptr,
                         .updates = nullptr,
                         .panels = std::make_unique<PanelLog>(calls)};
    AppSettings settings;
    const Permissions granted{true, true, true, true, true};
    const std::optional<QString> noMessage;
    TakeLifecycle::Links links;
    links.phase = [] { return TakePhase::busy; };
    links.setPhase = [&](TakePhase) { calls.push_back("phase"); };
    links.settings = [&]() -> const AppSettings& { return settings; };
    links.permissions = [&]() -> const Permissions& { return granted; };
    links.errorMessage = [&]() -> const std::optional<QString>& { return noMessage; };
    links.setErrorMessage = [&](std::optional<QString>) { calls.push_back("message"); };
    links.listedItem = [](const std::filesystem::path&) { return std::optional<SessionItem>(); };
    TakeLifecycle takes(services, dir.path().toStdString(), std::move(links));

    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"the record hot key", [&] { takes.toggleRecording(); }},
        {"a record command", [&] { takes.startRecording(capture::CaptureTarget::display()); }},
        {"an area to record", [&] { takes.pickArea(); }},
        {"cancel", [&] { takes.cancelCountdown(); }},
        {"stop", [&] { takes.stopRecording(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.command();
        clock.advance(TakeLifecycle::kDiskGuardPeriod);
        EXPECT_EQ(calls, std::vector<std::string>{});
        EXPECT_FALSE(takes.takeRuns());
        EXPECT_EQ(takes.countdownRemaining(), 0);
        EXPECT_FALSE(takes.recordingStarted());
    }
}

}  // namespace
}  // namespace mirvo::app
