#include "app/ui/sheets/MusicSearchSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/model/AppModel.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/ElidedLabel.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "core/FileIO.h"

namespace mirvo::app {

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 520;
constexpr int kHeight = 460;
constexpr int kPadding = 20;
constexpr int kSpacing = 14;
constexpr int kListMinimumHeight = 220;
constexpr int kRowSpacing = 6;
constexpr int kPreviewSymbol = 20;

const QString kNoResults = QStringLiteral("No results — try different words");
const QString kSearchFailed = QStringLiteral("Search failed — try again");
const QString kDownloadFailed = QStringLiteral("Download failed — try another track");

QLabel* oneLine(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return theme::styleLabel(new ElidedLabel(text, Qt::ElideRight, parent), font, colour);
}

// The platform's white space at either end of a query: spaces of every kind and tabs.
bool blank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The sheet is dark whatever the desktop's theme: the standard parts inside it (the text field,
// the scroll bar) take these colours.
QPalette darkPalette(QPalette palette) {
    palette.setColor(QPalette::Window, theme::bgTop());
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, theme::bgBottom());
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, theme::quaternaryText());
    palette.setColor(QPalette::Button, theme::bgBottom());
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, theme::accentA());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QString rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

// Written whole or not at all, and inside the bundle: a link standing there is replaced, where a
// save file would write through it. A failure leaves the music installed without its credit file.
void writeCredit(const fs::path& file, const QString& credit) {
    try {
        replaceBundleFile(file, credit.toUtf8().toStdString());
    } catch (const std::exception&) {
    }
}

}  // namespace

MusicSearchSheet::MusicSearchSheet(AppModel& model, MusicSearch& search,
                                   platform::StreamPlayerFactory players, QWidget* parent)
    : QDialog(parent), m_model(model), m_search(search), m_players(std::move(players)) {
    setWindowTitle(QStringLiteral("Find music online"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    setPalette(darkPalette(palette()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new AppBackground(this);
    outer->addWidget(background);
    auto* stack = new QVBoxLayout(background);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    stack->addWidget(new CardHeader(
        IconSet::Symbol::musicNoteList,
        {QColor::fromRgbF(0.95f, 0.45f, 0.55f), QColor::fromRgbF(0.85f, 0.25f, 0.65f)},
        QStringLiteral("Find music online"),
        QStringLiteral("Creative-Commons tracks cleared for commercial use · credit is saved "
                       "with your recording"),
        background));

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_query = new QLineEdit(background);
    m_query->setObjectName(QStringLiteral("query"));
    m_query->setPlaceholderText(QStringLiteral("Try “upbeat electronic”, “calm piano”…"));
    m_query->setFont(theme::pixelFont(font(), 13, QFont::Normal));
    m_query->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 7px;"
                       " padding: 5px 8px; color: white; }"
                       "QLineEdit:focus { border-color: %3; }")
            .arg(rgba(theme::white(0.06)), rgba(theme::white(0.16)), rgba(theme::accentB())));
    connect(m_query, &QLineEdit::textChanged, this, &MusicSearchSheet::refresh);
    connect(m_query, &QLineEdit::returnPressed, this, &MusicSearchSheet::runSearch);
    searchRow->addWidget(m_query, 1);
    m_searchButton = new GlowButton(QStringLiteral("Search"), true, background);
    m_searchButton->setObjectName(QStringLiteral("search"));
    m_searchButton->setSymbol(IconSet::Symbol::magnifyingglass);
    connect(m_searchButton, &QAbstractButton::clicked, this, &MusicSearchSheet::runSearch);
    searchRow->addWidget(m_searchButton);
    stack->addLayout(searchRow);

    m_note =
        theme::plainLabel(QString(), theme::captionFont(font()), theme::tertiaryText(), background);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->hide();
    stack->addWidget(m_note);

    auto* scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(kListMinimumHeight);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: %2;"
                       " border-radius: 4px; }")
            .arg(rgba(theme::white(0.22)), rgba(theme::white(0.03))));
    auto* content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    // Off the scroll bar on the right; the rows' shadows get room below the last one.
    m_list->setContentsMargins(0, 0, 10, 8);
    m_list->setSpacing(kRowSpacing);
    m_list->addStretch(1);
    scroll->setWidget(content);
    // The scroll area paints the rows' holder opaque; the sheet's background shows through it.
    content->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(theme::plainLabel(
        QStringLiteral("Search and downloads go to Openverse (") + MusicSearch::webDomain() +
            QStringLiteral(") — only when you use this."),
        theme::caption2Font(font()), theme::quaternaryText(), background));
    footer->addStretch(1);
    auto* close = new GlowButton(QStringLiteral("Close"), false, background);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    stack->addLayout(footer);

    refresh();
}

MusicSearchSheet::~MusicSearchSheet() {
    stopPreview();
}

QString MusicSearchSheet::durationText(std::optional<std::int64_t> milliseconds) {
    if (!milliseconds) return {};
    return QString::asprintf("%d:%02d", int(*milliseconds / 60000),
                             int((*milliseconds / 1000) % 60));
}

QString MusicSearchSheet::details(const OnlineTrack& track) {
    const QString separator = QStringLiteral(" · ");
    return track.creator.value_or(QStringLiteral("Unknown")) + separator +
           durationText(track.duration) + separator + track.licenseText();
}

QString MusicSearchSheet::query() const {
    const QString text = m_query->text();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

void MusicSearchSheet::runSearch() {
    const QString words = query();
    if (words.isEmpty() || m_searching) return;
    m_searching = true;
    setNote(std::nullopt);
    stopPreview();
    refresh();
    m_search.search(words, [self = QPointer(this), closings = m_closings](
                               std::vector<OnlineTrack> tracks, std::exception_ptr error) {
        if (self && self->m_closings == closings) self->searched(std::move(tracks), error);
    });
}

void MusicSearchSheet::searched(std::vector<OnlineTrack> tracks, std::exception_ptr error) {
    m_searching = false;
    if (error) {
        // The rows of the last search stay: they still work.
        setNote(kSearchFailed);
    } else {
        m_results = std::move(tracks);
        setNote(m_results.empty() ? std::optional(kNoResults) : std::nullopt);
        showRows();
    }
    refresh();
}

void MusicSearchSheet::togglePreview(const OnlineTrack& track) {
    if (m_previewingID == track.id) {
        stopPreview();
        return;
    }
    stopPreview();
    const QUrl url(track.url, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty() || !m_players) return;
    // A player the platform refuses (an address it will not fetch) leaves nothing playing.
    m_previewPlayer = m_players(QString::fromUtf8(url.toEncoded()).toStdString());
    if (m_previewPlayer) m_previewingID = track.id;
    refresh();
}

void MusicSearchSheet::stopPreview() {
    if (m_previewPlayer) m_previewPlayer->stop();
    m_previewPlayer.reset();
    if (!m_previewingID) return;
    m_previewingID.reset();
    refresh();
}

void MusicSearchSheet::use(const OnlineTrack& track) {
    const auto bundle = m_model.recordings().selected();
    if (!bundle || m_usingTrackID) return;
    m_usingTrackID = track.id;
    stopPreview();
    refresh();
    m_search.download(track, [self = QPointer(this), closings = m_closings, track,
                              bundle = *bundle](fs::path file, std::exception_ptr error) {
        if (self && self->m_closings == closings) self->downloaded(track, bundle, file, error);
    });
}

void MusicSearchSheet::downloaded(const OnlineTrack& track, const fs::path& bundle,
                                  const fs::path& file, std::exception_ptr error) {
    m_usingTrackID.reset();
    // The track and its credit belong together in the recording "Use" was pressed for: when
    // another one is selected by now, nothing is installed anywhere.
    if (error || m_model.recordings().selected() != bundle) {
        setNote(kDownloadFailed);
        refresh();
        return;
    }
    // Only music that is really in place gets a credit and the word that it was saved; a failed
    // copy has said why in the model's error message. The copy ends after the sheet has gone.
    AppModel* model = &m_model;
    m_model.setMusic(
        file, std::nullopt,
        [model, bundle, credit = track.credit(),
         title = track.title.value_or(QStringLiteral("Untitled"))](bool installed) {
            if (!installed) return;
            writeCredit(bundle / "music-credit.txt", credit);
            model->status().setToast(QStringLiteral("Using “") + title +
                                     QStringLiteral("” — credit saved with the recording"));
        });
    stopPreview();
    accept();
}

void MusicSearchSheet::done(int result) {
    stopPreview();
    // Whatever is still on its way belongs to this opening of the sheet and will be dropped:
    // nothing waits for it any more.
    ++m_closings;
    m_searching = false;
    m_usingTrackID.reset();
    refresh();
    QDialog::done(result);
}

void MusicSearchSheet::hideEvent(QHideEvent* event) {
    stopPreview();
    QDialog::hideEvent(event);
}

void MusicSearchSheet::setNote(std::optional<QString> note) {
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

void MusicSearchSheet::showRows() {
    for (const Row& row : m_rows) {
        QWidget* card = row.preview->parentWidget();
        m_list->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_rows.clear();
    QWidget* content = m_list->parentWidget();
    for (const OnlineTrack& track : m_results) {
        auto* card = new GlassCard(10, std::nullopt, content);
        card->setObjectName(QStringLiteral("row"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(10);

        auto* preview = new QToolButton(card);
        preview->setObjectName(QStringLiteral("preview"));
        preview->setAutoRaise(true);
        preview->setCursor(Qt::PointingHandCursor);
        preview->setIconSize(QSize(kPreviewSymbol, kPreviewSymbol));
        preview->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        connect(preview, &QToolButton::clicked, this, [this, track] { togglePreview(track); });
        row->addWidget(preview, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = oneLine(track.title.value_or(QStringLiteral("Untitled")),
                              theme::pixelFont(font(), 12.5, QFont::Medium), Qt::white, card);
        title->setObjectName(QStringLiteral("title"));
        texts->addWidget(title);
        auto* details = oneLine(MusicSearchSheet::details(track), theme::caption2Font(font()),
                                theme::tertiaryText(), card);
        details->setObjectName(QStringLiteral("details"));
        texts->addWidget(details);
        row->addLayout(texts, 1);

        auto* use = new GlowButton(QStringLiteral("Use"), false, card);
        use->setObjectName(QStringLiteral("use"));
        use->setFont(theme::pixelFont(font(), 11.5, QFont::DemiBold));
        connect(use, &QAbstractButton::clicked, this, [this, track] { this->use(track); });
        row->addWidget(use, 0, Qt::AlignVCenter);

        m_list->insertWidget(m_list->count() - 1, card);
        card->show();
        m_rows.push_back({track.id, use, preview});
    }
}

void MusicSearchSheet::refresh() {
    m_searchButton->setBusy(m_searching);
    m_searchButton->setEnabled(!m_searching && !query().isEmpty());
    for (const Row& row : m_rows) {
        row.use->setEnabled(!m_usingTrackID);
        row.use->setBusy(m_usingTrackID == row.id);
        const bool playing = m_previewingID == row.id;
        row.preview->setIcon(
            IconSet::icon(playing ? IconSet::Symbol::stopCircleFill : IconSet::Symbol::playCircle,
                          playing ? theme::accentA() : theme::secondaryText()));
        row.preview->setAccessibleName(playing ? QStringLiteral("Stop preview")
                                               : QStringLiteral("Preview"));
    }
}

}  // namespace mirvo::app
