#include <gtest/gtest.h>
#include <QString>
#include <map>
#include <set>
#include <utility>

#include "app/model/edit/UndoManager.h"
#include "app/model/edit/UndoRegistrar.h"
#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

// Edit properties whose every assignment registers the value it replaced, restored by assigning
// it back through the same path, as the model's change observer does.
struct Edit {
    UndoRegistrar& undo;
    double trimStart = 0;
    double trimEnd = 60;
    double musicStart = 0;
    double musicEnd = 0;
    std::set<double> disabledZooms;
    std::set<double> deletedZooms;
    std::map<double, double> zoomEdits;  // source time → level

    template <class T>
    void assign(T Edit::*member, const QString& name, const QString& property, T value) {
        T old = std::exchange(this->*member, std::move(value));
        undo.registerUndo(name, property, std::move(old), [this, member, name, property](T v) {
            assign(member, name, property, std::move(v));
        });
    }
    void setTrimStart(double v) { assign(&Edit::trimStart, "Trim", "trimStart", v); }
    void setTrimEnd(double v) { assign(&Edit::trimEnd, "Trim", "trimEnd", v); }
    void toggleZoom(double t) {
        auto set = disabledZooms;
        if (!set.erase(t)) set.insert(t);
        assign(&Edit::disabledZooms, "Zoom", "disabledZooms", std::move(set));
    }
    void deleteZoom(double id) {
        auto edits = zoomEdits;
        edits.erase(id);
        assign(&Edit::zoomEdits, "Zoom Edit", "zoomEdits", std::move(edits));
        auto disabled = disabledZooms;
        disabled.erase(id);
        assign(&Edit::disabledZooms, "Zoom", "disabledZooms", std::move(disabled));
        auto deleted = deletedZooms;
        deleted.insert(id);
        assign(&Edit::deletedZooms, "Delete Zoom", "deletedZooms", std::move(deleted));
    }
};

struct UndoRegistrarTest : ::testing::Test {
    testing::FakeClock clock;
    UndoManager manager{clock};
    bool loading = false;
    UndoRegistrar undo{manager, clock, [this] { return loading; }};
    Edit edit{undo};

    // The end of one user event: the event loop moves on.
    void later(double seconds) { clock.advance(seconds); }
};

TEST_F(UndoRegistrarTest, TenTrimsATenthApartAreOneStepRestoringTheTrimBeforeTheFirst) {
    for (int i = 1; i <= 10; ++i) {
        edit.setTrimStart(i);
        later(0.1);
    }
    EXPECT_EQ(manager.undoActionName(), "Trim");
    manager.undo();
    EXPECT_EQ(edit.trimStart, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(UndoRegistrarTest, AGapOfTheMergeWindowOrMoreStartsANewStep) {
    const struct {
        double gap;
        double afterOneUndo;
    } cases[] = {{0.1, 0}, {0.79, 0}, {0.8, 1}, {3.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        undo.clear();
        edit.trimStart = 0;
        edit.setTrimStart(1);
        later(c.gap);
        edit.setTrimStart(2);
        later(0.1);
        manager.undo();
        EXPECT_EQ(edit.trimStart, c.afterOneUndo);
    }
}

TEST_F(UndoRegistrarTest, ChangesOfTwoNamesATenthApartAreTwoSteps) {
    edit.setTrimStart(4);
    later(0.1);
    edit.toggleZoom(12.5);
    later(0.1);

    EXPECT_EQ(manager.undoActionName(), "Zoom");
    manager.undo();
    EXPECT_TRUE(edit.disabledZooms.empty());
    EXPECT_EQ(edit.trimStart, 4);
    EXPECT_EQ(manager.undoActionName(), "Trim");
    manager.undo();
    EXPECT_EQ(edit.trimStart, 0);
}

TEST_F(UndoRegistrarTest, StartAndEndOfOneSectionMovedInOneBurstAreEachUndone) {
    edit.setTrimStart(2);
    later(0.3);
    edit.setTrimEnd(50);
    later(0.3);
    edit.setTrimStart(3);  // joins the first step: its own burst is still running
    later(0.3);
    edit.setTrimEnd(45);
    later(0.3);

    EXPECT_EQ(manager.undoActionName(), "Trim");
    manager.undo();
    EXPECT_EQ(edit.trimEnd, 60);
    EXPECT_EQ(edit.trimStart, 3);
    EXPECT_EQ(manager.undoActionName(), "Trim");
    manager.undo();
    EXPECT_EQ(edit.trimStart, 0);
    EXPECT_FALSE(manager.canUndo());

    manager.redo();
    manager.redo();
    EXPECT_EQ(edit.trimStart, 3);
    EXPECT_EQ(edit.trimEnd, 45);
}

TEST_F(UndoRegistrarTest, StartAndEndChangedByOneEventAreOneStep) {
    edit.setTrimStart(2);
    edit.setTrimEnd(50);
    later(0.1);
    manager.undo();
    EXPECT_EQ(edit.trimStart, 0);
    EXPECT_EQ(edit.trimEnd, 60);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(UndoRegistrarTest, DeletingAZoomIsOneStepNamedDeleteZoom) {
    edit.zoomEdits = {{7.0, 1.9}, {12.5, 1.6}};
    edit.toggleZoom(12.5);
    later(1.0);
    edit.deleteZoom(12.5);
    later(0.1);

    EXPECT_EQ(manager.undoActionName(), "Delete Zoom");
    manager.undo();
    EXPECT_EQ(edit.zoomEdits, (std::map<double, double>{{7.0, 1.9}, {12.5, 1.6}}));
    EXPECT_EQ(edit.disabledZooms, std::set<double>{12.5});
    EXPECT_TRUE(edit.deletedZooms.empty());
    EXPECT_EQ(manager.undoActionName(), "Zoom");
    EXPECT_EQ(manager.redoActionName(), "Delete Zoom");

    manager.redo();
    EXPECT_EQ(edit.zoomEdits, (std::map<double, double>{{7.0, 1.9}}));
    EXPECT_TRUE(edit.disabledZooms.empty());
    EXPECT_EQ(edit.deletedZooms, std::set<double>{12.5});
}

TEST_F(UndoRegistrarTest, AfterAnUndoOrRedoAChangeOfThatNameStartsANewStep) {
    edit.setTrimStart(1);
    later(0.3);
    edit.setTrimEnd(50);
    later(0.1);
    manager.undo();
    later(0.1);
    // Within the window of the trim step left on top, and still a step of its own.
    edit.setTrimStart(5);
    later(0.1);
    EXPECT_FALSE(manager.canRedo());
    manager.undo();
    EXPECT_EQ(edit.trimStart, 1);
    EXPECT_EQ(edit.trimEnd, 60);

    manager.redo();
    later(0.1);
    edit.setTrimStart(7);  // within the window of what the redo registered
    later(0.1);
    manager.undo();
    EXPECT_EQ(edit.trimStart, 5);
}

TEST_F(UndoRegistrarTest, RedoRestoresWhatTheUndoReplaced) {
    for (int i = 1; i <= 10; ++i) {
        edit.setTrimEnd(60 - i);
        later(0.1);
    }
    manager.undo();
    EXPECT_EQ(edit.trimEnd, 60);
    EXPECT_EQ(manager.redoActionName(), "Trim");
    manager.redo();
    EXPECT_EQ(edit.trimEnd, 50);
    manager.undo();
    EXPECT_EQ(edit.trimEnd, 60);
}

TEST_F(UndoRegistrarTest, ChangesWhileLoadingRegisterNothingAndStartNoBurst) {
    loading = true;
    edit.setTrimStart(3);
    edit.toggleZoom(2.0);
    later(0.1);
    EXPECT_FALSE(manager.canUndo());

    loading = false;
    edit.setTrimStart(4);  // within the window of the change made while loading
    later(0.1);
    manager.undo();
    EXPECT_EQ(edit.trimStart, 3);
}

TEST_F(UndoRegistrarTest, ClearForgetsTheHistoryAndTheBursts) {
    edit.setTrimStart(3);
    later(0.1);
    undo.clear();
    EXPECT_FALSE(manager.canUndo());

    edit.setTrimStart(4);  // within the window of the forgotten step
    later(0.1);
    manager.undo();
    EXPECT_EQ(edit.trimStart, 3);
}

}  // namespace
}  // namespace mirvo::app
