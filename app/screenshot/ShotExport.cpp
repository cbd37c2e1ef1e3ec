#include "app/screenshot/ShotExport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

namespace {

const QString kPngType = QStringLiteral("image/png");
const QString kUriListType = QStringLiteral("text/uri-list");
// The folders writeSharedShotFile makes, and the only ones it removes.
const QString kSharedPrefix = QStringLiteral("shot-");

// One piece of a QLocale date format: a run of one field letter, or literal text.
struct FormatPiece {
    QChar field;  // null for literal text
    int count = 0;
    QString text;  // the literal
};

bool isFieldLetter(QChar c) {
    return QStringLiteral("yMdHhmszaAtgL").contains(c);
}

std::vector<FormatPiece> pieces(const QString& format) {
    std::vector<FormatPiece> out;
    const auto literal = [&out](const QString& text) {
        if (!out.empty() && out.back().field.isNull())
            out.back().text += text;
        else
            out.push_back({QChar(), 0, text});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text; '' inside or alone is a quote.
            qsizetype j = i + 1;
            QString text;
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += format[j++];
            }
            literal(j == i + 1 ? QStringLiteral("'") : text);
            i = j + 1;
        } else if (isFieldLetter(c)) {
            qsizetype j = i;
            while (j < format.size() && format[j] == c) ++j;
            // "AP" and "ap" are one marker.
            if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && j < format.size() &&
                format[j].toLower() == QLatin1Char('p'))
                ++j;
            out.push_back({c, int(j - i), {}});
            i = j;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return out;
}

// The locale's short date and time with the fields widened, as text.
QString minuteStamp(const QDateTime& when, const QLocale& locale) {
    std::vector<FormatPiece> parts = pieces(locale.dateTimeFormat(QLocale::ShortFormat));
    const bool twelveHour = std::any_of(parts.begin(), parts.end(), [](const FormatPiece& p) {
        return p.field == QLatin1Char('a') || p.field == QLatin1Char('A');
    });
    // Drop what is not wanted (seconds, AM/PM, zone, weekday) with the separator that ties it to
    // the field before it, or after it when it comes first.
    for (std::size_t i = 0; i < parts.size();) {
        const FormatPiece& p = parts[i];
        const bool unwanted = p.field == QLatin1Char('s') || p.field == QLatin1Char('z') ||
                              p.field == QLatin1Char('a') || p.field == QLatin1Char('A') ||
                              p.field == QLatin1Char('t') ||
                              (p.field == QLatin1Char('d') && p.count > 2);
        if (!unwanted) {
            ++i;
            continue;
        }
        if (i > 0 && parts[i - 1].field.isNull()) {
            parts.erase(parts.begin() + qsizetype(i) - 1, parts.begin() + qsizetype(i) + 1);
            --i;
        } else if (i + 1 < parts.size() && parts[i + 1].field.isNull()) {
            parts.erase(parts.begin() + qsizetype(i), parts.begin() + qsizetype(i) + 2);
        } else {
            parts.erase(parts.begin() + qsizetype(i));
        }
    }
    const int hour = when.time().hour();
    const int shownHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    QString text;
    for (const FormatPiece& p : parts) {
        if (p.field.isNull()) {
            text += p.text;
            continue;
        }
        switch (p.field.toLatin1()) {
            case 'y':
                text += locale.toString(when, QStringLiteral("yyyy"));
                break;
            case 'M':
            case 'L':
                text += locale.toString(when, QStringLiteral("MM"));
                break;
            case 'd':
                text += locale.toString(when, QStringLiteral("dd"));
                break;
            case 'h':
            case 'H':
                // Formatted as a time of that hour so that the locale's digits are used; the
                // 12-hour value without its marker is one Qt's "hh" cannot give.
                text += locale.toString(QTime(shownHour % 24, 0), QStringLiteral("HH"));
                break;
            case 'm':
                text += locale.toString(when, QStringLiteral("mm"));
                break;
            default:
                text += locale.toString(when, QString(p.count, p.field));
                break;
        }
    }
    return text.trimmed();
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

QString sharedShotRoot() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("Mirvo/Shared"));
}

QString writeSharedShotFile(const ShotExport& shot, const QString& root, const QDateTime& now) {
    const QDir folder(root);
    const QDateTime oldest = now.addSecs(-kSharedShotLifetimeSeconds);
    for (const QFileInfo& entry :
         folder.entryInfoList({kSharedPrefix + QStringLiteral("*")},
                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A link is nobody's share: what it points at is left alone.
        if (entry.isSymLink() || entry.lastModified() >= oldest) continue;
        QDir(entry.filePath()).removeRecursively();
    }
    if (!QDir().mkpath(root)) return {};
    // Made with a random name only this process can have created.
    QTemporaryDir own(folder.filePath(kSharedPrefix + QStringLiteral("XXXXXX")));
    if (!own.isValid()) return {};
    own.setAutoRemove(false);
    const QString path = writeShotFile(shot, own.path());
    if (path.isEmpty()) QDir(own.path()).removeRecursively();
    return path;
}

ShotExportMime::ShotExportMime(ShotExport shot, QString root)
    : m_shot(std::move(shot)), m_root(std::move(root)) {}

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
    if (!m_file) m_file = writeSharedShotFile(m_shot, m_root);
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
