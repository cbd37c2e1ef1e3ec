#include "app/ui/LooksBar.h"

namespace mirvo::app {

// The strip of looks is drawn by the looks catalogue's bar; until then the bar is empty.
LooksBar::LooksBar(ShotPreset match, QString presetID, QWidget* parent)
    : QWidget(parent), m_match(std::move(match)), m_presetID(std::move(presetID)) {
    setFixedHeight(38);
}

LooksBar::~LooksBar() = default;

}  // namespace mirvo::app
