#pragma once
// The colour-and-thickness popover of the screenshot editor: the palette and the three line
// weights; a choice sets what new marks get (and restyles the selected mark) and leaves the
// popover open. A popup window that closes on a click outside it. GUI thread only.
#include <QFrame>

namespace mirvo::app {

class ShotEditor;

class StylePopover final : public QFrame {
    Q_OBJECT

  public:
    explicit StylePopover(ShotEditor& editor, QWidget* parent = nullptr);

    // Opens it with its top edge centred under `anchor`'s bottom edge.
    void popUpUnder(const QWidget& anchor);

  signals:
    void closed();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    ShotEditor& m_editor;
};

}  // namespace mirvo::app
