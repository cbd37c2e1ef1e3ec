#pragma once
// One line of plain text shortened with "…" where it does not fit (at its end, middle or start,
// as made), instead of widening its row; text() stays the whole text. GUI thread only.
#include <QLabel>

namespace mirvo::app {

class ElidedLabel final : public QLabel {
    Q_OBJECT

  public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Qt::TextElideMode m_mode;
};

}  // namespace mirvo::app
