#pragma once
// The main window's content on the dark window background: the detail column under its top bar,
// the 300-px inspector column under its tab bar (shown while the model says so), the toast and
// the rendering toast over the bottom edge, and the sheets the model's flags open. GUI thread
// only; the model, the clock and the engine outlive it.
#include <QDialog>
#include <QWidget>
#include <functional>

namespace mirvo::app {

class AppModel;
class Clock;
class DetailView;
class LivePreviewEngine;
class SheetPresenter;

class MainView final : public QWidget {
    Q_OBJECT

  public:
    // Makes the online music search sheet with the given parent; empty: no search.
    using MusicSearchSheet = std::function<QDialog*(QWidget* parent)>;

    // `engine`: the model's preview engine; none shows no recording.
    MainView(AppModel& model, Clock& clock, LivePreviewEngine* engine,
             MusicSearchSheet musicSearch = {}, QWidget* parent = nullptr);

    DetailView* detail() const { return m_detail; }
    SheetPresenter* sheets() const { return m_sheets; }
    // The window's height above the detail column's content (its page, below any notice).
    int detailTop() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AppModel& m_model;
    DetailView* m_detail = nullptr;
    QWidget* m_inspector = nullptr;
    SheetPresenter* m_sheets = nullptr;
};

}  // namespace mirvo::app
