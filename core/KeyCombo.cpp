#include "KeyCombo.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>

namespace mirvo {

namespace {

// Modifier masks of the stored table (command, shift, option, control) and of X11.
constexpr std::uint32_t kCarbonCommand = 0x100, kCarbonShift = 0x200, kCarbonOption = 0x800,
                        kCarbonControl = 0x1000;
constexpr std::uint32_t kX11Shift = 1u << 0, kX11Control = 1u << 2, kX11Mod1 = 1u << 3,
                        kX11Mod4 = 1u << 6;

const KeyCombo::KeyCode* findByName(std::string_view name) {
    const auto& table = KeyCombo::keyCodes();
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const KeyCombo::KeyCode& k) { return k.name == name; });
    return it == table.end() ? nullptr : &*it;
}

template <class Field>
std::optional<std::string> findName(Field field, std::uint32_t code) {
    const auto& table = KeyCombo::keyCodes();
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const KeyCombo::KeyCode& k) { return k.*field == code; });
    if (it == table.end()) return std::nullopt;
    return std::string(it->name);
}

}  // namespace

const std::vector<KeyCombo::KeyCode>& KeyCombo::keyCodes() {
    // Built once on first use (thread-safe static initialisation), read-only afterwards.
    static const std::vector<KeyCode> table = {
        {"a", 0, 0x0061},       {"s", 1, 0x0073},      {"d", 2, 0x0064},
        {"f", 3, 0x0066},       {"h", 4, 0x0068},      {"g", 5, 0x0067},
        {"z", 6, 0x007a},       {"x", 7, 0x0078},      {"c", 8, 0x0063},
        {"v", 9, 0x0076},       {"b", 11, 0x0062},     {"q", 12, 0x0071},
        {"w", 13, 0x0077},      {"e", 14, 0x0065},     {"r", 15, 0x0072},
        {"y", 16, 0x0079},      {"t", 17, 0x0074},     {"1", 18, 0x0031},
        {"2", 19, 0x0032},      {"3", 20, 0x0033},     {"4", 21, 0x0034},
        {"6", 22, 0x0036},      {"5", 23, 0x0035},     {"=", 24, 0x003d},
        {"9", 25, 0x0039},      {"7", 26, 0x0037},     {"-", 27, 0x002d},
        {"8", 28, 0x0038},      {"0", 29, 0x0030},     {"]", 30, 0x005d},
        {"o", 31, 0x006f},      {"u", 32, 0x0075},     {"[", 33, 0x005b},
        {"i", 34, 0x0069},      {"p", 35, 0x0070},     {"return", 36, 0xff0d},
        {"l", 37, 0x006c},      {"j", 38, 0x006a},     {"'", 39, 0x0027},
        {"k", 40, 0x006b},      {";", 41, 0x003b},     {"\\", 42, 0x005c},
        {",", 43, 0x002c},      {"/", 44, 0x002f},     {"n", 45, 0x006e},
        {"m", 46, 0x006d},      {".", 47, 0x002e},     {"tab", 48, 0xff09},
        {"space", 49, 0x0020},  {"`", 50, 0x0060},     {"delete", 51, 0xff08},
        {"escape", 53, 0xff1b}, {"f5", 96, 0xffc2},    {"f6", 97, 0xffc3},
        {"f7", 98, 0xffc4},     {"f3", 99, 0xffc0},    {"f8", 100, 0xffc5},
        {"f9", 101, 0xffc6},    {"f11", 103, 0xffc8},  {"f10", 109, 0xffc7},
        {"f12", 111, 0xffc9},   {"f4", 118, 0xffc1},   {"f2", 120, 0xffbf},
        {"f1", 122, 0xffbe},    {"left", 123, 0xff51}, {"right", 124, 0xff53},
        {"down", 125, 0xff54},  {"up", 126, 0xff52},
    };
    return table;
}

KeyCombo::KeyCombo(std::string_view key_, bool command_, bool shift_, bool option_, bool control_)
    : command(command_), shift(shift_), option(option_), control(control_) {
    key.reserve(key_.size());
    for (char c : key_) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string KeyCombo::keyLabel(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> labels[] = {
        {"space", "Space"}, {"return", "Return"}, {"delete", "Backspace"},
        {"escape", "Esc"},  {"tab", "Tab"},       {"up", "\u2191"},
        {"down", "\u2193"}, {"left", "\u2190"},   {"right", "\u2192"},
    };
    for (const auto& [keyName, label] : labels)
        if (keyName == name) return std::string(label);
    // A key of one character beyond ASCII ("ü", "ж") shows as the keyboard prints it, upper case.
    std::int32_t at = 0;
    UChar32 character = 0;
    U8_NEXT(name.data(), at, static_cast<std::int32_t>(name.size()), character);
    if (character > 0x7f && at == static_cast<std::int32_t>(name.size())) {
        const UChar32 upper = u_toupper(character);
        char out[U8_MAX_LENGTH];
        std::int32_t length = 0;
        UBool failed = false;
        U8_APPEND(out, length, U8_MAX_LENGTH, upper, failed);
        if (!failed) return std::string(out, static_cast<std::size_t>(length));
    }
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string KeyCombo::display() const {
    std::string out;
    if (command) out += "Ctrl+";
    if (option) out += "Alt+";
    if (shift) out += "Shift+";
    if (control) out += "Super+";
    return out + keyLabel(key);
}

std::optional<std::uint32_t> KeyCombo::carbonKeyCode() const {
    const KeyCode* k = findByName(key);
    if (!k) return std::nullopt;
    return k->carbon;
}

std::uint32_t KeyCombo::carbonModifiers() const {
    return (command ? kCarbonCommand : 0) | (shift ? kCarbonShift : 0) |
           (option ? kCarbonOption : 0) | (control ? kCarbonControl : 0);
}

std::optional<std::string> KeyCombo::keyName(std::uint32_t carbonKeyCode) {
    return findName(&KeyCode::carbon, carbonKeyCode);
}

std::optional<std::uint32_t> KeyCombo::platformKeyCode() const {
    const KeyCode* k = findByName(key);
    if (!k) return std::nullopt;
    return k->keysym;
}

std::uint32_t KeyCombo::platformModifiers() const {
    return (command ? kX11Control : 0) | (shift ? kX11Shift : 0) | (option ? kX11Mod1 : 0) |
           (control ? kX11Mod4 : 0);
}

std::optional<std::string> KeyCombo::keyNameForKeysym(std::uint32_t keysym) {
    return findName(&KeyCode::keysym, keysym);
}

std::size_t KeyComboHash::operator()(const KeyCombo& c) const noexcept {
    std::size_t h = std::hash<std::string>{}(c.key);
    for (bool flag : {c.command, c.shift, c.option, c.control})
        h = h * 31 + static_cast<std::size_t>(flag);
    return h;
}

void to_json(json::Json& j, const KeyCombo& v) {
    j = {{"key", v.key},
         {"command", v.command},
         {"shift", v.shift},
         {"option", v.option},
         {"control", v.control}};
}

void from_json(const json::Node& n, KeyCombo& v) {
    v.key = n.get<std::string>("key");
    v.command = n.get<bool>("command");
    v.shift = n.get<bool>("shift");
    v.option = n.get<bool>("option");
    v.control = n.get<bool>("control");
}

}  // namespace mirvo
