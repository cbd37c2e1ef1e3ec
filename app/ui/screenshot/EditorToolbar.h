#pragma once
// The screenshot editor's toolbar row: the tool strip, the colour-and-thickness button with its
// popover, undo, redo, delete, "Uncrop", the note of the last copy or save, the drag handle,
// share, "Copy" and "Save…". It shows the editor's state and runs its commands; the ways out
// (copy, save, share, drag) it hands to the window. GUI thread only.
#include <QWidget>
#include <array>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace mirvo::app {

class ShotEditor;
class StylePopover;

class EditorToolbar final : public QWidget {
    Q_OBJECT

  public:
    explicit EditorToolbar(ShotEditor& editor, QWidget* parent = nullptr);

    // Shows the editor's present state.
    void refresh();
    // Whether the style popover is open.
    bool styleShown() const;

  signals:
    void copyRequested();
    void saveRequested();
    // The share button was pressed; `anchor` is the button, to open a menu under.
    void shareRequested(QWidget* anchor);
    // The drag handle was dragged.
    void dragRequested();

  private:
    QWidget* makeToolStrip();
    void toggleStyle();

    ShotEditor& m_editor;
    std::array<QToolButton*, 12> m_tools{};
    QAbstractButton* m_styleButton = nullptr;
    StylePopover* m_popover = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_uncrop = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace mirvo::app
