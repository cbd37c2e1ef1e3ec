#include "app/ui/settings/SettingsWindow.h"

#include <QPainter>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/OwnedWindow.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/settings/ShortcutsPane.h"

namespace mirvo::app {

namespace {

// The tabs in the middle above the pages, where the desktop's style would put them at the left,
// and the pages without a frame, straight on the window's background. Set on the tab widget
// alone, so that nothing inside the pages changes its look.
class SettingsTabsStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_TabBar_Alignment) return Qt::AlignHCenter;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameTabWidget) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

}  // namespace

SettingsWindow& SettingsWindow::present(QWidget& owner, AppModel& model, Services services) {
    return presentOwnedWindow<SettingsWindow>(
        owner, [&] { return new SettingsWindow(model, std::move(services), &owner); });
}

SettingsWindow::SettingsWindow(AppModel& model, Services services, QWidget* owner)
    : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Mirvo Settings"));
    setFixedSize(kWidth, kHeight);
    // Dark whatever the desktop's theme, like the application's other windows.
    setPalette(theme::darkPalette(palette()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    auto* style = new SettingsTabsStyle;
    style->setParent(m_tabs);
    m_tabs->setStyle(style);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setDrawBase(false);
    m_tabs->setIconSize(QSize(16, 16));
    // Only the bar is styled: a style sheet on the tab widget would reach into the panes and
    // repaint their forms in the style sheet's light colours.
    m_tabs->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: transparent; color: rgba(255,255,255,158); border: none;"
        " border-radius: 7px; padding: 6px 14px; margin: 0 3px 6px 3px; }"
        "QTabBar::tab:selected { background: rgba(255,255,255,26); color: white; }"
        "QTabBar::tab:hover:!selected { background: rgba(255,255,255,12); }"));
    const QColor symbol = theme::white(0.85);
    m_tabs->addTab(new GeneralPane(model.settingsStore(), model.recordings(), model.updateChecker(),
                                   model.permissionMonitor(), std::move(services.general)),
                   IconSet::icon(IconSet::Symbol::gearshape, symbol), QStringLiteral("General"));
    m_tabs->addTab(new RecordingPane(model.settingsStore(), model.captureTools(),
                                     std::move(services.recording)),
                   IconSet::icon(IconSet::Symbol::recordCircle, symbol),
                   QStringLiteral("Recording"));
    m_tabs->addTab(new ShortcutsPane(model.hotkeyBindings()),
                   IconSet::icon(IconSet::Symbol::keyboard, symbol), QStringLiteral("Shortcuts"));
    column->addWidget(m_tabs);
}

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

}  // namespace mirvo::app
