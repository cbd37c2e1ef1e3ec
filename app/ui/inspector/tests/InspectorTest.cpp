// The inspector's frame on a model: the tab bar's items, their look and what a click writes; the
// column's pane for each tab; and the tab remembered across launches.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <map>
#include <optional>
#include <set>

#include "app/ui/inspector/EditPane.h"
#include "app/ui/inspector/InspectorTabBar.h"
#include "app/ui/inspector/InspectorToolbar.h"
#include "app/ui/inspector/InspectorView.h"
#include "app/ui/inspector/tests/InspectorTestKit.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {
namespace {

using testing::named;

// What the widget itself draws, on a clear picture.
QImage drawnAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class InspectorTest : public testing::InspectorFixture {
  protected:
    QString storedTab() const {
        return QSettings(QString::fromStdString((dir.path() / "Mirvo.conf").string()),
                         QSettings::IniFormat)
            .value("inspectorTab")
            .toString();
    }
};

// Six items in tab order share the 284-pixel bar equally, each named and explained for a screen
// reader; a click makes its tab the model's and stores it, also when it already is.
TEST_F(InspectorTest, TabBarItemsSelectTheirTab) {
    InspectorToolbar toolbar(model->mainWindowState());
    toolbar.resize(300, toolbar.height());
    toolbar.show();
    InspectorTabBar* bar = toolbar.tabBar();
    EXPECT_EQ(bar->width(), 284);
    EXPECT_EQ(bar->geometry().center().x(), toolbar.rect().center().x());
    const char* titles[] = {"Edit", "Camera", "Style", "Sound", "Cards", "Canvas"};
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i) {
        const SettingsTab tab = kAllSettingsTabs[i];
        const QString title = QString::fromUtf8(titles[i]);
        SCOPED_TRACE(titles[i]);
        QAbstractButton* item = bar->item(tab);
        EXPECT_EQ(item, named<QAbstractButton>(*bar, title + " tab"));
        EXPECT_EQ(item->toolTip(), title + " settings");
        EXPECT_EQ(item->height(), 46);
        EXPECT_NEAR(item->width(), 284.0 / 6, 1);
        if (i > 0) {
            EXPECT_GT(item->x(), bar->item(kAllSettingsTabs[i - 1])->x());
        }

        QSignalSpy changes(&model->mainWindowState(), &MainWindowState::inspectorTabChanged);
        QTest::mouseClick(item, Qt::LeftButton);
        EXPECT_EQ(model->mainWindowState().inspectorTab(), tab);
        EXPECT_EQ(storedTab(), title);
        QTest::mouseClick(item, Qt::LeftButton);  // again: assigned and stored again
        EXPECT_EQ(changes.count(), 2);
        for (const SettingsTab other : kAllSettingsTabs)
            EXPECT_EQ(bar->item(other)->isChecked(), other == tab);
    }
}

// Only the chosen item is tinted, rounded at its top corners only, and underlined; the others
// draw no background and no line, and the model's choice from elsewhere moves the look.
TEST_F(InspectorTest, OnlyTheChosenItemIsTintedAndUnderlined) {
    InspectorTabBar bar(model->mainWindowState());
    bar.resize(284, 46);
    for (const SettingsTab chosen : {SettingsTab::camera, SettingsTab::canvas}) {
        model->mainWindowState().setInspectorTab(chosen);
        const QImage image = drawnAlone(bar);
        for (const SettingsTab tab : kAllSettingsTabs) {
            SCOPED_TRACE(std::string(rawValue(tab)));
            const QRect item = bar.item(tab)->geometry();
            const QColor underline = image.pixelColor(item.center().x(), item.bottom());
            const QColor lowCorner = image.pixelColor(item.left(), item.bottom() - 3);
            if (tab != chosen) {
                EXPECT_EQ(underline.alpha(), 0);
                EXPECT_EQ(lowCorner.alpha(), 0);
                continue;
            }
            EXPECT_EQ(underline.alpha(), 255);
            // Between the tab's two colours, which run from leading to trailing.
            const QList<QColor> colors = tabColors(tab);
            EXPECT_NEAR(underline.redF(), (colors[0].redF() + colors[1].redF()) / 2, 0.03);
            EXPECT_NEAR(underline.greenF(), (colors[0].greenF() + colors[1].greenF()) / 2, 0.03);
            EXPECT_NEAR(lowCorner.alphaF(), 0.16, 0.01);             // the square bottom corner
            EXPECT_EQ(image.pixelColor(item.topLeft()).alpha(), 0);  // the rounded top corner
        }
    }
}

// The pane a tab shows is named after the tab's title.
QString paneOf(SettingsTab tab) {
    return QString::fromUtf8(rawValue(tab)) + QStringLiteral("Pane");
}

// Under a hairline the column shows the pane of the model's tab, whoever chooses it.
TEST_F(InspectorTest, ColumnShowsThePaneOfTheModelsTab) {
    InspectorView view(*model, {});
    view.resize(InspectorView::kWidth, 700);
    view.show();
    std::map<SettingsTab, QWidget*> shown;
    for (const SettingsTab tab :
         {SettingsTab::canvas, SettingsTab::sound, SettingsTab::edit, SettingsTab::cards,
          SettingsTab::camera, SettingsTab::style, SettingsTab::canvas}) {
        model->mainWindowState().setInspectorTab(tab);
        ASSERT_NE(view.currentPane(), nullptr);
        EXPECT_EQ(view.currentPane()->objectName(), paneOf(tab));
        EXPECT_TRUE(view.currentPane()->isVisible());
        // Built once: a tab shown again shows the same pane.
        EXPECT_EQ(shown.emplace(tab, view.currentPane()).first->second, view.currentPane());
    }
    // Six tabs, six panes of their own.
    std::set<QWidget*> panes;
    for (const auto& [tab, pane] : shown) panes.insert(pane);
    EXPECT_EQ(panes.size(), 6u);
    model->mainWindowState().setInspectorTab(SettingsTab::edit);
    EXPECT_NE(qobject_cast<EditPane*>(view.currentPane()), nullptr);
    const QImage image = drawnAlone(view);
    EXPECT_EQ(image.pixelColor(150, 0).rgba(), theme::cardStroke().rgba());
    EXPECT_EQ(view.currentPane()->mapTo(&view, QPoint()).y(), 1);
}

// The column is built with the pane of its tab alone; another tab's pane is built when that tab
// is first shown, and kept.
TEST_F(InspectorTest, PaneIsBuiltWhenItsTabIsFirstShown) {
    model->mainWindowState().setInspectorTab(SettingsTab::sound);
    InspectorView view(*model, {});
    const auto built = [&view] {
        const auto* stack = view.findChild<QStackedWidget*>({}, Qt::FindDirectChildrenOnly);
        QStringList names;
        for (int k = 0; k < stack->count(); ++k) names << stack->widget(k)->objectName();
        names.sort();
        return names.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(built(), "SoundPane");
    model->mainWindowState().setInspectorTab(SettingsTab::style);
    EXPECT_EQ(built(), "SoundPane StylePane");
    EXPECT_EQ(view.currentPane()->objectName(), "StylePane");
    model->mainWindowState().setInspectorTab(SettingsTab::sound);
    EXPECT_EQ(built(), "SoundPane StylePane");
    EXPECT_EQ(view.currentPane()->objectName(), "SoundPane");
}

// The stored tab comes back at launch only when it is a tab's exact title.
TEST_F(InspectorTest, StoredTabComesBackOnlyByItsExactTitle) {
    const struct {
        const char* stored;  // null: nothing stored
        SettingsTab shown;
    } cases[] = {{"Sound", SettingsTab::sound},
                 {"sound", SettingsTab::edit},
                 {"Settings", SettingsTab::edit},
                 {nullptr, SettingsTab::edit},
                 {"Canvas", SettingsTab::canvas}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        model.reset();
        {
            QSettings defaults(QString::fromStdString((dir.path() / "Mirvo.conf").string()),
                               QSettings::IniFormat);
            defaults.clear();
            if (c.stored) defaults.setValue("inspectorTab", QString::fromUtf8(c.stored));
        }
        makeModel();
        InspectorTabBar bar(model->mainWindowState());
        InspectorView view(*model, {});
        EXPECT_EQ(model->mainWindowState().inspectorTab(), c.shown);
        EXPECT_TRUE(bar.item(c.shown)->isChecked());
        EXPECT_EQ(view.currentPane()->objectName(), paneOf(c.shown));
    }
}

}  // namespace
}  // namespace mirvo::app
