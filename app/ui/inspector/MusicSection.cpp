#include "app/ui/inspector/MusicSection.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/model/AppModel.h"
#include "app/ui/inspector/MusicChip.h"
#include "app/ui/inspector/MusicTrimBar.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

namespace fs = std::filesystem;

constexpr int kStatusPixels = 18;
constexpr int kRemovePixels = 14;
constexpr int kNamePixels = 12;
constexpr int kHintPixels = 10;

// The header row: besides showing the track it takes a dropped file, of whatever type, from the
// file manager's list of dropped files.
class DropRow final : public QWidget {
  public:
    DropRow(std::function<void(const fs::path&)> dropped, QWidget* parent)
        : QWidget(parent), m_dropped(std::move(dropped)) {
        setAcceptDrops(true);
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        // Handled whatever it brings: only the first item counts, and only as a local file.
        event->acceptProposedAction();
        const QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty() || !urls.first().isLocalFile()) return;
        m_dropped(QFile::encodeName(urls.first().toLocalFile()).toStdString());
    }

  private:
    std::function<void(const fs::path&)> m_dropped;
};

std::optional<fs::path> chooseAudioFile(QWidget* parent) {
    QStringList types;
    QStringList globs;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(QLatin1String("audio/")) && !type.globPatterns().isEmpty()) {
            types += type.name();
            globs += type.globPatterns();
        }
    types.sort();
    globs.sort();
    globs.removeDuplicates();
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setMimeTypeFilters(types);
    // The dialog names one type per filter; the one that takes every audio type goes first, so
    // that all audio files show until the user narrows the list.
    dialog.setNameFilters(
        QStringList{QStringLiteral("Audio (%1)").arg(globs.join(QLatin1Char(' ')))} +
        dialog.nameFilters());
    // The patterns of the first filter run to dozens: the filters read just their names.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* textLabel(const QString& objectName, const QFont& font, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QString chipLabel(const MusicLibrary::Track& track) {
    return track.name + QStringLiteral(" · ") + QString::number(static_cast<int>(track.bpm));
}

}  // namespace

MusicSection::MusicSection(AppModel& model, Services services, QWidget* parent)
    : QWidget(parent), m_model(model), m_services(std::move(services)) {
    if (!m_services.pickFile) m_services.pickFile = chooseAudioFile;
    if (!m_services.generateTrack) m_services.generateTrack = MusicLibrary::ensureInBackground;
    setAccessibleName(QStringLiteral("Music"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);

    auto* header = new DropRow([this](const fs::path& file) { m_model.setMusic(file); }, this);
    header->setObjectName(QStringLiteral("musicHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(kHeaderSpacing);
    m_status = new QLabel(header);
    m_status->setObjectName(QStringLiteral("musicStatus"));
    m_status->setFixedSize(kStatusPixels, kStatusPixels);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = textLabel(QStringLiteral("musicName"),
                       theme::pixelFont(font(), kNamePixels, QFont::Medium), Qt::white, header);
    m_hint =
        textLabel(QStringLiteral("musicHint"), theme::pixelFont(font(), kHintPixels, QFont::Normal),
                  theme::tertiaryText(), header);
    texts->addWidget(m_name);
    texts->addWidget(m_hint);
    m_remove = new QToolButton(header);
    m_remove->setObjectName(QStringLiteral("removeMusic"));
    m_remove->setToolTip(QStringLiteral("Remove the music track"));
    m_remove->setAccessibleName(QStringLiteral("Remove the music track"));
    m_remove->setIcon(IconSet::icon(IconSet::Symbol::xmarkCircleFill, theme::tertiaryText()));
    m_remove->setIconSize(QSize(kRemovePixels, kRemovePixels));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.removeMusic(); });
    headerLayout->addWidget(m_status, 0, Qt::AlignVCenter);
    headerLayout->addLayout(texts);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_remove, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    auto* grid = new QGridLayout;
    grid->setSpacing(kChipSpacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    std::vector<MusicChip*> chips;
    for (const MusicLibrary::Track& track : MusicLibrary::all()) {
        auto* chip = new MusicChip(chipLabel(track), IconSet::Symbol::waveform, false, this);
        chip->setObjectName(QStringLiteral("track:") + track.id);
        connect(chip, &MusicChip::clicked, this, [this, track] { useTrack(track); });
        m_trackChips.push_back(chip);
        chips.push_back(chip);
    }
    m_findOnline =
        new MusicChip(QStringLiteral("Find online…"), IconSet::Symbol::magnifyingglass, true, this);
    m_findOnline->setObjectName(QStringLiteral("findOnline"));
    connect(m_findOnline, &MusicChip::clicked, this, &MusicSection::openSearch);
    m_chooseFile =
        new MusicChip(QStringLiteral("Choose file…"), IconSet::Symbol::folder, false, this);
    m_chooseFile->setObjectName(QStringLiteral("chooseFile"));
    connect(m_chooseFile, &MusicChip::clicked, this, &MusicSection::pickMusic);
    chips.push_back(m_findOnline);
    chips.push_back(m_chooseFile);
    for (std::size_t i = 0; i < chips.size(); ++i)
        grid->addWidget(chips[i], int(i / 2), int(i % 2));
    layout->addLayout(grid);

    m_barRow = new QWidget(this);
    auto* barLayout = new QVBoxLayout(m_barRow);
    barLayout->setContentsMargins(0, kBarPadding, 0, 0);
    m_bar = new MusicTrimBar(m_model.editSession(), kBarHeight, m_barRow);
    m_bar->setObjectName(QStringLiteral("musicTrimBar"));
    barLayout->addWidget(m_bar);
    layout->addWidget(m_barRow);

    connect(&m_model.editSession(), &EditSession::musicNameChanged, this, &MusicSection::showTrack);
    connect(&m_model.editSession(), &EditSession::musicNameChanged, this, &MusicSection::showChips);
    connect(&m_model.editSession(), &EditSession::musicDurationChanged, this,
            &MusicSection::showTrack);
    connect(&m_model.recordings(), &RecordingLibrary::selectionChanged, this,
            &MusicSection::showChips);
    showTrack();
    showChips();
}

MusicSection::~MusicSection() {
    // A track still being made must not reach a section that is gone; nor may an open sheet
    // tell it that it closed.
    m_results.close();
    delete std::exchange(m_searchSheet, nullptr);
}

void MusicSection::showTrack() {
    const std::optional<QString>& name = m_model.editSession().musicName();
    m_status->setPixmap(name ? IconSet::pixmap(IconSet::Symbol::checkmarkCircleFill,
                                               QSize(kStatusPixels, kStatusPixels),
                                               devicePixelRatioF(), theme::doneGreen())
                             : IconSet::pixmap(IconSet::Symbol::musicNote,
                                               QSize(kStatusPixels, kStatusPixels),
                                               devicePixelRatioF(), theme::secondaryText()));
    m_name->setText(name.value_or(QStringLiteral("No track")));
    m_hint->setText(name ? QStringLiteral("Drag below to pick the section that plays")
                         : QStringLiteral("Pick one below, or drop a file here"));
    m_remove->setVisible(name.has_value());
    m_barRow->setVisible(name && m_model.editSession().musicDuration() > kLeastBarDuration);
}

void MusicSection::showChips() {
    const std::vector<MusicLibrary::Track>& tracks = MusicLibrary::all();
    for (std::size_t i = 0; i < tracks.size() && i < m_trackChips.size(); ++i) {
        m_trackChips[i]->setText(m_generatingTrack == tracks[i].id ? QStringLiteral("…")
                                                                   : chipLabel(tracks[i]));
        m_trackChips[i]->setEnabled(!m_generatingTrack);
        m_trackChips[i]->setChosen(m_model.editSession().musicName() == chipLabel(tracks[i]));
    }
    const bool selected = m_model.recordings().selected().has_value();
    m_findOnline->setEnabled(selected);
    m_chooseFile->setEnabled(selected);
}

void MusicSection::useTrack(const MusicLibrary::Track& track) {
    if (m_generatingTrack) return;
    m_generatingTrack = track.id;
    showChips();
    m_services.generateTrack(track, m_results,
                             [this, name = chipLabel(track)](std::optional<fs::path> file) {
                                 m_generatingTrack.reset();
                                 showChips();
                                 if (file) m_model.setMusic(*file, name);
                             });
}

void MusicSection::pickMusic() {
    if (const std::optional<fs::path> file = m_services.pickFile(this)) m_model.setMusic(*file);
}

void MusicSection::openSearch() {
    if (m_searchSheet || !m_services.makeSearchSheet || !m_model.recordings().selected()) return;
    QDialog* sheet = m_services.makeSearchSheet(this);
    if (!sheet) return;
    m_searchSheet = sheet;
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    connect(sheet, &QObject::destroyed, this, [this] { m_searchSheet = nullptr; });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

}  // namespace mirvo::app
