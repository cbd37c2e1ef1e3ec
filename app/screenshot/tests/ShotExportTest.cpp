#include "app/screenshot/ShotExport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

namespace mirvo::app {
namespace {

TEST(ShotExport, FileNamesHoldTheMinuteInTheLocalesOrderAndNoPathCharacters) {
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        // A 12-hour clock keeps its hour but not its marker.
        {"en_US", "Mirvo 03-07-2026 02.05.png"},
        {"de_DE", "Mirvo 07.03.2026 14.05.png"},
        {"fr_FR", "Mirvo 07-03-2026 14.05.png"},
        // The locale's own calendar counts the year.
        {"th_TH", "Mirvo 07-03-2569 14.05.png"},
    };
    for (const auto& c : cases) {
        const QString name = ShotExport::fileName(when, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.locale;
        EXPECT_FALSE(name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/')));
    }
    // The time is read in the zone it was taken in, whatever this process's zone.
    EXPECT_EQ(ShotExport::fileName(QDateTime(QDate(2026, 3, 7), QTime(23, 5), QTimeZone(9 * 3600)),
                                   QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("Mirvo 07.03.2026 23.05.png"));
    // The same minute gives the same name; midnight on a 12-hour clock reads 12.
    EXPECT_EQ(ShotExport::fileName(QDateTime(QDate(2026, 3, 7), QTime(0, 5, 59)),
                                   QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Mirvo 03-07-2026 12.05.png"));
    for (const QLocale& locale : {QLocale(QLocale::Japanese), QLocale(QLocale::Korean),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        const QString name = ShotExport::fileName(when, locale);
        EXPECT_FALSE(name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/')))
            << name.toStdString();
        for (const QChar c : name) EXPECT_NE(c.category(), QChar::Other_Control);
    }
}

TEST(ShotExport, DragDataIsMadeOnlyWhenAskedAndOffersThePngAndAFile) {
    QTemporaryDir folder;
    QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    ShotExportMime data({QStringLiteral("Mirvo 07.03.2026 14.05.png"), picture, 2}, folder.path());
    EXPECT_EQ(data.formats(),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("text/uri-list")}));
    const QString file = folder.filePath(QStringLiteral("Mirvo 07.03.2026 14.05.png"));
    EXPECT_FALSE(QFile::exists(file)) << "nothing written before a receiver asks";

    const QImage png = QImage::fromData(data.data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(png.size(), QSize(30, 20));
    EXPECT_EQ(png.pixelColor(5, 5), QColor(Qt::blue));
    ASSERT_EQ(data.urls().size(), 1);
    EXPECT_EQ(data.urls()[0].toLocalFile(), file);
    EXPECT_EQ(QImage(file).size(), QSize(30, 20));
}

}  // namespace
}  // namespace mirvo::app
