#include "app/model/settings/GlobalHotkeyService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/tests/FakeHotkeySystem.h"

namespace mirvo::app {
namespace {

using testing::FakeHotkeySystem;

constexpr std::uint32_t kShift = 0x1, kControl = 0x4, kMod1 = 0x8, kMod4 = 0x40;
constexpr std::uint32_t kR = 0x72, k5 = 0x35, kF5 = 0xffc2;

std::string grab(std::uint32_t keysym, std::uint32_t modifiers) {
    return "grab " + FakeHotkeySystem::name({keysym, modifiers});
}

class GlobalHotkeyServiceTest : public ::testing::Test {
  protected:
    std::unique_ptr<GlobalHotkeyService> makeService() {
        return std::make_unique<GlobalHotkeyService>(
            std::make_unique<testing::CountingHotkeyActions>(recordings, panels),
            system.registrar());
    }

    FakeHotkeySystem system;
    int recordings = 0, panels = 0;
};

TEST_F(GlobalHotkeyServiceTest, RegistersTheCombinationsInForce) {
    const struct {
        const char* label;
        std::map<std::string, KeyCombo> shortcuts;
        std::vector<std::string> log;
    } cases[] = {
        {"defaults", {}, {grab(kR, kControl | kMod1), grab(k5, kControl | kMod1)}},
        {"record on Shift+Super+R",
         {{"toggleRecording", KeyCombo("r", false, true, false, true)}},
         {grab(kR, kShift | kMod4), grab(k5, kControl | kMod1)}},
        {"panel on Alt+F5",
         {{"capturePanel", KeyCombo("f5", false, false, true, false)}},
         {grab(kR, kControl | kMod1), grab(kF5, kMod1)}},
        // Keys the keyboard table lacks are grabbed by the keysym that types them, as layouts
        // list them (the Cyrillic ж is Cyrillic_zhe, not its Unicode keysym).
        {"keys of other keyboards",
         {{"toggleRecording", KeyCombo("ß", true, true, false, false)},
          {"capturePanel", KeyCombo("é", false, false, true, true)}},
         {grab(0xdf, kControl | kShift), grab(0xe9, kMod1 | kMod4)}},
        {"a Cyrillic key",
         {{"toggleRecording", KeyCombo("\u0436", true, false, true, false)}},
         {grab(0x6d6, kControl | kMod1), grab(k5, kControl | kMod1)}},
        // A name that is no one character has no keysym: the command's own key with the user's
        // modifiers.
        {"a key without a keysym",
         {{"toggleRecording", KeyCombo("home", true, true, false, false)}},
         {grab(kR, kControl | kShift), grab(k5, kControl | kMod1)}},
        // The menus' bindings are no global hot keys.
        {"a menu binding",
         {{"recordScreen", KeyCombo("n", true, false, true, false)}},
         {grab(kR, kControl | kMod1), grab(k5, kControl | kMod1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        system.log.clear();
        auto service = makeService();
        AppSettings settings;
        settings.shortcuts = c.shortcuts;
        service->registerHotkeys(settings);
        EXPECT_EQ(system.log, c.log);
        EXPECT_TRUE(service->recordingHotkeyRegistered());
        EXPECT_TRUE(service->panelHotkeyRegistered());
    }
}

TEST_F(GlobalHotkeyServiceTest, ReRegistrationGivesBothOldCombinationsBackFirst) {
    auto service = makeService();
    EXPECT_FALSE(service->recordingHotkeyRegistered());  // before the first registration
    service->registerHotkeys({});
    system.log.clear();

    AppSettings changed;
    changed.shortcuts["toggleRecording"] = KeyCombo("r", false, true, false, true);
    service->registerHotkeys(changed);
    EXPECT_EQ(system.log,
              (std::vector<std::string>{"release " + FakeHotkeySystem::name({kR, kControl | kMod1}),
                                        "release " + FakeHotkeySystem::name({k5, kControl | kMod1}),
                                        grab(kR, kShift | kMod4), grab(k5, kControl | kMod1)}));
    // The old combination no longer reaches the application; the new one does.
    EXPECT_FALSE(system.press(KeyCombo("r", true, false, true, false)));
    EXPECT_TRUE(system.press(KeyCombo("r", false, true, false, true)));
    EXPECT_EQ(recordings, 1);
}

TEST_F(GlobalHotkeyServiceTest, ACombinationAnotherApplicationHoldsIsNotRegistered) {
    const struct {
        const char* label;
        std::set<FakeHotkeySystem::Key> taken;
        bool record, panel;
    } cases[] = {
        {"record", {{kR, kControl | kMod1}}, false, true},
        {"panel", {{k5, kControl | kMod1}}, true, false},
        {"both", {{kR, kControl | kMod1}, {k5, kControl | kMod1}}, false, false},
        {"another key", {{kR, kControl}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        system.otherApps = c.taken;
        auto service = makeService();
        service->registerHotkeys({});
        EXPECT_EQ(service->recordingHotkeyRegistered(), c.record);
        EXPECT_EQ(service->panelHotkeyRegistered(), c.panel);
    }
}

TEST_F(GlobalHotkeyServiceTest, APressRunsItsCommandAndNothingOnceTheServiceIsGone) {
    auto service = makeService();
    service->registerHotkeys({});
    ASSERT_TRUE(system.press(KeyCombo("r", true, false, true, false)));
    EXPECT_EQ(recordings, 1);
    EXPECT_EQ(panels, 0);
    ASSERT_TRUE(system.press(KeyCombo("5", true, false, true, false)));
    ASSERT_TRUE(system.press(KeyCombo("5", true, false, true, false)));
    EXPECT_EQ(panels, 2);

    // A press queued just before the service went runs after it.
    const auto queued = system.held.at({kR, kControl | kMod1});
    service.reset();
    EXPECT_TRUE(system.held.empty());
    queued();
    EXPECT_EQ(recordings, 1);
}

}  // namespace
}  // namespace mirvo::app
