#include "AboutWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/ui/kit/OwnedWindow.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

using theme::white;

// Sizes in pixels: the window has a fixed size in pixels, and its text must fit it.
QLabel* label(const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
              QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setAlignment(Qt::AlignCenter);
    QFont font = shown->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, colour);
    shown->setPalette(palette);
    return shown;
}

}  // namespace

AboutWindow& AboutWindow::present(QWidget& owner, const BuildInfo& build, OpenUrl openUrl) {
    return presentOwnedWindow<AboutWindow>(
        owner, [&] { return new AboutWindow(build, std::move(openUrl), &owner); });
}

AboutWindow::AboutWindow(const BuildInfo& build, OpenUrl openUrl, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_openUrl(openUrl ? std::move(openUrl)
                        : OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); })) {
    setWindowTitle(QStringLiteral("About Mirvo"));
    // Dark whatever the desktop's theme, like the rest of the application's windows.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x14, 0x15, 0x1f));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(10);
    stack->setAlignment(Qt::AlignHCenter);

    auto* icon = new QLabel(this);
    icon->setPixmap(theme::markImage(96, devicePixelRatioF()));
    icon->setFixedSize(96, 96);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = label(QStringLiteral("Mirvo"), 26, QFont::Bold, Qt::white, this);
    name->setObjectName(QStringLiteral("name"));
    stack->addWidget(name);
    stack->addWidget(label(QStringLiteral("The screen recorder that edits itself."), 16,
                           QFont::Normal, white(0.6), this));
    stack->addSpacing(2);
    auto* version = label(QStringLiteral("Version ") + build.versionText(), 13, QFont::Normal,
                          white(0.4), this);
    version->setObjectName(QStringLiteral("version"));
    stack->addWidget(version);

    // A build that names neither page shows no links and no room for them.
    auto links = std::make_unique<QVBoxLayout>();
    links->setSpacing(6);
    if (!build.webHost.isEmpty()) addLink(*links, build.webHost, build.homePage());
    if (!build.makerPage.isEmpty())
        addLink(*links, QStringLiteral("Made by the Mirvo developers"), build.makerPage);
    if (links->count() > 0) {
        stack->addSpacing(10);
        stack->addLayout(links.release());
    }

    stack->addSpacing(12);
    auto* local = label(QStringLiteral("Recording, editing, transcription, and AI run entirely "
                                       "on this computer."),
                        11, QFont::Normal, white(0.4), this);
    local->setWordWrap(true);
    stack->addWidget(local);
    stack->addWidget(label(QStringLiteral("Made for Linux desktops on X11."), 11, QFont::Normal,
                           white(0.25), this));
    stack->addStretch();
    // Not resizable; taller than its least height when the fonts ask for more.
    setFixedSize(kWidth, std::max(kHeight, stack->totalHeightForWidth(kWidth)));
}

void AboutWindow::addLink(QVBoxLayout& links, const QString& text, const QString& address) {
    auto* link = new QPushButton(text, this);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::TabFocus);
    link->setToolTip(address);
    QFont font = link->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    link->setFont(font);
    // A link, not a button: no frame, no fill, the accent colour.
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                       "padding: 0; color: %1; }")
                            .arg(theme::accentA().name()));
    connect(link, &QPushButton::clicked, this, [this, address] { m_openUrl(QUrl(address)); });
    links.addWidget(link, 0, Qt::AlignHCenter);
}

void AboutWindow::paintEvent(QPaintEvent*) {
    // The application's background: a dark vertical gradient with two soft glows.
    QPainter painter(this);
    QLinearGradient base(0, 0, 0, height());
    base.setColorAt(0, QColor(0x1c, 0x1b, 0x2e));
    base.setColorAt(1, QColor(0x0e, 0x0f, 0x16));
    painter.fillRect(rect(), base);
    const auto glow = [&](QPointF centre, double radius, QColor colour) {
        QRadialGradient gradient(centre, radius);
        colour.setAlphaF(0.22f);
        gradient.setColorAt(0, colour);
        colour.setAlphaF(0);
        gradient.setColorAt(1, colour);
        painter.fillRect(rect(), gradient);
    };
    glow(QPointF(width() * 0.2, height() * 0.1), width() * 0.6, theme::accentA());
    glow(QPointF(width() * 0.85, height() * 0.75), width() * 0.55, theme::accentB());
}

}  // namespace mirvo::app
