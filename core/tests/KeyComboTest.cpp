#include "core/KeyCombo.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

using namespace mirvo;

TEST(KeyCombo, Conversions) {
    struct Case {
        KeyCombo combo;
        const char* key;
        const char* display;
        std::optional<std::uint32_t> carbonCode;
        std::uint32_t carbonMods;
        std::optional<std::uint32_t> keysym;
        std::uint32_t x11Mods;
    };
    const std::uint32_t shift = 0x1, ctrl = 0x4, alt = 0x8, super = 0x40;
    const Case cases[] = {
        {{"R", true, false, true, false}, "r", "Ctrl+Alt+R", 15, 0x900, 0x72, ctrl | alt},
        {{"5", true, false, true, false}, "5", "Ctrl+Alt+5", 23, 0x900, 0x35, ctrl | alt},
        {{"space", true, true, true, true},
         "space",
         "Ctrl+Alt+Shift+Super+Space",
         49,
         0x1B00,
         0x20,
         ctrl | alt | shift | super},
        {{"a", false, false, false, false}, "a", "A", 0, 0, 0x61, 0},
        {{"return", false, true, false, false}, "return", "Shift+Return", 36, 0x200, 0xff0d, shift},
        {{"delete", true, false, false, false},
         "delete",
         "Ctrl+Backspace",
         51,
         0x100,
         0xff08,
         ctrl},
        {{"escape", false, false, false, true}, "escape", "Super+Esc", 53, 0x1000, 0xff1b, super},
        {{"tab", false, false, true, false}, "tab", "Alt+Tab", 48, 0x800, 0xff09, alt},
        {{"up", true, false, false, false}, "up", "Ctrl+\u2191", 126, 0x100, 0xff52, ctrl},
        {{"left", true, false, false, false}, "left", "Ctrl+\u2190", 123, 0x100, 0xff51, ctrl},
        {{"f5", false, false, false, false}, "f5", "F5", 96, 0, 0xffc2, 0},
        {{"f12", false, false, false, false}, "f12", "F12", 111, 0, 0xffc9, 0},
        {{"/", true, false, false, false}, "/", "Ctrl+/", 44, 0x100, 0x2f, ctrl},
        {{"\\", true, false, false, false}, "\\", "Ctrl+\\", 42, 0x100, 0x5c, ctrl},
        // Keys beyond the table, as other keyboards name them, upper case like the rest.
        {{"\u00fc", true, false, true, false},
         "\u00fc",
         "Ctrl+Alt+\u00dc",
         std::nullopt,
         0x900,
         std::nullopt,
         ctrl | alt},
        {{"\u0436", true, false, false, false},
         "\u0436",
         "Ctrl+\u0416",
         std::nullopt,
         0x100,
         std::nullopt,
         ctrl},
        {{"\u00a7", true, false, false, false},
         "\u00a7",
         "Ctrl+\u00a7",
         std::nullopt,
         0x100,
         std::nullopt,
         ctrl},
        {{"home", true, false, false, false},
         "home",
         "Ctrl+HOME",
         std::nullopt,
         0x100,
         std::nullopt,
         ctrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.combo.key, c.key);
        EXPECT_EQ(c.combo.display(), c.display);
        EXPECT_EQ(c.combo.carbonKeyCode(), c.carbonCode);
        EXPECT_EQ(c.combo.carbonModifiers(), c.carbonMods);
        EXPECT_EQ(c.combo.platformKeyCode(), c.keysym);
        EXPECT_EQ(c.combo.platformModifiers(), c.x11Mods);
        EXPECT_EQ(c.combo.hasModifier(), c.carbonMods != 0);
    }
}

TEST(KeyCombo, JsonKeepsTheStoredKeyAsIs) {
    const KeyCombo stored = json::decode<KeyCombo>(
        R"({"key":"R","command":false,"shift":false,"option":false,"control":false,"x":1})");
    EXPECT_EQ(stored.key, "R");
    EXPECT_EQ(stored.display(), "R");
    EXPECT_FALSE(stored.carbonKeyCode());
    EXPECT_FALSE(stored.platformKeyCode());
    EXPECT_NE(stored, KeyCombo("r", false, false, false, false));

    const KeyCombo combo("k", true, true, false, false);
    EXPECT_EQ(json::decode<KeyCombo>(json::encode(combo)), combo);
    EXPECT_THROW(
        json::decode<KeyCombo>(R"({"key":"r","command":true,"shift":false,"option":true})"),
        json::DecodeError);
}

TEST(KeyCombo, KeyTableLookups) {
    const auto& table = KeyCombo::keyCodes();
    ASSERT_EQ(table.size(), 68u);
    std::set<std::string_view> names;
    std::set<std::uint32_t> codes, keysyms;
    for (const auto& k : table) {
        names.insert(k.name);
        codes.insert(k.carbon);
        keysyms.insert(k.keysym);
        EXPECT_EQ(KeyCombo::keyName(k.carbon), std::string(k.name));
        EXPECT_EQ(KeyCombo::keyNameForKeysym(k.keysym), std::string(k.name));
    }
    EXPECT_EQ(names.size(), 68u);
    EXPECT_EQ(codes.size(), 68u);
    EXPECT_EQ(keysyms.size(), 68u);
    EXPECT_EQ(KeyCombo::keyName(36), "return");
    EXPECT_FALSE(KeyCombo::keyName(10));
    EXPECT_FALSE(KeyCombo::keyName(52));
    EXPECT_FALSE(KeyCombo::keyNameForKeysym(0x41));  // "A": shortcuts are recorded unshifted
}

TEST(KeyCombo, HashingKeysASet) {
    std::unordered_set<KeyCombo, KeyComboHash> set;
    set.insert({"r", true, false, true, false});
    set.insert({"R", true, false, true, false});  // lower-cased: the same combo
    set.insert({"r", true, false, false, false});
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
