#pragma once
// Builds every output frame of an edited video: the style background, the soft shadow of the
// framed recording, the recording placed and zoomed where the camera puts it with rounded corners,
// optional motion and zoom blur, then the overlays (click ripples, pointer, webcam bubble,
// keystroke chip, caption, chapter title); and the title and end card frames. One compositor
// serves one canvas, style and recorded-frame size; what depends only on those is built once.
// Used by one thread at a time (the export task, or the preview's queue); needs a QGuiApplication.
#include <QImage>
#include <QRegion>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EditPlan.h"
#include "platform/ReusedImages.h"
#include "render/CameraRig.h"
#include "render/ShadowPatch.h"
#include "render/WebcamEffects.h"

namespace mirvo {

class FrameCompositor {
  public:
    struct CursorState {
        Vec2 pos;                     // recorded pixels
        std::string style = "arrow";  // "arrow", "iBeam" or "pointingHand"
        double clickPulse = 0;        // 0 at rest, up to 1 at the instant of a click
        double alpha = 1;
        bool operator==(const CursorState&) const = default;
    };
    struct Ripple {
        Vec2 pos;  // recorded pixels
        double progress = 0;
        bool operator==(const Ripple&) const = default;
    };
    // Where the recorded frame lands on the canvas (canvas pixels, top-left origin).
    struct Card {
        Vec2 origin;
        double scale = 1;  // output pixels per recorded pixel
        double w = 0;
        double h = 0;
        Vec2 toOutput(Vec2 p) const { return {origin.x + p.x * scale, origin.y + p.y * scale}; }
    };
    // The camera's movement since the previous frame, in canvas pixels (y down).
    struct Motion {
        double dx = 0;
        double dy = 0;
        double zoomPx = 0;
        bool operator==(const Motion&) const = default;
    };
    struct Label {
        std::string text;
        double alpha = 1;
        bool operator==(const Label&) const = default;
    };
    struct Webcam {
        QImage frame;
        WebcamPlan plan;
    };
    struct Overlays {
        std::optional<CursorState> cursor;
        std::vector<Ripple> ripples;
        std::optional<Label> keystroke;
        std::optional<Label> caption;
        std::optional<Label> chapter;
        std::optional<Webcam> webcam;
    };

    // The output's fps is not used. The matte defaults to the shipped one.
    FrameCompositor(const OutputSpec& output, const StyleSpec& style, QSize sourceSize,
                    std::unique_ptr<PersonMatte> matte = nullptr);
    // As above, with the style's background already drawn at the canvas size
    // (BackgroundRenderer::image), as a caller that keeps it between compositors has it. Only read.
    FrameCompositor(const OutputSpec& output, const StyleSpec& style, QSize sourceSize,
                    QImage background, std::unique_ptr<PersonMatte> matte = nullptr);
    ~FrameCompositor();
    FrameCompositor(FrameCompositor&&) noexcept;
    FrameCompositor& operator=(FrameCompositor&&) noexcept;

    Card card(const CameraRig::State& camera) const;

    // The finished frame (Format_ARGB32_Premultiplied, the canvas size). A source of another size
    // than the recorded one (a proxy) stands for the whole recorded frame: it is drawn scaled by
    // recorded size / its size on each axis. The returned picture is the caller's; the compositor
    // reuses its buffer only when the caller has let it go.
    QImage compose(const QImage& source, const CameraRig::State& camera,
                   const Overlays& overlays = {}, const std::optional<Motion>& motion = {});

    // A title or end card frame at `progress` (0 to 1 through the card); its buffer is handed out
    // like compose()'s.
    QImage composeCard(const TextCard& card, double progress);

    // Whether the background reads as light (its mean luminance above 0.6); computed once.
    bool backgroundIsLight();

    const QImage& background() const { return m_background; }
    double outW() const { return m_outW; }
    double outH() const { return m_outH; }

    // The label pictures, cached by text for the compositor's life (captions: at most 201).
    const QImage& chipImage(const std::string& label);
    const QImage& captionImage(const std::string& text);
    const QImage& chapterImage(const std::string& title);
    std::size_t captionCacheSize() const { return m_captionCache.size(); }

  private:
    QImage takeBuffer();
    double cornerRadius(const Card& card) const;
    bool coversCanvas(const Card& card, bool cornersToo) const;
    QRegion insideOf(const Card& card, const QRect& canvas) const;
    void drawShadow(QImage& canvas, const QRectF& cardRect);
    // `inside`: the canvas pixels the card covers completely (empty while blurring).
    void drawFrame(QImage& canvas, const QImage& source, const Card& card,
                   const std::optional<Motion>& motion, const QRegion& inside);
    void drawRipples(QPainter& p, const Card& card, double zoom,
                     const std::vector<Ripple>& ripples);
    void drawPointer(QPainter& p, const Card& card, double zoom, const CursorState& cursor);
    void drawWebcam(QImage& canvas, const Webcam& webcam);
    void drawLabels(QPainter& p, const Overlays& overlays);
    const QImage& mipmap(const QImage& sprite, double width);

    double m_outW, m_outH, m_srcW, m_srcH;
    StyleSpec m_style;
    QImage m_background;
    std::unique_ptr<PersonMatte> m_personMatte;
    std::map<std::string, QImage> m_chipCache, m_captionCache, m_chapterCache, m_textCardCache;
    std::optional<bool> m_backgroundIsLight;
    std::unique_ptr<ShadowPatch> m_shadow;
    QImage m_smallShadow;  // the shadow of a card smaller than the patch's pieces
    QSize m_smallShadowSize;
    std::map<qint64, std::vector<QImage>> m_mipmaps;
    QImage m_webcamShadow;  // the bubble's shadow and ring, kept while the bubble's place stays
    QRect m_webcamShadowRect;
    QImage m_webcamRing;
    QRect m_webcamRingRect;
    // Output buffers, each reused once its last holder lets it go: an encoder a few frames behind
    // the compositor holds several.
    platform::ReusedImages m_frames{5};
    QImage m_layer;    // the placed recording before its corners are rounded
    QImage m_blurred;  // where a blur of m_layer goes, before the two trade places
    // The background with the card's shadow, kept while the card stays where it was: most frames
    // of a recording are not zooming.
    QImage m_backdrop;
    QRectF m_backdropCard;
    QRectF m_lastCard;
};

}  // namespace mirvo
