#include "app/ui/SwatchThumb.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

// Below the pool's default, so that previews wait for work the user waits on.
constexpr int kUtilityPriority = -1;

}  // namespace

SwatchThumb::SwatchThumb(StyleSpec::Background background, Services services, QWidget* parent)
    : GalleryThumb(2.5, parent),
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

void SwatchThumb::load(quint64 generation) {
    // The watcher belongs to this tile: a result that comes back after the tile is gone goes
    // nowhere, and the worker holds no pointer into the view.
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        if (watcher->future().resultCount() > 0) deliver(generation, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(promise->future());
    promise->start();
    m_services.pool->start(
        [promise, render = m_services.render, background = m_background] {
            promise->addResult(render(background, kPixels.width(), kPixels.height()));
            promise->finish();
        },
        kUtilityPriority);
}

void SwatchThumb::paintPlaceholder(QPainter& painter, const QRectF& frame, bool covered) {
    if (!covered) painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.3f));
}

}  // namespace mirvo::app
