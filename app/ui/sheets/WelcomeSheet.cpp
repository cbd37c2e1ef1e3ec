#include "app/ui/sheets/WelcomeSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>

#include "app/model/settings/HotkeyBindings.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/MainWindowState.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "render/Fonts.h"

namespace mirvo::app {

// One explanation row: its chip names a shortcut (its combination now) or reads `label`.
struct WelcomeLine {
    std::optional<ShortcutAction> shortcut;
    QString label;
    QString text;
};

namespace {

constexpr int kPageSpacing = 18;
constexpr int kPageSideMargin = 32;
constexpr int kTileSize = 64;
constexpr int kTitleSize = 22;
constexpr int kLinesWidth = 420;
constexpr int kLineSpacing = 12;
constexpr int kChipSlot = 96;
constexpr int kChipPaddingX = 8;
constexpr int kChipPaddingY = 3;
constexpr int kChipRadius = 6;
constexpr int kChipTextSize = 12;
constexpr int kLineTextSize = 13;
constexpr int kFooterSpacing = 14;
constexpr int kFooterSideMargin = 24;
constexpr int kFooterBottomMargin = 20;
constexpr int kDotSize = 6;
constexpr int kDotSpacing = 6;

struct WelcomePage {
    IconSet::Symbol icon;
    QList<QColor> colors;
    QString title;
    std::array<WelcomeLine, 3> lines;
};

const std::vector<WelcomePage>& welcomePages() {
    static const std::vector<WelcomePage> pages = {
        {IconSet::Symbol::recordCircle,
         {theme::accentA(), theme::accentB()},
         QStringLiteral("Record, then let go"),
         {{{ShortcutAction::toggleRecording,
            {},
            QStringLiteral("starts and stops a recording from any app")},
           {ShortcutAction::capturePanel,
            {},
            QStringLiteral("opens the capture panel: window, area, screenshots, mic and camera")},
           {std::nullopt, QStringLiteral("Tray icon"),
            QStringLiteral("the Mirvo icon in the system tray does the same with a click")}}}},
        {IconSet::Symbol::wandAndStars,
         {theme::glowTeal(), theme::accentB()},
         QStringLiteral("The edit is automatic"),
         {{{std::nullopt, QStringLiteral("Zooms"),
            QStringLiteral("follow your clicks and typing; idle time is cut, typing sped up")},
           {std::nullopt, QStringLiteral("Sidebar tabs"),
            QStringLiteral("Edit, Camera, Style, Sound, Cards and Canvas shape the result live")},
           {std::nullopt, QStringLiteral("Timeline"),
            QStringLiteral(
                "drag a zoom to move it, its right edge to stretch it, right-click for more")}}}},
        {IconSet::Symbol::waveform,
         {QColor::fromRgbF(0.75f, 0.42f, 1.0f), QColor::fromRgbF(0.95f, 0.4f, 0.75f)},
         QStringLiteral("Talk, and it listens"),
         {{{std::nullopt, QStringLiteral("Narration"),
            QStringLiteral("turn the mic on and speak; captions are transcribed on this computer")},
           {std::nullopt, QStringLiteral("Words lane"),
            QStringLiteral("click any phrase on the timeline to fix a caption")},
           {std::nullopt, QStringLiteral("Music"),
            QStringLiteral("add a track in Sound; cuts land on the beat")}}}},
        {IconSet::Symbol::squareAndArrowUp,
         {QColor::fromRgbF(0.98f, 0.6f, 0.35f), QColor::fromRgbF(0.92f, 0.4f, 0.3f)},
         QStringLiteral("Export and share"),
         {{{std::nullopt, QStringLiteral("Export"),
            QStringLiteral(
                "writes the video beside the recording, with title and end cards if you want "
                "them")},
           {std::nullopt, QStringLiteral("Share"),
            QStringLiteral("copies it, opens it in another app or attaches it to an email")},
           {ShortcutAction::screenshotScreen,
            {},
            QStringLiteral("screenshots get their own editor: annotate, crop, beautify")}}}},
    };
    return pages;
}

// The first page's third line where the desktop shows no system tray: the way this window offers.
const WelcomeLine& noTrayLine() {
    static const WelcomeLine line{
        std::nullopt, QStringLiteral("File menu"),
        QStringLiteral("records a screen, a window or an area from this window")};
    return line;
}

QFont roundedFont(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = theme::pixelFont(base, pixels, weight);
    font.setFamilies(Fonts::families(Fonts::Design::rounded));
    return font;
}

}  // namespace

// One dot per page, the current one white.
class WelcomeDots final : public QWidget {
  public:
    explicit WelcomeDots(QWidget* parent) : QWidget(parent) {
        setFixedSize(
            WelcomeSheet::kPageCount * kDotSize + (WelcomeSheet::kPageCount - 1) * kDotSpacing,
            kDotSize);
    }
    int current() const { return m_current; }
    void setCurrent(int page) {
        m_current = page;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < WelcomeSheet::kPageCount; ++i) {
            painter.setBrush(i == m_current ? QColor(Qt::white) : theme::white(0.25));
            painter.drawEllipse(QRectF(i * (kDotSize + kDotSpacing), 0, kDotSize, kDotSize));
        }
    }

  private:
    int m_current = 0;
};

WelcomeSheet::WelcomeSheet(SettingsStore& settings, HotkeyBindings& hotkeys,
                           MainWindowState& window, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_hotkeys(hotkeys), m_window(window) {
    setObjectName(QStringLiteral("welcomeSheet"));
    setWindowTitle(QStringLiteral("Welcome to Mirvo"));

    AppBackground* background = AppBackground::underSheet(*this, kWidth);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_stage = new QWidget(background);
    m_stage->setObjectName(QStringLiteral("welcomeStage"));
    m_stage->setFixedHeight(kPageHeight);
    m_pages = new QStackedLayout(m_stage);
    // The page going stays under the one coming while they cross-fade.
    m_pages->setStackingMode(QStackedLayout::StackAll);
    column->addWidget(m_stage);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kFooterSideMargin, 0, kFooterSideMargin, kFooterBottomMargin);
    footer->setSpacing(kFooterSpacing);
    auto* skip = new QToolButton(background);
    skip->setObjectName(QStringLiteral("skip"));
    skip->setText(QStringLiteral("Skip"));
    skip->setAccessibleName(skip->text());
    skip->setCursor(Qt::PointingHandCursor);
    skip->setFont(theme::pixelFont(font(), 13, QFont::Normal));
    skip->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                       "color: %1; padding: 0; }"
                                       "QToolButton:pressed { color: %2; }")
                            .arg(theme::secondaryText().name(QColor::HexArgb),
                                 theme::tertiaryText().name(QColor::HexArgb)));
    connect(skip, &QToolButton::clicked, this, &WelcomeSheet::finish);
    footer->addWidget(skip, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_dots = new WelcomeDots(background);
    m_dots->setObjectName(QStringLiteral("pageDots"));
    footer->addWidget(m_dots, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_main = new GlowButton(QStringLiteral("Next"), true, background);
    m_main->setObjectName(QStringLiteral("next"));
    connect(m_main, &QAbstractButton::clicked, this, &WelcomeSheet::advance);
    footer->addWidget(m_main, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    // A rebinding in the settings shows at once.
    connect(&m_settings, &SettingsStore::settingsChanged, this, &WelcomeSheet::showChips);
    showPage(false);
}

void WelcomeSheet::keyPressEvent(QKeyEvent* event) {
    // The main button stands in for a default button, which only push buttons can be.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        m_main->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WelcomeSheet::advance() {
    if (m_page + 1 >= kPageCount) {
        finish();
        return;
    }
    ++m_page;
    showPage(true);
}

void WelcomeSheet::finish() {
    m_window.finishWelcome();
    // Under the main window's presenter the model's change has closed the sheet already.
    if (isVisible()) accept();
}

PageFade::PageFade(QPixmap picture, QWidget* parent)
    : QWidget(parent), m_picture(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageFade::setOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

void PageFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), m_picture);
}

void WelcomeSheet::showPage(bool fade) {
    QWidget* leaving = m_current;
    // The page going, as it looks on the background now: fading that picture out over the new
    // page is the cross-fade. An opacity effect on the pages would nest with the drop shadows of
    // their tiles, which the toolkit cannot draw (it warns on every frame and skips them).
    QPixmap picture;
    if (leaving && fade && isVisible())
        picture = m_stage->parentWidget()->grab(m_stage->geometry());
    m_current = makePage(m_page);
    m_pages->addWidget(m_current);
    m_pages->setCurrentWidget(m_current);
    m_dots->setCurrent(m_page);
    const bool last = m_page + 1 == kPageCount;
    m_main->setText(last ? QStringLiteral("Start") : QStringLiteral("Next"));
    m_main->setAccessibleName(m_main->text());
    showChips();
    delete leaving;
    if (picture.isNull()) return;
    delete m_fade;
    m_fade = new PageFade(picture, m_stage);
    m_fade->setObjectName(QStringLiteral("welcomePageLeaving"));
    m_fade->setGeometry(m_stage->rect());
    m_fade->show();
    m_fade->raise();
    // Owned by the picture: a page change mid-fade replaces the picture and its fade.
    auto* animation = new QPropertyAnimation(m_fade, "opacity", m_fade);
    animation->setDuration(kFadeMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QAbstractAnimation::finished, m_fade, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* WelcomeSheet::makePage(int index) {
    const WelcomePage& content = welcomePages()[std::size_t(index)];
    auto* page = new QWidget(m_stage);
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kPageSideMargin, 0, kPageSideMargin, 0);
    column->setSpacing(kPageSpacing);
    column->addStretch(1);
    column->addWidget(new GradientTile(content.icon, content.colors, kTileSize, std::nullopt, page),
                      0, Qt::AlignHCenter);
    QLabel* title = theme::plainLabel(content.title, roundedFont(font(), kTitleSize, QFont::Bold),
                                      Qt::white, page);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);

    auto* lines = new QWidget(page);
    lines->setFixedWidth(kLinesWidth);
    auto* rows = new QVBoxLayout(lines);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kLineSpacing);
    const QFont chipFont = roundedFont(font(), kChipTextSize, QFont::DemiBold);
    const QFont textFont = theme::pixelFont(font(), kLineTextSize, QFont::Normal);
    // The chip's text sits on the sentence's first baseline.
    const int chipBaseline = kChipPaddingY + QFontMetrics(chipFont).ascent();
    const int textBaseline = QFontMetrics(textFont).ascent();
    m_chips.clear();
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        // Only the tray line depends on the desktop: the page is made when it is shown.
        const bool tray = index == 0 && i == 2;
        const WelcomeLine& line = tray && !m_hotkeys.trayShown() ? noTrayLine() : content.lines[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(kLineSpacing);
        auto* slot = new QWidget(lines);
        auto* slotColumn = new QHBoxLayout(slot);
        slotColumn->setContentsMargins(0, std::max(0, textBaseline - chipBaseline), 0, 0);
        QLabel* chip = theme::plainLabel(QString(), chipFont, Qt::white, slot);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: %3px %4px; }")
                .arg(theme::white(0.08).name(QColor::HexArgb))
                .arg(kChipRadius)
                .arg(kChipPaddingY)
                .arg(kChipPaddingX));
        slotColumn->addWidget(chip, 0, Qt::AlignRight | Qt::AlignTop);
        row->addWidget(slot, 0, Qt::AlignTop);
        QLabel* text = theme::plainLabel(line.text, textFont, theme::secondaryText(), lines);
        text->setObjectName(QStringLiteral("lineText"));
        text->setWordWrap(true);
        text->setContentsMargins(0, std::max(0, chipBaseline - textBaseline), 0, 0);
        row->addWidget(text, 1, Qt::AlignTop);
        rows->addLayout(row);
        m_chips.push_back({chip, slot, &line});
    }
    column->addWidget(lines, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void WelcomeSheet::showChips() {
    const AppSettings& settings = m_settings.settings();
    int slot = kChipSlot;
    for (const Chip& chip : m_chips) {
        const WelcomeLine& line = *chip.line;
        // A key that works anywhere reads as the combination actually grabbed, as everywhere
        // else it is named.
        const auto combo = [&](ShortcutAction action) {
            return isGlobal(action) ? hotkeyCombo(settings.shortcuts, action)
                                    : effectiveCombo(settings.shortcuts, action);
        };
        chip.label->setText(line.shortcut ? QString::fromStdString(combo(*line.shortcut).display())
                                          : line.label);
        chip.label->setAccessibleName(chip.label->text());
        slot = std::max(slot, chip.label->sizeHint().width());
    }
    // A long combination widens every slot of the page alike: the chips still end on one line.
    for (const Chip& chip : m_chips) chip.slot->setFixedWidth(slot);
}

}  // namespace mirvo::app
