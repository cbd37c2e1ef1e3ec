#pragma once
// A long page like the ones people capture by scrolling, for the scrolling tests and benchmarks:
// lines of "words" (dark bars of random widths, so no two lines look alike) at a regular pitch,
// with coloured panels between paragraphs. The same seed gives the same page.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <random>

namespace mirvo::testing {

struct ScrollPageOptions {
    int width = 320, height = 2000;
    int linePitch = 22;   // rows from one line's top to the next
    int lineHeight = 10;  // rows of a line's words
    bool panels = true;   // coloured blocks with light text between paragraphs
    unsigned seed = 1;
};

inline QImage scrollPage(const ScrollPageOptions& o) {
    QImage page(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(250, 250, 247));
    QPainter p(&page);
    std::mt19937 random(o.seed);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int margin = std::max(4, o.width / 20);
    // One line of words from `x` to at most `right`, in `ink`.
    const auto line = [&](int y, int right, const QColor& ink) {
        int x = margin + between(0, 2) * 16;
        const int end = right - between(0, (right - x) / 3);
        while (x < end) {
            const int word = std::min(between(o.width / 60 + 6, o.width / 12 + 12), end - x);
            p.fillRect(x, y, word, o.lineHeight, ink);
            x += word + between(6, 14);
        }
    };
    int y = o.linePitch / 2;
    while (y + o.linePitch < o.height) {
        if (o.panels && between(0, 6) == 0) {
            // A panel: a coloured block holding a few light lines.
            const int rows = between(3, 6);
            const int top = y, bottom = y + rows * o.linePitch + o.linePitch;
            const QColor fill = QColor::fromHsv(between(0, 359), 140, 170);
            p.fillRect(margin / 2, top, o.width - margin, bottom - top, fill);
            for (int i = 0; i < rows && top + (i + 1) * o.linePitch < o.height; ++i)
                line(top + o.linePitch / 2 + i * o.linePitch, o.width - margin,
                     QColor(250, 250, 250));
            y = bottom + o.linePitch;
            continue;
        }
        line(y, o.width - margin, QColor(between(20, 60), between(20, 60), between(40, 90)));
        y += o.linePitch;
    }
    return page;
}

}  // namespace mirvo::testing
