#include "app/ui/main/WidgetAlerts.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace mirvo::app {
namespace {

// Runs `press` on the alert box once it shows; the alert runs its own event loop meanwhile.
void whenAlertShows(std::function<void(QMessageBox&)> press) {
    QTimer::singleShot(0, [press = std::move(press)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        press(*box);
    });
}

QPushButton* buttonNamed(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// The answer is the index of the button pressed; Return takes the first, Escape backs out with
// the last; the text shows as given.
TEST(WidgetAlerts, AnswersWithTheIndexOfTheButtonPressed) {
    QWidget window;
    window.show();
    WidgetAlerts alerts;
    alerts.setWindow(&window);
    const Alert alert{
        QStringLiteral("Move “<b>Demo</b>” to the Trash?"),
        QStringLiteral("It goes."),
        {QStringLiteral("Move to Trash"), QStringLiteral("Keep"), QStringLiteral("Cancel")}};

    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> press;
        int answer;
    };
    const Case cases[] = {
        {"click the second", [](QMessageBox& box) { buttonNamed(box, "Keep")->click(); }, 1},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 0},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 2},
    };
    for (const Case& c : cases) {
        whenAlertShows([&](QMessageBox& box) {
            EXPECT_EQ(box.text(), alert.message) << c.what;
            EXPECT_EQ(box.textFormat(), Qt::PlainText) << c.what;
            EXPECT_EQ(box.icon(), QMessageBox::Warning) << c.what;
            EXPECT_EQ(box.defaultButton(), buttonNamed(box, "Move to Trash")) << c.what;
            c.press(box);
        });
        EXPECT_EQ(alerts.runAlert(alert), c.answer) << c.what;
    }
}

}  // namespace
}  // namespace mirvo::app
