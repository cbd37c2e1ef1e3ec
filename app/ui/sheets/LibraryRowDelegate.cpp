#include "app/ui/sheets/LibraryRowDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/sheets/LibraryListModel.h"

namespace mirvo::app {

namespace {

constexpr qreal kHighlightRadius = 7;
constexpr int kSealGap = 10;  // between the text column and the seal
constexpr int kRowInset = 4;  // above and below, between the highlight and the row's margin

}  // namespace

LibraryRowDelegate::LibraryRowDelegate(const QFont& base, QObject* parent)
    : QStyledItemDelegate(parent),
      m_name(theme::pixelFont(base, 12, QFont::Medium)),
      m_detail(theme::captionFont(base)) {
    // The row's margin inside the highlight, which keeps a list's usual inset off the text.
    m_height = 2 * (kRowMargin + kRowInset) + QFontMetrics(m_name).height() + kLineSpacing +
               QFontMetrics(m_detail).height();
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), m_height};
}

QRect LibraryRowDelegate::sealRect(const QRect& row) {
    return {row.right() - kInset - kPadding - kSeal + 1, row.center().y() - kSeal / 2 + 1, kSeal,
            kSeal};
}

const QPixmap& LibraryRowDelegate::seal(qreal ratio) const {
    if (m_seal.isNull() || m_seal.devicePixelRatio() != ratio)
        m_seal = IconSet::pixmap(IconSet::Symbol::checkmarkSealFill, QSize(kSeal, kSeal), ratio,
                                 theme::doneGreen());
    return m_seal;
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF highlight = QRectF(row).adjusted(kInset, 1, -kInset, -1);
    if (option.state & QStyle::State_Selected) {
        QColor fill = theme::accentA();
        fill.setAlphaF(0.34f);
        QPainterPath shape;
        shape.addRoundedRect(highlight, kHighlightRadius, kHighlightRadius);
        painter->fillPath(shape, fill);
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath shape;
        shape.addRoundedRect(highlight, kHighlightRadius, kHighlightRadius);
        painter->fillPath(shape, theme::cardFill());
    }

    const bool exported = index.data(LibraryListModel::ExportedRole).toBool();
    const int left = row.left() + kInset + kPadding;
    int right = row.right() - kInset - kPadding;
    if (exported) {
        const QRect at = sealRect(row);
        painter->drawPixmap(at, seal(painter->device()->devicePixelRatioF()));
        right = at.left() - kSealGap;
    }
    const int width = std::max(0, right - left + 1);
    const QFontMetrics nameMetrics(m_name);
    const QFontMetrics detailMetrics(m_detail);
    const int textHeight = nameMetrics.height() + kLineSpacing + detailMetrics.height();
    const int top = row.top() + (row.height() - textHeight) / 2;
    painter->setFont(m_name);
    painter->setPen(Qt::white);
    painter->drawText(QRect(left, top, width, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    painter->setFont(m_detail);
    painter->setPen(theme::secondaryText());
    const QString detail = index.data(LibraryListModel::DetailRole).toString();
    painter->drawText(
        QRect(left, top + nameMetrics.height() + kLineSpacing, width, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, width));
    painter->restore();
}

bool LibraryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return false;
    if (index.data(LibraryListModel::ExportedRole).toBool() &&
        sealRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Exported"), view->viewport(),
                           sealRect(option.rect));
        return true;
    }
    QToolTip::hideText();
    return true;
}

}  // namespace mirvo::app
