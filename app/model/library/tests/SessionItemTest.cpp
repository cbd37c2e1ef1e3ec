#include <gtest/gtest.h>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/model/library/SessionItem.h"

namespace mirvo::app {
namespace {

TEST(SessionItemTexts, DurationRoundsToWholeSecondsWithoutAnIntegerCast) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {42.6, "43s"},
        {0.4, "0s"},
        {0.5, "1s"},
        {-0.2, "0s"},  // never "-0s"
        {59.9, "60s"},
        {3e9, "3000000000s"},              // past 32 bits
        {1e20, "100000000000000000000s"},  // past 64 bits: printed 0s once
    };
    for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

TEST(SessionItemTexts, WholeSecondsTruncateTowardZero) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {59.9, "59"},
        {125, "125"},
        {0.99, "0"},
        {-0.5, "0"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::max(), nullptr},
    };
    for (const auto& c : cases) {
        const QString text = wholeSecondsText(c.seconds);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.seconds;
        } else {
            EXPECT_EQ(text.size(), 309);  // every digit of the largest double
            EXPECT_TRUE(text.startsWith(u"17976931348623157"));
        }
    }
}

// Qt has no medium date: the locale's long date loses its weekday wherever it stands and
// abbreviates its month.
TEST(SessionItemTexts, DateTextHasTheAbbreviatedMonthAndShortTimeOfTheLocale) {
    const QDateTime local(QDate(2025, 12, 14), QTime(13, 42, 30));
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Dec 14, 2025 1:42 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "14. Dez. 2025 13:42"},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "2025. dec. 14. 13:42"},  // weekday last
        {QLocale(QLocale::Japanese, QLocale::Japan), "2025年12月14日 13:42"},     // no separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(local, c.locale).toStdString(), c.text) << c.locale.name().toStdString();
    // Shown in local time, whatever zone the date came in.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(dateText(local.toUTC(), english), dateText(local, english));
}

TEST(SessionItemTexts, DateTextIsInTheSystemTimeZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime noon(QDate(2025, 12, 14), QTime(12, 0), Qt::UTC);
    const QString winter = dateText(noon, german);
    const QString summer = dateText(noon.addMonths(-6), german);
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    EXPECT_EQ(winter.toStdString(), "14. Dez. 2025 13:00");
    EXPECT_EQ(summer.toStdString(), "14. Juni 2025 14:00");
}

// A scan or a search formats all its dates with one formatter, which keeps the last day's text:
// each date still shows its own local day, also where two dates share a day in UTC only.
TEST(SessionItemTexts, OneFormatterGivesEveryDateItsOwnLocalDay) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::UTC);
    };
    const struct {
        QDateTime date;
        const char* text;
    } cases[] = {
        {utc(12, 14, 22, 30), "14. Dez. 2025 23:30"},
        {utc(12, 14, 23, 30), "15. Dez. 2025 00:30"},  // the same UTC day, the next local one
        {utc(12, 15, 8, 0), "15. Dez. 2025 09:00"},
        {utc(6, 14, 22, 30), "15. Juni 2025 00:30"},  // summer time
        {utc(12, 14, 22, 59), "14. Dez. 2025 23:59"},
    };
    const DateTextFormat format(QLocale(QLocale::German, QLocale::Germany));
    std::vector<std::string> texts;
    for (const auto& c : cases) texts.push_back(format(c.date).toStdString());
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(texts[i], cases[i].text);
}

TEST(SessionItemTexts, TrimBlanksKeepsLineBreaks) {
    EXPECT_EQ(trimBlanks(QStringLiteral(" \tDemo \t")), u"Demo");
    EXPECT_EQ(trimBlanks(QStringLiteral(" Demo\n")), u"Demo\n");
    EXPECT_EQ(trimBlanks(QStringLiteral("   ")), u"");
}

TEST(SessionItemTexts, DefaultExportFileLiesBesideTheBundle) {
    EXPECT_EQ(defaultExportFile("/v/Mirvo/2025-03-07T14-05-09Z.mirvo"),
              "/v/Mirvo/2025-03-07T14-05-09Z.mp4");
}

}  // namespace
}  // namespace mirvo::app
