#pragma once
// The application as the mirvo executable puts it together (app/main.cpp): the model with its real
// services, the main window, the tray and its panel, for the benches that drive the whole
// application in process. Only the one-instance lock and the quit signals are left out: a bench
// runs on a private desktop of its own. Made and destroyed on the GUI thread, after the
// QApplication (see nameApplication) and before it goes.
#include <memory>

namespace mirvo::app {
class AppModel;
class LivePreviewEngine;
class MainWindow;
}  // namespace mirvo::app

namespace mirvo::bench {

// Names the application and keeps it running with its window closed, as the executable does.
void nameApplication();

class WholeApplication {
  public:
    // Makes the model (which scans the library and selects a recording) and the window, and shows
    // the window.
    WholeApplication();
    // Runs what the executable runs after its event loop (the model's prepareToQuit), then takes
    // everything down in the executable's order.
    ~WholeApplication();
    WholeApplication(const WholeApplication&) = delete;
    WholeApplication& operator=(const WholeApplication&) = delete;

    app::AppModel& model();
    app::MainWindow& window();
    // The model's preview engine, which the window's preview observes.
    app::LivePreviewEngine& preview();

  private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace mirvo::bench
