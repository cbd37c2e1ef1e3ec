#include "app/ui/inspector/SwatchThumb.h"
#include "app/model/system/WorkPool.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <chrono>
#include <utility>
#include <vector>

#include "app/model/system/PoolQueue.h"
#include "app/model/system/ResultHandOff.h"
#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

// Below the pool's default, so that previews wait for work the user waits on.
constexpr int kUtilityPriority = -1;
// Previews rendered close together are shown together within this while.
constexpr std::chrono::milliseconds kAnswerHold(40);

}  // namespace

// A finished preview on its way to the GUI thread.
struct SwatchThumb::Answer {
    QPointer<SwatchThumb> thumb;  // read on the GUI thread only
    quint64 generation = 0;
    QImage image;
    QImage face;
};

// Waking the GUI thread per preview would cost it more than painting them: the previews of every
// tile go through one hand-off, a grid coming into view shown in a few batches.
ResultHandOff<SwatchThumb::Answer>& SwatchThumb::answers() {
    // Never destroyed: pool tasks still running as the process ends hand their answers to it.
    static auto* const home = new QObject;
    static auto* const handOff =
        new ResultHandOff<Answer>(home, kAnswerHold, [](std::vector<Answer> answers) {
            for (Answer& answer : answers)
                if (answer.thumb)
                    answer.thumb->deliver(answer.generation, std::move(answer.image),
                                          std::move(answer.face));
        });
    return *handOff;
}

SwatchThumb::SwatchThumb(StyleSpec::Background background, Services services, QWidget* parent)
    : GalleryThumb(2.5, Qt::transparent, parent),
      m_background(std::move(background)),
      m_services(std::move(services)) {
    if (!m_services.render) m_services.render = BackgroundRenderer::image;
    if (!m_services.pool) m_services.pool = workPool();
}

void SwatchThumb::setBackground(StyleSpec::Background background) {
    if (background == m_background) return;
    m_background = std::move(background);
    reload();
}

void SwatchThumb::load(quint64 generation, const FaceRecipe& face) {
    answers().expect(1);
    // The job reads values only: no pointer into the views.
    PoolQueue::of(*m_services.pool, kUtilityPriority)
        .push([thumb = QPointer<SwatchThumb>(this), generation, background = m_background,
               render = m_services.render, face] {
            QImage image =
                render(background, SwatchThumb::kPixels.width(), SwatchThumb::kPixels.height());
            QImage made = image.isNull() ? QImage() : face.make(image);
            answers().hand({thumb, generation, std::move(image), std::move(made)});
        });
}

void SwatchThumb::paintPlaceholder(QPainter& painter, const QRectF& frame) {
    fillFrame(painter, frame, QColor::fromRgbF(0, 0, 0, 0.3f));
}

}  // namespace mirvo::app
