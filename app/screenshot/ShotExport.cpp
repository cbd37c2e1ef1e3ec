#include "app/screenshot/ShotExport.h"

#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

namespace {

const QString kPngType = QStringLiteral("image/png");
const QString kUriListType = QStringLiteral("text/uri-list");

// The locale's date and time of day in the fields a file name wants: the year in full, then
// month, day, hour (on the locale's clock, without its AM/PM marker) and minute of two digits each.
constexpr char16_t kMinuteSkeleton[] = u"yyyyMMddJJmm";
// For a locale whose data cannot be loaded.
const QString kPlainMinute = QStringLiteral("yyyy-MM-dd HH:mm");

QString minuteStamp(const QDateTime& when, const QLocale& locale) {
    const icu::Locale place(locale.name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(place, status));
    if (U_FAILURE(status)) return when.toString(kPlainMinute);
    // A space between date and time, not the comma some locales put there: a file name reads
    // better without it.
    generator->setDateTimeFormat(icu::UnicodeString(u"{1} {0}"));
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString(kMinuteSkeleton), UDATPG_MATCH_ALL_FIELDS_LENGTH, status);
    icu::SimpleDateFormat format(pattern, place, status);
    if (U_FAILURE(status)) return when.toString(kPlainMinute);
    format.adoptTimeZone(new icu::SimpleTimeZone(when.offsetFromUtc() * 1000, u"local"));
    icu::UnicodeString text;
    format.format(UDate(when.toMSecsSinceEpoch()), text);
    return QString::fromUtf16(text.getBuffer(), text.length()).trimmed();
}

}  // namespace

QByteArray ShotExport::png() const {
    return AnnotationRenderer::pngData(picture, scale);
}

QString ShotExport::fileName(const QDateTime& when, const QLocale& locale) {
    QString stamp = minuteStamp(when, locale);
    for (QChar& c : stamp) {
        if (c == QLatin1Char(':'))
            c = QLatin1Char('.');
        else if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                 c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    return QStringLiteral("Mirvo ") + stamp + QStringLiteral(".png");
}

QString ShotExport::fileName() {
    return fileName(QDateTime::currentDateTime(), QLocale::system());
}

QString writeShotFile(const ShotExport& shot, const QString& folder) {
    const QByteArray bytes = shot.png();
    if (bytes.isEmpty() || !QDir().mkpath(folder)) return {};
    const QString path = QDir(folder).filePath(shot.name);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {};
    return path;
}

ShotExportMime::ShotExportMime(ShotExport shot, QString folder)
    : m_shot(std::move(shot)), m_folder(std::move(folder)) {}

ShotExportMime::~ShotExportMime() = default;

QStringList ShotExportMime::formats() const {
    return {kPngType, kUriListType};
}

bool ShotExportMime::hasFormat(const QString& mimeType) const {
    return mimeType == kPngType || mimeType == kUriListType;
}

const QByteArray& ShotExportMime::png() const {
    if (!m_png) m_png = m_shot.png();
    return *m_png;
}

QString ShotExportMime::file() const {
    if (!m_file) m_file = writeShotFile(m_shot, m_folder);
    return *m_file;
}

QVariant ShotExportMime::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == kPngType) return png();
    if (mimeType == kUriListType) {
        const QString path = file();
        if (path.isEmpty()) return {};
        // QMimeData::urls() asks for a list; a receiver reading the type's bytes gets the text.
        if (type.id() == QMetaType::QVariantList) return QVariantList{QUrl::fromLocalFile(path)};
        return QByteArray(QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    }
    return {};
}

}  // namespace mirvo::app
