#include "app/preview/PreviewBackgrounds.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>

#include "render/BackgroundRenderer.h"

namespace mirvo::app {

PreviewBackgrounds::PreviewBackgrounds(Draw draw)
    : m_draw(draw ? std::move(draw) : Draw(BackgroundRenderer::image)) {}

QImage PreviewBackgrounds::image(const StyleSpec::Background& background, QSize canvas) {
    Key key{background, QSize(std::max(canvas.width(), 1), std::max(canvas.height(), 1))};
    if (const auto* picture = std::get_if<StyleSpec::Background::Image>(&background.value)) {
        // A file that cannot be read is keyed by what the library answers for one: drawn once as
        // missing, and again once it can be read.
        std::error_code ignored;
        key.fileSize = std::filesystem::file_size(picture->path, ignored);
        key.modified = std::filesystem::last_write_time(picture->path, ignored);
    }
    const std::lock_guard lock(m_mutex);
    if (m_key != key) {
        m_image = m_draw(background, key.canvas.width(), key.canvas.height());
        m_key = std::move(key);
    }
    return m_image;
}

}  // namespace mirvo::app
