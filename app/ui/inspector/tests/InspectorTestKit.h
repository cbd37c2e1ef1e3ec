#pragma once
// The inspector's tests: a model with its settings file and user defaults in a temporary folder,
// and look-ups of the panes' controls by the names a screen reader reads.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/kit/PaneForm.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app::testing {

class InspectorFixture : public ::testing::Test {
  protected:
    InspectorFixture() { makeModel(); }
    ~InspectorFixture() override {
        model.reset();
        workPool()->waitForDone();
    }

    // A model (again) from what the folder holds.
    void makeModel() {
        model.reset();
        std::filesystem::create_directories(dir.path() / "sessions");
        model = probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
    }
    // The settings with `edit` applied, written as a pane does.
    void edit(const std::function<void(AppSettings&)>& change) {
        AppSettings settings = model->settingsStore().settings();
        change(settings);
        model->settingsStore().setSettings(std::move(settings));
    }
    // Starts what the panes left for the event loop's next turn, lets the pool's tasks finish
    // and runs what they queued.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(workPool()->waitForDone(20'000));
        QCoreApplication::sendPostedEvents();
    }

    const mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
};

// The one `T` under `root` that a screen reader calls `name`; null when there is none or more.
template <class T>
T* named(const QWidget& root, const QString& name) {
    T* found = nullptr;
    for (T* widget : root.findChildren<T*>()) {
        if (widget->accessibleName() != name) continue;
        if (found) return nullptr;
        found = widget;
    }
    return found;
}

struct SwitchCase {
    const char* name;
    bool AppSettings::*field;
};

// Each switch under `root` writes its own field once, the rest of the record as it was, and
// shows the field when something else changes it.
inline void expectSwitchesWriteTheirField(const QWidget& root, AppModel& model,
                                          std::initializer_list<SwitchCase> cases) {
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* toggle = named<ToggleSwitch>(root, QString::fromUtf8(c.name));
        ASSERT_NE(toggle, nullptr);
        const AppSettings before = model.settingsStore().settings();
        EXPECT_EQ(toggle->isChecked(), before.*c.field);
        QSignalSpy writes(&model.settingsStore(), &SettingsStore::settingsChanged);
        QTest::mouseClick(toggle, Qt::LeftButton);
        AppSettings expected = before;
        expected.*c.field = !(before.*c.field);
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(model.settingsStore().settings(), expected);
        model.settingsStore().setSettings(before);
        EXPECT_EQ(toggle->isChecked(), before.*c.field);
    }
}

}  // namespace mirvo::app::testing
