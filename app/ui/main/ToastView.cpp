#include "app/ui/main/ToastView.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <algorithm>

#include "app/model/render/ExportJobs.h"
#include "app/model/system/AppStatus.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {
constexpr int kPadX = 18;
constexpr int kPadY = 9;
constexpr int kButtonGap = 12;
constexpr int kButtonInset = 5;
}  // namespace

ToastView::ToastView(AppStatus& status, ExportJobs& jobs, Clock& clock, QWidget* parent)
    : QWidget(parent), m_status(status), m_clock(clock) {
    setObjectName(QStringLiteral("toast"));
    setAccessibleName(QStringLiteral("Notification"));
    setFont(theme::pixelFont(font(), 12, QFont::Medium));
    m_showInFolder = new GlowButton(QStringLiteral("Show in Folder"), false, this);
    m_showInFolder->setObjectName(QStringLiteral("toastShowInFolder"));
    m_showInFolder->setAccessibleName(m_showInFolder->text());
    m_showInFolder->setFont(theme::pixelFont(font(), 12, QFont::DemiBold));
    m_showInFolder->hide();
    connect(m_showInFolder, &QAbstractButton::clicked, &jobs, &ExportJobs::showToastFileInFolder);
    hide();
    parent->installEventFilter(this);
    connect(&m_status, &AppStatus::toastChanged, this, &ToastView::showToast);
    showToast();
}

ToastView::~ToastView() {
    if (m_clear) m_clock.cancel(m_clear);
}

void ToastView::showToast() {
    const std::optional<QString>& toast = m_status.toast();
    if (!toast) {
        if (m_clear) m_clock.cancel(m_clear);
        m_clear = 0;
        hide();
        return;
    }
    const std::optional<std::filesystem::path>& file = m_status.toastFile();
    // What a screen reader says is the confirmation itself; the button says which file it shows.
    setAccessibleDescription(*toast);
    m_text = *toast;
    if (file) {
        const QString name = QFile::decodeName(file->filename().c_str());
        m_text += QStringLiteral(" · ") + name;
        m_showInFolder->setAccessibleDescription(name);
    }
    m_showInFolder->setVisible(file.has_value());
    // Without a button the capsule lets clicks through to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !file);
    // The time counts from the first text: a replacement only changes the words.
    if (!m_clear)
        m_clear = m_clock.schedule(file ? kFileLifetime : kLifetime, [this] {
            m_clear = 0;
            m_status.setToast(std::nullopt);
        });
    place();
    show();
    raise();
    update();
}

QSize ToastView::sizeHint() const {
    const QFontMetrics metrics(font());
    QSize size(metrics.horizontalAdvance(m_text) + 2 * kPadX, metrics.height() + 2 * kPadY);
    if (!m_showInFolder->isHidden()) {
        const QSize button = m_showInFolder->sizeHint();
        size.rwidth() += kButtonGap + button.width() - kPadX + kButtonInset;
        size.setHeight(std::max(size.height(), button.height() + 2 * kButtonInset));
    }
    return size;
}

void ToastView::place() {
    const QWidget* area = parentWidget();
    const QSize size = sizeHint().boundedTo(QSize(area->width() - 2 * kLift, sizeHint().height()));
    setGeometry((area->width() - size.width()) / 2, area->height() - kLift - size.height(),
                size.width(), size.height());
    const QSize button = m_showInFolder->sizeHint();
    m_showInFolder->setGeometry(width() - kButtonInset - button.width(),
                                (height() - button.height()) / 2, button.width(), button.height());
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
    // The words keep to the left of the button, which keeps its whole size.
    const QRect words = m_showInFolder->isHidden()
                            ? rect().adjusted(kPadX, 0, -kPadX, 0)
                            : QRect(kPadX, 0, m_showInFolder->x() - kButtonGap - kPadX, height());
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideMiddle, words.width());
    painter.drawText(words, Qt::AlignCenter, shown);
}

}  // namespace mirvo::app
