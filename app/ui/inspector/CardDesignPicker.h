#pragma once
// The six card designs as a three-column grid of tiles, each a real rendered sample card in the
// current accent over the current style, captioned with the design's name; a click chooses the
// design for both cards. GUI thread only.
#include <QWidget>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "app/ui/inspector/CardPreview.h"

namespace mirvo::app {

class CardDesignTile;
class SettingsBinder;

class CardDesignPicker final : public QWidget {
    Q_OBJECT

  public:
    // The sample card a tile shows for `design` in `accentHex`.
    static TextCard sampleCard(const std::string& design, const std::string& accentHex);

    // A click writes the design through `binder`. Tiles are found by the object name "design:"
    // and the design id. They show nothing until the first showSettings().
    CardDesignPicker(SettingsBinder& binder, const CardPreview::Render& render,
                     QWidget* parent = nullptr);

    // Marks the stored design and draws every sample in the stored accent over `style`, the
    // settings' style as the owner resolved it.
    void showSettings(const AppSettings& settings, const StyleSpec& style);

    // The tiles' previews, in design order.
    const std::vector<CardPreview*>& previews() const { return m_previews; }

  private:
    std::vector<CardDesignTile*> m_tiles;
    std::vector<CardPreview*> m_previews;
};

}  // namespace mirvo::app
