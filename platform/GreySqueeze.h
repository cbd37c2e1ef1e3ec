#pragma once
// A picture squeezed sideways into a few grey columns per pixel row, the compact form in which two
// captures of scrolled content are compared. Thread-safe; keeps no state.
#include <QImage>

namespace mirvo::platform {

// Writes image.height() rows of `columns` grey levels (0–255, whole numbers) into `out`, top row
// first: each level is the area average of its share of the row, in luma. `out` holds
// image.height() × columns floats. A null picture writes nothing; `columns` must be at least 1.
void greySqueeze(const QImage& image, int columns, float* out);

}  // namespace mirvo::platform
