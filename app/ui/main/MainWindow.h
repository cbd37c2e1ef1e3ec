#pragma once
// The application's window: "Mirvo", 1180 × 760 at first (never under 900 × 560), its frame kept
// under "MirvoMain" and restored by the next window; the main view as content and the menus
// (MainMenus.h) over it. Closing it only hides it: the application runs on. It hands itself to the
// model, which fits it to its content. GUI thread only.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <vector>

#include "app/model/system/MainWindowHost.h"
#include "app/ui/main/MainMenus.h"
#include "app/ui/main/MainView.h"

namespace mirvo::app {

class AppModel;
class Clock;
class LivePreviewEngine;

class MainWindow final : public QMainWindow, public MainWindowHost {
    Q_OBJECT

  public:
    static constexpr int kWidth = 1180, kHeight = 760;
    static constexpr int kMinWidth = 900, kMinHeight = 560;
    static const QString kFrameKey;  // "MirvoMain"

    struct Options {
        MainMenus::Options menus;
        MainView::MusicSearchSheet musicSearch;
        // The settings file that keeps the frame; empty: the application's own settings.
        QString frameFile;
    };

    // `engine`: the model's preview engine; none shows no recording.
    MainWindow(AppModel& model, Clock& clock, LivePreviewEngine* engine, Options options = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    MainView* view() const { return m_view; }

    // Shows the window in front (a later start handed over a bundle, the tray asked for it).
    void present();

    std::optional<MainWindowGeometry> mainWindowGeometry() const override;
    void setMainWindowFrame(const WindowFrame& frame, bool animated) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void saveFrame() const;

    AppModel& m_model;
    Options m_options;
    MainView* m_view = nullptr;
    MainMenus* m_menus = nullptr;
    bool m_fitScheduled = false;
};

}  // namespace mirvo::app
