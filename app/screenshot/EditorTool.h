#pragma once
// The screenshot editor's tools: select, crop and one draw tool per mark kind, with the name,
// key and tooltip each shows. Plain values.
#include <QChar>
#include <QString>
#include <array>

#include "app/screenshot/Annotation.h"

namespace mirvo::app {

struct EditorTool {
    enum class Mode { select, draw, crop };
    Mode mode = Mode::draw;
    Annotation::Kind kind = Annotation::Kind::arrow;  // what a draw tool makes; unused otherwise

    static EditorTool select() { return {Mode::select}; }
    static EditorTool crop() { return {Mode::crop}; }
    static EditorTool draw(Annotation::Kind kind) { return {Mode::draw, kind}; }
    // Select, the ten draw tools in the order of the kinds, crop: the order of the tool strip.
    static const std::array<EditorTool, 12>& allCases();

    // The stable name: "select", "crop" or the kind's name.
    QString id() const;
    // The lower-case letter that picks the tool.
    QChar key() const;
    // The tooltip: what the tool does, two spaces and its key in capitals, "Box  (R)".
    QString help() const;

    friend bool operator==(const EditorTool& a, const EditorTool& b) {
        return a.mode == b.mode && (a.mode != Mode::draw || a.kind == b.kind);
    }
};

}  // namespace mirvo::app
