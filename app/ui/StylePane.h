#pragma once
// The inspector's Style pane: padding, corners and shadow of the framed recording, then the
// background gallery. Every control writes the settings at once. GUI thread only.
#include "app/ui/BackgroundGallery.h"
#include "app/ui/PaneForm.h"

namespace mirvo::app {

class AppModel;

class StylePane final : public PaneForm {
    Q_OBJECT

  public:
    struct Services {
        BackgroundGallery::Services gallery;
    };

    explicit StylePane(AppModel& model, QWidget* parent = nullptr);
    StylePane(AppModel& model, Services services, QWidget* parent = nullptr);

    BackgroundGallery* gallery() const { return m_gallery; }

  private:
    AppModel& m_model;
    BackgroundGallery* m_gallery = nullptr;
};

}  // namespace mirvo::app
