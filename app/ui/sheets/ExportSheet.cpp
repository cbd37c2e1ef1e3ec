#include "app/ui/sheets/ExportSheet.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "app/model/edit/PlanInputs.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/model/render/ExportJobs.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/system/AppStatus.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/ElidedLabel.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/ShareMenu.h"

namespace mirvo::app {

namespace {

namespace fs = std::filesystem;

constexpr int kMargin = 20;
constexpr int kPartSpacing = 16;
constexpr int kCardCorner = 10;
constexpr int kCardPadding = 12;
constexpr int kRowSpacing = 10;
constexpr int kActionSpacing = 8;
constexpr qreal kTileSize = 30;
constexpr int kHeaderSpacing = 10;
constexpr int kMenuDrop = 4;

const QString kGifNote =
    QStringLiteral("A GIF is made from the finished MP4: 12 frames a second, up to 960 px wide.");
const QString kStaleNote = QStringLiteral("Made with older settings — export again to refresh it.");

QColor orange() {
    return QColor::fromRgbF(1.0f, 0.62f, 0.04f);
}

// A switch with its label in front, as wide as its row: the label at the leading edge, the
// switch at the trailing one; a click anywhere on the row flips it.
class SwitchRow final : public QCheckBox {
  public:
    SwitchRow(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + kGap + kTrack.width(),
                std::max(fontMetrics().height(), kTrack.height()) + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.45);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(0, 0, -(kTrack.width() + kGap), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        const QRectF track(width() - kTrack.width(), (height() - kTrack.height()) / 2.0,
                           kTrack.width(), kTrack.height());
        theme::paintSwitch(painter, track, isChecked(), hasFocus());
    }

  private:
    static constexpr int kGap = 12;
    static constexpr QSize kTrack{34, 20};
};

QLabel* rowLabel(const QString& text, QWidget* parent) {
    return theme::plainLabel(text, theme::pixelFont(parent->font(), 13, QFont::Normal), Qt::white,
                             parent);
}

QLabel* note(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = theme::plainLabel(text, theme::captionFont(parent->font()), colour, parent);
    label->setWordWrap(true);
    return label;
}

GlowButton* smallButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new GlowButton(text, false, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setFont(theme::pixelFont(button->font(), 12, QFont::DemiBold));
    return button;
}

// A section of the form: its header, when it has one, over a card that holds `content`.
QWidget* section(const std::optional<QString>& header, QLayout* content, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (header) {
        QLabel* title =
            theme::plainLabel(*header, theme::pixelFont(parent->font(), 12, QFont::DemiBold),
                              theme::secondaryText(), holder);
        title->setContentsMargins(4, 0, 0, 0);
        column->addWidget(title);
    }
    auto* card = new GlassCard(kCardCorner, kCardPadding, holder);
    card->setLayout(content);
    content->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    return holder;
}

constexpr std::array kFrameRates = {30.0, 60.0};

}  // namespace

ExportSheet::FileChooser ExportSheet::systemFileChooser() {
    return [](QWidget& parent, const SaveRequest& request) -> std::optional<fs::path> {
        QFileDialog dialog(&parent, QStringLiteral("Export"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(request.filter);
        dialog.setDefaultSuffix(request.suffix);
        dialog.setDirectory(QFile::decodeName(request.folder.c_str()));
        dialog.selectFile(request.fileName + QLatin1Char('.') + request.suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return fs::path(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
    };
}

QString ExportSheet::canvasText(AppSettings::Aspect aspect, AppSettings::Resolution resolution) {
    AppSettings settings;
    settings.aspect = aspect;
    settings.resolution = resolution;
    const OutputSpec output = PlanInputs::exportOutput(settings);
    return QString::fromUtf8(rawValue(aspect).data(), qsizetype(rawValue(aspect).size())) +
           QStringLiteral(" · ") + QString::number(output.width) + QChar(0x00D7) +
           QString::number(output.height);
}

QString ExportSheet::suggestedFileName(const QString& name) {
    QString file = name;
    for (QChar& c : file)
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    return file;
}

QString ExportSheet::homeRelative(const QString& path, const QString& home) {
    if (home.isEmpty() || home == QStringLiteral("/")) return path;
    if (path == home) return QStringLiteral("~");
    // Only the whole folder: "/home/ann" is not the start of "/home/anne/clip.mp4".
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

ExportSheet::ExportSheet(AppStatus& status, SettingsStore& settings, RecordingLibrary& recordings,
                         ExportJobs& jobs, FileChooser chooseFile, QWidget* parent)
    : QDialog(parent),
      m_status(status),
      m_settings(settings),
      m_recordings(recordings),
      m_jobs(jobs),
      m_chooseFile(std::move(chooseFile)) {
    setWindowTitle(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);

    // As tall as the content, which grows and shrinks with the sections shown.
    AppBackground* background = AppBackground::underSheet(*this, kWidth);
    auto* stack = new QVBoxLayout(background);
    stack->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    stack->setSpacing(kPartSpacing);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    header->addWidget(
        new GradientTile(IconSet::Symbol::squareAndArrowUp, {theme::accentA(), theme::accentB()},
                         kTileSize, std::nullopt, background),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(theme::plainLabel(QStringLiteral("Export"),
                                        theme::pixelFont(font(), 15, QFont::DemiBold), Qt::white,
                                        background));
    m_subtitle = theme::styleLabel(new ElidedLabel(QString(), Qt::ElideRight, background),
                                   theme::captionFont(font()), theme::secondaryText());
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    stack->addLayout(header);

    // Section one: what the export is.
    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(kRowSpacing);
    choices->setVerticalSpacing(kRowSpacing);
    choices->setColumnStretch(0, 1);
    const auto addRow = [&](const QString& label, QWidget* control) {
        const int row = choices->rowCount();
        choices->addWidget(rowLabel(label, background), row, 0, Qt::AlignVCenter);
        choices->addWidget(control, row, 1, Qt::AlignRight | Qt::AlignVCenter);
    };
    m_format =
        new SegmentedPicker({QStringLiteral("MP4 video"), QStringLiteral("GIF")}, background);
    m_format->setObjectName(QStringLiteral("format"));
    addRow(QStringLiteral("Format"), m_format);
    QStringList resolutions;
    for (const auto resolution : AppSettings::kAllResolutions)
        resolutions << QString::fromUtf8(rawValue(resolution).data(),
                                         qsizetype(rawValue(resolution).size()));
    m_resolution = new SegmentedPicker(resolutions, background);
    m_resolution->setObjectName(QStringLiteral("resolution"));
    addRow(QStringLiteral("Resolution"), m_resolution);
    m_fps = new SegmentedPicker({QStringLiteral("30 fps"), QStringLiteral("60 fps")}, background);
    m_fps->setObjectName(QStringLiteral("frameRate"));
    addRow(QStringLiteral("Frame rate"), m_fps);
    m_canvas = theme::plainLabel(QString(), theme::pixelFont(font(), 13, QFont::Normal),
                                 theme::secondaryText(), background);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    addRow(QStringLiteral("Canvas"), m_canvas);
    m_gifNote = note(kGifNote, theme::secondaryText(), background);
    m_gifNote->setObjectName(QStringLiteral("gifNote"));
    choices->addWidget(m_gifNote, choices->rowCount(), 0, 1, 2);
    stack->addWidget(section(std::nullopt, choices, background));

    connect(m_format, &SegmentedPicker::chosen, this, [this](int index) {
        changeSettings([index](AppSettings& s) { s.exportFormat = index == 1 ? "gif" : "mp4"; });
    });
    connect(m_resolution, &SegmentedPicker::chosen, this, [this](int index) {
        changeSettings([index](AppSettings& s) {
            s.resolution = AppSettings::kAllResolutions[size_t(index)];
        });
    });
    connect(m_fps, &SegmentedPicker::chosen, this, [this](int index) {
        changeSettings([index](AppSettings& s) { s.fps = kFrameRates[size_t(index)]; });
    });

    // Section two: where it goes.
    auto* saveTo = new QVBoxLayout;
    saveTo->setSpacing(kRowSpacing);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->setSpacing(kActionSpacing);
    m_destination = new ElidedLabel(QString(), Qt::ElideMiddle, background);
    m_destination->setObjectName(QStringLiteral("destination"));
    m_destination->setFont(theme::pixelFont(font(), 13, QFont::Normal));
    destinationRow->addWidget(m_destination, 1);
    m_choose = smallButton(QStringLiteral("Choose…"), "choose", background);
    destinationRow->addWidget(m_choose);
    m_reset = smallButton(QStringLiteral("Reset"), "reset", background);
    destinationRow->addWidget(m_reset);
    saveTo->addLayout(destinationRow);
    // The name written, which a GIF gives its own extension whatever name was typed.
    m_fileName = note(QString(), theme::secondaryText(), background);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    saveTo->addWidget(m_fileName);
    m_reveal = new SwitchRow(QStringLiteral("Show in folder when done"), background);
    m_reveal->setObjectName(QStringLiteral("revealAfterExport"));
    QPalette revealColours = m_reveal->palette();
    revealColours.setColor(QPalette::WindowText, Qt::white);
    m_reveal->setPalette(revealColours);
    m_reveal->setFont(theme::pixelFont(font(), 13, QFont::Normal));
    saveTo->addWidget(m_reveal);
    stack->addWidget(section(QStringLiteral("Save to"), saveTo, background));

    connect(m_choose, &QAbstractButton::clicked, this, &ExportSheet::chooseDestination);
    connect(m_reset, &QAbstractButton::clicked, this, &ExportSheet::resetDestination);
    // Only the user's click writes: the refresh's own setChecked must not be a settings change.
    connect(m_reveal, &QAbstractButton::clicked, this, [this](bool on) {
        changeSettings([on](AppSettings& s) { s.revealAfterExport = on; });
    });

    // Section three: the file beside the recording.
    auto* last = new QVBoxLayout;
    last->setSpacing(kRowSpacing);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionSpacing);
    m_share = smallButton(QStringLiteral("Share…"), "share", background);
    m_share->setSymbol(IconSet::Symbol::squareAndArrowUp);
    actions->addWidget(m_share);
    GlowButton* reveal = smallButton(QStringLiteral("Show in Folder"), "showInFolder", background);
    actions->addWidget(reveal);
    GlowButton* copy = smallButton(QStringLiteral("Copy Video"), "copyVideo", background);
    actions->addWidget(copy);
    m_makeGif = smallButton(QStringLiteral("Make GIF"), "makeGif", background);
    actions->addWidget(m_makeGif);
    actions->addStretch(1);
    last->addLayout(actions);
    m_staleNote = note(kStaleNote, orange(), background);
    m_staleNote->setObjectName(QStringLiteral("staleNote"));
    last->addWidget(m_staleNote);
    m_lastExport = section(QStringLiteral("Last export"), last, background);
    m_lastExport->setObjectName(QStringLiteral("lastExport"));
    stack->addWidget(m_lastExport);

    connect(m_share, &QAbstractButton::clicked, this, [this] {
        auto* menu = new ShareMenu(m_jobs, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_share->mapToGlobal(QPoint(0, m_share->height() + kMenuDrop)));
    });
    connect(reveal, &QAbstractButton::clicked, &jobs, &ExportJobs::revealRender);
    connect(copy, &QAbstractButton::clicked, &jobs, &ExportJobs::copyRenderToClipboard);
    connect(m_makeGif, &QAbstractButton::clicked, this,
            [this] { m_jobs.exportGIF(std::nullopt, true); });

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new GlowButton(QStringLiteral("Cancel"), false, background);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(cancel);
    m_export = new GlowButton(QString(), true, background);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setSymbol(IconSet::Symbol::squareAndArrowUp);
    buttons->addWidget(m_export);
    stack->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_export, &QAbstractButton::clicked, &jobs, &ExportJobs::exportFromSheet);

    connect(&m_settings, &SettingsStore::settingsChanged, this, &ExportSheet::refresh);
    for (auto signal : {&AppStatus::phaseChanged, &AppStatus::renderStaleChanged})
        connect(&m_status, signal, this, &ExportSheet::refresh);
    for (auto signal : {&RecordingLibrary::itemsChanged, &RecordingLibrary::selectionChanged})
        connect(&m_recordings, signal, this, &ExportSheet::refresh);
    refresh();
}

void ExportSheet::chooseDestination() {
    const std::optional<SessionItem> item = m_recordings.selectedItem();
    if (!item || !m_chooseFile) return;
    const bool gif = m_settings.settings().exportFormat == "gif";
    const SaveRequest request{
        m_recordings.sessionsFolder(), suggestedFileName(item->name),
        gif ? QStringLiteral("GIF image (*.gif)") : QStringLiteral("MP4 video (*.mp4)"),
        gif ? QStringLiteral("gif") : QStringLiteral("mp4")};
    const std::optional<fs::path> file = m_chooseFile(*this, request);
    if (!file) return;
    m_jobs.setExportDestination(*file);
    refresh();
}

void ExportSheet::resetDestination() {
    m_jobs.setExportDestination(std::nullopt);
    refresh();
}

void ExportSheet::keyPressEvent(QKeyEvent* event) {
    // The export button stands in for a default button, which only push buttons can be.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_export->isEnabled()) m_export->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExportSheet::changeSettings(const std::function<void(AppSettings&)>& change) {
    AppSettings settings = m_settings.settings();
    change(settings);
    m_settings.setSettings(std::move(settings));
}

void ExportSheet::refresh() {
    const std::optional<SessionItem> item = m_recordings.selectedItem();
    const AppSettings& settings = m_settings.settings();
    const bool gif = settings.exportFormat == "gif";
    const bool idle = m_status.phase().kind == AppStatus::Phase::Kind::idle;

    m_subtitle->setText(item ? item->name : QString());
    m_subtitle->setVisible(item.has_value());

    m_format->setCurrentIndex(gif ? 1 : 0);
    const auto& resolutions = AppSettings::kAllResolutions;
    m_resolution->setCurrentIndex(
        int(std::distance(resolutions.begin(),
                          std::find(resolutions.begin(), resolutions.end(), settings.resolution))));
    m_resolution->setEnabled(!gif);
    const auto rate = std::find(kFrameRates.begin(), kFrameRates.end(), settings.fps);
    m_fps->setCurrentIndex(
        rate == kFrameRates.end() ? -1 : int(std::distance(kFrameRates.begin(), rate)));
    m_fps->setEnabled(!gif);
    m_canvas->setText(canvasText(settings.aspect, settings.resolution));
    m_gifNote->setVisible(gif);

    const QString home = QDir::homePath();
    const std::optional<fs::path>& destination = m_jobs.exportDestination();
    const std::optional<fs::path> target = m_jobs.sheetExportFile();
    if (destination && target) {
        m_destination->setText(homeRelative(QFile::decodeName(target->c_str()), home));
        theme::styleLabel(m_destination, m_destination->font(), Qt::white);
    } else {
        m_destination->setText(
            QStringLiteral("Beside the recording in ") +
            homeRelative(QFile::decodeName(m_recordings.sessionsFolder().c_str()), home));
        theme::styleLabel(m_destination, m_destination->font(), theme::secondaryText());
    }
    m_fileName->setText(target ? QStringLiteral("Saved as ") +
                                     QFile::decodeName(target->filename().c_str())
                               : QString());
    m_fileName->setVisible(target.has_value());
    m_choose->setEnabled(item.has_value());
    m_reset->setVisible(destination.has_value());
    m_reveal->setChecked(settings.revealAfterExport);

    m_lastExport->setVisible(item && item->hasRender);
    m_makeGif->setEnabled(idle);
    m_staleNote->setVisible(m_status.renderStale());

    m_export->setText(gif ? QStringLiteral("Export GIF") : QStringLiteral("Export video"));
    m_export->setAccessibleName(m_export->text());
    m_export->setEnabled(idle);
}

}  // namespace mirvo::app
