#include "app/ui/inspector/CameraPane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <string>
#include <utility>
#include <vector>

#include "app/model/settings/SettingsStore.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

using Range = SettingSlider::Range;

// Continuous: the bubble has no natural steps.
constexpr Range kSize{0.16, 0.34};
constexpr Range kRoundness{0, 0.5};
constexpr Range kZoom{1, 1.6};

// A symbol at the second caption font's size, in the tertiary text colour; one pixel more, as its
// drawing fills less of its box than a letter does.
QLabel* endSymbol(IconSet::Symbol symbol, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    const int side = theme::caption2Font(parent->font()).pixelSize() + 1;
    label->setPixmap(IconSet::pixmap(symbol, QSize(side, side), parent->devicePixelRatioF(),
                                     theme::tertiaryText()));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

}  // namespace

CameraPane::CameraPane(SettingsStore& settings, QWidget* parent) : PaneForm(parent) {
    setObjectName(QStringLiteral("CameraPane"));
    auto* binder = new SettingsBinder(settings, this);
    PaneSection* section = addSection(QStringLiteral("Camera bubble"));
    const auto toggle = [&](const QString& label, bool AppSettings::*field) {
        section->addRow(label, binder->toggle(label, field, this));
    };
    toggle(QStringLiteral("Record webcam"), &AppSettings::recordWebcam);

    const std::vector<std::pair<QString, std::string>> corners = {
        {QStringLiteral("Bottom left"), "bottomLeft"},
        {QStringLiteral("Bottom right"), "bottomRight"},
        {QStringLiteral("Top left"), "topLeft"},
        {QStringLiteral("Top right"), "topRight"}};
    section->addRow(QStringLiteral("Corner"),
                    binder->choice(corners, &AppSettings::webcamCorner, this));

    section->addRow(QStringLiteral("Size"), binder->slider(kSize, &AppSettings::webcamSize, this));

    // The slider between a square and a circle: its two ends are those shapes.
    auto* roundness = new QWidget(this);
    auto* row = new QHBoxLayout(roundness);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    SettingSlider* slider = binder->slider(kRoundness, &AppSettings::webcamRoundness, roundness);
    slider->setAccessibleName(QStringLiteral("Roundness"));
    row->addWidget(endSymbol(IconSet::Symbol::square, QStringLiteral("squareEnd"), roundness));
    row->addWidget(slider, 1);
    row->addWidget(endSymbol(IconSet::Symbol::circle, QStringLiteral("circleEnd"), roundness));
    section->addRow(QStringLiteral("Roundness"), roundness);

    section->addRow(QStringLiteral("Zoom in"),
                    binder->slider(kZoom, &AppSettings::webcamZoom, this));

    toggle(QStringLiteral("White ring"), &AppSettings::webcamRing);
    toggle(QStringLiteral("Shadow"), &AppSettings::webcamShadow);
    toggle(QStringLiteral("Mirror"), &AppSettings::webcamMirror);
    toggle(QStringLiteral("Enhance lighting"), &AppSettings::webcamEnhance);
    toggle(QStringLiteral("Blur background"), &AppSettings::webcamBlurBackground);
    section->addFootnote(QStringLiteral(
        "Your camera floats over the video, recorded only when you record. Blur background keeps "
        "you sharp and softens the room behind you — on-device, like everything else."));
}

}  // namespace mirvo::app
