#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/model/edit/EditSession.h"
#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

struct Assignment {
    const char* property;
    std::function<void(EditSession&)> assign;
    void (EditSession::*changed)();
    const char* undoName;
};

// Each assignment tells its own signal and then `edited`, before the undo step exists, so that
// whoever saves on `edited` sees the state the step will restore from; the step carries the
// assignment's own name and brings the value back.
TEST(EditSession, EachAssignmentSignalsItselfThenEditedThenRegistersItsStep) {
    const std::vector<Assignment> cases = {
        {"disabledZooms", [](EditSession& e) { e.setDisabledZooms({4}); },
         &EditSession::disabledZoomsChanged, "Zoom"},
        {"zoomEdits",
         [](EditSession& e) {
             e.setZoomEdits({{4, Overrides::ZoomEdit{.sourceTime = 4}}});
         },
         &EditSession::zoomEditsChanged, "Zoom Edit"},
        {"addedZooms", [](EditSession& e) { e.setAddedZooms({{.id = 2, .sourceTime = 2}}); },
         &EditSession::addedZoomsChanged, "Zoom"},
        {"deletedZooms", [](EditSession& e) { e.setDeletedZooms({4}); },
         &EditSession::deletedZoomsChanged, "Delete Zoom"},
        {"trimStart", [](EditSession& e) { e.setTrimStart(3); }, &EditSession::trimStartChanged,
         "Trim"},
        {"trimEnd", [](EditSession& e) { e.setTrimEnd(30); }, &EditSession::trimEndChanged, "Trim"},
        {"musicStart", [](EditSession& e) { e.setMusicStart(1); }, &EditSession::musicStartChanged,
         "Music Section"},
        {"musicEnd", [](EditSession& e) { e.setMusicEnd(9); }, &EditSession::musicEndChanged,
         "Music Section"},
    };
    for (const Assignment& c : cases) {
        SCOPED_TRACE(c.property);
        testing::FakeClock clock;
        EditSession session(clock);
        std::vector<std::string> heard;
        QObject::connect(&session, c.changed, [&] { heard.push_back("changed"); });
        QObject::connect(&session, &EditSession::edited, [&] {
            heard.push_back(session.undoManager().canUndo() ? "edited after undo" : "edited");
        });
        c.assign(session);
        EXPECT_EQ(heard, (std::vector<std::string>{"changed", "edited"}));
        EXPECT_NE(session.edit(), EditState{});
        EXPECT_EQ(session.undoManager().undoActionName(), QString::fromUtf8(c.undoName));
        session.undoManager().undo();
        EXPECT_EQ(session.edit(), EditState{});
    }
}

// While a recording loads, assignments still signal, but leave no step to undo.
TEST(EditSession, LoadingRegistersNoUndo) {
    testing::FakeClock clock;
    EditSession session(clock);
    int edited = 0;
    QObject::connect(&session, &EditSession::edited, [&] { ++edited; });
    session.setSuppressDirty(true);
    session.setTrimEnd(12);
    session.addZoom(5, {1.2, 1.35});
    session.setSuppressDirty(false);
    EXPECT_EQ(edited, 2);
    EXPECT_FALSE(session.undoManager().canUndo());
    EXPECT_EQ(session.edit().addedZooms.at(0).level, 1.35);

    session.setTrimStart(1);
    session.clearHistory();
    EXPECT_FALSE(session.undoManager().canUndo());
    // A camera row too short for a second level takes the fallback.
    session.addZoom(8, {});
    EXPECT_EQ(session.edit().addedZooms.at(1).level, EditSession::kFallbackZoomLevel);
}

}  // namespace
}  // namespace mirvo::app
