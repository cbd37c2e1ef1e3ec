// The Camera and Canvas panes on a model: what each control writes, the bubble's continuous
// sliders, and the Framing section that only a portrait or square canvas shows.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "app/ui/inspector/CameraPane.h"
#include "app/ui/inspector/CanvasPane.h"
#include "app/ui/inspector/tests/InspectorTestKit.h"
#include "app/ui/kit/SegmentedPicker.h"

namespace mirvo::app {
namespace {

using testing::named;

template <class T>
T* controlIn(const PaneForm& pane, const char* name) {
    T* found = named<T>(*pane.widget(), QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class CameraPaneTest : public testing::InspectorFixture {
  protected:
    CameraPaneTest() { pane.emplace(model->settingsStore()); }
    std::optional<CameraPane> pane;
};

// Nothing in the pane waits for the webcam to be recorded: every control can be changed before.
TEST_F(CameraPaneTest, SwitchesWriteTheirFieldWhetherOrNotTheWebcamIsRecorded) {
    ASSERT_FALSE(model->settingsStore().settings().recordWebcam);
    for (QWidget* control : pane->widget()->findChildren<QWidget*>())
        EXPECT_TRUE(control->isEnabled()) << control->accessibleName().toStdString();
    testing::expectSwitchesWriteTheirField(*pane->widget(), *model,
                                           {{"White ring", &AppSettings::webcamRing},
                                            {"Shadow", &AppSettings::webcamShadow},
                                            {"Mirror", &AppSettings::webcamMirror},
                                            {"Enhance lighting", &AppSettings::webcamEnhance},
                                            {"Blur background", &AppSettings::webcamBlurBackground},
                                            {"Record webcam", &AppSettings::recordWebcam}});
}

TEST_F(CameraPaneTest, CornerMenuStoresTheCornersName) {
    auto* corner = controlIn<QComboBox>(*pane, "Corner");
    ASSERT_NE(corner, nullptr);
    const std::pair<const char*, const char*> choices[] = {{"Bottom left", "bottomLeft"},
                                                           {"Bottom right", "bottomRight"},
                                                           {"Top left", "topLeft"},
                                                           {"Top right", "topRight"}};
    ASSERT_EQ(corner->count(), 4);
    EXPECT_EQ(corner->currentText(), "Bottom left");
    for (int i = 1; i < 4; ++i) {
        QTest::keyClick(corner, Qt::Key_Down);
        EXPECT_EQ(corner->itemText(i), choices[i].first);
        EXPECT_EQ(model->settingsStore().settings().webcamCorner, choices[i].second);
    }
    QTest::keyClick(corner, Qt::Key_Home);
    EXPECT_EQ(model->settingsStore().settings().webcamCorner, "bottomLeft");
    edit([](AppSettings& s) { s.webcamCorner = "middle"; });
    EXPECT_EQ(corner->currentIndex(), -1);
}

// No grid: the bubble's sliders reach both ends exactly and go in fine steps between.
TEST_F(CameraPaneTest, BubbleSlidersAreContinuousBetweenExactEnds) {
    const struct {
        const char* name;
        double AppSettings::*field;
        double min, max;
    } cases[] = {
        {"Size", &AppSettings::webcamSize, 0.16, 0.34},
        {"Roundness", &AppSettings::webcamRoundness, 0, 0.5},
        {"Zoom in", &AppSettings::webcamZoom, 1, 1.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* slider = controlIn<SettingSlider>(*pane, c.name);
        ASSERT_NE(slider, nullptr);
        // Shown at the nearest position, not written back.
        EXPECT_NEAR(slider->doubleValue(), model->settingsStore().settings().*c.field,
                    (c.max - c.min) / 2000);
        EXPECT_GE(slider->maximum(), 1000);
        QTest::keyClick(slider, Qt::Key_End);
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.max);
        QTest::keyClick(slider, Qt::Key_Home);
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.min);
        QTest::keyClick(slider, Qt::Key_Right);
        const double next = model->settingsStore().settings().*c.field;
        EXPECT_GT(next, c.min);
        EXPECT_LE(next - c.min, (c.max - c.min) / 1000 + 1e-12);
    }
}

class CanvasPaneTest : public testing::InspectorFixture {
  protected:
    CanvasPaneTest() {
        pane.emplace(model->settingsStore());
        pane->resize(300, 600);
        pane->show();
    }
    QWidget* framing() const { return pane->findChild<QWidget*>("framingSection"); }
    bool framingShown() const { return framing()->isVisibleTo(&*pane); }
    QString note() const { return pane->findChild<QLabel*>("contentNote")->text(); }
    std::optional<CanvasPane> pane;
};

// 16:9 shows the aspect and the export note only; 9:16 and 1:1 add Framing between them.
TEST_F(CanvasPaneTest, FramingShowsForPortraitAndSquareOnly) {
    auto* aspect = controlIn<SegmentedPicker>(*pane, "Aspect");
    ASSERT_NE(aspect, nullptr);
    ASSERT_EQ(aspect->count(), 3);
    EXPECT_FALSE(framingShown());
    const struct {
        int segment;
        const char* label;
        AppSettings::Aspect aspect;
    } cases[] = {{1, "9:16", AppSettings::Aspect::vertical},
                 {0, "16:9", AppSettings::Aspect::wide},
                 {2, "1:1", AppSettings::Aspect::square}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(aspect->segment(c.segment)->text(), c.label);
        QTest::mouseClick(aspect->segment(c.segment), Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings().aspect, c.aspect);
        EXPECT_EQ(framingShown(), c.aspect != AppSettings::Aspect::wide);
    }
    // Between the canvas section and the export note.
    const QLabel* note = nullptr;
    for (const QLabel* label : pane->widget()->findChildren<QLabel*>())
        if (label->text() == "Resolution, frame rate and format are chosen when you export.")
            note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_GT(framing()->y(), aspect->parentWidget()->parentWidget()->y());
    EXPECT_LT(framing()->y(), note->mapTo(pane->widget(), QPoint()).y());
}

// The content choice and its sentence follow each other; hiding Framing keeps the choice.
TEST_F(CanvasPaneTest, ContentChoiceAndItsSentenceSurviveTheSectionHiding) {
    edit([](AppSettings& s) { s.aspect = AppSettings::Aspect::vertical; });
    auto* content = controlIn<SegmentedPicker>(*pane, "Content");
    ASSERT_NE(content, nullptr);
    const QString fit = QStringLiteral("The whole capture stays visible on the background canvas.");
    const QString crop = QStringLiteral(
        "The capture fills the whole canvas; sides are cropped and the camera pans within it.");
    EXPECT_EQ(content->currentIndex(), 0);
    EXPECT_EQ(note(), fit);
    QTest::mouseClick(named<QAbstractButton>(*content, "Crop to fill"), Qt::LeftButton);
    EXPECT_TRUE(model->settingsStore().settings().cropToFill);
    EXPECT_EQ(note(), crop);

    edit([](AppSettings& s) { s.aspect = AppSettings::Aspect::wide; });
    EXPECT_FALSE(framingShown());
    EXPECT_TRUE(model->settingsStore().settings().cropToFill);
    edit([](AppSettings& s) { s.aspect = AppSettings::Aspect::square; });
    EXPECT_TRUE(framingShown());
    EXPECT_EQ(content->currentIndex(), 1);
    EXPECT_EQ(note(), crop);

    QTest::mouseClick(named<QAbstractButton>(*content, "Fit with background"), Qt::LeftButton);
    EXPECT_FALSE(model->settingsStore().settings().cropToFill);
    EXPECT_EQ(note(), fit);
}

}  // namespace
}  // namespace mirvo::app
