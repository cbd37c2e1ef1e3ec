#include "SessionItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRegularExpression>
#include <QTimeZone>

namespace mirvo::app {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Whole numbers printed from the double itself: a cast to an integer type is undefined (and gave
// 0 in practice) once the value is out of its range.
QString wholeNumberText(double whole) {
    if (whole == 0) whole = 0;  // no "-0"
    return QString::number(whole, 'f', 0);
}

// The long date without its weekday and with the month abbreviated: closest to a medium date,
// which Qt does not offer, and still in the locale's order and separators.
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[^dMy']*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    format = format.trimmed();
    while (format.endsWith(u',')) format.chop(1);  // where the weekday came last
    return format;
}

}  // namespace

QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::filesystem::path defaultExportFile(const std::filesystem::path& bundle) {
    std::filesystem::path file = bundle;
    return file.replace_extension(".mp4");
}

QString dateText(const QDateTime& date, const QLocale& locale) {
    return DateTextFormat(locale)(date);
}

DateTextFormat::DateTextFormat(const QLocale& locale)
    : m_locale(locale),
      m_zone(QTimeZone::systemTimeZone()),
      m_date(mediumDateFormat(locale)),
      m_time(locale.timeFormat(QLocale::ShortFormat)) {}

int DateTextFormat::offsetAt(const QDateTime& date, qint64 at) const {
    if (at >= m_spanStart && at < m_spanEnd) return m_offset;
    // The offset holds from the zone's last transition at or before the date to its next one:
    // looked up once for the many dates between two changes of summer time.
    m_offset = m_zone.offsetFromUtc(date);
    const QTimeZone::OffsetData previous = m_zone.previousTransition(date.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(date);
    m_spanStart = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch()
                                           : std::numeric_limits<qint64>::min();
    m_spanEnd =
        next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return m_offset;
}

QString DateTextFormat::operator()(const QDateTime& date) const {
    // The system zone's own rules, read once: toLocalTime() asks the C library, which rereads the
    // zone's settings for every date. Shifted by the zone's offset at that instant rather than
    // converted with toTimeZone(), whose result carries the zone along.
    QDate day;
    QTime time;
    if (date.isValid()) {
        const qint64 at = date.toMSecsSinceEpoch();
        const QDateTime local =
            QDateTime::fromMSecsSinceEpoch(at + qint64(offsetAt(date, at)) * 1000, Qt::UTC);
        day = local.date();
        time = local.time();
    }
    // A library lists its recordings newest first, and a day's recordings share the day's text.
    if (m_dayText.isNull() || day != m_day) {
        m_day = day;
        m_dayText = m_locale.toString(day, m_date);
    }
    return m_dayText + u' ' + m_locale.toString(time, m_time);
}

QString durationText(double seconds) {
    return wholeNumberText(std::round(seconds)) + u's';
}

QString wholeSecondsText(double seconds) {
    return wholeNumberText(std::trunc(seconds));
}

QString clockText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace mirvo::app
