#pragma once
// The finished picture as it leaves the editor for another application: a rendered picture, its
// pixels per point and the file name it suggests, with its PNG bytes made only when asked for.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QString>
#include <optional>

namespace mirvo::app {

struct ShotExport {
    QString name;      // fileName() when it was made
    QImage picture;    // already rendered
    double scale = 1;  // pixels per point

    // AnnotationRenderer::pngData of the picture; empty when encoding fails. Any thread.
    QByteArray png() const;

    // "Mirvo " + the date and minute of `when` as `locale` writes them, in its order, separators,
    // digits, calendar and clock (year in full, month, day, hour and minute of two digits each,
    // no seconds, no AM/PM marker), date and time a space apart + ".png"; ":" reads "." and "/",
    // "\" and control characters "-", so it is a file name.
    static QString fileName(const QDateTime& when, const QLocale& locale);
    // For now, in the user's locale.
    static QString fileName();
};

// A drag's or a paste's data for an export: "image/png" and, as a file for receivers that take
// files only, "text/uri-list" of a PNG named after the export in `folder`. Nothing is encoded or
// written until a receiver asks; then once.
class ShotExportMime final : public QMimeData {
    Q_OBJECT

  public:
    ShotExportMime(ShotExport shot, QString folder);
    ~ShotExportMime() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    const QByteArray& png() const;
    // The written file's path; empty when it could not be written.
    QString file() const;

    ShotExport m_shot;
    QString m_folder;
    mutable std::optional<QByteArray> m_png;
    mutable std::optional<QString> m_file;
};

// Writes the export's PNG into `folder` under its name, whole or not at all; the path, or empty.
QString writeShotFile(const ShotExport& shot, const QString& folder);

}  // namespace mirvo::app
