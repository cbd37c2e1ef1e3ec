#include "Pixelate.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>

namespace mirvo::platform {

bool pixelate(const QImage& source, const QRect& rect, QSize cells, QImage& destination) {
    if (destination.format() != QImage::Format_ARGB32_Premultiplied ||
        destination.size() != source.size())
        return false;
    const QRect area = rect.intersected(source.rect());
    if (area.isEmpty()) return false;
    // Only the rectangle is converted: a whole tall picture would cost far more than its cells.
    const QImage part =
        source.format() == QImage::Format_ARGB32_Premultiplied
            ? QImage()
            : source.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.format() != QImage::Format_ARGB32_Premultiplied && part.isNull()) return false;
    try {
        const cv::Mat from = part.isNull()
                                 ? cv::Mat(source.height(), source.width(), CV_8UC4,
                                           const_cast<uchar*>(source.constBits()),
                                           static_cast<std::size_t>(source.bytesPerLine()))(
                                       cv::Rect(area.x(), area.y(), area.width(), area.height()))
                                 : cv::Mat(part.height(), part.width(), CV_8UC4,
                                           const_cast<uchar*>(part.constBits()),
                                           static_cast<std::size_t>(part.bytesPerLine()));
        // Premultiplied pixels average correctly channel by channel.
        cv::Mat small;
        cv::resize(from, small, cv::Size(std::max(1, cells.width()), std::max(1, cells.height())),
                   0, 0, cv::INTER_AREA);
        cv::Mat to(destination.height(), destination.width(), CV_8UC4, destination.bits(),
                   static_cast<std::size_t>(destination.bytesPerLine()));
        cv::Mat target = to(cv::Rect(area.x(), area.y(), area.width(), area.height()));
        cv::resize(small, target, target.size(), 0, 0, cv::INTER_NEAREST);
    } catch (const std::exception&) {
        // OpenCV's errors and a failed allocation, caught by their base: OpenCV's own exception
        // type would need its library loaded with the program.
        return false;
    }
    return true;
}

}  // namespace mirvo::platform
