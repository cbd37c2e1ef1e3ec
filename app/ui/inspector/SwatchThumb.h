#pragma once
// A gallery tile's preview of one background, rendered at 192 × 120 pixels on a thread pool,
// below the priority of work the user waits on, its face finished there too; black at 30 % until
// it arrives. Previews asked for together render at once, on as many threads as the pool has,
// and arrive together. GUI thread only.
#include <QSize>
#include <functional>

#include "app/ui/inspector/GalleryThumb.h"
#include "core/StyleSpec.h"

class QThreadPool;

namespace mirvo::app {

template <class T>
class ResultHandOff;

class SwatchThumb final : public GalleryThumb {
    Q_OBJECT

  public:
    static constexpr QSize kPixels{192, 120};

    // Runs on a pool thread.
    using Render = std::function<QImage(const StyleSpec::Background&, int width, int height)>;
    struct Services {
        Render render;                // null: BackgroundRenderer::image
        QThreadPool* pool = nullptr;  // null: the work pool
    };

    SwatchThumb(StyleSpec::Background background, Services services, QWidget* parent = nullptr);

    const StyleSpec::Background& background() const { return m_background; }
    // Another background renders when next painted; the same one keeps its preview.
    void setBackground(StyleSpec::Background background);

  protected:
    void load(quint64 generation, const FaceRecipe& face) override;
    void paintPlaceholder(QPainter& painter, const QRectF& frame) override;

  private:
    struct Answer;
    static ResultHandOff<Answer>& answers();

    StyleSpec::Background m_background;
    Services m_services;
};

}  // namespace mirvo::app
