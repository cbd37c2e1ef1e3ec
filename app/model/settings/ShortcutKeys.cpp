#include "app/model/settings/ShortcutKeys.h"

#include <QChar>
#include <QKeyEvent>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/model/system/QtXConnection.h"
#include "platform/x11/Keysyms.h"

namespace mirvo::app {

namespace {

// Qt's keys for the symbols of KeyCombo's table that are not characters.
constexpr std::pair<Qt::Key, std::uint32_t> kSpecialKeys[] = {
    {Qt::Key_Return, 0xff0d}, {Qt::Key_Tab, 0xff09},  {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Escape, 0xff1b}, {Qt::Key_Left, 0xff51}, {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},   {Qt::Key_Up, 0xff52},
};

// The symbol Qt's key stands for, as the X keyboard would name it at the first level. Qt gives a
// character key as its upper case, which is what Shift types; the keysym of a Latin-1 character is
// its lower-case code.
std::optional<platform::BaseKey> baseKeyOfQtKey(int key) {
    for (const auto& [qtKey, keysym] : kSpecialKeys)
        if (key == qtKey) return platform::BaseKey{keysym, 0};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return platform::BaseKey{0xffbe + std::uint32_t(key - Qt::Key_F1), 0};
    if (key < 0x20 || key > 0x10ffff || (key >= 0xd800 && key < 0xe000)) return std::nullopt;
    const char32_t character = QChar::toLower(char32_t(key));
    const std::uint32_t keysym = character <= 0xff ? character : 0x01000000 + character;
    return platform::BaseKey{keysym, character};
}

// A key that only modifies others: named by no layout, so not worth compiling one for.
bool modifierOnly(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

// Letters, numbers, punctuation and symbols: what may name a key.
bool nameable(char32_t character) {
    switch (QChar::category(character)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<QKeySequence> keyboardShortcut(const KeyCombo& combo) {
    static const std::pair<std::string_view, Qt::Key> named[] = {
        {"space", Qt::Key_Space},   {"return", Qt::Key_Return}, {"delete", Qt::Key_Backspace},
        {"escape", Qt::Key_Escape}, {"tab", Qt::Key_Tab},       {"up", Qt::Key_Up},
        {"down", Qt::Key_Down},     {"left", Qt::Key_Left},     {"right", Qt::Key_Right},
    };
    std::optional<Qt::Key> key;
    for (const auto& [name, named_key] : named)
        if (combo.key == name) key = named_key;
    for (int n = 1; !key && n <= 12; ++n)
        if (combo.key == "f" + std::to_string(n)) key = Qt::Key(Qt::Key_F1 + n - 1);
    if (const QString text = QString::fromStdString(combo.key); !key && text.size() == 1)
        key = Qt::Key(text.at(0).toUpper().unicode());
    if (!key) return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    if (combo.command) modifiers |= Qt::ControlModifier;
    if (combo.option) modifiers |= Qt::AltModifier;
    if (combo.shift) modifiers |= Qt::ShiftModifier;
    if (combo.control) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, *key));
}

BaseKeyReader sessionKeyReader() {
    void* connection = qtXConnection();
    if (!connection) return [](std::uint32_t) { return std::optional<platform::BaseKey>(); };
    auto names = std::make_shared<platform::X11KeyNames>(connection);
    return [names](std::uint32_t keycode) { return names->baseKey(keycode); };
}

std::optional<KeyCombo> comboFromKeyEvent(const QKeyEvent& event, const BaseKeyReader& readKey) {
    if (modifierOnly(event.key())) return std::nullopt;
    std::optional<platform::BaseKey> base;
    if (event.nativeScanCode() != 0 && readKey) base = readKey(event.nativeScanCode());
    if (!base) base = baseKeyOfQtKey(event.key());
    if (!base) return std::nullopt;
    std::string name;
    if (const std::optional<std::string> known = KeyCombo::keyNameForKeysym(base->keysym))
        name = *known;
    else if (const char32_t lower = QChar::toLower(base->character); lower && nameable(lower))
        name = QString::fromUcs4(&lower, 1).toStdString();
    else
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return KeyCombo(name, modifiers.testFlag(Qt::ControlModifier),
                    modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier),
                    modifiers.testFlag(Qt::MetaModifier));
}

std::optional<std::uint32_t> hotkeyKeysym(const KeyCombo& combo) {
    if (const std::optional<std::uint32_t> known = combo.platformKeyCode()) return known;
    const QList<uint> characters = QString::fromStdString(combo.key).toUcs4();
    if (characters.size() != 1) return std::nullopt;
    const std::uint32_t keysym = platform::keysyms::fromUtf32(characters.front());
    if (keysym == 0) return std::nullopt;
    return keysym;
}

}  // namespace mirvo::app
