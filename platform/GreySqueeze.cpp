#include "platform/GreySqueeze.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace mirvo::platform {

void greySqueeze(const QImage& image, int columns, float* out) {
    if (image.isNull() || columns < 1) return;
    QImage converted;
    const QImage* source = &image;
    if (image.depth() != 32) {
        converted = image.convertToFormat(QImage::Format_RGB32);
        source = &converted;
    }
    const cv::Mat pixels(source->height(), source->width(), CV_8UC4,
                         const_cast<uchar*>(source->constBits()),
                         static_cast<std::size_t>(source->bytesPerLine()));
    // Squeezed first, so that the grey conversion and the widening to floats touch 48 pixels a
    // row instead of thousands.
    cv::Mat squeezed;
    cv::resize(pixels, squeezed, cv::Size(columns, source->height()), 0, 0, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(squeezed, grey, cv::COLOR_BGRA2GRAY);
    cv::Mat levels(source->height(), columns, CV_32F, out);
    grey.convertTo(levels, CV_32F);
}

}  // namespace mirvo::platform
