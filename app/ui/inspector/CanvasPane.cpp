#include "app/ui/inspector/CanvasPane.h"

#include <QLabel>
#include <utility>
#include <vector>

#include "app/model/settings/SettingsStore.h"
#include "app/ui/inspector/PaneRows.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

CanvasPane::CanvasPane(SettingsStore& settings, QWidget* parent) : PaneForm(parent) {
    setObjectName(QStringLiteral("CanvasPane"));
    auto* binder = new SettingsBinder(settings, this);

    PaneSection* canvas = addSection(QStringLiteral("Canvas"));
    std::vector<std::pair<QString, AppSettings::Aspect>> aspects;
    for (const auto aspect : AppSettings::kAllAspects)
        aspects.emplace_back(QString::fromUtf8(rawValue(aspect)), aspect);
    canvas->addRow(QStringLiteral("Aspect"), binder->segments(aspects, &AppSettings::aspect, this));

    PaneSection* framing = addSection(QStringLiteral("Framing"));
    framing->setObjectName(QStringLiteral("framingSection"));
    const std::vector<std::pair<QString, bool>> contents = {
        {QStringLiteral("Fit with background"), false}, {QStringLiteral("Crop to fill"), true}};
    SegmentedPicker* content = binder->segments(contents, &AppSettings::cropToFill, this);
    content->setAccessibleName(QStringLiteral("Content"));
    // Its segments' words need the card's whole width: the title stands above them.
    QLabel* title = theme::plainLabel(QStringLiteral("Content"),
                                      theme::pixelFont(font(), 12, QFont::Normal), Qt::white, this);
    title->setBuddy(content);
    framing->addRow(title);
    framing->addRow(fullWidth(content));
    QLabel* note = framing->addFootnote({});
    note->setObjectName(QStringLiteral("contentNote"));
    binder->follow([framing, note](const AppSettings& s) {
        // Only a portrait or square canvas offers the choice; hidden, it is kept.
        framing->setVisible(s.aspect != AppSettings::Aspect::wide);
        note->setText(
            s.cropToFill
                ? QStringLiteral("The capture fills the whole canvas; sides are "
                                 "cropped and the camera pans within it.")
                : QStringLiteral("The whole capture stays visible on the background canvas."));
    });

    addSection()->addFootnote(
        QStringLiteral("Resolution, frame rate and format are chosen when you export."));
}

}  // namespace mirvo::app
