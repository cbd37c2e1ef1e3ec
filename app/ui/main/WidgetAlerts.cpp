#include "WidgetAlerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace mirvo::app {

int WidgetAlerts::runAlert(const Alert& alert) {
    activateApplication();
    QMessageBox box(QMessageBox::Warning, QString(), alert.message, QMessageBox::NoButton,
                    m_window);
    // The message quotes outside text such as a recording's title.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(alert.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.push_back(box.addButton(
            alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    // Escape and the window's close button answer with the last button, the one that backs out.
    if (buttons.size() > 1) box.setEscapeButton(buttons.back());
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return int(i);
    return -1;
}

void WidgetAlerts::activateApplication() {
    if (!m_window) return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace mirvo::app
