#pragma once
// The inspector's Style pane: padding, corners and shadow of the framed recording, then the
// background gallery. Every control writes the settings at once. GUI thread only.
#include "app/ui/inspector/BackgroundGallery.h"
#include "app/ui/kit/PaneForm.h"

namespace mirvo::app {

class SettingsStore;

class StylePane final : public PaneForm {
    Q_OBJECT

  public:
    explicit StylePane(SettingsStore& settings, QWidget* parent = nullptr);
    // `gallery`: what the background gallery uses in place of this computer's.
    StylePane(SettingsStore& settings, BackgroundGallery::Services gallery,
              QWidget* parent = nullptr);

    BackgroundGallery* gallery() const { return m_gallery; }

  private:
    BackgroundGallery* m_gallery = nullptr;
};

}  // namespace mirvo::app
