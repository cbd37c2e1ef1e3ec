#include "app/ui/kit/SegmentedPicker.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 5;
constexpr qreal kInset = 2;  // the chosen segment's mark inside the capsule
// Dimmed, the chosen mark must still stand apart from the other segments' faint fill.
constexpr qreal kDisabledMarkOpacity = 0.5;
constexpr qreal kDisabledTextOpacity = 0.45;

// A segment takes the clicks, the focus and the accessible name; the picker draws it.
class Segment final : public QAbstractButton {
  public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // A ring drawn for the focus a window hands its first control would read as a second choice:
    // only focus reached by the keyboard is shown.
    bool keyboardFocus = false;

  protected:
    void paintEvent(QPaintEvent*) override {}
    // The picker repaints the segments whenever one changes.
    void checkStateSet() override {
        QAbstractButton::checkStateSet();
        parentWidget()->update();
    }
    void nextCheckState() override {
        QAbstractButton::nextCheckState();
        parentWidget()->update();
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        const Qt::FocusReason reason = event->reason();
        keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::ShortcutFocusReason;
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        keyboardFocus = false;
        parentWidget()->update();
    }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
    setFont(theme::pixelFont(font(), 12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_group->setExclusive(true);
    for (const QString& label : labels) {
        auto* segment = new Segment(label, this);
        m_group->addButton(segment, int(m_segments.size()));
        m_segments.push_back(segment);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == m_current) return;
        m_current = index;
        emit chosen(index);
    });
    placeSegments();
}

int SegmentedPicker::currentIndex() const {
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    m_current = index >= 0 && index < count() ? index : -1;
    if (m_current >= 0) {
        m_segments[size_t(m_current)]->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group keeps one button checked; only a group that is not lets go of it.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    update();
}

QSize SegmentedPicker::segmentSize() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QAbstractButton* segment : m_segments)
        widest = std::max(widest, metrics.horizontalAdvance(segment->text()));
    return {widest + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

QSize SegmentedPicker::sizeHint() const {
    const QSize segment = segmentSize();
    return {segment.width() * std::max(count(), 1), segment.height()};
}

void SegmentedPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSegments();
}

void SegmentedPicker::placeSegments() {
    const int n = std::max(count(), 1);
    for (int i = 0; i < count(); ++i) {
        const int left = width() * i / n;
        m_segments[size_t(i)]->setGeometry(left, 0, width() * (i + 1) / n - left, height());
    }
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(7.0, capsule.height() / 2);
    painter.setPen(QPen(theme::white(0.12), 1));
    painter.setBrush(theme::white(0.06));
    painter.drawRoundedRect(capsule, radius, radius);

    const bool enabled = isEnabled();
    const int current = currentIndex();
    painter.setFont(font());
    for (int i = 0; i < count(); ++i) {
        const QAbstractButton* segment = m_segments[size_t(i)];
        const QRectF area = QRectF(segment->geometry());
        // Hairlines between two segments that are both unmarked.
        if (i > 0 && i != current && i - 1 != current) {
            painter.setPen(QPen(theme::white(0.12), 1));
            painter.drawLine(QPointF(area.left(), area.top() + 5),
                             QPointF(area.left(), area.bottom() - 5));
        }
        const QRectF inner = area.adjusted(kInset, kInset, -kInset, -kInset);
        if (i == current) {
            QLinearGradient fill(inner.topLeft(), inner.bottomRight());
            fill.setColorAt(0, theme::accentA());
            fill.setColorAt(1, theme::accentB());
            painter.setOpacity(enabled ? 1 : kDisabledMarkOpacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(inner, radius - kInset, radius - kInset);
            painter.setOpacity(1);
        }
        if (segment->hasFocus() && static_cast<const Segment*>(segment)->keyboardFocus) {
            painter.setPen(QPen(theme::accentB(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(inner, radius - kInset, radius - kInset);
        }
        QColor text = i == current ? QColor(Qt::white) : theme::white(0.78);
        if (!enabled)
            text.setAlphaF(float(text.alphaF() * (i == current ? 0.8 : kDisabledTextOpacity)));
        painter.setPen(text);
        painter.drawText(area, Qt::AlignCenter, segment->text());
    }
}

}  // namespace mirvo::app
