// The zoom, audio and words lanes inside a real EditTimeline, driven by fakes
// of the engine and the model: the mouse and the menus as the user reaches
// them, and what reaches the model.
#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "app/ui/tests/MusicViewsFixture.h"
#include "app/ui/timeline/CaptionEditor.h"
#include "app/ui/timeline/EditTimeline.h"
#include "app/ui/timeline/TimelineGeometry.h"
#include "app/ui/timeline/tests/FakeTimelineSources.h"

namespace mirvo::app {
namespace {

using timeline::Lane;
using ZoomBar = LivePreviewEngine::ZoomBar;

// A 1000-point lane over 100 s of timeline: 10 points a second. The timeline's
// curve plays the source at double speed, so a timeline time T is source time
// 2T.
class TimelineLanesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.duration = 100;
        engine.remap = RemapCurve({{0, 200, 2}}, 0);
        view.resize(1000 + 2 * int(timeline::kCardPadding), view.sizeHint().height());
        view.show();
        ASSERT_DOUBLE_EQ(view.laneWidth(), 1000);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::Popup) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A point of `lane` `x` points from its left edge, at its middle.
    QPoint at(Lane lane, double x) const {
        const QRectF r = view.laneRect(lane);
        return QPointF(r.left() + x, r.center().y()).toPoint();
    }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, pos, view.mapToGlobal(pos), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(&view, &event);
    }
    // Presses at the first x, moves through the others and lets go at the last.
    void drag(Lane lane, const std::vector<double>& xs) {
        send(QEvent::MouseButtonPress, at(lane, xs.front()));
        for (std::size_t i = 1; i < xs.size(); ++i) send(QEvent::MouseMove, at(lane, xs[i]));
        send(QEvent::MouseButtonRelease, at(lane, xs.back()), Qt::NoButton);
    }
    void doubleClick(Lane lane, double x) {
        drag(lane, {x});
        send(QEvent::MouseButtonDblClick, at(lane, x));
        send(QEvent::MouseButtonRelease, at(lane, x), Qt::NoButton);
    }
    // The menu a secondary click at `x` opens; its entries' texts with "—" for a
    // divider.
    QMenu* menuAt(Lane lane, double x) {
        for (QMenu* old : view.findChildren<QMenu*>()) delete old;
        const QPoint pos = at(lane, x);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.mapToGlobal(pos));
        QApplication::sendEvent(&view, &event);
        return view.findChild<QMenu*>();
    }
    static QStringList entries(const QMenu& menu) {
        QStringList texts;
        for (const QAction* a : menu.actions())
            texts << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("—") : a->text());
        return texts;
    }
    static QAction* entry(const QMenu& menu, const QString& text) {
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    testing::FakeTimelineEngine engine;
    testing::FakeTimelineModel model;
    EditTimeline view{engine, model};
};

// The bar from 10 s to 14 s of timeline: 100 to 140 points, a 10-point stretch
// zone at its right.
const ZoomBar kBar{.sourceTime = 20, .effTime = 20.7, .tOut = 10, .tOutEnd = 14, .zoom = 1.6};

TEST_F(TimelineLanesTest, DraggingABarMovesOrStretchesItAndAShortPressSwitchesIt) {
    const struct {
        const char* what;
        std::vector<double> xs;
        std::optional<double> movedTo, hold;
        bool toggled;
    } cases[] = {
        // Left edge 100 → 150: timeline 10 → 15 s, source 20 → 30; the zoom
        // follows by 10 s.
        {"+50 moves", {110, 130, 160}, 30 - 20 + 20.7, {}, false},
        {"past the lane's start moves to 0", {110, 0, -200}, 0 - 20 + 20.7, {}, false},
        // Right edge 140 → 160: timeline 16 s, source 32.
        {"the right end stretches", {135, 150, 155}, {}, 32 - 20.7, false},
        {"under 3 points is a click", {110, 112, 112}, {}, {}, true},
        {"no movement is a click", {139}, {}, {}, true},
    };
    engine.bars = {kBar};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.forgetCalls();
        drag(Lane::zoom, c.xs);
        ASSERT_EQ(model.moved.size(), c.movedTo ? 1u : 0u);
        if (c.movedTo) {
            EXPECT_EQ(model.moved[0].first, kBar.sourceTime);
            EXPECT_NEAR(model.moved[0].second, *c.movedTo, 1e-9);
        }
        ASSERT_EQ(model.resized.size(), c.hold ? 1u : 0u);
        if (c.hold) {
            EXPECT_EQ(model.resized[0].first, kBar.sourceTime);
            EXPECT_NEAR(model.resized[0].second, *c.hold, 1e-9);
        }
        ASSERT_EQ(model.toggled.size(), c.toggled ? 1u : 0u);
        if (c.toggled) {
            EXPECT_EQ(model.toggled[0].sourceTime, kBar.sourceTime);
        }
        EXPECT_TRUE(engine.seeks.empty());  // a bar's drag never scrubs
    }
}

TEST_F(TimelineLanesTest, ADoubleClickInTheLaneAddsAZoomThereButNotOnABar) {
    engine.bars = {kBar};
    doubleClick(Lane::zoom, 300);  // timeline 30 s, source 60 s
    ASSERT_EQ(model.added.size(), 1u);
    EXPECT_NEAR(model.added[0], 60, 1e-9);

    model.forgetCalls();
    doubleClick(Lane::zoom, 120);
    EXPECT_TRUE(model.added.empty());
    EXPECT_EQ(model.toggled.size() % 2,
              0u);  // each click a click: switched and back

    // Without a curve the time goes to the model unchanged.
    engine.remap.reset();
    doubleClick(Lane::zoom, 455);
    ASSERT_EQ(model.added.size(), 1u);
    EXPECT_NEAR(model.added[0], 45.5, 1e-9);
}

TEST_F(TimelineLanesTest, EmptyLaneSpaceScrubsOnlyAfterSixPoints) {
    engine.bars = {kBar};
    drag(Lane::zoom, {500, 504});
    EXPECT_EQ(engine.pauses, 0);
    EXPECT_TRUE(engine.seeks.empty());
    drag(Lane::zoom, {500, 507, 520});
    ASSERT_FALSE(engine.seeks.empty());
    EXPECT_GT(engine.pauses, 0);
    EXPECT_NEAR(engine.seeks.back(), 52, 1e-9);

    // The audio lane follows from the press itself.
    engine.seeks.clear();
    drag(Lane::audio, {250});
    ASSERT_EQ(engine.seeks.size(), 1u);
    EXPECT_NEAR(engine.seeks[0], 25, 1e-9);
}

TEST_F(TimelineLanesTest, TheBarMenuOffersLevelsSwitchResetAndDelete) {
    ZoomBar edited = kBar;
    edited.zoom = 1.355;
    edited.edited = true;
    engine.bars = {edited};
    QMenu* menu = menuAt(Lane::zoom, 120);
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(*menu),
              QStringList({"Zoom level", QString::fromUtf8("1.4×"), QString::fromUtf8("1.6×"),
                           QString::fromUtf8("1.9×"), QString::fromUtf8("2.1×"), "Switch Off",
                           "Reset Edits", "—", "Delete Zoom"}));
    EXPECT_TRUE(entry(*menu, QString::fromUtf8("1.4×"))->isChecked());
    EXPECT_FALSE(entry(*menu, QString::fromUtf8("1.6×"))->isChecked());

    entry(*menu, QString::fromUtf8("1.9×"))->trigger();
    entry(*menu, "Switch Off")->trigger();
    entry(*menu, "Reset Edits")->trigger();
    entry(*menu, "Delete Zoom")->trigger();
    EXPECT_EQ(model.levels, (std::vector<std::pair<double, double>>{{20, 1.9}}));
    ASSERT_EQ(model.toggled.size(), 1u);
    EXPECT_EQ(model.toggled[0].sourceTime, 20);
    EXPECT_EQ(model.reset, std::vector<double>{20});
    EXPECT_EQ(model.removed, std::vector<double>{20});

    // A switched-off bar at 1.5 without edits: no check, "Switch On", no reset.
    ZoomBar off = kBar;
    off.zoom = 1.5;
    off.enabled = false;
    engine.bars = {off};
    menu = menuAt(Lane::zoom, 120);
    ASSERT_TRUE(menu);
    for (double level : {1.35, 1.6, 1.9, 2.1})
        EXPECT_FALSE(entry(*menu, QString::asprintf("%.2g×", level))->isChecked()) << level;
    EXPECT_TRUE(entry(*menu, "Switch On"));
    EXPECT_FALSE(entry(*menu, "Reset Edits"));
}

TEST_F(TimelineLanesTest, TheLaneMenuAddsAtThePlayheadAndRestoresDeletedZooms) {
    engine.playhead = 12.5;
    const struct {
        std::set<double> deleted;
        QStringList expected;
    } cases[] = {
        {{}, {"Add Zoom Here"}},
        {{4}, {"Add Zoom Here", "Restore 1 Deleted Zoom"}},
        {{4, 9, 30}, {"Add Zoom Here", "Restore 3 Deleted Zooms"}},
    };
    for (const auto& c : cases) {
        model.deleted = c.deleted;
        QMenu* menu = menuAt(Lane::zoom, 700);  // where the click is plays no part
        ASSERT_TRUE(menu);
        EXPECT_EQ(entries(*menu), c.expected);
    }
    entry(*view.findChild<QMenu*>(), "Restore 3 Deleted Zooms")->trigger();
    EXPECT_TRUE(model.deleted.empty());
    entry(*view.findChild<QMenu*>(), "Add Zoom Here")->trigger();
    ASSERT_EQ(model.added.size(), 1u);
    EXPECT_NEAR(model.added[0], 25, 1e-9);
}

TEST_F(TimelineLanesTest, ABarShowsItsTooltipAndTheOpenHand) {
    engine.bars = {kBar};
    const auto tip = [&](double x) {
        const QPoint pos = at(Lane::zoom, x);
        QHelpEvent event(QEvent::ToolTip, pos, view.mapToGlobal(pos));
        QApplication::sendEvent(&view, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(tip(120).startsWith(QString::fromUtf8("Zoom 1.6× — click to switch off")));
    send(QEvent::MouseMove, at(Lane::zoom, 120), Qt::NoButton);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    send(QEvent::MouseMove, at(Lane::zoom, 600), Qt::NoButton);
    EXPECT_NE(view.cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(TimelineLanesTest, SilenceDrawsTwoPointBarsOnTheAudioLanesMiddle) {
    const auto shot = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.paint(painter, view.rect(), 1);
        return image;
    };
    const QImage without = shot();   // no levels yet: the lane's note, centred
    engine.levels.assign(10, 0.0f);  // 100-point steps
    engine.tell(TimelineChange::waveform);
    const QImage silent = shot();
    const QRectF lane = view.laneRect(Lane::audio);
    const int x = int(lane.left()) + 50;
    const int middle = int(lane.top() + lane.height() / 2);
    for (int y = middle - 4; y < middle + 4; ++y) {
        const bool bar = y == middle - 1 || y == middle;
        EXPECT_EQ(silent.pixel(x, y) != without.pixel(x, y), bar) << "row " << y - middle;
    }
}

// Captions at 5–8 s and 20–22 s of source (timeline 2.5–4 s and 10–11 s: x
// 25–40 and 100–110), with a blank one between them that gets no chip.
class WordsLaneTest : public TimelineLanesTest {
  protected:
    void SetUp() override {
        model.transcript = {{5, 8, "open the settings"}, {9, 9.5, "  "}, {20, 22, "pick a theme"}};
        TimelineLanesTest::SetUp();
    }
    CaptionEditor* openOn(double x) {
        drag(Lane::words, {x});
        return view.findChild<CaptionEditor*>();
    }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(WordsLaneTest, AClickOnAChipOpensItsEditorAndSaveStoresTheTrimmedText) {
    ASSERT_TRUE(view.wordsShown());
    CaptionEditor* editor = openOn(105);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->draft(), "pick a theme");
    editor->field()->setPlainText("  choose a theme \n");
    editor->saveButton()->click();
    settle();

    EXPECT_EQ(model.transcript[2].text, "choose a theme");
    EXPECT_EQ(model.transcript[1].text,
              "  ");  // the hidden caption keeps its index
    EXPECT_EQ(model.transcriptWrites, 1);
    EXPECT_FALSE(view.findChild<CaptionEditor*>());
}

TEST_F(WordsLaneTest, ReturnSavesAndShiftReturnBreaksTheLine) {
    CaptionEditor* editor = openOn(30);
    ASSERT_TRUE(editor);
    editor->field()->setPlainText("open");
    editor->field()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor->field(), "the settings");
    EXPECT_EQ(model.transcriptWrites, 0);
    QTest::keyClick(editor->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(model.transcript[0].text, "open\nthe settings");
    EXPECT_EQ(model.transcriptWrites, 1);
}

TEST_F(WordsLaneTest, RemoveEmptiesTheCaptionAndDismissingStoresNothing) {
    CaptionEditor* editor = openOn(30);
    ASSERT_TRUE(editor);
    editor->removeButton()->click();
    settle();
    EXPECT_EQ(model.transcript[0], (TranscriptSegment{5, 8, ""}));

    editor = openOn(105);
    ASSERT_TRUE(editor);
    editor->field()->setPlainText("abandoned");
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view.findChild<CaptionEditor*>());
    EXPECT_EQ(model.transcript[2].text, "pick a theme");
    EXPECT_EQ(model.transcriptWrites, 1);
    // Opened again, it shows what is stored.
    editor = openOn(105);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->draft(), "pick a theme");

    // Removing the last visible caption takes the lane away.
    editor->removeButton()->click();
    settle();
    EXPECT_FALSE(view.wordsShown());
}

TEST_F(WordsLaneTest, ACaptionThatChangedWhileEditingIsNotOverwritten) {
    const struct {
        const char* what;
        std::vector<TranscriptSegment> meanwhile;
    } cases[] = {
        {"transcribed again, shorter", {{5, 8, "open the settings"}}},
        {"transcribed again, moved", {{5, 8, "a"}, {9, 9.5, "b"}, {19, 22, "pick a theme"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.transcript = {{5, 8, "open the settings"}, {9, 9.5, "  "}, {20, 22, "pick a theme"}};
        model.transcriptWrites = 0;
        CaptionEditor* editor = openOn(105);
        ASSERT_TRUE(editor);
        model.transcript = c.meanwhile;
        editor->field()->setPlainText("edited");
        editor->saveButton()->click();
        settle();
        EXPECT_EQ(model.transcriptWrites, 0);
        EXPECT_EQ(model.transcript, c.meanwhile);
        EXPECT_FALSE(view.findChild<CaptionEditor*>());
    }
}

TEST_F(WordsLaneTest, ChipsShowTheirTextAsTooltipAndDragsScrub) {
    const QPoint pos = at(Lane::words, 30);
    QHelpEvent help(QEvent::ToolTip, pos, view.mapToGlobal(pos));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("open the settings\n\nClick to edit this caption"));

    drag(Lane::words, {500, 504});
    EXPECT_TRUE(engine.seeks.empty());
    drag(Lane::words, {500, 520});
    ASSERT_FALSE(engine.seeks.empty());
    EXPECT_NEAR(engine.seeks.back(), 52, 1e-9);
    // A drag that starts on a chip scrubs too, and opens no editor.
    drag(Lane::words, {30, 50});
    EXPECT_NEAR(engine.seeks.back(), 5, 1e-9);
    EXPECT_FALSE(view.findChild<CaptionEditor*>());  // a drag opens no editor
}

}  // namespace
}  // namespace mirvo::app

namespace mirvo::app {
namespace {

class LiveWordsSourceTest : public testing::MusicViewsFixture {};

// The real model: a caption edit and another recording's selection both reach the words lane.
TEST_F(LiveWordsSourceTest, CaptionEditsAndAnotherRecordingRedrawTheWords) {
    LiveTimelineModel source(*model);
    std::vector<TimelineChange> told;
    source.setListener([&](TimelineChange change) { told.push_back(change); });
    const auto transcriptTold = [&] {
        return std::count(told.begin(), told.end(), TimelineChange::transcript);
    };
    const std::vector<TranscriptSegment> hello = {{1, 2, "hello"}};
    source.updateTranscript(hello);
    EXPECT_EQ(transcriptTold(), 1);
    EXPECT_EQ(source.currentTranscript(), hello);
    model->selectSession(testing::makeBundle(dir.path(), "B.mirvo", testing::meta("T")));
    EXPECT_EQ(transcriptTold(), 2);
    EXPECT_TRUE(source.currentTranscript().empty());
    model->selectSession(recording);
    EXPECT_EQ(source.currentTranscript(), hello);
}

// The real model behind the lane: a caption whose "transcript.json" cannot be written is said in
// the model's error message, and the edit stays.
TEST_F(LiveWordsSourceTest, AFailedWriteIsSaidAndTheEditStays) {
    LiveTimelineModel source(*model);
    testing::FakeTimelineEngine engine;
    engine.duration = 100;
    source.updateTranscript({{5, 8, "open the settings"}});
    writer.flush();
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(model->status().errorMessage());
    // A folder where the file goes: no write can replace it.
    const std::filesystem::path file = recording / "transcript.json";
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);

    EditTimeline view(engine, source);
    view.resize(1000 + 2 * int(timeline::kCardPadding), view.sizeHint().height());
    view.show();
    ASSERT_TRUE(view.wordsShown());
    const QRectF lane = view.laneRect(Lane::words);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      QPointF(lane.left() + 60, lane.center().y()).toPoint());
    auto* editor = view.findChild<CaptionEditor*>();
    ASSERT_TRUE(editor);
    editor->field()->setPlainText("open the preferences");
    editor->saveButton()->click();
    writer.flush();
    QCoreApplication::sendPostedEvents();

    const QString said = QStringLiteral("Could not save captions: ");
    ASSERT_TRUE(model->status().errorMessage());
    EXPECT_TRUE(model->status().errorMessage()->startsWith(said))
        << model->status().errorMessage()->toStdString();
    EXPECT_GT(model->status().errorMessage()->size(), said.size());  // and why
    ASSERT_EQ(model->analyses().currentTranscript().size(), 1u);
    EXPECT_EQ(model->analyses().currentTranscript()[0].text, "open the preferences");
    EXPECT_EQ(source.currentTranscript(), model->analyses().currentTranscript());
}

}  // namespace
}  // namespace mirvo::app
