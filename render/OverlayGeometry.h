#pragma once
// Where the overlays of a frame go and how large they are, in canvas pixels (top-left origin).
// Sizes are fractions of the canvas height, so a 4K export looks like a 1080p one. Pure functions.
#include <QRectF>
#include <QSizeF>

#include "core/SideMediaPlans.h"

namespace mirvo::OverlayGeometry {

// A click ripple around `at`: a quarter of its radius at first, larger at higher zoom.
QRectF ripple(QPointF at, double outH, double zoom, double progress);
double rippleOpacity(double progress);

// The pointer sprite of size `sprite` with its hot spot (fractions from the top left) on `at`;
// a click shrinks it up to 14 %.
QRectF pointerSprite(QPointF at, QSizeF sprite, QPointF hotspot, double outH, double zoom,
                     double cursorScale, double clickPulse);
// The dot of the "circle" pointer; a click grows it up to 35 %.
QRectF pointerDot(QPointF at, double outH, double zoom, double cursorScale, double clickPulse);

// The webcam bubble's square and its corner radius.
QRectF bubble(const WebcamPlan& plan, double outW, double outH);
double bubbleCornerRadius(const WebcamPlan& plan, double outH);

// Top-left corners of the three labels of sizes given. The caption rises above the keystroke chip
// as the chip fades in (`chipAlpha` its opacity, 0 without a chip) and settles as it fades out.
QPointF chip(QSizeF size, double outW, double outH);
QPointF caption(QSizeF size, double outW, double outH, double chipAlpha);
QPointF chapter(QSizeF size, double outW, double outH);

}  // namespace mirvo::OverlayGeometry
