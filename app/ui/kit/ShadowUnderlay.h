#pragma once
// A soft shadow under a rounded rectangle, painted by a widget of its own beneath the picture.
// A QGraphicsDropShadowEffect renders its widget offscreen and blurs it on every repaint, which
// for a picture repainted at video rate costs twice the picture itself; this stretches the
// renderer's blurred patch (ShadowPatch) once per size, so repainting the picture costs what it
// costs without a shadow. The picture must cover its rounded rectangle: the part beneath it is not
// drawn.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/model/system/QueuedResults.h"
#include "render/ShadowPatch.h"

namespace mirvo::app {

class ShadowUnderlay final : public QWidget {
    Q_OBJECT

  public:
    struct Look {
        qreal opacity = 0;       // of the black shadow at its darkest
        qreal blur = 0;          // how far the shadow fades out beyond the rectangle, in pixels
        qreal dy = 0;            // how far it is moved down
        qreal cornerRadius = 0;  // of the rectangle that casts it
    };

    // Shadows `target`'s rectangle. The underlay is a child of `host`, an ancestor of `target`,
    // stacked right under the child of `host` that holds `target`, and follows `target` as it
    // moves, resizes, shows and hides.
    ShadowUnderlay(QWidget& target, QWidget& host, Look look);
    ~ShadowUnderlay() override;

    // Whether the blurred patch is there to draw with; it is made on the work pool when first
    // needed, and the underlay draws nothing until it comes.
    bool ready() const { return m_patch.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    void askForPatch();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_above;  // the host's child that holds the target
    Look m_look;
    int m_margin;  // how far the shadow reaches beyond the rectangle
    // Blurred when first drawn, not with a hidden page, and off the GUI thread: the first blur
    // loads the image library, which held the first paint of the window tens of milliseconds.
    std::optional<ShadowPatch> m_patch;
    bool m_patchAsked = false;
    QPixmap m_drawn;  // the patch stretched to the underlay's size
    QueuedResults m_results{this};
};

}  // namespace mirvo::app
