#include "app/ui/CaptionEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ui/Theme.h"

namespace mirvo::app {

CaptionEditor::CaptionEditor(const QString& header, const QString& text, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      m_field(new QPlainTextEdit(text, this)),
      m_save(new QPushButton(QStringLiteral("Save"), this)),
      m_remove(new QPushButton(QStringLiteral("Remove caption"), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme::panelFill(false));
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);

    auto* title = new QLabel(header, this);
    title->setFont(theme::captionFont(QApplication::font()));
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, theme::secondaryText());
    title->setPalette(secondary);

    m_field->setPlaceholderText(QStringLiteral("Caption"));
    m_field->setFixedWidth(kFieldWidth);
    m_field->setTabChangesFocus(true);
    m_field->installEventFilter(this);
    connect(m_field->document(), &QTextDocument::contentsChanged, this, [this] { fitField(); });
    fitField();
    m_field->moveCursor(QTextCursor::End);

    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_remove, &QPushButton::clicked, this, [this] { finish(true); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(title);
    column->addWidget(m_field);
    column->addLayout(buttons);
    setFocusProxy(m_field);
}

QString CaptionEditor::draft() const {
    return m_field->toPlainText();
}

void CaptionEditor::fitField() {
    // The plain text layout measures the document in lines, wrapped lines included.
    const int lines =
        std::clamp(int(std::ceil(m_field->document()->size().height())), 1, kMostLines);
    const QMargins margins = m_field->contentsMargins();
    const double documentMargin = m_field->document()->documentMargin();
    m_field->setFixedHeight(lines * m_field->fontMetrics().lineSpacing() + margins.top() +
                            margins.bottom() + int(std::ceil(2 * documentMargin)));
}

void CaptionEditor::finish(bool remove) {
    m_finished = true;
    if (remove)
        emit removed();
    else
        emit saved(draft());
    close();
}

bool CaptionEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_field->insertPlainText(QStringLiteral("\n"));
            else
                finish(false);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CaptionEditor::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!m_finished) {
        m_finished = true;
        emit dismissed();
    }
}

}  // namespace mirvo::app
