#include "app/ui/SwatchThumb.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <tuple>
#include <vector>

#include "app/model/ResultHandOff.h"
#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

// Below the pool's default, so that previews wait for work the user waits on.
constexpr int kUtilityPriority = -1;
// Previews rendered close together are shown together within this while.
constexpr std::chrono::milliseconds kAnswerHold(40);

struct RenderRequest {
    QPointer<SwatchThumb> thumb;  // read on the GUI thread only
    quint64 generation = 0;
    StyleSpec::Background background;
    SwatchThumb::Render render;
    QThreadPool* pool = nullptr;
    GalleryThumb::FaceRecipe face;
};

// The previews asked for in one pass of the event loop (a grid coming into view asks for dozens)
// go to the pool as a few tasks, one per thread it may run, and their answers reach the GUI thread
// together: waking a worker and the GUI thread per preview would cost the GUI thread more than
// painting them.
class RenderBatcher {
  public:
    static RenderBatcher& instance() {
        // Never destroyed: pool tasks still running as the process ends hand their answers to it.
        static auto* batcher = new RenderBatcher;
        return *batcher;
    }

    void add(RenderRequest request) {
        if (m_pending.empty()) QTimer::singleShot(0, m_home, [this] { flush(); });
        m_pending.push_back(std::move(request));
    }

  private:
    // One task's previews with their faces, in the order of its requests.
    struct Answer {
        std::vector<RenderRequest> chunk;  // its thumbs read on the GUI thread only
        std::vector<std::pair<QImage, QImage>> images;
    };

    RenderBatcher()
        : m_home(new QObject),
          m_answers(m_home, kAnswerHold, [](std::vector<Answer> answers) { show(answers); }) {}

    void flush() {
        std::vector<RenderRequest> pending = std::move(m_pending);
        m_pending.clear();
        while (!pending.empty()) {
            QThreadPool* pool = pending.front().pool;
            std::vector<RenderRequest> same;
            std::vector<RenderRequest> rest;
            for (RenderRequest& r : pending) (r.pool == pool ? same : rest).push_back(std::move(r));
            pending = std::move(rest);
            const std::size_t tasks =
                std::clamp<std::size_t>(std::size_t(pool->maxThreadCount()), 1, same.size());
            m_answers.expect(int(tasks));
            for (std::size_t t = 0; t < tasks; ++t) {
                std::vector<RenderRequest> chunk;
                // Interleaved, so each task starts near the top of the grid.
                for (std::size_t i = t; i < same.size(); i += tasks) chunk.push_back(same[i]);
                start(*pool, std::move(chunk));
            }
        }
    }

    void start(QThreadPool& pool, std::vector<RenderRequest> chunk) {
        // The task reads values only: no pointer into the views.
        std::vector<
            std::tuple<StyleSpec::Background, SwatchThumb::Render, GalleryThumb::FaceRecipe>>
            work;
        for (const RenderRequest& r : chunk) work.emplace_back(r.background, r.render, r.face);
        pool.start(
            [this, answer = Answer{std::move(chunk), {}}, work = std::move(work)]() mutable {
                for (const auto& [background, render, face] : work) {
                    QImage image = render(background, SwatchThumb::kPixels.width(),
                                          SwatchThumb::kPixels.height());
                    QImage made = image.isNull() ? QImage() : face.make(image);
                    answer.images.emplace_back(std::move(image), std::move(made));
                }
                m_answers.hand(std::move(answer));
            },
            kUtilityPriority);
    }

    static void show(std::vector<Answer>& answers) {
        for (Answer& answer : answers)
            for (std::size_t i = 0; i < answer.chunk.size(); ++i)
                if (const RenderRequest& r = answer.chunk[i]; r.thumb)
                    r.thumb->rendered(r.generation, std::move(answer.images[i].first),
                                      std::move(answer.images[i].second));
    }

    QObject* m_home;  // on the GUI thread, for as long as the process runs
    ResultHandOff<Answer> m_answers;
    std::vector<RenderRequest> m_pending;
};

}  // namespace

SwatchThumb::SwatchThumb(StyleSpec::Background background, Services services, QWidget* parent)
    : GalleryThumb(2.5, Qt::transparent, parent),
      m_background(std::move(background)),
      m_services(std::move(services)) {
    if (!m_services.render) m_services.render = BackgroundRenderer::image;
    if (!m_services.pool) m_services.pool = QThreadPool::globalInstance();
}

void SwatchThumb::setBackground(StyleSpec::Background background) {
    if (background == m_background) return;
    m_background = std::move(background);
    reload();
}

void SwatchThumb::load(quint64 generation, const FaceRecipe& face) {
    RenderBatcher::instance().add(
        {this, generation, m_background, m_services.render, m_services.pool, face});
}

void SwatchThumb::rendered(quint64 generation, QImage image, QImage face) {
    deliver(generation, std::move(image), std::move(face));
}

void SwatchThumb::paintPlaceholder(QPainter& painter, const QRectF& frame) {
    fillFrame(painter, frame, QColor::fromRgbF(0, 0, 0, 0.3f));
}

}  // namespace mirvo::app
