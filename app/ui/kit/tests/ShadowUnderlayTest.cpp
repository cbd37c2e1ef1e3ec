// The shadow drawn beneath a picture: where it lies as the picture moves, resizes and hides, and
// how it looks drawn onto a plain background (darkest just past the picture, gone at its reach,
// nothing where the picture covers it).
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ui/kit/ShadowUnderlay.h"

namespace mirvo::app {
namespace {

const ShadowUnderlay::Look kLook{.opacity = 0.5, .blur = 22, .dy = 12, .cornerRadius = 12};

TEST(ShadowUnderlay, FollowsThePictureThroughItsParentsAndStaysBeneathThem) {
    QWidget host;
    host.resize(800, 600);
    auto* pane = new QWidget(&host);  // the host's child that holds the picture
    auto* picture = new QWidget(pane);
    auto* sibling = new QWidget(&host);
    pane->setGeometry(50, 40, 500, 400);
    picture->setGeometry(10, 20, 320, 180);
    auto* underlay = new ShadowUnderlay(*picture, host, kLook);
    host.show();

    const struct {
        const char* what;
        std::function<void()> change;
        QRect shape;  // the picture's rectangle in the host
    } cases[] = {
        {"as placed", [] {}, {60, 60, 320, 180}},
        {"picture moved", [&] { picture->move(30, 25); }, {80, 65, 320, 180}},
        {"picture resized", [&] { picture->resize(400, 225); }, {80, 65, 400, 225}},
        {"pane moved", [&] { pane->move(0, 0); }, {30, 25, 400, 225}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(underlay->isVisible());
        EXPECT_EQ(underlay->geometry(), c.shape.translated(0, 12).adjusted(-22, -22, 22, 22));
        // Beneath the pane (the next sibling up is the pane itself), whatever came after it.
        const QObjectList& order = host.children();
        EXPECT_LT(order.indexOf(underlay), order.indexOf(pane));
    }
    EXPECT_GT(host.children().indexOf(sibling), host.children().indexOf(pane));

    picture->hide();
    EXPECT_FALSE(underlay->isVisible());
    picture->show();
    EXPECT_TRUE(underlay->isVisible());
    pane->hide();
    EXPECT_FALSE(underlay->isVisible());
}

TEST(ShadowUnderlay, DarkestPastThePictureAndFadingToNothingAtItsReach) {
    QWidget host;
    host.resize(600, 400);
    auto* picture = new QWidget(&host);
    picture->setGeometry(100, 80, 320, 180);
    auto* underlay = new ShadowUnderlay(*picture, host, kLook);
    QImage drawn(underlay->size(), QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        drawn.fill(Qt::white);
        underlay->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    };
    const auto darkness = [&](int x, int y) { return 255 - qRed(drawn.pixel(x, y)); };
    const int w = drawn.width(), h = drawn.height();
    // The first paint asks the work pool for the blur and draws nothing until it comes: the
    // window's first paint does not wait for it.
    draw();
    EXPECT_FALSE(underlay->ready());
    EXPECT_EQ(darkness(w / 2, h - 22 - 12 + 4), 0);
    QElapsedTimer waited;
    waited.start();
    while (!underlay->ready() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(underlay->ready());
    draw();
    // Under the middle nothing is drawn: the picture covers it.
    EXPECT_EQ(darkness(w / 2, h / 2), 0);
    // Below the picture, as far down as it is moved, the shadow's own opacity (half black on
    // white), fading out from there.
    const int below = h - 22 - 12 + 4;  // inside the moved rectangle, past the picture
    EXPECT_GT(darkness(w / 2, below), 80);
    EXPECT_LE(darkness(w / 2, below), 130);
    EXPECT_GT(darkness(w / 2, below), darkness(w / 2, h - 12));
    // At the reach of the blur: nothing.
    for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0),
                           QPoint(w / 2, h - 1), QPoint(0, 0), QPoint(w - 1, h - 1)})
        EXPECT_LE(darkness(p.x(), p.y()), 3) << p.x() << "," << p.y();
    // Fading out steadily from the edge of the rectangle to the reach, left and right alike.
    int last = 255;
    for (int x = 22; x >= 0; x -= 4) {
        const int d = darkness(x, h / 2);
        EXPECT_LE(d, last) << x;
        EXPECT_EQ(d, darkness(w - 1 - x, h / 2)) << x;
        last = d;
    }
    EXPECT_GT(darkness(22, h / 2), 40);
    EXPECT_LT(darkness(22, h / 2), 100);
}

}  // namespace
}  // namespace mirvo::app
