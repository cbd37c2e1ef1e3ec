#include "app/ui/kit/PaneForm.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/tests/MusicViewsFixture.h"

namespace mirvo::app {
namespace {

TEST(SettingSliderTest, StepsLandOnTheGridAndBothEndsAreExact) {
    struct Case {
        SettingSlider::Range range;
        int positions;  // maximum index
        int index;
        double value;
    };
    const Case cases[] = {
        {{1, 4, 0.2}, 15, 1, 1.2},           {{1, 4, 0.2}, 15, 15, 4},
        {{1.5, 4, 0.1}, 25, 9, 2.4},         {{1, 3, 0.25}, 8, 4, 2},
        {{0, 0.14, 0}, 1000, 1000, 0.14},    {{0, 40, 0}, 1000, 0, 0},
        {{0, 40, 0}, 1000, 1000, 40},        {{-24, 0, 0}, 1000, 1000, 0},
        {{0.16, 0.34, 0}, 1000, 1000, 0.34},
    };
    for (const Case& c : cases) {
        SettingSlider slider(c.range);
        EXPECT_EQ(slider.maximum(), c.positions);
        EXPECT_EQ(slider.valueAt(c.index), c.value) << c.range.min << ".." << c.range.max;
        EXPECT_EQ(slider.indexOf(c.value), c.index);
    }
}

TEST(SettingSliderTest, ShowingAValueSaysNothingButTheUsersMoveDoes) {
    SettingSlider slider({1, 4, 0.2});
    std::vector<double> moved;
    QObject::connect(&slider, &SettingSlider::moved, [&](double v) { moved.push_back(v); });
    slider.setDoubleValue(1.6);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(slider.value(), 3);
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(moved, std::vector<double>{1.8});
    // Values between grid points show at the nearest one.
    slider.setDoubleValue(1.69);
    EXPECT_EQ(slider.doubleValue(), 1.6);
}

class SettingsBinderTest : public testing::MusicViewsFixture {};

TEST_F(SettingsBinderTest, EachControlWritesItsFieldOnceAndFollowsOtherChanges) {
    QWidget host;
    SettingsBinder binder(model->settingsStore(), &host);
    ToggleSwitch* cut =
        binder.toggle(QStringLiteral("Cut idle time"), &AppSettings::cutIdle, &host);
    SettingSlider* idle = binder.slider({1, 4, 0.2}, &AppSettings::idleThreshold, &host);
    QLineEdit* heading = binder.text(&AppSettings::endCardHeading, QString(), &host);
    SegmentedPicker* aspect = binder.segments<AppSettings::Aspect>(
        {{QStringLiteral("16:9"), AppSettings::Aspect::wide},
         {QStringLiteral("9:16"), AppSettings::Aspect::vertical}},
        &AppSettings::aspect, &host);
    QComboBox* corner = binder.choice(
        {{QStringLiteral("Bottom left"), "bottomLeft"}, {QStringLiteral("Top right"), "topRight"}},
        &AppSettings::webcamCorner, &host);
    binder.enabledWhen(idle, [](const AppSettings& s) { return s.cutIdle; });

    int writes = 0;
    QObject::connect(&model->settingsStore(), &SettingsStore::settingsChanged, [&] { ++writes; });
    cut->click();
    EXPECT_FALSE(model->settingsStore().settings().cutIdle);
    EXPECT_FALSE(idle->isEnabled());
    EXPECT_EQ(writes, 1);

    idle->setValue(idle->maximum());
    EXPECT_EQ(model->settingsStore().settings().idleThreshold, 4);
    heading->setFocus();
    heading->selectAll();
    QTest::keyClicks(heading, "Go");
    EXPECT_EQ(model->settingsStore().settings().endCardHeading, "Go");
    aspect->segment(1)->click();
    EXPECT_EQ(model->settingsStore().settings().aspect, AppSettings::Aspect::vertical);
    corner->setCurrentIndex(1);
    emit corner->activated(1);
    EXPECT_EQ(model->settingsStore().settings().webcamCorner, "topRight");
    EXPECT_EQ(writes, 6);  // one per move or keystroke

    // A change made elsewhere (undo, another window) shows in every control.
    AppSettings other = model->settingsStore().settings();
    other.cutIdle = true;
    other.idleThreshold = 2.2;
    other.endCardHeading = "Try it today";
    other.aspect = AppSettings::Aspect::square;
    other.webcamCorner = "nowhere";
    model->settingsStore().setSettings(other);
    EXPECT_TRUE(cut->isChecked());
    EXPECT_TRUE(idle->isEnabled());
    EXPECT_EQ(idle->doubleValue(), 2.2);
    EXPECT_EQ(heading->text(), "Try it today");
    EXPECT_EQ(aspect->currentIndex(), -1);
    EXPECT_EQ(corner->currentIndex(), -1);
    EXPECT_EQ(model->settingsStore().settings(), other);  // showing wrote nothing back
}

}  // namespace
}  // namespace mirvo::app

namespace mirvo::app {
namespace {

TEST(PaneSectionPaint, RepaintingPartsOfTheCardMatchesPaintingItWhole) {
    PaneSection section(QStringLiteral("Header"));
    auto* field = new QWidget;
    field->setMinimumSize(220, 180);
    section.addRow(field);
    section.resize(260, 260);
    section.show();
    const auto paint = [&](const QRegion& region, const QImage& under) {
        QImage image = under;
        section.render(&image, region.boundingRect().topLeft(), region, {});
        return image;
    };
    QImage blank(section.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(QColor(20, 30, 40));
    const QImage whole = paint(QRegion(section.rect()), blank);
    const QRect card = section.findChild<QWidget*>(QStringLiteral("sectionCard"))->geometry();
    // Inside the card, over its border, across a corner, and a tall strip.
    const std::vector<QRect> parts{
        card.adjusted(30, 30, -30, -30), QRect(card.left() - 2, card.center().y(), 12, 12),
        QRect(card.topLeft(), QSize(6, 6)),
        QRect(card.left() + 20, card.top() + 12, 40, card.height() - 24)};
    for (const QRect& part : parts) {
        SCOPED_TRACE(part.x());
        // What is under the part is cleared first, as a repaint sees it.
        QImage cleared = whole;
        QPainter(&cleared).fillRect(part, QColor(20, 30, 40));
        EXPECT_EQ(paint(QRegion(part), cleared), whole);
    }
}

}  // namespace
}  // namespace mirvo::app
