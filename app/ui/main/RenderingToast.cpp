#include "app/ui/main/RenderingToast.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/model/render/ExportJobs.h"
#include "app/model/system/AppStatus.h"
#include "app/ui/kit/CrossButton.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// The thin bar that fills from cyan to purple as the render advances.
class GradientBar final : public QWidget {
  public:
    GradientBar(const double& progress, QWidget* parent) : QWidget(parent), m_progress(progress) {
        setFixedSize(RenderingToast::kBarWidth, 5);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal r = track.height() / 2;
        painter.setBrush(theme::white(0.12));
        painter.drawRoundedRect(track, r, r);
        QLinearGradient fill(track.topLeft(), track.topRight());
        fill.setColorAt(0, QColor(0, 220, 255));
        fill.setColorAt(1, QColor(160, 80, 255));
        painter.setBrush(fill);
        QRectF done = track;
        done.setWidth(track.width() * std::clamp(m_progress, 0.0, 1.0));
        if (done.width() > 0) painter.drawRoundedRect(done, r, r);
    }

  private:
    const double& m_progress;
};

}  // namespace

RenderingToast::RenderingToast(AppStatus& status, ExportJobs& jobs, QWidget* parent)
    : QWidget(parent), m_status(status) {
    setObjectName(QStringLiteral("renderingToast"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 13, 20, 13);
    row->setSpacing(12);
    auto* wand = new QLabel(this);
    wand->setPixmap(IconSet::pixmap(IconSet::Symbol::wandAndStars, QSize(18, 18),
                                    devicePixelRatioF(), theme::accentA().lighter(130)));
    // The wand pulses for as long as the card shows: work is under way even between reports.
    auto* glow = new QGraphicsOpacityEffect(wand);
    wand->setGraphicsEffect(glow);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(1'200);
    m_pulse->setKeyValueAt(0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.35);
    m_pulse->setKeyValueAt(1, 1.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, glow,
            [glow](const QVariant& value) { glow->setOpacity(value.toDouble()); });
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(theme::plainLabel(QStringLiteral("Rendering your video…"),
                                        theme::pixelFont(font(), 12, QFont::DemiBold), Qt::white,
                                        this));
    m_bar = new GradientBar(m_progress, this);
    column->addWidget(m_bar);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_percent = theme::plainLabel(QString(), theme::pixelFont(mono, 12, QFont::DemiBold),
                                  theme::secondaryText(), this);
    m_percent->setObjectName(QStringLiteral("renderPercent"));
    m_percent->setMinimumWidth(44);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cancel = new CrossButton(24, 0.1, 0.18, Qt::white, this);
    m_cancel->setObjectName(QStringLiteral("cancelExport"));
    m_cancel->setToolTip(QStringLiteral("Cancel export"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel export"));
    connect(m_cancel, &QToolButton::clicked, &jobs, &ExportJobs::cancelRender);
    row->addWidget(wand);
    row->addLayout(column);
    row->addWidget(m_percent);
    row->addWidget(m_cancel);
    theme::dropShadow(*this, QColor::fromRgbF(0, 0, 0, 0.33f), 18, 0);
    parent->installEventFilter(this);
    connect(&m_status, &AppStatus::phaseChanged, this, &RenderingToast::showPhase);
    showPhase();
}

QString RenderingToast::percentText(double progress) {
    return QString::number(int(std::floor(std::clamp(progress, 0.0, 1.0) * 100))) +
           QLatin1Char('%');
}

QString RenderingToast::percentShown() const {
    return m_percent->text();
}

void RenderingToast::showPhase() {
    const AppStatus::Phase& phase = m_status.phase();
    const bool rendering = phase.kind == AppStatus::Phase::Kind::rendering;
    setVisible(rendering);
    if (!rendering) {
        m_pulse->stop();
        return;
    }
    if (m_pulse->state() != QAbstractAnimation::Running) m_pulse->start();
    m_progress = phase.progress;
    m_percent->setText(percentText(phase.progress));
    m_bar->update();
    place();
    raise();
}

void RenderingToast::place() {
    adjustSize();
    const QWidget* area = parentWidget();
    move((area->width() - width()) / 2, area->height() - kLift - height());
}

bool RenderingToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void RenderingToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.85f));
    painter.setPen(QPen(theme::white(0.15), 1));
    painter.drawRoundedRect(card, 16, 16);
}

}  // namespace mirvo::app
