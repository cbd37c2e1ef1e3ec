#pragma once
// The inspector column's content: the pane of the model's inspector tab. The Sound pane holds the
// selected recording's music controls under a "Music" title; the other panes are empty for now.
// GUI thread only.
#include <QDialog>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace mirvo::app {

class AppModel;

class InspectorView final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 300;
    // Makes the online music search sheet with the given parent; empty: no search.
    using MusicSearchSheet = std::function<QDialog*(QWidget* parent)>;

    InspectorView(AppModel& model, MusicSearchSheet musicSearch, QWidget* parent = nullptr);

    QWidget* currentPane() const;

  private:
    void showTab();
    void showMusic();

    AppModel& m_model;
    QStackedWidget* m_panes = nullptr;
    QWidget* m_music = nullptr;
};

}  // namespace mirvo::app
