#include "app/ui/screenshot/PresetSwatch.h"
#include "app/model/system/WorkPool.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

constexpr int kPixelScale = 2;
constexpr qreal kCorner = 4;
constexpr int kSymbol = 11;
constexpr int kThumbPixels = 64;
// Below the pool's default, so that swatches wait for work the user waits on.
constexpr int kUtilityPriority = -1;

const std::string* imagePath(const StyleSpec::Background& background) {
    const auto* image = std::get_if<StyleSpec::Background::Image>(&background.value);
    return image ? &image->path : nullptr;
}

// The part of `size` with the frame's proportions, centred: a picture of another shape fills
// the frame without being stretched.
QRectF filling(QSizeF size) {
    const QSizeF frame =
        QSizeF(PresetSwatch::kWidth, PresetSwatch::kHeight).scaled(size, Qt::KeepAspectRatio);
    return {QPointF((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2),
            frame};
}

}  // namespace

PresetSwatch::PresetSwatch(ShotStyle style, QWidget* parent)
    : QWidget(parent), m_style(std::move(style)) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    render();
}

PresetSwatch::~PresetSwatch() = default;

void PresetSwatch::setShotStyle(ShotStyle style) {
    const bool same = style.background == m_style.background && style.bare == m_style.bare;
    m_style = std::move(style);
    if (same) return;
    m_picture.reset();
    update();
    render();
}

void PresetSwatch::render() {
    const quint64 generation = ++m_generation;
    if (m_style.bare) return;
    auto show = [this, generation](std::optional<QImage> image) {
        if (generation != m_generation || !image) return;
        m_picture = std::move(image);
        update();
        emit pictureChanged();
    };
    if (const std::string* path = imagePath(m_style.background)) {
        WallpaperCatalog::shared().thumbnail(QString::fromStdString(*path), kThumbPixels, this,
                                             show);
        return;
    }
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, show] {
        if (watcher->future().resultCount() > 0) show(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(promise->future());
    promise->start();
    workPool()->start(
        [promise, background = m_style.background] {
            promise->addResult(
                BackgroundRenderer::image(background, kWidth * kPixelScale, kHeight * kPixelScale));
            promise->finish();
        },
        kUtilityPriority);
}

void PresetSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, kWidth, kHeight);
    if (m_style.bare) {
        const QRectF symbol((kWidth - kSymbol) / 2.0, (kHeight - kSymbol) / 2.0, kSymbol, kSymbol);
        painter.drawPixmap(symbol.toRect(),
                           IconSet::pixmap(IconSet::Symbol::squareDashed, QSize(kSymbol, kSymbol),
                                           devicePixelRatioF(), theme::secondaryText()));
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, kCorner, kCorner);
    painter.setClipPath(clip);
    if (m_picture)
        painter.drawImage(frame, *m_picture, filling(m_picture->size()));
    else
        painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.3f));
}

}  // namespace mirvo::app
