#pragma once
// Pixel filters on renderer pictures (QImage, Format_ARGB32_Premultiplied), done on a view of the
// same pixels with OpenCV or kernels of our own: a resampler for scaling (drawScaled, zoomBlur), a
// line box for motionBlur. None keeps state but zoomBlur's scratch picture, one per thread; all
// are thread-safe. Where a filter reaches beyond the picture, the edge pixels repeat (the picture
// is "clamped to its extent"), so blurred edges stay opaque.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

namespace mirvo::platform {

// Gaussian blur with the given sigma in pixels; sigma <= 0 returns the picture unchanged.
QImage gaussianBlur(const QImage& image, double sigma);

// Motion blur: the average along a straight line through each pixel, round(radius) + ½ pixels to
// either side, at `angle` radians (counter-clockwise from the x axis, y up as on screen). radius
// < 0.5 returns the picture unchanged.
QImage motionBlur(const QImage& image, double radius, double angle);
// The same into `out`, whose pixels are written over when it already has the picture's size and
// shares them with no other picture: a caller blurring every frame keeps them warm.
void motionBlur(const QImage& image, double radius, double angle, QImage& out);

// Zoom blur: the average of copies scaled about `center` (picture pixels), the outermost copy
// moving the picture's farthest corner by `amount` pixels. amount < 0.5 returns it unchanged.
QImage zoomBlur(const QImage& image, QPointF center, double amount);
// The same into `out`, reused as motionBlur reuses it.
void zoomBlur(const QImage& image, QPointF center, double amount, QImage& out);

// Draws `source` mapped by `transform` (source pixels → destination pixels, scale and translation)
// into `destination`, replacing the pixels of `clip` (destination pixels, clipped to its bounds).
// Downscaling averages areas (no aliasing); upscaling interpolates bilinearly.
void drawScaled(const QImage& source, const QTransform& transform, QImage& destination,
                const QRect& clip);

// input × mask + background × (1 − mask), per pixel; mask is a grey picture of the same size
// (white keeps the input). All three must have the same size.
QImage blendWithMask(const QImage& input, const QImage& background, const QImage& mask);

// The mean colour of all pixels (premultiplied values averaged, then read as a colour).
QColor areaAverage(const QImage& image);

// Standard colour controls: saturation mixes with the pixel's luma (Rec. 709 weights), contrast
// scales about mid-grey, brightness adds; channels are clamped to their range.
QImage colorControls(const QImage& image, double saturation, double contrast, double brightness);

// Vibrance: saturation raised most where it is lowest, gain 1 + amount × (1 − saturation).
QImage vibrance(const QImage& image, double amount);

}  // namespace mirvo::platform
