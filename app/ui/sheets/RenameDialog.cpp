#include "RenameDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kMargin = 20;
constexpr int kSpacing = 14;

// The application's own buttons, as on the other sheets.
GlowButton* button(const QString& text, bool prominent, QWidget* parent) {
    auto* button = new GlowButton(text, prominent, parent);
    button->setObjectName(text.toLower());
    button->setAccessibleName(text);
    return button;
}

}  // namespace

RenameDialog::RenameDialog(const SessionItem& item, QWidget* parent) : QDialog(parent) {
    const QString heading = QStringLiteral("Rename recording");
    setWindowTitle(heading);
    AppBackground* background = AppBackground::underSheet(*this, kWidth);
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);

    // In the sheet's own text colour, which the window it belongs to gives it.
    auto* title = new QLabel(background);
    title->setTextFormat(Qt::PlainText);
    title->setText(heading);
    title->setFont(theme::pixelFont(font(), 13, QFont::DemiBold));
    layout->addWidget(title);

    m_title = new QLineEdit(item.title.value_or(QString()), background);
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setPlaceholderText(dateText(item.date));
    m_title->selectAll();
    layout->addWidget(m_title);

    QLabel* note =
        theme::plainLabel(QStringLiteral("Leave it empty to go back to the recording date."),
                          theme::captionFont(font()), theme::secondaryText(), background);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    GlowButton* cancel = button(QStringLiteral("Cancel"), false, background);
    m_save = button(QStringLiteral("Save"), true, background);
    row->addWidget(cancel);
    row->addWidget(m_save);
    layout->addLayout(row);

    // Escape rejects any dialog by itself.
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        emit saved(m_title->text());
        accept();
    });
    m_title->setFocus();
}

void RenameDialog::keyPressEvent(QKeyEvent* event) {
    // Save stands in for a default button, which only push buttons can be: Return belongs to it
    // wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_save->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString RenameDialog::title() const {
    return m_title->text();
}

}  // namespace mirvo::app
