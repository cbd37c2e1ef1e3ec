#include "app/screenshot/EditorTool.h"

namespace mirvo::app {

namespace {

using Kind = Annotation::Kind;

struct ToolText {
    char key;
    const char* help;
};

// By kind, in the order of Annotation::allKinds.
constexpr std::array<ToolText, 10> kDrawTexts = {{
    {'a', "Arrow"},
    {'l', "Line"},
    {'r', "Box"},
    {'o', "Ellipse"},
    {'h', "Highlighter"},
    {'p', "Pen — draw freehand"},
    {'b', "Blur (redact)"},
    {'s', "Spotlight — dim everything else"},
    {'n', "Numbered step — click to place"},
    {'t', "Text"},
}};

}  // namespace

const std::array<EditorTool, 12>& EditorTool::allCases() {
    static const std::array<EditorTool, 12> tools = [] {
        std::array<EditorTool, 12> all;
        all[0] = select();
        for (std::size_t i = 0; i < Annotation::allKinds.size(); ++i)
            all[i + 1] = draw(Annotation::allKinds[i]);
        all[11] = crop();
        return all;
    }();
    return tools;
}

QString EditorTool::id() const {
    switch (mode) {
        case Mode::select:
            return QStringLiteral("select");
        case Mode::crop:
            return QStringLiteral("crop");
        case Mode::draw:
            break;
    }
    const std::string_view name = Annotation::rawValue(kind);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QChar EditorTool::key() const {
    switch (mode) {
        case Mode::select:
            return QLatin1Char('v');
        case Mode::crop:
            return QLatin1Char('c');
        case Mode::draw:
            break;
    }
    return QLatin1Char(kDrawTexts[std::size_t(kind)].key);
}

QString EditorTool::help() const {
    QString text;
    switch (mode) {
        case Mode::select:
            text = QStringLiteral("Select — click a mark to move, resize or delete it");
            break;
        case Mode::crop:
            text = QStringLiteral("Crop — drag the part to keep");
            break;
        case Mode::draw:
            text = QString::fromUtf8(kDrawTexts[std::size_t(kind)].help);
            break;
    }
    return text + QStringLiteral("  (") + key().toUpper() + QLatin1Char(')');
}

}  // namespace mirvo::app
