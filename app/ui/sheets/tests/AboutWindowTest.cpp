#include "app/ui/sheets/AboutWindow.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <vector>

namespace mirvo::app {
namespace {

const BuildInfo kRelease{QStringLiteral("1.4.2"), QStringLiteral("57"),
                         QStringLiteral("mirvo.test"), QStringLiteral("https://maker.test/")};

std::vector<QString> texts(const QWidget& window) {
    std::vector<QString> found;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty()) found.push_back(label->text());
    return found;
}

TEST(AboutWindow, ShowsOneWindowAgainWhereItWasLeft) {
    QWidget owner;
    AboutWindow& first = AboutWindow::present(owner, kRelease);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.windowTitle(), QStringLiteral("About Mirvo"));
    EXPECT_EQ(first.width(), AboutWindow::kWidth);
    EXPECT_GE(first.height(), AboutWindow::kHeight);
    EXPECT_EQ(first.minimumSize(), first.maximumSize()) << "not resizable";
    // Every line is shown whole: none overlaps the next.
    const auto shown = first.findChildren<QLabel*>();
    for (const QLabel* a : shown)
        for (const QLabel* b : shown)
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->text().toStdString() << " / " << b->text().toStdString();
            }
    first.move(first.pos() + QPoint(40, 30));
    const QPoint left = first.pos();
    EXPECT_TRUE(first.close());
    EXPECT_FALSE(first.isVisible());

    AboutWindow& again = AboutWindow::present(owner, kRelease);
    EXPECT_EQ(&again, &first);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.pos(), left);
    EXPECT_EQ(owner.findChildren<AboutWindow*>().size(), 1);
}

TEST(AboutWindow, ShowsTheVersionAndTheTextsAsPlainText) {
    QWidget owner;
    const AboutWindow& release = AboutWindow::present(owner, kRelease);
    const auto shown = texts(release);
    for (const QString& expected :
         {QStringLiteral("Mirvo"), QStringLiteral("The screen recorder that edits itself."),
          QStringLiteral("Version 1.4.2 (57)"),
          QStringLiteral("Recording, editing, transcription, and AI run entirely on this "
                         "computer.")})
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end())
            << expected.toStdString();
    for (const QLabel* label : release.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), label->text().isEmpty() ? Qt::AutoText : Qt::PlainText)
            << label->text().toStdString();

    QWidget other;
    const AboutWindow& dev = AboutWindow::present(other, BuildInfo{});
    EXPECT_EQ(dev.findChild<QLabel*>(QStringLiteral("version"))->text(),
              QStringLiteral("Version dev (0)"));
    EXPECT_TRUE(dev.findChildren<QPushButton*>().isEmpty()) << "no host, no maker: no links";
}

TEST(AboutWindow, LinksOpenTheirAddressesUnderAPointingHand) {
    QWidget owner;
    std::vector<QUrl> opened;
    const AboutWindow& window = AboutWindow::present(
        owner, kRelease, [&opened](const QUrl& url) { opened.push_back(url); });
    const auto links = window.findChildren<QPushButton*>();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0]->text(), QStringLiteral("mirvo.test"));
    for (QPushButton* link : links) {
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
    }
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://mirvo.test/")),
                                         QUrl(QStringLiteral("https://maker.test/"))}));
}

}  // namespace
}  // namespace mirvo::app
