#include "app/ui/capture/MenuBarPanel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/capture/CaptureTools.h"
#include "app/model/recording/TakeLifecycle.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/AppStatus.h"
#include "app/model/system/Permissions.h"
#include "app/ui/capture/StopPanel.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/ElidedLabel.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kTile = 34;
constexpr qreal kDisabledOpacity = 0.4;

// A fill a little lighter under the pointer and while pressed, so a plain face still answers.
QColor answering(QColor fill, const QAbstractButton& button) {
    const double more = button.isDown() ? 0.06 : button.underMouse() ? 0.03 : 0;
    fill.setAlphaF(float(std::min(1.0, fill.alphaF() + more)));
    return fill;
}

// One of the four big rows: the icon, the title over the subtitle, the hot key at the end, on a
// rounded card. A click anywhere on the card presses it; the labels let the press through.
class StateRow final : public QAbstractButton {
  public:
    StateRow(QWidget* icon, const QString& title, const QString& subtitle, QColor fill,
             QColor outline, QWidget* parent)
        : QAbstractButton(parent), m_fill(fill), m_outline(outline) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        // The labels take their colours as text on a window, not as a button's text.
        setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        icon->setParent(this);
        icon->setFixedSize(kTile, kTile);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = theme::plainLabel(title, theme::pixelFont(font(), 14, QFont::DemiBold), Qt::white,
                                    this);
        m_title->setObjectName(QStringLiteral("title"));
        m_subtitle = new ElidedLabel(subtitle, Qt::ElideRight, this);
        theme::styleLabel(m_subtitle, theme::captionFont(font()), theme::secondaryText());
        m_subtitle->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        QFont hintFont = theme::pixelFont(font(), 11, QFont::Medium);
        hintFont.setFamilies({QStringLiteral("Comfortaa"), hintFont.family()});
        m_hint = theme::plainLabel(QString(), hintFont, theme::tertiaryText(), this);
        m_hint->setObjectName(QStringLiteral("hint"));
        row->addWidget(m_hint);
        setText(title);
    }

    QLabel& title() const { return *m_title; }
    QLabel& subtitle() const { return *m_subtitle; }
    QLabel& hint() const { return *m_hint; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_outline, 1));
        painter.setBrush(answering(m_fill, *this));
        painter.drawRoundedRect(card, 14, 14);
    }
    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        if (event->type() != QEvent::EnabledChange) return;
        if (isEnabled()) {
            setGraphicsEffect(nullptr);
            return;
        }
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(kDisabledOpacity);
        setGraphicsEffect(faded);
    }

  private:
    QColor m_fill, m_outline;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_hint;
};

// The recording row's icon: the stop symbol on a faint red disc.
class StopBadge final : public QWidget {
  public:
    explicit StopBadge(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::systemRed(0.18));
        painter.drawEllipse(QRectF(rect()));
        const QSize symbol(14, 14);
        painter.drawPixmap(
            QRect(QPoint((width() - symbol.width()) / 2, (height() - symbol.height()) / 2), symbol),
            IconSet::pixmap(IconSet::Symbol::stopFill, symbol, devicePixelRatioF(),
                            theme::systemRed()));
    }
};

// A small tile: the symbol over a one-line title that shrinks to 0.8 of its size before it is
// cut. Takes an equal share of its row, whatever its title.
class SmallAction final : public QAbstractButton {
  public:
    SmallAction(IconSet::Symbol symbol, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setText(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setSymbol(IconSet::Symbol symbol) {
        m_symbol = symbol;
        update();
    }
    QSize sizeHint() const override {
        return {40, 8 + 16 + 4 + QFontMetrics(titleFont(kTitlePixels)).height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme::cardStroke(), 1));
        painter.setBrush(answering(theme::cardFill(), *this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QSize symbol(14, 14);
        painter.drawPixmap(QRect(QPoint((width() - symbol.width()) / 2, 8 + 1), symbol),
                           IconSet::pixmap(m_symbol, symbol, devicePixelRatioF(), Qt::white));
        const QRect line(4, 8 + 16 + 4, width() - 8, height() - (8 + 16 + 4) - 8);
        QFont font = titleFont(kTitlePixels);
        for (int pixels = kTitlePixels; pixels >= kLeastTitlePixels; --pixels) {
            font = titleFont(pixels);
            if (QFontMetrics(font).horizontalAdvance(text()) <= line.width()) break;
        }
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, line.width()));
    }

  private:
    // 10.5 rounds to 11; 0.8 of it is 8.4.
    static constexpr int kTitlePixels = 11;
    static constexpr int kLeastTitlePixels = 9;
    QFont titleFont(int pixels) const { return theme::pixelFont(font(), pixels, QFont::Medium); }

    IconSet::Symbol m_symbol;
};

// The footer's quiet capsule button.
class QuietButton final : public QAbstractButton {
  public:
    QuietButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setText(title);
        setFont(theme::pixelFont(font(), 12, QFont::Medium));
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(answering(theme::white(0.06), *this));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(theme::secondaryText());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

StateRow& row(QAbstractButton* button) {
    return *static_cast<StateRow*>(button);
}

}  // namespace

MenuBarPanel::MenuBarPanel(AppStatus& status, SettingsStore& settings, TakeLifecycle& takes,
                           CaptureTools& captureTools, PermissionMonitor& permissions,
                           Options options, QWidget* parent)
    : QWidget(parent, Qt::Popup),
      m_status(status),
      m_settings(settings),
      m_takes(takes),
      m_permissions(permissions),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("menuBarPanel"));
    setWindowTitle(QStringLiteral("Mirvo"));
    // The press on the tray icon that closes the panel must not reach the icon and open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    const auto addRow = [this](const char* name, QWidget* icon, const QString& title,
                               const QString& subtitle, QColor fill, QColor outline,
                               std::function<void()> action) -> QAbstractButton* {
        auto* button = new StateRow(icon, title, subtitle, fill, outline, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this,
                [this, action = std::move(action)] { dismissThen(action); });
        return button;
    };
    TakeLifecycle* t = &m_takes;
    CaptureTools* tools = &captureTools;
    const QList<QColor> accent{theme::accentA(), theme::accentB()};
    m_idleRows = new QWidget(this);
    auto* idle = new QVBoxLayout(m_idleRows);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(8);
    m_record = addRow("recordRow", new GradientTile(IconSet::Symbol::recordCircle, accent, kTile),
                      QStringLiteral("Record screen"), QStringLiteral("Display under your cursor"),
                      theme::cardFill(), theme::cardStroke(),
                      [t] { t->startRecording(capture::CaptureTarget::display()); });
    m_capturePanel =
        addRow("capturePanelRow",
               new GradientTile(IconSet::Symbol::rectangleDashedBadgeRecord,
                                {theme::glowTeal(), theme::accentB()}, kTile),
               QStringLiteral("Capture panel"), QStringLiteral("Window · area · screenshots"),
               theme::cardFill(), theme::cardStroke(), [this] {
                   if (m_options.toggleCapturePanel) m_options.toggleCapturePanel();
               });
    idle->addWidget(m_record);
    idle->addWidget(m_capturePanel);
    column->addWidget(m_idleRows);
    m_countdown = addRow("countdownRow", new GradientTile(IconSet::Symbol::timer, accent, kTile),
                         QString(), QStringLiteral("Click to cancel"), theme::cardFill(),
                         theme::cardStroke(), [t] { t->cancelCountdown(); });
    column->addWidget(m_countdown);
    m_recording =
        addRow("recordingRow", new StopBadge, QStringLiteral("Stop recording"), QString(),
               theme::systemRed(0.1), theme::systemRed(0.35), [t] { t->stopRecording(nullptr); });
    QFont elapsedFont = theme::captionFont(font());
    elapsedFont.setFamilies({QStringLiteral("JetBrains Mono"), elapsedFont.family()});
    elapsedFont.setStyleHint(QFont::Monospace);
    row(m_recording).subtitle().setFont(elapsedFont);
    column->addWidget(m_recording);

    m_smallActions = new QWidget(this);
    m_smallActions->setObjectName(QStringLiteral("smallActions"));
    auto* small = new QHBoxLayout(m_smallActions);
    small->setContentsMargins(0, 0, 0, 0);
    small->setSpacing(6);
    const auto addSmall = [this, small](const char* name, IconSet::Symbol symbol,
                                        const QString& title) {
        auto* button = new SmallAction(symbol, title, m_smallActions);
        button->setObjectName(QString::fromLatin1(name));
        small->addWidget(button, 1);
        return button;
    };
    connect(
        addSmall("captureArea", IconSet::Symbol::cameraViewfinder, QStringLiteral("Capture area")),
        &QAbstractButton::clicked, this,
        [this, tools] { dismissThen([tools] { tools->screenshotArea(); }); });
    connect(addSmall("scrollingCapture", IconSet::Symbol::arrowDownDoc,
                     QStringLiteral("Scrolling capture")),
            &QAbstractButton::clicked, this,
            [this, tools] { dismissThen([tools] { tools->screenshotScrolling(); }); });
    column->addWidget(m_smallActions);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto* open = new QuietButton(QStringLiteral("Open Mirvo"), this);
    open->setObjectName(QStringLiteral("openMirvo"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        dismissThen([this] {
            if (m_options.openApplication) m_options.openApplication();
        });
    });
    auto* quit = new QuietButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quit"));
    // Quitting leaves the panel as it is: the application goes with it.
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_options.quit) m_options.quit();
    });
    footer->addWidget(open);
    footer->addStretch(1);
    footer->addWidget(quit);
    column->addSpacing(2);
    column->addLayout(footer);

    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &MenuBarPanel::tick);

    connect(&m_status, &AppStatus::phaseChanged, this, &MenuBarPanel::showState);
    connect(&m_permissions, &PermissionMonitor::permissionsChanged, this, &MenuBarPanel::showState);
    connect(t, &TakeLifecycle::countdownRemainingChanged, this, &MenuBarPanel::showState);
    // A new start moves the seconds' turn.
    connect(t, &TakeLifecycle::recordingStartedChanged, this, [this] {
        m_tick->stop();
        showState();
    });
    connect(&m_settings, &SettingsStore::settingsChanged, this, &MenuBarPanel::showHints);
    showHints();
    showState();
}

MenuBarPanel::~MenuBarPanel() = default;

std::optional<MenuBarPanel::DesktopIcons> MenuBarPanel::desktopIconsOf(app::DesktopIcons& icons) {
    return DesktopIcons{.available = [&icons] { return icons.available(); },
                        .hidden = [&icons] { return icons.hidden(); },
                        .setHidden = [&icons](bool hide) { icons.setHidden(hide); }};
}

void MenuBarPanel::showDesktopTile() {
    if (!m_options.desktopIcons) return;
    const DesktopIcons& icons = *m_options.desktopIcons;
    const bool offered = !icons.available || icons.available();
    if (offered && !m_desktopTile) {
        m_desktopTile = new SmallAction(IconSet::Symbol::menubarDockRectangleBadgeRecord,
                                        QStringLiteral("Hide desktop"), m_smallActions);
        m_desktopTile->setObjectName(QStringLiteral("desktopIcons"));
        static_cast<QBoxLayout*>(m_smallActions->layout())->addWidget(m_desktopTile, 1);
        // The panel stays open: the tile shows the new state at once.
        connect(m_desktopTile, &QAbstractButton::clicked, this, [this] {
            const bool hide = !m_desktopHidden;
            if (m_options.desktopIcons->setHidden) m_options.desktopIcons->setHidden(hide);
            m_desktopHidden = hide;
            showState();
        });
    }
    if (!m_desktopTile) return;
    m_desktopTile->setVisible(offered);
    if (offered && icons.hidden) m_desktopHidden = icons.hidden();
}

QString MenuBarPanel::elapsedText(const std::optional<QDateTime>& started, const QDateTime& now) {
    return QStringLiteral("Recording · ") +
           (started ? app::elapsedText(*started, now) : QStringLiteral("0:00"));
}

bool MenuBarPanel::ticking() const {
    return m_tick->isActive();
}

void MenuBarPanel::showAt(QPoint topLeft) {
    adjustSize();
    move(topLeft);
    show();
}

void MenuBarPanel::dismiss() {
    hide();
}

void MenuBarPanel::dismissThen(const std::function<void()>& action) {
    dismiss();
    if (action) action();
}

void MenuBarPanel::showHints() {
    const auto combo = [this](ShortcutAction action) {
        return QString::fromStdString(
            hotkeyCombo(m_settings.settings().shortcuts, action).display());
    };
    const QString record = combo(ShortcutAction::toggleRecording);
    for (QAbstractButton* button : {m_record, m_countdown, m_recording})
        row(button).hint().setText(record);
    row(m_capturePanel).hint().setText(combo(ShortcutAction::capturePanel));
}

void MenuBarPanel::showState() {
    using Kind = AppStatus::Phase::Kind;
    const Kind kind = m_status.phase().kind;
    const bool counting = kind == Kind::countingDown, recording = kind == Kind::recording;
    m_idleRows->setVisible(!counting && !recording);
    m_countdown->setVisible(counting);
    m_recording->setVisible(recording);
    m_smallActions->setVisible(kind == Kind::idle);
    m_record->setEnabled(canRecord(m_permissions.permissions()));
    row(m_countdown)
        .title()
        .setText(QStringLiteral("Recording in %1…").arg(m_takes.countdownRemaining()));
    if (m_desktopTile) {
        m_desktopTile->setText(m_desktopHidden ? QStringLiteral("Show desktop")
                                               : QStringLiteral("Hide desktop"));
        static_cast<SmallAction*>(m_desktopTile)
            ->setSymbol(m_desktopHidden ? IconSet::Symbol::menubarDockRectangle
                                        : IconSet::Symbol::menubarDockRectangleBadgeRecord);
    }
    if (recording && isVisible()) {
        if (!m_tick->isActive()) tick();
    } else {
        m_tick->stop();
        row(m_recording)
            .subtitle()
            .setText(elapsedText(m_takes.recordingStarted(), QDateTime::currentDateTimeUtc()));
    }
    if (isVisible()) adjustSize();
}

void MenuBarPanel::tick() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::optional<QDateTime>& started = m_takes.recordingStarted();
    row(m_recording).subtitle().setText(elapsedText(started, now));
    m_tick->start(msToNextSecond(started.value_or(now), now));
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppBackground::paint(painter, QRectF(rect()));
    painter.setPen(QPen(theme::cardStroke(), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showDesktopTile();
    showState();
}

void MenuBarPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick->stop();
}

}  // namespace mirvo::app
