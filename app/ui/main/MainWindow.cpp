#include "app/ui/main/MainWindow.h"

#include <QCloseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <memory>

#include "app/model/AppModel.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/ShareMenu.h"

namespace mirvo::app {

const QString MainWindow::kFrameKey = QStringLiteral("MirvoMain");

namespace {

std::unique_ptr<QSettings> frameSettings(const QString& file) {
    if (file.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Mirvo"), QStringLiteral("Mirvo"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// The second look at the content's height, once the window is laid out on the screen.
constexpr int kSecondFitMs = 400;

}  // namespace

MainWindow::MainWindow(AppModel& model, Clock& clock, LivePreviewEngine* engine, Options options,
                       QWidget* parent)
    : QMainWindow(parent), m_model(model), m_options(std::move(options)) {
    setWindowTitle(QStringLiteral("Mirvo"));
    setMinimumSize(kMinWidth, kMinHeight);
    // Always drawn dark, whatever the desktop's colours.
    setPalette(theme::darkPalette(palette()));
    resize(kWidth, kHeight);
    if (const QVariant frame = frameSettings(m_options.frameFile)->value(kFrameKey);
        frame.isValid())
        restoreGeometry(frame.toByteArray());
    m_view = new MainView(m_model, clock, engine, m_options.musicSearch, this);
    setCentralWidget(m_view);
    m_menus = new MainMenus(m_model, *this, m_options.menus);
    m_model.mainWindowState().setMainWindow(this);

    connect(&m_model.exportJobs(), &ExportJobs::shareMenuRequested, this, [this] {
        if (isVisible()) ShareMenu::popUp(m_model.exportJobs(), *centralWidget());
    });
}

MainWindow::~MainWindow() {
    saveFrame();
    if (m_model.mainWindowState().mainWindow() == this)
        m_model.mainWindowState().setMainWindow(nullptr);
}

void MainWindow::present() {
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A field that stores what was typed when it is left (a transcript line) is left now: the
    // window going gives it no other chance, and the typing would be lost.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    saveFrame();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_fitScheduled) return;
    m_fitScheduled = true;
    // Once now that the window exists, once more when its content has surely reported a height.
    QTimer::singleShot(0, this, [this] { m_model.mainWindowState().fitMainWindowToContent(); });
    QTimer::singleShot(kSecondFitMs, this,
                       [this] { m_model.mainWindowState().fitMainWindowToContent(); });
}

void MainWindow::saveFrame() const {
    frameSettings(m_options.frameFile)->setValue(kFrameKey, saveGeometry());
}

std::optional<MainWindowGeometry> MainWindow::mainWindowGeometry() const {
    if (!isVisible() || !windowHandle()) return std::nullopt;
    const QRect inside = geometry();
    MainWindowGeometry measured;
    measured.frame = {double(inside.x()), double(inside.y()), double(inside.width()),
                      double(inside.height())};
    measured.contentHeight = inside.height();
    measured.topInset = m_view->detailTop();
    measured.minimumHeight = minimumHeight();
    if (const QScreen* screen = this->screen())
        measured.visibleBottom =
            double(screen->availableGeometry().y() + screen->availableGeometry().height());
    return measured;
}

void MainWindow::setMainWindowFrame(const WindowFrame& frame, bool animated) {
    const QRect target(int(frame.x), int(frame.y), int(frame.width), int(frame.height));
    if (!animated) {
        setGeometry(target);
        return;
    }
    auto* grow = new QPropertyAnimation(this, "geometry", this);
    grow->setDuration(200);
    grow->setStartValue(geometry());
    grow->setEndValue(target);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace mirvo::app
