#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/model/edit/UndoManager.h"
#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

// A value whose every assignment registers the assignment of the value it replaced, as the
// model's properties do.
struct Value {
    UndoManager& undo;
    int value = 0;
    std::vector<std::string> seen;  // what undo and redo found while assigning

    void set(int v, const QString& name) {
        seen.push_back(undo.isUndoing() ? "undoing" : undo.isRedoing() ? "redoing" : "user");
        const int old = value;
        value = v;
        undo.registerUndo([this, old, name] { set(old, name); });
        undo.setActionName(name);
    }
};

struct UndoManagerTest : ::testing::Test {
    testing::FakeClock clock;
    UndoManager undo{clock};
};

TEST_F(UndoManagerTest, OneEventPassIsOneStepRunNewestFirstAndNamedByTheLastName) {
    std::vector<std::string> ran;
    undo.registerUndo([&] { ran.push_back("edit"); });
    undo.setActionName("Zoom Edit");
    undo.registerUndo([&] { ran.push_back("switch"); });
    undo.setActionName("Zoom");
    undo.registerUndo([&] { ran.push_back("delete"); });
    undo.setActionName("Delete Zoom");
    clock.runPending();

    EXPECT_EQ(undo.undoActionName(), "Delete Zoom");
    undo.undo();
    EXPECT_EQ(ran, (std::vector<std::string>{"delete", "switch", "edit"}));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo()) << "the actions registered nothing to redo";
}

TEST_F(UndoManagerTest, TheInverseStepKeepsTheNameOfTheStepItReverses) {
    Value edits{undo}, switches{undo}, deletes{undo};
    edits.set(1, "Zoom Edit");
    switches.set(1, "Zoom");
    deletes.set(1, "Delete Zoom");
    clock.runPending();

    undo.undo();  // the restores name their registrations "Delete Zoom", "Zoom", "Zoom Edit"
    EXPECT_EQ(undo.redoActionName(), "Delete Zoom");
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), "Delete Zoom");
    EXPECT_EQ(edits.value + switches.value + deletes.value, 3);
}

TEST_F(UndoManagerTest, TheNextPassOfTheEventLoopStartsANewStep) {
    Value v{undo};
    v.set(1, "Trim");
    v.set(2, "Trim");
    clock.runPending();
    v.set(3, "Trim");
    clock.advance(5);
    v.set(4, "Music Section");

    undo.undo();
    EXPECT_EQ(v.value, 3);
    undo.undo();
    EXPECT_EQ(v.value, 2);
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoAndRedoTradeStepsThroughWhatTheirActionsRegister) {
    Value v{undo};
    v.set(1, "Zoom");
    clock.runPending();
    v.set(2, "Trim");
    clock.runPending();

    undo.undo();
    EXPECT_EQ(v.value, 1);
    EXPECT_EQ(undo.undoActionName(), "Zoom");
    EXPECT_EQ(undo.redoActionName(), "Trim");
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoActionName(), "Zoom");

    undo.redo();
    EXPECT_EQ(v.value, 1);
    EXPECT_TRUE(undo.canRedo()) << "what a redo registers must not drop the rest of the redo";
    undo.redo();
    EXPECT_EQ(v.value, 2);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "Trim");
    undo.undo();
    EXPECT_EQ(v.value, 1);

    EXPECT_EQ(v.seen, (std::vector<std::string>{"user", "user", "undoing", "undoing", "redoing",
                                                "redoing", "undoing"}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

TEST_F(UndoManagerTest, AChangeOutsideUndoAndRedoDropsTheRedoHistory) {
    Value v{undo};
    v.set(1, "Trim");
    clock.runPending();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    v.set(5, "Zoom");
    EXPECT_FALSE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(v.value, 5);
    undo.undo();
    EXPECT_EQ(v.value, 0);
}

TEST_F(UndoManagerTest, UndoInTheSamePassClosesTheOpenStepFirst) {
    Value v{undo};
    v.set(1, "Trim");
    undo.undo();  // the pass that registered has not ended
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(clock.pendingCount(), 0u) << "the closed step's timer is cancelled";

    v.set(2, "Trim");  // still the same pass: a new step, not a part of the undone one
    clock.runPending();
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(undo.redoActionName(), "Trim");
    undo.redo();
    EXPECT_EQ(v.value, 2);
}

TEST_F(UndoManagerTest, UndoOrRedoCalledFromAnActionDoesNothing) {
    Value v{undo};
    v.set(1, "Trim");
    clock.runPending();
    v.set(2, "Trim");
    clock.runPending();
    int nested = 0;
    undo.registerUndo([&] {
        ++nested;
        undo.undo();
        undo.redo();
    });
    clock.runPending();

    undo.undo();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(v.value, 2);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo()) << "the nested redo ran nothing";
}

TEST_F(UndoManagerTest, ViewsAreToldWhenATitleOrAvailabilityChanges) {
    struct Seen {
        QString undo, redo;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    QObject::connect(&undo, &UndoManager::changed, [&] {
        seen.push_back({undo.undoActionName(), undo.redoActionName()});
    });
    Value v{undo};

    undo.undo();
    undo.redo();
    EXPECT_TRUE(seen.empty()) << "nothing to undo or redo changes nothing";

    v.set(1, "Trim");  // opens a step, then names it
    v.set(2, "Trim");  // same pass, same name: nothing to tell
    clock.runPending();
    undo.undo();
    v.set(3, "Zoom");  // drops the redo and opens a step
    clock.runPending();
    undo.removeAllActions();
    undo.removeAllActions();

    EXPECT_EQ(seen, (std::vector<Seen>{
                        {"", ""}, {"Trim", ""}, {"", "Trim"}, {"", ""}, {"Zoom", ""}, {"", ""}}));
}

TEST_F(UndoManagerTest, RemoveAllActionsForgetsBothHistories) {
    Value v{undo};
    v.set(1, "Zoom");
    clock.runPending();
    v.set(2, "Trim");
    clock.runPending();
    undo.undo();
    v.set(7, "Trim");  // a step still open when the history is forgotten
    undo.removeAllActions();

    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "");
    EXPECT_EQ(clock.pendingCount(), 0u);
    v.set(8, "Zoom");
    undo.undo();
    EXPECT_EQ(v.value, 7);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, ADestroyedManagerLeavesNoActionOnTheClock) {
    testing::FakeClock clock;
    {
        UndoManager undo(clock);
        undo.registerUndo([] {});
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.runPending();
}

TEST(UndoManager, GroupsByPassOfTheQtEventLoop) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SystemClock clock;
    UndoManager undo(clock);
    std::vector<int> ran;
    undo.registerUndo([&] { ran.push_back(1); });
    undo.registerUndo([&] { ran.push_back(2); });
    QCoreApplication::processEvents();
    undo.registerUndo([&] { ran.push_back(3); });
    QCoreApplication::processEvents();

    undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{3}));
    undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace mirvo::app
