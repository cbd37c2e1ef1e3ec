#pragma once
// A recording-like picture for the drawing benchmarks: a light page with coloured panels.
#include <QColor>
#include <QImage>
#include <QPainter>

inline QImage screenPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 247, 250));
    QPainter p(&image);
    for (int i = 0; i < 40; ++i)
        p.fillRect((i * 97) % w, (i * 53) % h, w / 6, h / 30, QColor(60 + i * 4, 90, 200 - i * 3));
    return image;
}
