#include "app/ui/CapturePanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

#include "app/ui/ScreenLocator.h"
#include "app/ui/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kRise = 140;

}  // namespace

QRect CapturePanel::frameOn(const QRect& screen) {
    return {screen.x() + screen.width() / 2 - kWidth / 2,
            screen.y() + screen.height() - kRise - kHeight, kWidth, kHeight};
}

CapturePanel::CapturePanel(Actions actions) : FloatingPanel(QSize(kWidth, kHeight)) {
    setWindowTitle(QStringLiteral("Capture"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    const auto add = [&](const QString& text, std::function<void()> action) {
        auto* button = new QPushButton(text, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::pixelFont(font(), 14, QFont::DemiBold));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The common quiet button: white text on faint white, a hairline edge.
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; "
                           "border-radius: 14px; } QPushButton:hover { background: %3; } "
                           "QPushButton:pressed { background: %4; }")
                .arg(theme::white(0.08).name(QColor::HexArgb),
                     theme::white(0.14).name(QColor::HexArgb),
                     theme::white(0.14).name(QColor::HexArgb),
                     theme::white(0.2).name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            hideAndWait();
            if (action) action();
        });
        row->addWidget(button);
    };
    add(QStringLiteral("Record Display"), std::move(actions.recordDisplay));
    add(QStringLiteral("Record Window…"), std::move(actions.recordWindow));
    add(QStringLiteral("Record Area"), std::move(actions.recordArea));
}

void CapturePanel::toggle() {
    if (isVisible()) {
        hideAndWait();
        return;
    }
    QScreen* screen = ScreenLocator::underCursor();
    if (!screen) return;
    showAt(frameOn(screen->geometry()));
}

QPainterPath CapturePanel::outline() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 24, 24);
    return path;
}

}  // namespace mirvo::app
