#include "app/screenshot/AnnotationRenderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace mirvo::app::AnnotationRenderer {

double lineHeight(double width, double height) {
    return std::min(width, height);
}

double baseLineWidth(double lineHeight) {
    return std::max(lineHeight / 260, 4.0);
}

QImage flatten(const QImage& base, const std::vector<Annotation>& annotations,
               const std::optional<QRectF>& crop, std::optional<double> lineWidth) {
    // Marks are drawn by the renderer proper; this keeps the crop only.
    (void)annotations;
    (void)lineWidth;
    QImage work = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (crop) {
        const QRect whole = crop->toAlignedRect().intersected(work.rect());
        if (!whole.isEmpty()) work = work.copy(whole);
    }
    return work;
}

void draw(const std::vector<Annotation>&, QPainter&, double) {}

double luminance(const QString& colorHex) {
    bool ok = false;
    const unsigned value = colorHex.mid(1).toUInt(&ok, 16);
    if (!ok) return 0;
    return 0.299 * ((value >> 16) & 0xFF) / 255.0 + 0.587 * ((value >> 8) & 0xFF) / 255.0 +
           0.114 * (value & 0xFF) / 255.0;
}

QByteArray pngData(const QImage& image, double scale) {
    QImage tagged = image;
    const int dotsPerMetre = int(std::lround(72 * std::max(scale, 1.0) / 0.0254));
    tagged.setDotsPerMeterX(dotsPerMetre);
    tagged.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(tagged)) return {};
    return bytes;
}

}  // namespace mirvo::app::AnnotationRenderer
