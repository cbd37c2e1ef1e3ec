#pragma once
// The screenshot editor's document: its marks in drawing order and an optional crop, both in
// pixels of the captured picture at full resolution. A plain value, copied whole into the undo
// and redo stacks.
#include <QRectF>
#include <optional>
#include <vector>

#include "app/screenshot/Annotation.h"

namespace mirvo::app {

struct ShotDocument {
    std::vector<Annotation> annotations;  // a later mark is drawn over an earlier one
    std::optional<QRectF> crop;           // the part to keep; none: the whole picture

    bool operator==(const ShotDocument&) const = default;
};

}  // namespace mirvo::app
