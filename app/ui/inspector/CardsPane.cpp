#include "app/ui/inspector/CardsPane.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "app/model/AppModel.h"
#include "app/model/settings/WallpaperCatalog.h"
#include "app/ui/inspector/CardDesignPicker.h"
#include "app/ui/kit/HexString.h"
#include "app/ui/kit/Theme.h"
#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

constexpr int kSwatch = 16;
// How long the accent row waits for the pictures of a new accent.
constexpr std::chrono::milliseconds kFrame(16);

QColor accentColour(const std::string& hex) {
    return BackgroundRenderer::color(hex, 1);
}

// `draw` run once over a clear picture of `size` points at `ratio`. The swatches repaint on every
// change of accent, and copying a picture costs a fraction of drawing antialiased circles.
QPixmap drawn(QSize size, qreal ratio, const std::function<void(QPainter&)>& draw) {
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return picture;
}

// A round swatch of one accent colour; a thicker white ring marks the chosen one.
class AccentSwatch final : public QAbstractButton {
  public:
    AccentSwatch(const QString& hex, QWidget* parent)
        : QAbstractButton(parent), m_colour(accentColour(hex.toStdString())) {
        setObjectName(QStringLiteral("accent:") + hex);
        setAccessibleName(hex);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kSwatch, kSwatch);
    }

  protected:
    // The model decides what is chosen: a click writes, the settings then mark the swatch.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        QPixmap& face = m_faces[isChecked() ? 1 : 0];
        if (face.isNull() || face.devicePixelRatio() != ratio)
            face = drawn(size(), ratio, [this](QPainter& painter) { paintFace(painter); });
        QPainter(this).drawPixmap(0, 0, face);
    }

  private:
    void paintFace(QPainter& painter) const {
        const QRectF circle(0, 0, kSwatch, kSwatch);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(circle);
        const qreal width = isChecked() ? 2 : 1;
        painter.setPen(QPen(isChecked() ? Qt::white : theme::white(0.25), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }

    QColor m_colour;
    QPixmap m_faces[2];  // unchecked, checked
};

// The well that opens the colour dialog: the current accent inside a ring of hues.
class AccentWell final : public QAbstractButton {
  public:
    explicit AccentWell(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("accentPicker"));
        setAccessibleName(QStringLiteral("Accent colour"));
        setToolTip(QStringLiteral("Other colour…"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kSwatch + 4, kSwatch + 4);
    }

    const QColor& colour() const { return m_colour; }
    void setColour(const QColor& colour) {
        if (colour == m_colour) return;
        m_colour = colour;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        // One face per accent shown: choosing among the swatches draws each once.
        if (m_faces.size() > kAccentFaces) m_faces.clear();
        QPixmap& face = m_faces[m_colour.rgba()];
        if (face.isNull() || face.devicePixelRatio() != ratio)
            face = drawn(size(), ratio, [this](QPainter& painter) { paintFace(painter); });
        QPainter(this).drawPixmap(0, 0, face);
    }

  private:
    static constexpr std::size_t kAccentFaces = 16;

    void paintFace(QPainter& painter) const {
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QConicalGradient hues(outer.center(), 90);
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsvF(i % 6 / 6.0f, 0.8f, 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(hues);
        painter.drawEllipse(outer);
        painter.setBrush(theme::bgTop());
        painter.drawEllipse(outer.adjusted(2.5, 2.5, -2.5, -2.5));
        painter.setBrush(m_colour);
        painter.drawEllipse(outer.adjusted(4, 4, -4, -4));
    }

    QColor m_colour;
    std::map<QRgb, QPixmap> m_faces;
};

std::optional<QColor> colourDialog(const QColor& current, QWidget* parent) {
    const QColor picked = QColorDialog::getColor(current, parent, QStringLiteral("Accent"));
    // The dialog answers a cancel with an invalid colour.
    if (!picked.isValid()) return std::nullopt;
    return picked;
}

}  // namespace

CardsPane::CardsPane(AppModel& model, QWidget* parent) : CardsPane(model, Services{}, parent) {}

CardsPane::CardsPane(AppModel& model, Services services, QWidget* parent)
    : PaneForm(parent), m_model(model), m_services(std::move(services)) {
    setObjectName(QStringLiteral("CardsPane"));
    if (!m_services.desktopPicture)
        m_services.desktopPicture = WallpaperCatalog::shared().desktopPicture();
    if (!m_services.pickColor) m_services.pickColor = colourDialog;
    m_binder = new SettingsBinder(model.settingsStore(), this);

    PaneSection* title = addSection(QStringLiteral("Title card"));
    title->addRow(QStringLiteral("Title card"),
                  m_binder->toggle(QStringLiteral("Title card"), &AppSettings::titleCard, title));
    QLineEdit* headline = m_binder->text(&AppSettings::titleCardText,
                                         QStringLiteral("the AI title, or the app's name"), title);
    headline->setObjectName(QStringLiteral("headline"));
    title->addRow(QStringLiteral("Headline"), headline);
    m_binder->enabledWhen(headline, [](const AppSettings& s) { return s.titleCard; });

    PaneSection* end = addSection(QStringLiteral("End card"));
    end->addRow(QStringLiteral("End card"),
                m_binder->toggle(QStringLiteral("End card"), &AppSettings::endCard, end));
    QLineEdit* heading = m_binder->text(&AppSettings::endCardHeading, {}, end);
    heading->setObjectName(QStringLiteral("endCardSays"));
    end->addRow(QStringLiteral("End card says"), heading);
    QLineEdit* line =
        m_binder->text(&AppSettings::endCardLine, QStringLiteral("the app's name"), end);
    line->setObjectName(QStringLiteral("lineUnderIt"));
    end->addRow(QStringLiteral("Line under it"), line);
    for (QLineEdit* field : {heading, line})
        m_binder->enabledWhen(field, [](const AppSettings& s) { return s.endCard; });

    PaneSection* design = addSection(QStringLiteral("Design"));
    // The swatch row is wider than what is left beside a label in a narrow column: there it goes
    // under its label.
    design->form()->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_picker = new CardDesignPicker(*m_binder, m_services.render, design);
    design->addRow(m_picker);
    buildAccentRow(*design);
    SettingSlider* seconds = m_binder->slider({1.5, 4.0, 0.1}, &AppSettings::cardSeconds, design);
    seconds->setObjectName(QStringLiteral("secondsEach"));
    design->addRow(QStringLiteral("Seconds each"), seconds);

    PaneSection* preview = addSection(QStringLiteral("Preview"));
    m_titlePreview = new CardPreview(m_services.render, preview);
    m_titlePreview->setObjectName(QStringLiteral("titlePreview"));
    m_endPreview = new CardPreview(m_services.render, preview);
    m_endPreview->setObjectName(QStringLiteral("endPreview"));
    preview->addRow(m_titlePreview);
    preview->addRow(m_endPreview);
    m_noCards = preview->addFootnote(
        QStringLiteral("Turn a card on to see it here. Cards are added on export; the player "
                       "shows the edit itself."));
    m_noCards->setObjectName(QStringLiteral("noCards"));
    m_accentHold.setSingleShot(true);
    m_accentHold.setInterval(kFrame);
    connect(&m_accentHold, &QTimer::timeout, this, &CardsPane::showHeld);
    std::vector<CardPreview*> previews = m_picker->previews();
    previews.push_back(m_titlePreview);
    previews.push_back(m_endPreview);
    for (CardPreview* picture : previews)
        connect(picture, &CardPreview::rendered, this, &CardsPane::releaseAccentRow);
    // One style for the samples and the cards: resolving the desktop's picture may read files.
    m_binder->follow([this](const AppSettings& s) {
        const StyleSpec current = style();
        m_picker->showSettings(s, current);
        showCards(current);
        showAccent(s.cardAccentHex);
    });
    // The automatic texts come from the selected recording, its generated copy and its name.
    const auto showAgain = [this] { showCards(style()); };
    for (auto signal : {&RecordingLibrary::selectionChanged, &RecordingLibrary::itemsChanged})
        connect(&m_model.recordings(), signal, this, showAgain);
    connect(&m_model.editSession(), &EditSession::videoCopyChanged, this, showAgain);
}

void CardsPane::buildAccentRow(PaneSection& section) {
    auto* row = new QWidget(&section);
    row->setObjectName(QStringLiteral("accentRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<QAbstractButton*> swatches;
    for (const char* hex : kAccents) {
        auto* swatch = new AccentSwatch(QString::fromLatin1(hex), row);
        layout->addWidget(swatch, 0, Qt::AlignVCenter);
        swatches.push_back(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, value = std::string(hex)] {
            m_binder->write([&](AppSettings& s) { s.cardAccentHex = value; });
        });
    }
    m_well = new AccentWell(row);
    layout->addWidget(m_well, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    connect(m_well, &QAbstractButton::clicked, this, &CardsPane::pickAccent);
    m_swatches = std::move(swatches);
    section.addRow(QStringLiteral("Accent"), row);
}

void CardsPane::showAccent(const std::string& hex) {
    // A stored "#7c6cff" is the first swatch all the same.
    const QString chosen = QString::fromStdString(hex).toUpper();
    const QColor colour = accentColour(hex);
    auto* well = static_cast<AccentWell*>(m_well);
    std::vector<QWidget*> changing;
    for (QAbstractButton* swatch : m_swatches)
        if (swatch->isChecked() != (swatch->accessibleName() == chosen)) changing.push_back(swatch);
    if (well->colour() != colour) changing.push_back(well);
    // What changes repaints with the pictures of the new accent, in one repaint of the pane
    // instead of one now and one a millisecond later; pictures later than a frame do not hold it
    // back.
    if (!changing.empty() && previewWaiting()) {
        for (QWidget* widget : changing) {
            if (!widget->updatesEnabled()) continue;
            widget->setUpdatesEnabled(false);
            m_held.push_back(widget);
        }
        if (!m_accentHold.isActive()) m_accentHold.start();
    }
    for (QAbstractButton* swatch : m_swatches)
        swatch->setChecked(swatch->accessibleName() == chosen);
    well->setColour(colour);
}

bool CardsPane::previewWaiting() const {
    const std::vector<CardPreview*>& tiles = m_picker->previews();
    return m_titlePreview->isWaiting() || m_endPreview->isWaiting() ||
           std::any_of(tiles.begin(), tiles.end(), [](CardPreview* p) { return p->isWaiting(); });
}

void CardsPane::releaseAccentRow() {
    if (m_held.empty() || previewWaiting()) return;
    showHeld();
}

void CardsPane::showHeld() {
    m_accentHold.stop();
    // Enabled again, each repaints.
    for (QWidget* widget : std::exchange(m_held, {})) widget->setUpdatesEnabled(true);
}

void CardsPane::pickAccent() {
    const std::optional<QColor> picked =
        m_services.pickColor(accentColour(m_model.settingsStore().settings().cardAccentHex), this);
    if (!picked) return;
    const std::optional<QString> hex = hexString(*picked);
    // A colour with no sRGB form keeps the accent as it is.
    m_binder->write([&](AppSettings& s) {
        if (hex) s.cardAccentHex = hex->toStdString();
    });
}

StyleSpec CardsPane::style() const {
    return m_model.settingsStore().settings().styleSpec(m_services.desktopPicture);
}

void CardsPane::showCards(const StyleSpec& style) {
    const PlanInputs::Cards cards = m_model.currentCards();
    const auto show = [&style](CardPreview* preview, const std::optional<TextCard>& card) {
        if (card) {
            preview->setCard(*card, style);
        } else {
            // Switched off: switched on again, it starts from the placeholder.
            preview->clear();
        }
        preview->setVisible(card.has_value());
    };
    show(m_titlePreview, cards.title);
    show(m_endPreview, cards.end);
    m_noCards->setVisible(!cards.title && !cards.end);
}

}  // namespace mirvo::app
