#pragma once
// The capture panel: a floating bar near the bottom of the screen under the pointer with the three
// ways to start a take. A button closes the panel, then runs its action. GUI thread only.
#include <functional>

#include "app/ui/FloatingPanel.h"

namespace mirvo::app {

class CapturePanel final : public FloatingPanel {
    Q_OBJECT

  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 110;

    struct Actions {
        std::function<void()> recordDisplay;
        std::function<void()> recordWindow;
        std::function<void()> recordArea;
    };

    // Where the panel goes on a screen (Qt's coordinates): centred across it, its bottom edge 140
    // above the screen's bottom.
    static QRect frameOn(const QRect& screen);

    explicit CapturePanel(Actions actions);
    // Opens the panel on the screen under the pointer, or closes it when it is open.
    void toggle();

  protected:
    QPainterPath outline() const override;
};

}  // namespace mirvo::app
