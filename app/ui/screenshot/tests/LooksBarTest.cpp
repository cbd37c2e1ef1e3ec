// The looks bar on the offscreen platform: what the strip lists for each group, the highlight
// that follows the chosen look across groups, a click, and the swatches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/ui/screenshot/LooksBar.h"
#include "app/ui/screenshot/PresetSwatch.h"

using namespace mirvo;
using namespace mirvo::app;

namespace {

ShotPreset looksBarMatch() {
    return {"match", "Match video",
            ShotStyle{StyleSpec::Background::color("#223344"), 0.055, 18, 0.5, false}};
}

// The strip's look buttons, left to right.
std::vector<QAbstractButton*> stripButtons(LooksBar& bar) {
    std::vector<QAbstractButton*> buttons;
    for (auto* button : bar.findChildren<QAbstractButton*>())
        if (!qobject_cast<QToolButton*>(button)) buttons.push_back(button);
    if (buttons.empty()) return buttons;
    // In the row's order, which holds before the row is laid out.
    QLayout* row = buttons.front()->parentWidget()->layout();
    std::sort(buttons.begin(), buttons.end(),
              [row](auto* a, auto* b) { return row->indexOf(a) < row->indexOf(b); });
    return buttons;
}

// Ids as standard strings, which a failure prints readably.
std::vector<std::string> stripIDs(LooksBar& bar) {
    std::vector<std::string> ids;
    for (auto* button : stripButtons(bar)) ids.push_back(button->objectName().toStdString());
    return ids;
}

std::vector<std::string> groupIDs(const QString& group) {
    std::vector<std::string> ids;
    for (const auto& [name, looks] : ShotPreset::groups())
        if (name == group)
            for (const auto& look : looks) ids.push_back(look.id.toStdString());
    return ids;
}

std::string highlighted(LooksBar& bar) {
    std::string found;
    for (auto* button : stripButtons(bar))
        if (button->isChecked()) found += button->objectName().toStdString();
    return found;
}

void showGroup(LooksBar& bar, const QString& group) {
    auto* menuButton = bar.findChild<QToolButton*>();
    ASSERT_NE(menuButton, nullptr);
    for (QAction* item : menuButton->menu()->actions())
        if (item->text() == group) item->trigger();
}

TEST(LooksBar, StripListsTheShownGroupAndTheMenuMarksIt) {
    LooksBar bar(looksBarMatch());
    bar.resize(900, bar.height());
    bar.show();
    auto* menuButton = bar.findChild<QToolButton*>();
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->toolTip(), "Which backgrounds to show");
    std::vector<QString> items;
    for (QAction* item : menuButton->menu()->actions()) items.push_back(item->text());
    EXPECT_EQ(items, (std::vector<QString>{"Looks", "Gradients", "Mesh", "Patterns", "Solids",
                                           "Wallpapers"}));

    std::vector<std::string> looks{"match"};
    for (const std::string& id : groupIDs("Looks")) looks.push_back(id);
    EXPECT_EQ(bar.group(), "Looks");
    EXPECT_EQ(stripIDs(bar), looks);
    EXPECT_EQ(stripButtons(bar).front()->text(), "Match video");

    for (const QString group : {"Gradients", "Mesh", "Patterns", "Solids", "Wallpapers"}) {
        SCOPED_TRACE(group.toStdString());
        showGroup(bar, group);
        EXPECT_EQ(bar.group(), group);
        EXPECT_EQ(menuButton->text(), group);
        EXPECT_EQ(stripIDs(bar), groupIDs(group));
        for (QAction* item : menuButton->menu()->actions())
            EXPECT_EQ(item->isChecked(), item->text() == group);
    }
}

TEST(LooksBar, ClickChoosesALookAndTheHighlightFollowsItAcrossGroups) {
    LooksBar bar(looksBarMatch());
    bar.resize(1400, bar.height());
    bar.show();
    EXPECT_EQ(highlighted(bar), "match");

    QSignalSpy chosen(&bar, &LooksBar::lookChosen);
    auto buttons = stripButtons(bar);
    auto paper = std::find_if(buttons.begin(), buttons.end(),
                              [](auto* b) { return b->objectName() == "paper"; });
    ASSERT_NE(paper, buttons.end());
    QTest::mouseClick(*paper, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    const auto look = chosen.front().front().value<ShotPreset>();
    EXPECT_EQ(look.id, "paper");
    EXPECT_EQ(look.style, ShotPreset::all()[1].style);
    EXPECT_EQ(bar.presetID().toStdString(), "paper");
    EXPECT_EQ(highlighted(bar), "paper");

    showGroup(bar, "Solids");
    EXPECT_EQ(highlighted(bar), "");
    showGroup(bar, "Looks");
    EXPECT_EQ(highlighted(bar), "paper");

    LooksBar startingElsewhere(looksBarMatch(),
                               "bg-" + QString::fromStdString(BackgroundCatalog::solids()[2].id));
    startingElsewhere.resize(1400, startingElsewhere.height());
    showGroup(startingElsewhere, "Solids");
    EXPECT_EQ(highlighted(startingElsewhere), "bg-" + BackgroundCatalog::solids()[2].id);
}

TEST(PresetSwatch, RendersTheBackgroundAtTwiceItsSizeButNeverTheBareLook) {
    PresetSwatch solid(ShotStyle{StyleSpec::Background::color("#FF0000"), 0.05, 10, 0.5, false});
    PresetSwatch bare(ShotPreset::all().back().style);
    QSignalSpy rendered(&solid, &PresetSwatch::pictureChanged);
    QSignalSpy bareRendered(&bare, &PresetSwatch::pictureChanged);
    ASSERT_TRUE(rendered.wait(20000));
    ASSERT_TRUE(solid.picture());
    EXPECT_EQ(solid.picture()->size(), QSize(52, 36));
    EXPECT_EQ(solid.picture()->pixelColor(26, 18), QColor(255, 0, 0));

    // Another background renders again; the same one does not.
    solid.setShotStyle(ShotStyle{StyleSpec::Background::color("#0000FF"), 0.05, 10, 0.5, false});
    EXPECT_FALSE(solid.picture());
    ASSERT_TRUE(rendered.wait(20000));
    EXPECT_EQ(solid.picture()->pixelColor(26, 18), QColor(0, 0, 255));
    solid.setShotStyle(ShotStyle{StyleSpec::Background::color("#0000FF"), 0.2, 30, 0.1, false});
    EXPECT_TRUE(solid.picture());

    QTest::qWait(50);
    EXPECT_EQ(bareRendered.count(), 0);
    EXPECT_FALSE(bare.picture());
}

}  // namespace
