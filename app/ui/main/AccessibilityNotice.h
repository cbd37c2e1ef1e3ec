#pragma once
// A slim notice over the recording while the desktop session's accessibility is off: recording
// and editing go on without it, and the notice says what is lost (zooms framed from the picture
// alone, not around the control clicked) and how to turn it on. "Enable…" switches the session's
// accessibility on; its holder hides the notice once the permission poll sees it on. GUI thread
// only.
#include <QWidget>

class QLabel;

namespace mirvo::app {

class AccessibilityNotice final : public QWidget {
    Q_OBJECT

  public:
    static const QString kTitle;
    static const QString kDetail;

    explicit AccessibilityNotice(QWidget* parent = nullptr);

  private:
    QLabel* m_answer = nullptr;  // what the switch found out
};

}  // namespace mirvo::app
