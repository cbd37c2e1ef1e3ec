#pragma once
// One chip of the music controls: a small symbol and a one-line label side by side, centred on a
// capsule as wide as its column; the accent form is tinted with the accent colour, the chosen
// form filled with it. Shows itself
// dimmed when disabled. GUI thread only.
#include <QAbstractButton>

#include "app/ui/kit/IconSet.h"

namespace mirvo::app {

class MusicChip final : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kPadX = 8;
    static constexpr int kPadY = 5;
    static constexpr int kSpacing = 5;
    static constexpr int kIconPixels = 10;
    static constexpr int kTextPixels = 11;

    MusicChip(const QString& text, IconSet::Symbol icon, bool accent, QWidget* parent = nullptr);

    bool accent() const { return m_accent; }
    // The chip of the track that plays: drawn in the accent colour.
    bool chosen() const { return m_chosen; }
    void setChosen(bool chosen);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    IconSet::Symbol m_icon;
    bool m_accent;
    bool m_chosen = false;
};

}  // namespace mirvo::app
