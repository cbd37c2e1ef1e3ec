#include "RenameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvo::app {

RenameDialog::RenameDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Rename Recording"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Title:"), this);
    m_title = new QLineEdit(this);
    m_title->setAccessibleName(QStringLiteral("Title"));
    label->setBuddy(m_title);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QDialogButtonBox::Save);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    save->setAccessibleName(QStringLiteral("Save"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    save->setDefault(true);
    layout->addWidget(label);
    layout->addWidget(m_title);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(420);
}

void RenameDialog::setRecording(const QString& title, const QString& name) {
    m_title->setText(title);
    m_title->setPlaceholderText(name);
    m_title->selectAll();
    m_title->setFocus();
}

QString RenameDialog::title() const {
    return m_title->text();
}

}  // namespace mirvo::app
