// A small accessible application for the capture tests: a window titled "Mirvo test app" with a
// one-line field (accessible name "Search field"), a multi-line text view, a "Press me" button and
// a pattern that moves at 60 frames a second.
//
//   mirvo_accessible_test_app X Y WIDTH HEIGHT
//
// The window's client area is placed at (X, Y) with the given size (at least 300 x 320), and the
// widgets at the fixed places of AccessibleTestAppLayout.h. "ready" goes to standard output once
// the window has been painted. The pattern is a function of the monotonic clock alone, so a
// recording of it can be checked frame by frame: a red square of kSquare pixels whose left edge
// sweeps across the pattern area from 0 to width - kSquare once every kPeriodMs milliseconds of
// CLOCK_MONOTONIC (and jumps back), over black and white vertical stripes kStripe pixels wide.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "AccessibleTestAppLayout.h"

namespace {

namespace layout = mirvo::testing::accessible_test_app;

constexpr int kSquare = 40;
constexpr int kStripe = 16;
constexpr long long kPeriodMs = 2000;

class MovingPattern final : public QWidget {
  public:
    explicit MovingPattern(QWidget* parent) : QWidget(parent) {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(1000 / 60);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int x = 0; x < width(); x += kStripe)
            painter.fillRect(x, 0, kStripe, height(), (x / kStripe) % 2 ? Qt::white : Qt::black);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        const int travel = std::max(0, width() - kSquare);
        const int left = static_cast<int>((ms % kPeriodMs) * travel / kPeriodMs);
        painter.fillRect(left, (height() - kSquare) / 2, kSquare, kSquare, QColor(230, 20, 20));
        if (!m_announced) {
            m_announced = true;
            std::puts("ready");
            std::fflush(stdout);
        }
    }

  private:
    QTimer m_timer;
    bool m_announced = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::max(layout::kMinWidth, std::atoi(argv[3]));
    const int height = std::max(layout::kMinHeight, std::atoi(argv[4]));
    const auto place = [](QWidget* widget, const mirvo::platform::PixelRect& r) {
        widget->setGeometry(r.x, r.y, r.width, r.height);
    };

    QWidget window;
    window.setWindowTitle("Mirvo test app");
    auto* field = new QLineEdit(&window);
    field->setAccessibleName("Search field");
    place(field, layout::searchField(width));
    auto* text = new QPlainTextEdit(&window);
    text->setPlainText("First line\nSecond line");
    place(text, layout::textView(width));
    place(new QPushButton("Press me", &window), layout::pressButton());
    place(new MovingPattern(&window), layout::movingPattern(width, height));
    window.setGeometry(x, y, width, height);
    window.show();
    return app.exec();
}
