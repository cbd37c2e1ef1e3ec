#pragma once
// The audio lane's bars: one per level of the mixed soundtrack, centred on the lane's middle,
// scaled so that the loudest fills the lane but 4 points above and below, and quiet audio is
// magnified at most twenty times. Pure; the lane fills the rectangles with one brush.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace mirvo::app::waveform {

inline constexpr float kPeakFloor = 0.05f;

std::vector<QRectF> bars(const std::vector<float>& levels, QSizeF lane);
// What the lane says while it has no levels: the mix is on its way when there is music, else there
// is nothing to mix.
QString emptyNote(bool hasMusic);

}  // namespace mirvo::app::waveform
