#pragma once
// The canvas background of the preview's compositors, kept from one plan to the next: a drag of
// any slider but the background's re-plans again and again, and a picture background (the
// desktop's is a screen-sized photo) costs tens of milliseconds to decode and scale each time.
// Keeps the last background asked for; a picture file rewritten in place (a new custom background
// is copied over the old one) is drawn anew. Any thread; one draws at a time.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "core/StyleSpec.h"

namespace mirvo::app {

class PreviewBackgrounds {
  public:
    // Draws a background at width × height; BackgroundRenderer::image unless a test stands in.
    using Draw = std::function<QImage(const StyleSpec::Background&, int width, int height)>;

    explicit PreviewBackgrounds(Draw draw = {});

    // `background` at `canvas` size (each side at least 1), as BackgroundRenderer::image draws it.
    QImage image(const StyleSpec::Background& background, QSize canvas);

  private:
    struct Key {
        StyleSpec::Background background;
        QSize canvas;
        // A picture's file as it was when drawn: its size and modification time.
        std::uintmax_t fileSize = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Key&) const = default;
    };

    Draw m_draw;
    std::mutex m_mutex;
    std::optional<Key> m_key;
    QImage m_image;
};

}  // namespace mirvo::app
