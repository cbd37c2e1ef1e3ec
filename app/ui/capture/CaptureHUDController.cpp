#include "app/ui/capture/CaptureHUDController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/system/AppStatus.h"
#include "app/ui/capture/CaptureHUDView.h"
#include "app/ui/capture/FloatingPanel.h"
#include "app/ui/capture/ScreenLocator.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kRadius = 16;

// The panel's window: the row on a dark rounded slab with a faint edge, as large as the row.
class CaptureHUDPanel final : public FloatingPanel {
  public:
    CaptureHUDPanel(const CaptureHUDController::Parts& parts, CaptureHUDView::Actions actions)
        : FloatingPanel(QSize(1, 1)) {
        setWindowTitle(QStringLiteral("Capture"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new CaptureHUDView(parts.settings, parts.takes, parts.captureTools,
                                        parts.window, std::move(actions), this);
        layout->addWidget(view);
        setFixedSize(view->sizeHint());
    }

  protected:
    QPainterPath outline() const override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        return path;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill =
            translucent() ? QColor::fromRgbF(0, 0, 0, 0.86f) : theme::panelFill(false);
        if (!translucent()) painter.fillRect(rect(), fill);
        painter.fillPath(outline(), fill);
        // The edge lies inside the outline, so the cut of an opaque panel keeps all of it.
        painter.setPen(QPen(theme::white(0.12), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                                kRadius - 0.5);
    }
};

}  // namespace

CaptureHUDController::CaptureHUDController(std::function<void()> presentMain)
    : m_presentMain(std::move(presentMain)) {}

CaptureHUDController::~CaptureHUDController() {
    delete m_panel.data();
}

std::optional<QRect> CaptureHUDController::frameFor(QSize size,
                                                    const std::vector<ScreenArea>& screens,
                                                    QPoint pointer,
                                                    std::optional<std::size_t> primary) {
    std::vector<QRect> geometries;
    for (const ScreenArea& screen : screens) geometries.push_back(screen.geometry);
    const std::optional<std::size_t> chosen =
        ScreenLocator::chooseScreen(geometries, pointer, primary);
    if (!chosen) return std::nullopt;
    const QRect screen = screens[*chosen].geometry;
    // A desktop that reports no free area leaves the whole screen free.
    const QRect free = screens[*chosen].available.isEmpty() ? screen : screens[*chosen].available;
    QRect frame(QPoint(screen.x() + (screen.width() - size.width()) / 2,
                       free.y() + free.height() - kRise - size.height()),
                size);
    // A dock at the side can reach under a centred panel, and a short screen leaves no room for
    // the whole rise: keep it on the free area, its left and top edges first.
    frame.moveLeft(std::max(free.left(), std::min(frame.left(), free.right() + 1 - size.width())));
    frame.moveTop(std::max(free.top(), std::min(frame.top(), free.bottom() + 1 - size.height())));
    return frame;
}

void CaptureHUDController::show(const Parts& parts) {
    if (m_panel) return;
    auto* panel =
        new CaptureHUDPanel(parts, {.close = [this] { close(); }, .presentMain = m_presentMain});
    m_panel = panel;
    // A take begun from anywhere (the panel's own buttons, a hot key, the menus) must not find
    // the panel over what it records; a render or a GIF export leaves it open.
    AppStatus& status = parts.status;
    m_phaseWatch = QObject::connect(&status, &AppStatus::phaseChanged, panel, [this, &status] {
        if (status.phase().isTake()) close();
    });

    std::vector<ScreenArea> screens;
    std::optional<std::size_t> primary;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen()) primary = screens.size();
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    }
    const std::optional<QRect> frame = frameFor(panel->size(), screens, QCursor::pos(), primary);
    if (!frame) {
        close();
        return;
    }
    panel->showAt(*frame);
}

void CaptureHUDController::toggle(const Parts& parts) {
    if (m_panel)
        close();
    else
        show(parts);
}

void CaptureHUDController::close() {
    FloatingPanel* panel = m_panel;
    if (!panel) return;
    m_panel = nullptr;
    QObject::disconnect(m_phaseWatch);
    panel->hideAndWait();
    // Often called from one of the panel's own buttons, which must return before it goes.
    panel->deleteLater();
}

}  // namespace mirvo::app
