#pragma once
// The pictures of the three short texts laid over the video: the keystroke chip, the caption and
// the chapter title — white text on a dark translucent rounded plate, sized from the canvas
// height (and, for caption wrapping, its width). Pictures are Format_ARGB32_Premultiplied with a
// top-left origin. Caching by text is the caller's (the frame compositor's). Needs a
// QGuiApplication; safe to call from one thread at a time per caller.
#include <QImage>
#include <string>

namespace mirvo::TextOverlays {

QImage chipImage(const std::string& label, double outW, double outH);
QImage captionImage(const std::string& text, double outW, double outH);
QImage chapterImage(const std::string& title, double outW, double outH);

}  // namespace mirvo::TextOverlays
