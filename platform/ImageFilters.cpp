#include "ImageFilters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace mirvo::platform {

namespace {
QImage premultiplied(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A cv::Mat over the QImage's own pixels (no copy).
cv::Mat view(QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                   static_cast<std::size_t>(image.bytesPerLine()));
}
}  // namespace

QImage gaussianBlur(const QImage& image, double sigma) {
    if (!(sigma > 0) || image.isNull()) return image;
    QImage out = premultiplied(image).copy();
    cv::Mat pixels = view(out);
    // Premultiplied pixels blur correctly channel by channel. The kernel reaches 3 sigma.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    cv::GaussianBlur(pixels, pixels, cv::Size(2 * radius + 1, 2 * radius + 1), sigma, sigma,
                     cv::BORDER_REPLICATE);
    return out;
}

}  // namespace mirvo::platform
