#pragma once
// Pictures handed out to other threads and drawn into again once every holder has let go, instead
// of a fresh picture each time: a fresh 1080p picture costs the kernel a page fault and a cleared
// page for each of its 2,000 pages. Keeps a share of the last few pictures handed out. One owner
// thread; the holders may be anywhere.
#include <QImage>
#include <cstddef>
#include <vector>

namespace mirvo::platform {

class ReusedImages {
  public:
    // Keeps up to `count` pictures: as many as may be out at once.
    explicit ReusedImages(std::size_t count);

    // An unshared picture of this size and format: a kept one that nobody holds any more, else a
    // new one (null when memory is short). Its pixels are left as they were.
    QImage take(int width, int height, QImage::Format format);
    // Keeps a share of the finished picture for a later take(), and returns it.
    QImage handOut(const QImage& image);

  private:
    std::vector<QImage> m_kept;
};

}  // namespace mirvo::platform
