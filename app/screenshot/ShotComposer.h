#pragma once
// Frames a finished screenshot (marks and crop already baked in) on a styled background: a border
// of background around it, rounded corners and a soft drop shadow, drawn by the video's frame
// compositor so that a framed screenshot and a framed recording look alike. Needs a
// QGuiApplication; any thread, a ShotFramer one thread at a time (the editor frames on the pool).
#include <QImage>
#include <QRectF>
#include <memory>
#include <optional>

#include "core/StyleSpec.h"

namespace mirvo {
class FrameCompositor;
}

namespace mirvo::app {

// The look of a screenshot's frame.
struct ShotStyle {
    StyleSpec::Background background;
    double padding = 0;        // border as a fraction of the picture's line height, before × 1.6
    double cornerRadius = 0;   // output pixels
    double shadowOpacity = 0;  // 0 to 1
    bool bare = false;         // no frame at all: the picture as it is
    bool operator==(const ShotStyle&) const = default;
};

namespace ShotComposer {

// The border in pixels around a picture whose line height (AnnotationRenderer::lineHeight) is
// `sourceHeight`: 0 for a bare style, else max(sourceHeight × padding × 1.6, 40).
double border(const ShotStyle& style, double sourceHeight);

// `image` framed in `style`: canvas = picture + 2 × border on each axis, the picture centred at its
// own size. `border`, when given, replaces the border the picture's size gives (the editor's
// preview passes the output's, scaled down). A bare style returns `image` itself; a failure
// returns `image` unframed.
QImage beautify(const QImage& image, const ShotStyle& style,
                std::optional<double> border = std::nullopt);

}  // namespace ShotComposer

// beautify() for a caller that frames again and again (the editor's preview, its copies): keeps
// the compositor, whose background costs most of a frame, while the style and sizes stay.
class ShotFramer {
  public:
    ShotFramer();
    ~ShotFramer();
    ShotFramer(ShotFramer&&) noexcept;
    ShotFramer& operator=(ShotFramer&&) noexcept;

    // As ShotComposer::beautify.
    QImage beautify(const QImage& image, const ShotStyle& style,
                    std::optional<double> border = std::nullopt);

    // What beautify() puts around a picture of `size`, without the picture: the background and
    // the shadow, clear where the picture goes but for the rim that its rounded corners and
    // edges blend with the background. Nothing for a bare style or when it cannot be made.
    struct Backdrop {
        QImage image;
        QRectF picture;  // where beautify() puts the picture on it
    };
    Backdrop backdrop(QSize size, const ShotStyle& style,
                      std::optional<double> border = std::nullopt);

  private:
    struct Kept;
    // Keeps a compositor for a picture of `size` in `style`; false when none can be made.
    bool prepare(QSize size, const ShotStyle& style, std::optional<double> border);
    QImage compose(const QImage& source);

    std::unique_ptr<Kept> m_kept;
};

}  // namespace mirvo::app
