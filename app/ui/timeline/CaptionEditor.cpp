#include "app/ui/timeline/CaptionEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ui/kit/Theme.h"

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
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap instead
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
    // Measured from the text rather than the document's layout, which is not laid out at the
    // field's width until the pop-up first shows.
    const QFontMetrics metrics(m_field->font());
    const int margin = int(std::ceil(m_field->document()->documentMargin()));
    const int frame = 2 * m_field->frameWidth();
    const int textWidth = kFieldWidth - frame - 2 * margin;
    QString text = m_field->toPlainText();
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('x');
    const int textHeight =
        metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text).height();
    const int lines =
        std::clamp((textHeight + metrics.lineSpacing() - 1) / metrics.lineSpacing(), 1, kMostLines);
    m_field->setFixedHeight(lines * metrics.lineSpacing() + frame + 2 * margin);
    // A field grown to the text needs no scroll bar (the plain-text layout asks for one by a few
    // pixels and would show its arrows beside a single line); only a longer text scrolls.
    m_field->setVerticalScrollBarPolicy(textHeight > kMostLines * metrics.lineSpacing()
                                            ? Qt::ScrollBarAsNeeded
                                            : Qt::ScrollBarAlwaysOff);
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
