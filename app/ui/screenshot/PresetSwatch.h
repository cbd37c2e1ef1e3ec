#pragma once
// A small tile showing a look's background: rendered off the GUI thread at twice its size in
// pixels, an image background from the wallpaper catalogue's thumbnail, a dashed square for the
// bare look. GUI thread only.
#include <QImage>
#include <QWidget>
#include <optional>

#include "app/screenshot/ShotComposer.h"

namespace mirvo::app {

class PresetSwatch final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 26;
    static constexpr int kHeight = 18;

    explicit PresetSwatch(ShotStyle style, QWidget* parent = nullptr);
    ~PresetSwatch() override;

    // Renders again only when the background (or the bare switch) changed.
    void setShotStyle(ShotStyle style);
    // The rendered picture; none while rendering and for a bare look.
    const std::optional<QImage>& picture() const { return m_picture; }

  signals:
    void pictureChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void render();

    ShotStyle m_style;
    std::optional<QImage> m_picture;
    // Tells a finished render of an older background from the current one.
    quint64 m_generation = 0;
};

}  // namespace mirvo::app
