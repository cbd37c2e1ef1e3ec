#include "RenameDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kMargin = 20;
constexpr int kSpacing = 14;

QPushButton* button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Return belongs to Save wherever the focus is, as on every sheet; a focused Cancel must not
    // take it over.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

RenameDialog::RenameDialog(const SessionItem& item, QWidget* parent) : QDialog(parent) {
    const QString heading = QStringLiteral("Rename recording");
    setWindowTitle(heading);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);

    // In the sheet's own text colour, which the window it belongs to gives it.
    auto* title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setText(heading);
    title->setFont(theme::pixelFont(font(), 13, QFont::DemiBold));
    layout->addWidget(title);

    m_title = new QLineEdit(item.title.value_or(QString()), this);
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setPlaceholderText(dateText(item.date));
    m_title->selectAll();
    layout->addWidget(m_title);

    QLabel* note =
        theme::plainLabel(QStringLiteral("Leave it empty to go back to the recording date."),
                          theme::captionFont(font()), theme::secondaryText(), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = button(QStringLiteral("Cancel"), this);
    QPushButton* save = button(QStringLiteral("Save"), this);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);

    // Escape rejects any dialog by itself.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        emit saved(m_title->text());
        accept();
    });

    setFixedSize(kWidth, layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth)
                                                     : layout->totalSizeHint().height());
    m_title->setFocus();
}

QString RenameDialog::title() const {
    return m_title->text();
}

}  // namespace mirvo::app
