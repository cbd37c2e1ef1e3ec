#pragma once
// Paints one row of the library list, with no widget per row: the recording's name over its
// detail line, and a green seal at the trailing edge when it has been exported (help "Exported").
// The selected row sits on an accent highlight, a row under the pointer on a faint one. GUI
// thread only.
#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace mirvo::app {

class LibraryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kRowMargin = 3;    // above and below the text column
    static constexpr int kLineSpacing = 2;  // between the name and the detail line
    static constexpr int kInset = 6;        // between the list's edge and the highlight
    static constexpr int kPadding = 10;     // between the highlight's edge and the content
    static constexpr int kSeal = 15;

    // `base`: the list's font, from which the row's two sizes are made.
    explicit LibraryRowDelegate(const QFont& base, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the seal of the row in `row` is drawn.
    static QRect sealRect(const QRect& row);

  private:
    const QPixmap& seal(qreal ratio) const;

    QFont m_name;
    QFont m_detail;
    int m_height;
    mutable QPixmap m_seal;  // at the last pixel ratio drawn
};

}  // namespace mirvo::app
