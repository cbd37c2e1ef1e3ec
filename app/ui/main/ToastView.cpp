#include "app/ui/main/ToastView.h"

#include <QEvent>
#include <QPainter>

#include "app/model/AppModel.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {
constexpr int kPadX = 18;
constexpr int kPadY = 9;
}  // namespace

ToastView::ToastView(AppModel& model, Clock& clock, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock(clock) {
    setObjectName(QStringLiteral("toast"));
    setAccessibleName(QStringLiteral("Notification"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(theme::pixelFont(font(), 12, QFont::Medium));
    hide();
    parent->installEventFilter(this);
    connect(&m_model, &AppModel::toastChanged, this, &ToastView::showToast);
    showToast();
}

ToastView::~ToastView() {
    if (m_clear) m_clock.cancel(m_clear);
}

void ToastView::showToast() {
    const std::optional<QString>& toast = m_model.toast();
    if (!toast) {
        if (m_clear) m_clock.cancel(m_clear);
        m_clear = 0;
        hide();
        return;
    }
    m_text = *toast;
    setAccessibleDescription(m_text);
    // The time counts from the first text: a replacement only changes the words.
    if (!m_clear)
        m_clear = m_clock.schedule(kLifetime, [this] {
            m_clear = 0;
            m_model.setToast(std::nullopt);
        });
    place();
    show();
    raise();
    update();
}

QSize ToastView::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void ToastView::place() {
    const QWidget* area = parentWidget();
    const QSize size = sizeHint().boundedTo(QSize(area->width() - 2 * kLift, sizeHint().height()));
    setGeometry((area->width() - size.width()) / 2, area->height() - kLift - size.height(),
                size.width(), size.height());
}

bool ToastView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75f));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::white);
    const QString shown =
        QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width() - 2 * kPadX);
    painter.drawText(rect().adjusted(kPadX, 0, -kPadX, 0), Qt::AlignCenter, shown);
}

}  // namespace mirvo::app
