#include "app/screenshot/ShotExport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <filesystem>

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
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing written before a receiver asks";

    const QImage png = QImage::fromData(data.data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(png.size(), QSize(30, 20));
    EXPECT_EQ(png.pixelColor(5, 5), QColor(Qt::blue));
    ASSERT_EQ(data.urls().size(), 1);
    const QFileInfo file(data.urls()[0].toLocalFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("Mirvo 07.03.2026 14.05.png"));
    EXPECT_EQ(QFileInfo(file.path()).path(), folder.path()) << "in a folder of its own";
    EXPECT_EQ(QImage(file.filePath()).size(), QSize(30, 20));
}

// Two shares of one minute keep both files under the same name; folders of shares older than
// the lifetime go when the next is written, and nothing else in the folder does.
TEST(ShotExport, SharedFilesAreDistinctAndOldOnesAreCleared) {
    QTemporaryDir root;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto picture = [](QColor colour) {
        QImage image(16, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    };
    const QString name = QStringLiteral("Mirvo 07.03.2026 14.05.png");
    const QString first = writeSharedShotFile({name, picture(Qt::red), 1}, root.path(), now);
    const QString second = writeSharedShotFile({name, picture(Qt::green), 1}, root.path(), now);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), name);
    EXPECT_EQ(QFileInfo(second).fileName(), name);
    EXPECT_EQ(QImage(first).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(QImage(second).pixelColor(1, 1), QColor(Qt::green));

    // Folders aged by hand: a share's, one beyond it, and others that are not shares at all.
    const auto age = [](const QString& path, qint64 seconds) {
        const auto when =
            std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
        std::filesystem::last_write_time(path.toStdString(), when);
    };
    QTemporaryDir elsewhere;
    QFile(elsewhere.filePath("keep")).open(QIODevice::WriteOnly);
    QDir(root.path()).mkdir(QStringLiteral("notes"));
    QFile::link(elsewhere.path(), QDir(root.path()).filePath(QStringLiteral("shot-link")));
    const struct {
        QString path;
        qint64 age;
        bool kept;
    } entries[] = {
        {QFileInfo(first).path(), kSharedShotLifetimeSeconds - 3600, true},
        {QFileInfo(second).path(), kSharedShotLifetimeSeconds + 60, false},
        {QDir(root.path()).filePath(QStringLiteral("notes")), 10 * kSharedShotLifetimeSeconds,
         true},
        {elsewhere.path(), 10 * kSharedShotLifetimeSeconds, true},
    };
    for (const auto& e : entries) age(e.path, e.age);
    const QString third = writeSharedShotFile({name, picture(Qt::blue), 1}, root.path(),
                                              QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(third.isEmpty());
    for (const auto& e : entries)
        EXPECT_EQ(QFileInfo::exists(e.path), e.kept) << e.path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("keep"))) << "a link's target is left alone";
}

}  // namespace
}  // namespace mirvo::app
