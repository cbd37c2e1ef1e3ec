#pragma once
// One recording of the library and the texts the library shows for it. Pure values and functions;
// any thread.
#include <filesystem>
#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace mirvo::app {

struct SessionItem {
    std::filesystem::path url;     // the bundle folder; the item's identity
    QString name;                  // the title when it is not empty, else the date text
    std::optional<QString> title;  // trimmed of spaces and tabs; absent when meta.json has none
    QDateTime date;                // when the bundle was made; distantPast() when unknown
    double duration = 0;           // seconds
    std::optional<QString> appName;
    bool hasRender = false;  // the default export file lies beside the bundle

    const std::filesystem::path& id() const noexcept { return url; }
    bool operator==(const SessionItem&) const = default;
};

// The date of a recording whose creation time cannot be read: sorts after every real date.
QDateTime distantPast();

// The default export file of a bundle: beside it, named like it, with the extension "mp4".
std::filesystem::path defaultExportFile(const std::filesystem::path& bundle);

// A date as the library shows and searches it, in local time: the locale's date with the month
// abbreviated and no weekday, then its short time ("Dec 14, 2025 1:42 PM", "14. Dez. 2025 13:42").
QString dateText(const QDateTime& date, const QLocale& locale = QLocale::system());

// dateText with the locale's formats and the system time zone looked up once, for the many dates
// of one scan or one search; made afresh for each, so that a changed locale or zone shows. Keeps
// the last day's text and offset from UTC: one formatter per thread.
class DateTextFormat {
  public:
    explicit DateTextFormat(const QLocale& locale = QLocale::system());
    QString operator()(const QDateTime& date) const;

  private:
    // The zone's offset from UTC in seconds at `date`, `at` milliseconds since the epoch.
    int offsetAt(const QDateTime& date, qint64 at) const;

    QLocale m_locale;
    QTimeZone m_zone;
    QString m_date;
    QString m_time;
    mutable qint64 m_spanStart = 0;  // the span of UTC times in which m_offset holds
    mutable qint64 m_spanEnd = 0;
    mutable int m_offset = 0;
    mutable QDate m_day;
    mutable QString m_dayText;
};

// The row's duration, rounded to whole seconds: "43s" for 42.6. Printed from the floating-point
// value, so a damaged meta.json's duration beyond any integer type still shows its size.
QString durationText(double seconds);

// Whole seconds, truncated toward zero, as plain decimal digits ("59" for 59.9); the same care
// for values beyond the integer range.
QString wholeSecondsText(double seconds);

// Minutes and seconds as a take's clock shows them: "0:42", "12:05"; 0:00 below zero.
QString clockText(qint64 seconds);

// Spaces and tabs trimmed from both ends; line breaks are kept.
QString trimBlanks(const QString& text);

}  // namespace mirvo::app
