#include "app/ui/capture/WindowGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kCardPadding = 8;
constexpr int kCardSpacing = 6;
constexpr int kPictureHeight = 110;
constexpr qreal kCardCorner = 12;
constexpr qreal kPictureCorner = 8;
constexpr int kSymbolSide = 30;

QFont nameFont(const QFont& base) {
    return theme::pixelFont(theme::captionFont(base), 11, QFont::Medium);
}

QString titleLine(const QString& title) {
    return title.isEmpty() ? QStringLiteral("—") : title;
}

QPainterPath rounded(const QRectF& rect, qreal corner) {
    QPainterPath path;
    path.addRoundedRect(rect, corner, corner);
    return path;
}

}  // namespace

int WindowGridGeometry::columns() const {
    const int inner = width - 2 * kPadding;
    return std::max(1, (inner + kSpacing) / (kMinColumn + kSpacing));
}

QRect WindowGridGeometry::card(int index) const {
    const int n = columns();
    const int inner = width - 2 * kPadding;
    const int column = index % n, row = index / n;
    // Spread the spare width over the columns; the left-over pixels go to the first ones, so the
    // grid fills the row exactly.
    const int base = (inner - (n - 1) * kSpacing) / n, extra = (inner - (n - 1) * kSpacing) % n;
    const int x = kPadding + column * (base + kSpacing) + std::min(column, extra);
    const int w = base + (column < extra ? 1 : 0);
    return {x, kPadding + row * (cardHeight + kSpacing), std::max(w, 1), cardHeight};
}

int WindowGridGeometry::contentHeight(int count) const {
    if (count <= 0) return 0;
    const int rows = (count + columns() - 1) / columns();
    return 2 * kPadding + rows * cardHeight + (rows - 1) * kSpacing;
}

int WindowGridGeometry::cardAt(QPoint point, int count) const {
    for (int i = 0; i < count; ++i)
        if (card(i).contains(point)) return i;
    return -1;
}

WindowGrid::WindowGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(20);
    theme::thinScrollBar(*verticalScrollBar());
}

void WindowGrid::setWindows(std::vector<PickableWindow> windows) {
    m_windows = std::move(windows);
    m_pressed = -1;
    m_hovered = cardAt(viewport()->mapFromGlobal(QCursor::pos()));
    updateScrollRange();
    viewport()->update();
}

WindowGridGeometry WindowGrid::geometry() const {
    const QFontMetrics name(nameFont(font())), title(theme::caption2Font(font()));
    return {viewport()->width(),
            2 * kCardPadding + kPictureHeight + 2 * kCardSpacing + name.height() + title.height()};
}

QString WindowGrid::shownTitle(int index) const {
    return titleLine(m_windows.at(std::size_t(index)).title);
}

int WindowGrid::cardAt(QPoint viewportPoint) const {
    if (!viewport()->rect().contains(viewportPoint)) return -1;
    return geometry().cardAt(viewportPoint + QPoint(0, verticalScrollBar()->value()),
                             int(m_windows.size()));
}

void WindowGrid::updateScrollRange() {
    const int content = geometry().contentHeight(int(m_windows.size()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void WindowGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void WindowGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const WindowGridGeometry g = geometry();
    const int offset = verticalScrollBar()->value();
    for (int i = 0; i < int(m_windows.size()); ++i) {
        const QRect card = g.card(i).translated(0, -offset);
        if (card.bottom() < 0 || card.top() > viewport()->height()) continue;
        paintCard(painter, card, m_windows[std::size_t(i)], i == m_hovered, i == m_pressed);
    }
}

void WindowGrid::paintCard(QPainter& painter, const QRect& card, const PickableWindow& window,
                           bool hovered, bool pressed) const {
    painter.setPen(Qt::NoPen);
    // A pressed card dims, as a plain button does; a card under the pointer lifts a little.
    painter.setBrush(theme::white(pressed ? 0.02 : hovered ? 0.08 : 0.04));
    painter.drawPath(rounded(card, kCardCorner));

    const QRect frame(card.left() + kCardPadding, card.top() + kCardPadding,
                      card.width() - 2 * kCardPadding, kPictureHeight);
    painter.save();
    painter.setClipPath(rounded(frame, kPictureCorner));
    if (!window.thumbnail.isNull()) {
        const QSize fitted = window.thumbnail.size().scaled(frame.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), fitted);
        target.moveCenter(frame.center());
        painter.drawImage(target, window.thumbnail);
    } else {
        painter.setBrush(theme::white(0.06));
        painter.drawPath(rounded(frame, kPictureCorner));
        const qreal ratio = devicePixelRatioF();
        const QPixmap symbol =
            IconSet::pixmap(IconSet::Symbol::macwindow, QSize(kSymbolSide, kSymbolSide), ratio,
                            theme::secondaryText());
        QRect place(0, 0, kSymbolSide, kSymbolSide);
        place.moveCenter(frame.center());
        painter.drawPixmap(place, symbol);
    }
    painter.restore();

    const QFont name = nameFont(font()), title = theme::caption2Font(font());
    const QFontMetrics nameMetrics(name), titleMetrics(title);
    const int textWidth = card.width() - 2 * kCardPadding;
    QRect line(card.left() + kCardPadding, frame.bottom() + 1 + kCardSpacing, textWidth,
               nameMetrics.height());
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                     nameMetrics.elidedText(window.appName, Qt::ElideRight, textWidth));
    line = QRect(line.left(), line.bottom() + 1 + kCardSpacing, textWidth, titleMetrics.height());
    painter.setFont(title);
    painter.setPen(theme::secondaryText());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                     titleMetrics.elidedText(titleLine(window.title), Qt::ElideRight, textWidth));
}

void WindowGrid::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : -1;
    viewport()->update();
}

void WindowGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    viewport()->update();
    // A click is a press and a release on the same card, as with a button.
    if (event->button() != Qt::LeftButton || pressed < 0 ||
        cardAt(event->position().toPoint()) != pressed)
        return;
    emit picked(m_windows[std::size_t(pressed)].id);
}

void WindowGrid::mouseMoveEvent(QMouseEvent* event) {
    const int hovered = cardAt(event->position().toPoint());
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    viewport()->setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void WindowGrid::leaveEvent(QEvent*) {
    m_hovered = -1;
    viewport()->update();
}

}  // namespace mirvo::app
