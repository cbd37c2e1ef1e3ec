#pragma once
// The small pop-up in which the user corrects one caption: its span as a header, a text field
// that grows with the text, "Remove caption" and "Save". Return saves and Shift+Return breaks the
// line; Escape or a click outside closes it and stores nothing. It only reports what the user
// chose; its owner stores. GUI thread only.
#include <QFrame>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace mirvo::app {

class CaptionEditor final : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kFieldWidth = 300;
    static constexpr int kMostLines = 8;  // the field scrolls beyond

    // A pop-up over `parent`'s window, not shown yet.
    CaptionEditor(const QString& header, const QString& text, QWidget* parent);

    QString draft() const;
    QPlainTextEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }

  signals:
    void saved(const QString& draft);
    void removed();
    // Closed without Save or Remove.
    void dismissed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void finish(bool remove);
    void fitField();

    QPlainTextEdit* m_field;
    QPushButton* m_save;
    QPushButton* m_remove;
    bool m_finished = false;
};

}  // namespace mirvo::app
