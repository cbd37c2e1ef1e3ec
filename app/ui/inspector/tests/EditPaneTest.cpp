// The Edit pane on a model: what each control writes, the sliders' grids, the rows that are
// disabled and why, the pointer tiles and their hint, and the sentence about the language model.
#include "app/ui/inspector/EditPane.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFormLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cmath>
#include <optional>

#include "app/ui/inspector/PointerStylePicker.h"
#include "app/ui/inspector/tests/InspectorTestKit.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "intelligence/CopyGenerator.h"

namespace mirvo::app {
namespace {

using testing::named;

const QString kHandHint = QStringLiteral("The arrow turns into a pointing hand on every click.");

class EditPaneTest : public testing::InspectorFixture {
  protected:
    EditPaneTest() {
        pane.emplace(model->settingsStore(), EditPane::Services{.copyStatus = [this] {
                         ++statusAsks;
                         return status.load();
                     }});
        pane->resize(300, 900);
        pane->show();
        settle();
    }

    template <class T>
    T* control(const char* name) const {
        T* found = named<T>(*pane->widget(), QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    PointerStylePicker* picker() const { return pane->findChild<PointerStylePicker*>(); }
    QAbstractButton* tile(const char* name) const {
        return named<QAbstractButton>(*picker(), QString::fromUtf8(name) + " pointer");
    }
    QString hint() const { return pane->findChild<QLabel*>("pointerHint")->text(); }
    // The row label beside a control, which is enabled with it.
    QWidget* labelOf(QWidget* field) const {
        for (auto* form : pane->findChildren<QFormLayout*>())
            if (QWidget* label = form->labelForField(field)) return label;
        return nullptr;
    }
    bool rowEnabled(const char* name) const {
        auto* field = control<QWidget>(name);
        EXPECT_EQ(labelOf(field)->isEnabled(), field->isEnabled()) << name;
        return field->isEnabled();
    }

    std::atomic<CopyEngineStatus> status{CopyEngineStatus::unsupported};
    std::atomic<int> statusAsks{0};
    std::optional<EditPane> pane;
};

TEST_F(EditPaneTest, SwitchesWriteTheirFieldOnceAndFollowIt) {
    testing::expectSwitchesWriteTheirField(*pane->widget(), *model,
                                           {{"Cut idle time", &AppSettings::cutIdle},
                                            {"AI emphasis & chapters", &AppSettings::semanticEdit},
                                            {"Hide when idle", &AppSettings::cursorAutoHide},
                                            {"Motion blur on fast moves", &AppSettings::motionBlur},
                                            {"Show pressed keys", &AppSettings::showKeystrokes}});
}

TEST_F(EditPaneTest, CameraSegmentsChooseTheIntensity) {
    auto* picker = control<SegmentedPicker>("Camera intensity");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentIndex(), 1);  // balanced
    const std::pair<const char*, AppSettings::CameraIntensity> segments[] = {
        {"Subtle", AppSettings::CameraIntensity::subtle},
        {"Balanced", AppSettings::CameraIntensity::balanced},
        {"Dramatic", AppSettings::CameraIntensity::dramatic}};
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(picker->segment(i)->text(), segments[i].first);
        QTest::mouseClick(picker->segment(i), Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings().cameraIntensity, segments[i].second);
    }
    edit([](AppSettings& s) { s.cameraIntensity = AppSettings::CameraIntensity::dramatic; });
    EXPECT_EQ(picker->currentIndex(), 2);
}

// The sliders move on their grids only, reach both ends exactly, write on each move and show
// their defaults at a position of their own.
TEST_F(EditPaneTest, SlidersMoveOnTheirGrids) {
    const struct {
        const char* name;
        double AppSettings::*field;
        double min, max, step, byDefault;
        int positions;
    } cases[] = {
        {"Cut pauses over", &AppSettings::idleThreshold, 1, 4, 0.2, 1.6, 16},
        {"Typing speed-up", &AppSettings::typingSpeed, 1.5, 4, 0.1, 2.4, 26},
        {"Size", &AppSettings::cursorScale, 1, 3, 0.25, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* slider = control<SettingSlider>(c.name);
        ASSERT_NE(slider, nullptr);
        ASSERT_EQ(slider->maximum() + 1, c.positions);
        EXPECT_EQ(slider->doubleValue(), c.byDefault);
        for (int i = 0; i <= slider->maximum(); ++i) {
            const double steps = (slider->valueAt(i) - c.min) / c.step;
            EXPECT_NEAR(steps, std::round(steps), 1e-9) << i;
        }
        QSignalSpy writes(&model->settingsStore(), &SettingsStore::settingsChanged);
        QTest::keyClick(slider, Qt::Key_End);
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.max);
        QTest::keyClick(slider, Qt::Key_Home);
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.min);
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_DOUBLE_EQ(model->settingsStore().settings().*c.field, c.min + c.step);
        EXPECT_EQ(writes.count(), 3);
        edit([&](AppSettings& s) { s.*c.field = c.byDefault; });
        EXPECT_EQ(slider->doubleValue(), c.byDefault);
    }
}

// Off, idle time is not cut: the threshold's row is disabled but keeps its value for when it is.
TEST_F(EditPaneTest, PauseThresholdWaitsWhileIdleTimeIsKept) {
    edit([](AppSettings& s) { s.idleThreshold = 2.4; });
    auto* cut = control<ToggleSwitch>("Cut idle time");
    auto* threshold = control<SettingSlider>("Cut pauses over");
    ASSERT_TRUE(cut && threshold);
    EXPECT_TRUE(rowEnabled("Cut pauses over"));
    QTest::mouseClick(cut, Qt::LeftButton);
    EXPECT_FALSE(rowEnabled("Cut pauses over"));
    EXPECT_TRUE(rowEnabled("Typing speed-up"));
    EXPECT_EQ(threshold->doubleValue(), 2.4);
    QTest::mouseClick(cut, Qt::LeftButton);
    EXPECT_TRUE(rowEnabled("Cut pauses over"));
    EXPECT_EQ(threshold->doubleValue(), 2.4);
    EXPECT_EQ(model->settingsStore().settings().idleThreshold, 2.4);
}

// A tile chooses its style, highlighted alone, with its hint; "Hidden" leaves nothing to size or
// hide, so those rows are disabled until another tile is chosen.
TEST_F(EditPaneTest, PointerTilesChooseTheStyleAndItsHint) {
    ASSERT_EQ(picker()->count(), 4);
    EXPECT_TRUE(tile("Hand")->isChecked());  // the default
    EXPECT_EQ(hint(), kHandHint);
    const struct {
        const char* name;
        const char* id;
        QString hint;
    } cases[] = {
        {"Hidden", "hidden",
         QStringLiteral("No pointer at all; click ripples still show where you clicked.")},
        {"Arrow", "arrow",
         QStringLiteral("The standard arrow pointer, smoothed and scaled, with click ripples.")},
        {"Circle", "circle",
         QStringLiteral("A soft dot instead of the arrow — swells on clicks. Reads well in small "
                        "exports.")},
        {"Hand", "hand", kHandHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(tile(c.name), Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings().pointerStyle, c.id);
        for (int i = 0; i < picker()->count(); ++i)
            EXPECT_EQ(picker()->tile(i)->isChecked(), picker()->tile(i) == tile(c.name)) << i;
        EXPECT_EQ(hint(), c.hint);
        const bool drawn = std::string_view(c.id) != "hidden";
        EXPECT_EQ(rowEnabled("Size"), drawn);
        EXPECT_EQ(rowEnabled("Hide when idle"), drawn);
    }
    // The tile already chosen writes again: the click is the user's.
    QSignalSpy writes(&model->settingsStore(), &SettingsStore::settingsChanged);
    QTest::mouseClick(tile("Hand"), Qt::LeftButton);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(model->settingsStore().settings().pointerStyle, "hand");
}

// A style the tiles do not know (ids are compared exactly) is drawn as the hand: no tile lit,
// everything usable, the hand's hint; a click replaces it.
TEST_F(EditPaneTest, UnknownPointerStyleLightsNoTile) {
    edit([](AppSettings& s) { s.pointerStyle = "Arrow"; });
    for (int i = 0; i < picker()->count(); ++i) EXPECT_FALSE(picker()->tile(i)->isChecked()) << i;
    EXPECT_TRUE(rowEnabled("Size"));
    EXPECT_TRUE(rowEnabled("Hide when idle"));
    EXPECT_EQ(hint(), kHandHint);
    QTest::mouseClick(tile("Circle"), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().pointerStyle, "circle");
}

// The sentence under the semantic switch says whether the model can be used, asked again each
// time the pane is shown; the switch stays usable either way.
TEST_F(EditPaneTest, SemanticNoteFollowsTheModelEachTimeThePaneShows) {
    auto* note = pane->findChild<QLabel*>("semanticNote");
    ASSERT_NE(note, nullptr);
    const struct {
        CopyEngineStatus status;
        QString sentence;
    } cases[] = {
        {CopyEngineStatus::unsupported,
         QString::fromStdString(explanation(CopyEngineStatus::unsupported))},
        {CopyEngineStatus::available,
         QStringLiteral("The on-device model picks the moment your demo builds toward (it gets "
                        "the strongest zoom) and titles the chapters.")},
        {CopyEngineStatus::modelDownloading,
         QString::fromStdString(explanation(CopyEngineStatus::modelDownloading))},
    };
    EXPECT_EQ(statusAsks, 1);
    EXPECT_TRUE(note->isVisibleTo(&*pane));
    EXPECT_EQ(note->text(), cases[0].sentence);  // the fixture's first answer
    int asks = 1;
    for (const auto& c : cases) {
        status = c.status;
        pane->hide();
        pane->show();
        settle();
        EXPECT_EQ(statusAsks, ++asks);
        EXPECT_EQ(note->text(), c.sentence);
        EXPECT_TRUE(control<ToggleSwitch>("AI emphasis & chapters")->isEnabled());
    }
    EXPECT_NE(cases[0].sentence, cases[2].sentence);
}

}  // namespace
}  // namespace mirvo::app
