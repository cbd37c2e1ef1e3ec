#include "ReusedImages.h"

#include <algorithm>
#include <atomic>

namespace mirvo::platform {

ReusedImages::ReusedImages(std::size_t count) : m_kept(std::max<std::size_t>(count, 1)) {}

QImage ReusedImages::take(int width, int height, QImage::Format format) {
    for (QImage& kept : m_kept)
        if (!kept.isNull() && kept.width() == width && kept.height() == height &&
            kept.format() == format && kept.isDetached()) {
            // Another thread may have let go of it last: isDetached() reads the count without
            // ordering, and that thread's reads of these pixels must come before the writes of
            // the caller.
            std::atomic_thread_fence(std::memory_order_acquire);
            return std::move(kept);
        }
    return QImage(width, height, format);
}

QImage ReusedImages::handOut(const QImage& image) {
    // A free place, else over a picture still out (which stays with its holders).
    auto slot = std::find_if(m_kept.begin(), m_kept.end(),
                             [](const QImage& kept) { return kept.isNull(); });
    if (slot == m_kept.end()) slot = m_kept.begin();
    *slot = image;
    return image;
}

}  // namespace mirvo::platform
