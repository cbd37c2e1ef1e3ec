#include "app/ui/inspector/StylePane.h"

#include "app/model/settings/SettingsStore.h"

namespace mirvo::app {

StylePane::StylePane(SettingsStore& settings, QWidget* parent)
    : StylePane(settings, BackgroundGallery::Services{}, parent) {}

StylePane::StylePane(SettingsStore& settings, BackgroundGallery::Services gallery, QWidget* parent)
    : PaneForm(parent) {
    setObjectName(QStringLiteral("StylePane"));
    auto* binder = new SettingsBinder(settings, this);
    PaneSection* frame = addSection();
    const struct {
        const char* label;
        const char* name;
        SettingSlider::Range range;
        double AppSettings::*field;
    } sliders[] = {
        {"Padding", "padding", {0, 0.14}, &AppSettings::padding},
        {"Corners", "corners", {0, 40}, &AppSettings::cornerRadius},
        {"Shadow", "shadow", {0, 1}, &AppSettings::shadowOpacity},
    };
    for (const auto& row : sliders) {
        SettingSlider* slider = binder->slider(row.range, row.field, frame);
        slider->setObjectName(QLatin1String(row.name));
        frame->addRow(QLatin1String(row.label), slider);
    }
    // The sliders and the gallery's header stay in place; only the tiles scroll.
    m_gallery = new BackgroundGallery(settings, std::move(gallery));
    addWidget(m_gallery, 1);
}

}  // namespace mirvo::app
