#pragma once
// The settings window: General, Recording and Shortcuts tabs at a fixed 640 × 600, over the
// application's background. One per owner window, made on first use and kept for the owner's
// life; closing it only hides it, and "Preferences…" shows and raises it again. GUI thread only.
#include <QWidget>

#include "app/ui/settings/GeneralPane.h"
#include "app/ui/settings/RecordingPane.h"

class QTabWidget;

namespace mirvo::app {

class AppModel;

class SettingsWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 600;

    struct Services {
        GeneralPane::Services general;
        RecordingPane::Services recording;
    };

    // Shows `owner`'s settings window, made the first time with `services`, in front of the other
    // windows.
    static SettingsWindow& present(QWidget& owner, AppModel& model, Services services = {});

    SettingsWindow(AppModel& model, Services services, QWidget* owner = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTabWidget* m_tabs = nullptr;
};

}  // namespace mirvo::app
