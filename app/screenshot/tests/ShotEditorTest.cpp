#include "app/screenshot/ShotEditor.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/model/system/WorkPool.h"
#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/tests/ShotPictures.h"

namespace mirvo::app {
namespace {

using Kind = Annotation::Kind;

const ShotStyle kBare{StyleSpec::Background::color("#000000"), 0, 0, 0, true};

QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return image;
}

// A 1000 × 500 picture shown bare at its own size at the canvas's origin: canvas points are
// picture pixels, so the gestures below read in the picture's own coordinates.
struct EditorOnCanvas {
    ShotEditor editor{picture(1000, 500), 1, kBare};
    CanvasMap map{QRectF(0, 0, 1000, 500), 1, 0, QRectF(0, 0, 1000, 500)};

    void drag(std::vector<QPointF> path) {
        for (const QPointF& p : path) editor.dragChanged(path.front(), p, map);
        editor.dragEnded(path.front(), path.back(), map);
    }
    void click(QPointF p) { drag({p}); }
    const ShotEditorState& state() const { return editor.state(); }
    const std::vector<Annotation>& marks() const { return editor.state().doc.annotations; }
    // Draws a mark with `tool` from a to b.
    void draw(EditorTool tool, QPointF a, QPointF b) {
        editor.selectTool(tool);
        drag({a, b});
    }
};

TEST(ShotEditor, OpensWithTheArrowTheFirstColourAndAnEmptyHistory) {
    ShotEditor editor(picture(800, 600), 2, kBare);
    const ShotEditorState& s = editor.state();
    EXPECT_EQ(s.tool, EditorTool::draw(Kind::arrow));
    EXPECT_EQ(s.colorHex, QStringLiteral("#FF3B30"));
    EXPECT_EQ(s.strokeWidth, 1.0);
    EXPECT_EQ(s.presetID, QStringLiteral("match"));
    EXPECT_TRUE(s.doc.annotations.empty());
    EXPECT_FALSE(s.doc.crop);
    EXPECT_TRUE(s.undoStack.empty() && s.redoStack.empty());
    EXPECT_FALSE(s.savedNote);
    EXPECT_EQ(editor.displayFactor(), 1.0) << "800 pixels wide needs no copy";
    EXPECT_EQ(editor.displayBase().size(), QSize(800, 600));
}

TEST(ShotEditor, ToolsListTheirKeysAndTooltipsInStripOrder) {
    const auto& tools = EditorTool::allCases();
    QString keys;
    for (const EditorTool& tool : tools) keys += tool.key();
    EXPECT_EQ(keys, QStringLiteral("valrohpbsntc"));
    EXPECT_EQ(tools.front().id(), QStringLiteral("select"));
    EXPECT_EQ(tools[3].id(), QStringLiteral("box"));
    EXPECT_EQ(tools[3].help(), QStringLiteral("Box  (R)"));
    EXPECT_EQ(tools[6].help(), QStringLiteral("Pen — draw freehand  (P)"));
    EXPECT_EQ(tools.back().help(), QStringLiteral("Crop — drag the part to keep  (C)"));
    EXPECT_NE(EditorTool::draw(Kind::box), EditorTool::draw(Kind::line));
    EXPECT_EQ(EditorTool::select(), (EditorTool{EditorTool::Mode::select, Kind::pen}));
}

// What each drawing tool leaves after a drag along `path`.
TEST(ShotEditorGestures, EachToolMakesItsMarkOrDropsADegenerateOne) {
    const struct {
        const char* name;
        EditorTool tool;
        std::vector<QPointF> path;
        std::function<void(const EditorOnCanvas&)> check;
    } cases[] = {
        {"arrow drag",
         EditorTool::draw(Kind::arrow),
         {{100, 100}, {200, 150}, {300, 200}},
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].kind, Kind::arrow);
             EXPECT_EQ(e.marks()[0].start, QPointF(100, 100));
             EXPECT_EQ(e.marks()[0].end, QPointF(300, 200));
             EXPECT_EQ(e.marks()[0].colorHex, QStringLiteral("#FF3B30"));
             EXPECT_EQ(e.state().undoStack.size(), 1u);
         }},
        {"box click",
         EditorTool::draw(Kind::box),
         {{100, 100}},
         [](const EditorOnCanvas& e) {
             EXPECT_TRUE(e.marks().empty());
             EXPECT_TRUE(e.state().undoStack.empty());
         }},
        {"box drag of 3",
         EditorTool::draw(Kind::box),
         {{100, 100}, {103, 100}},
         [](const EditorOnCanvas& e) { EXPECT_TRUE(e.marks().empty()); }},
        {"box drag of 4",
         EditorTool::draw(Kind::box),
         {{100, 100}, {104, 100}},
         [](const EditorOnCanvas& e) { EXPECT_EQ(e.marks().size(), 1u); }},
        {"pen click",
         EditorTool::draw(Kind::pen),
         {{50, 60}},
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].points, (std::vector<QPointF>{{50, 60}, {50, 60}}));
         }},
        {"pen stroke",
         EditorTool::draw(Kind::pen),
         {{10, 10}, {20, 15}, {30, 40}},
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].points,
                       (std::vector<QPointF>{{10, 10}, {10, 10}, {20, 15}, {30, 40}}));
             EXPECT_EQ(e.marks()[0].end, QPointF(30, 40));
         }},
        {"badge dragged",
         EditorTool::draw(Kind::badge),
         {{400, 300}, {600, 320}},
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].number, 1);
             EXPECT_EQ(e.marks()[0].start, QPointF(400, 300)) << "placed at the press";
         }},
        {"text click",
         EditorTool::draw(Kind::text),
         {{70, 80}},
         [](const EditorOnCanvas& e) {
             EXPECT_TRUE(e.marks().empty());
             EXPECT_TRUE(e.state().undoStack.empty());
             ASSERT_TRUE(e.state().pendingText);
             EXPECT_EQ(e.state().pendingText->start, QPointF(70, 80));
         }},
        {"crop 25 by 15",
         EditorTool::crop(),
         {{100, 100}, {125, 115}},
         [](const EditorOnCanvas& e) {
             EXPECT_FALSE(e.state().doc.crop);
             EXPECT_FALSE(e.state().cropDraft);
         }},
        {"crop 25 by 25",
         EditorTool::crop(),
         {{100.5, 100.5}, {125.2, 125.7}},
         [](const EditorOnCanvas& e) {
             EXPECT_EQ(e.state().doc.crop, QRectF(100, 100, 26, 26)) << "rounded outwards";
             EXPECT_EQ(e.state().undoStack.size(), 1u);
         }},
        {"crop from outside the picture",
         EditorTool::crop(),
         {{-50, -50}, {200, 100}},
         [](const EditorOnCanvas& e) {
             EXPECT_EQ(e.state().doc.crop, QRectF(0, 0, 200, 100)) << "clamped to the edge";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorOnCanvas e;
        e.editor.selectTool(c.tool);
        for (const QPointF& p : c.path) e.editor.dragChanged(c.path.front(), p, e.map);
        if (c.path.size() > 1 && c.tool.mode == EditorTool::Mode::draw &&
            c.tool.kind != Kind::badge && c.tool.kind != Kind::text) {
            EXPECT_TRUE(e.state().draft) << "a draft shows while dragging";
        }
        e.editor.dragEnded(c.path.front(), c.path.back(), e.map);
        EXPECT_FALSE(e.state().draft);
        c.check(e);
    }
}

// A key pressed while the mouse is down: the drag ends as its release would (a tool key, a
// command) or goes with what it drafted or moved (Escape); the moves and the release after the key
// do nothing, and nothing of the drag is left to show up in a later one.
TEST(ShotEditorGestures, AKeyDuringADragEndsOrDropsItCleanly) {
    const auto none = [](EditorOnCanvas&) {};
    const auto boxAt100 = [](EditorOnCanvas& e) {
        e.draw(EditorTool::draw(Kind::box), {100, 100}, {200, 200});
    };
    const auto escape = [](ShotEditor& editor) { editor.escape(); };
    const auto toolKey = [](ShotEditor& editor) {
        editor.selectTool(EditorTool::draw(Kind::line));
    };
    const struct {
        const char* name;
        std::function<void(EditorOnCanvas&)> setup;
        EditorTool tool;
        std::vector<QPointF> before;  // the drag up to the key
        std::function<void(ShotEditor&)> key;
        std::function<void(const EditorOnCanvas&)> check;
    } cases[] = {
        {"Escape drops an arrow",
         none,
         EditorTool::draw(Kind::arrow),
         {{100, 100}, {300, 200}},
         escape,
         [](const EditorOnCanvas& e) {
             EXPECT_TRUE(e.marks().empty());
             EXPECT_TRUE(e.state().undoStack.empty());
             EXPECT_EQ(e.state().tool, EditorTool::draw(Kind::arrow)) << "only the drag went";
         }},
        {"a tool key keeps the arrow",
         none,
         EditorTool::draw(Kind::arrow),
         {{100, 100}, {300, 200}},
         toolKey,
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].kind, Kind::arrow);
             EXPECT_EQ(e.marks()[0].end, QPointF(300, 200)) << "where the key was pressed";
             EXPECT_EQ(e.state().undoStack.size(), 1u);
             EXPECT_EQ(e.state().tool, EditorTool::draw(Kind::line));
         }},
        {"Escape drops a pen stroke",
         none,
         EditorTool::draw(Kind::pen),
         {{10, 10}, {20, 30}, {40, 30}},
         escape,
         [](const EditorOnCanvas& e) { EXPECT_TRUE(e.marks().empty()); }},
        {"a tool key keeps a pen stroke",
         none,
         EditorTool::draw(Kind::pen),
         {{10, 10}, {20, 30}},
         toolKey,
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].points, (std::vector<QPointF>{{10, 10}, {10, 10}, {20, 30}}));
         }},
        {"Escape puts a moved box back",
         boxAt100,
         EditorTool::select(),
         {{150, 150}, {250, 180}},
         escape,
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].rect(), QRectF(100, 100, 100, 100));
             EXPECT_EQ(e.state().undoStack.size(), 1u) << "the box's drawing only";
             EXPECT_TRUE(e.state().selectedID) << "the grabbed box stays selected";
         }},
        {"a tool key keeps a box's move",
         boxAt100,
         EditorTool::select(),
         {{150, 150}, {250, 180}},
         toolKey,
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].rect(), QRectF(200, 130, 100, 100));
             EXPECT_EQ(e.state().undoStack.size(), 2u);
         }},
        {"deleting the box being moved",
         boxAt100,
         EditorTool::select(),
         {{150, 150}, {250, 180}},
         [](ShotEditor& editor) { editor.deleteSelection(); },
         [](const EditorOnCanvas& e) {
             EXPECT_TRUE(e.marks().empty()) << "the release brings nothing back";
             EXPECT_EQ(e.state().undoStack.size(), 3u) << "drawn, moved, deleted";
         }},
        {"undo while moving a box",
         boxAt100,
         EditorTool::select(),
         {{150, 150}, {250, 180}},
         [](ShotEditor& editor) { editor.undo(); },
         [](const EditorOnCanvas& e) {
             ASSERT_EQ(e.marks().size(), 1u);
             EXPECT_EQ(e.marks()[0].rect(), QRectF(100, 100, 100, 100));
             EXPECT_EQ(e.state().undoStack.size(), 1u);
             EXPECT_EQ(e.state().redoStack.size(), 1u) << "the move, to redo";
         }},
        {"Escape drops a crop",
         none,
         EditorTool::crop(),
         {{100, 100}, {400, 300}},
         escape,
         [](const EditorOnCanvas& e) {
             EXPECT_FALSE(e.state().doc.crop);
             EXPECT_TRUE(e.state().undoStack.empty());
         }},
        {"a tool key keeps a crop",
         none,
         EditorTool::crop(),
         {{100, 100}, {400, 300}},
         toolKey,
         [](const EditorOnCanvas& e) {
             EXPECT_EQ(e.state().doc.crop, QRectF(100, 100, 300, 200));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorOnCanvas e;
        c.setup(e);
        e.editor.selectTool(c.tool);
        const QPointF press = c.before.front();
        for (const QPointF& p : c.before) e.editor.dragChanged(press, p, e.map);
        c.key(e.editor);
        EXPECT_FALSE(e.state().draft);
        EXPECT_FALSE(e.state().cropDraft);
        EXPECT_FALSE(e.state().dragOrigin);
        EXPECT_EQ(e.editor.preview(), e.editor.flattened()) << "after the key";
        const ShotEditorState settled = e.state();
        // The rest of the drag and its release.
        e.editor.dragChanged(press, {600, 400}, e.map);
        e.editor.dragEnded(press, {600, 400}, e.map);
        EXPECT_EQ(e.state().doc, settled.doc);
        EXPECT_EQ(e.state().undoStack, settled.undoStack);
        EXPECT_EQ(e.state().redoStack, settled.redoStack);
        EXPECT_EQ(e.editor.preview(), e.editor.flattened()) << "after the release";
        c.check(e);

        // Nothing of it lives on: a select drag on empty canvas moves nothing, a new pen stroke
        // is a mark of its own.
        const ShotDocument before = e.state().doc;
        const std::size_t steps = e.state().undoStack.size();
        e.editor.selectTool(EditorTool::select());
        e.drag({{900, 450}, {950, 480}});
        EXPECT_EQ(e.state().doc, before);
        EXPECT_EQ(e.state().undoStack.size(), steps);
        e.draw(EditorTool::draw(Kind::pen), {800, 50}, {820, 60});
        ASSERT_FALSE(e.marks().empty());
        EXPECT_EQ(e.marks().back().points.front(), QPointF(800, 50));
        EXPECT_EQ(e.state().undoStack.size(), steps + 1);
    }
}

// Marks drawn as rectangles get a least width and height, so that a drag along an axis draws
// something; the draft shows what the release gives, and both stay in the picture.
TEST(ShotEditorGestures, RectangleMarksHaveALeastExtentInsideThePicture) {
    // A 1000 × 500 picture's base line width is 4: the least extent is 12.
    const struct {
        Kind kind;
        QPointF from, to;
        QRectF expected;
    } cases[] = {
        {Kind::highlight, {100, 200}, {400, 200}, QRectF(100, 194, 300, 12)},
        {Kind::blur, {300, 100}, {300, 40}, QRectF(294, 40, 12, 60)},
        {Kind::box, {100, 200}, {110, 204}, QRectF(99, 196, 12, 12)},
        {Kind::spotlight, {500, 499}, {700, 499}, QRectF(500, 488, 200, 12)},
        {Kind::ellipse, {0, 10}, {0, 300}, QRectF(0, 10, 12, 290)},
        {Kind::highlight, {100, 200}, {400, 230}, QRectF(100, 200, 300, 30)},  // large enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Annotation::rawValue(c.kind)) + " to " + std::to_string(c.to.x()) +
                     "," + std::to_string(c.to.y()));
        EditorOnCanvas e;
        e.editor.selectTool(EditorTool::draw(c.kind));
        e.editor.dragChanged(c.from, c.from, e.map);
        e.editor.dragChanged(c.from, c.to, e.map);
        ASSERT_TRUE(e.state().draft);
        const QRectF drafted = e.state().draft->rect();
        e.editor.dragEnded(c.from, c.to, e.map);
        ASSERT_EQ(e.marks().size(), 1u);
        EXPECT_EQ(e.marks()[0].rect(), c.expected);
        EXPECT_EQ(drafted, c.expected);
    }

    // A highlight dragged along a line tints the line.
    EditorOnCanvas e;
    e.draw(EditorTool::draw(Kind::highlight), {100, 200}, {400, 200});
    const QImage out = e.editor.flattened();
    EXPECT_NE(out.pixel(250, 200), picture(1000, 500).pixel(250, 200));
}

// A text label whose lettering would run past the picture's edge moves in until it fits, when it
// is added and when it is dragged; one that fits stays where it was put.
TEST(ShotEditorGestures, TextLabelsStayInsideThePicture) {
    const auto lettering = [](const Annotation& mark) {
        return AnnotationRenderer::labelRect(mark, AnnotationRenderer::baseLineWidth(500));
    };
    const struct {
        const char* name;
        QPointF at;
        std::optional<QPointF> draggedBy;  // then moved with the select tool
        bool stays;
    } cases[] = {
        {"in the middle", {300, 200}, std::nullopt, true},
        {"at the right edge", {990, 200}, std::nullopt, false},
        {"at the bottom edge", {300, 495}, std::nullopt, false},
        {"in the bottom right corner", {999, 499}, std::nullopt, false},
        {"dragged past the right edge", {300, 200}, QPointF(650, 0), false},
        {"dragged past the top", {300, 200}, QPointF(0, -210), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorOnCanvas e;
        e.editor.selectTool(EditorTool::draw(Kind::text));
        e.click(c.at);
        e.editor.setTextInput(QStringLiteral("Click Save"));
        e.editor.commitText();
        ASSERT_EQ(e.marks().size(), 1u);
        if (c.draggedBy) {
            e.editor.selectTool(EditorTool::select());
            const QPointF grab = lettering(e.marks()[0]).center();
            e.drag({grab, grab + *c.draggedBy});
        }
        const QRectF label = lettering(e.marks()[0]);
        EXPECT_TRUE(QRectF(0, 0, 1000, 500).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(label))
            << label.x() << "," << label.y() << " " << label.width() << "×" << label.height();
        if (c.stays) {
            EXPECT_EQ(e.marks()[0].start, c.at);
        } else {
            // Moved no further than it had to: it touches the edge it ran past.
            const QRectF picture(0, 0, 1000, 500);
            const bool touches = std::abs(label.right() - picture.right()) < 1e-6 ||
                                 std::abs(label.bottom() - picture.bottom()) < 1e-6 ||
                                 std::abs(label.top() - picture.top()) < 1e-6;
            EXPECT_TRUE(touches);
        }
    }
}

TEST(ShotEditorGestures, BadgesCountOnFromTheHighestAndACropClearsTheSelection) {
    EditorOnCanvas e;
    e.draw(EditorTool::draw(Kind::badge), {10, 10}, {10, 10});
    e.draw(EditorTool::draw(Kind::badge), {100, 10}, {100, 10});
    e.draw(EditorTool::draw(Kind::badge), {200, 10}, {200, 10});
    e.editor.selectTool(EditorTool::select());
    e.click({100, 10});
    ASSERT_TRUE(e.state().selectedID);
    e.editor.deleteSelection();  // badges 1 and 3 are left
    e.draw(EditorTool::draw(Kind::badge), {40, 10}, {40, 10});
    EXPECT_EQ(e.marks().back().number, 4);

    e.editor.selectTool(EditorTool::select());
    e.click({40, 10});
    ASSERT_TRUE(e.state().selectedID);
    e.editor.selectTool(EditorTool::crop());
    EXPECT_FALSE(e.state().selectedID);
}

TEST(ShotEditorGestures, ASelectClickSelectsAndChangesNothingElse) {
    EditorOnCanvas e;
    e.draw(EditorTool::draw(Kind::box), {100, 100}, {200, 200});
    e.draw(EditorTool::draw(Kind::box), {300, 100}, {400, 200});
    e.editor.undo();  // a redo entry that a click must keep
    const ShotDocument before = e.state().doc;
    e.editor.selectTool(EditorTool::select());
    // Moves of up to 3 pixels are clicks: the box comes back to where it was.
    e.drag({{150, 150}, {152, 152}});
    ASSERT_TRUE(e.state().selectedID);
    EXPECT_EQ(*e.state().selectedID, e.marks()[0].id);
    EXPECT_EQ(e.state().doc, before);
    EXPECT_EQ(e.state().undoStack.size(), 1u);
    EXPECT_EQ(e.state().redoStack.size(), 1u);
    EXPECT_FALSE(e.state().dragOrigin);

    // A longer drag moves the box and is one undo step.
    e.drag({{150, 150}, {170, 160}, {180, 190}});
    EXPECT_EQ(e.marks()[0].start, QPointF(130, 140));
    EXPECT_EQ(e.marks()[0].end, QPointF(230, 240));
    EXPECT_EQ(e.state().undoStack.size(), 2u);
    EXPECT_TRUE(e.state().redoStack.empty());
    e.editor.undo();
    EXPECT_EQ(e.state().doc, before);
    EXPECT_TRUE(e.state().selectedID) << "undoing a move keeps the mark selected";

    // A press on nothing clears the selection at release.
    e.click({900, 450});
    EXPECT_FALSE(e.state().selectedID);
}

TEST(ShotEditorGestures, TheSelectedMarksEndHandleWinsOverMarksAboveIt) {
    EditorOnCanvas e;
    e.draw(EditorTool::draw(Kind::arrow), {100, 100}, {300, 300});
    e.editor.selectTool(EditorTool::select());
    e.click({200, 200});
    const QUuid arrow = *e.state().selectedID;
    e.draw(EditorTool::draw(Kind::box), {280, 280}, {400, 400});  // over the arrow's head
    e.editor.selectTool(EditorTool::select());
    e.click({200, 200});  // select the arrow again
    ASSERT_EQ(e.state().selectedID, arrow);
    e.drag({{305, 303}, {355, 323}});  // within 8 points of the head
    EXPECT_EQ(e.marks()[0].start, QPointF(100, 100));
    EXPECT_EQ(e.marks()[0].end, QPointF(350, 320));
    EXPECT_EQ(e.marks()[1].rect(), QRectF(280, 280, 120, 120)) << "the box stays";
    e.drag({{102, 99}, {92, 89}});  // the tail
    EXPECT_EQ(e.marks()[0].start, QPointF(90, 90));
    EXPECT_EQ(e.state().selectedID, arrow);
}

TEST(ShotEditorGestures, ATallPicturesMarksAreAsThickToGrabAsTheyAreDrawn) {
    // A stitched 1000 × 20000 picture draws its lines 4 pixels wide (measured by its width), so
    // a press 30 pixels beside a line misses it; measured by its height it would grab it.
    ShotEditor editor(picture(1000, 20000), 1, kBare);
    const CanvasMap map{QRectF(0, 0, 1000, 20000), 1, 0, QRectF(0, 0, 1000, 20000)};
    const auto drag = [&](QPointF a, QPointF b) {
        editor.dragChanged(a, a, map);
        editor.dragChanged(a, b, map);
        editor.dragEnded(a, b, map);
    };
    editor.selectTool(EditorTool::draw(Kind::line));
    drag({100, 500}, {900, 500});
    editor.selectTool(EditorTool::select());
    drag({500, 530}, {500, 530});
    EXPECT_FALSE(editor.state().selectedID);
    drag({500, 510}, {500, 510});
    EXPECT_TRUE(editor.state().selectedID);
}

TEST(ShotEditorGestures, TextWaitsForItsWordsAndKeepsWhatWasTyped) {
    EditorOnCanvas e;
    e.editor.selectTool(EditorTool::draw(Kind::text));
    e.click({10, 10});
    e.editor.setTextInput(QStringLiteral("Hel"));
    e.click({40, 50});  // placed again: the typing stays
    EXPECT_EQ(e.state().textInput, QStringLiteral("Hel"));
    e.editor.setTextInput(QStringLiteral("   "));
    e.editor.commitText();
    ASSERT_EQ(e.marks().size(), 1u) << "spaces are text too";
    EXPECT_EQ(e.marks()[0].text, QStringLiteral("   "));
    EXPECT_EQ(e.marks()[0].start, QPointF(40, 50));
    EXPECT_FALSE(e.state().pendingText);
    EXPECT_TRUE(e.state().textInput.isEmpty());

    e.click({10, 10});
    e.editor.commitText();  // nothing typed
    EXPECT_EQ(e.marks().size(), 1u);
    EXPECT_FALSE(e.state().pendingText);
    e.click({10, 10});
    e.editor.setTextInput(QStringLiteral("gone"));
    e.editor.cancelText();
    EXPECT_EQ(e.marks().size(), 1u);
    EXPECT_TRUE(e.state().textInput.isEmpty());
}

TEST(ShotEditorCommands, UndoRedoAndDeleteMoveWholeDocuments) {
    EditorOnCanvas e;
    e.editor.undo();
    e.editor.redo();
    EXPECT_TRUE(e.state().undoStack.empty() && e.state().redoStack.empty());

    e.draw(EditorTool::draw(Kind::line), {0, 0}, {50, 50});
    const ShotDocument one = e.state().doc;
    e.draw(EditorTool::draw(Kind::box), {100, 100}, {150, 150});
    e.editor.selectTool(EditorTool::select());
    e.click({120, 120});
    ASSERT_TRUE(e.state().selectedID);
    e.editor.undo();  // the selected box's creation
    EXPECT_EQ(e.state().doc, one);
    EXPECT_FALSE(e.state().selectedID);
    e.editor.redo();
    EXPECT_EQ(e.marks().size(), 2u);
    e.editor.undo();
    e.editor.undo();
    EXPECT_EQ(e.state().redoStack.size(), 2u) << "undo never empties redo";
    e.editor.redo();
    EXPECT_EQ(e.state().doc, one);
    e.draw(EditorTool::draw(Kind::box), {200, 200}, {250, 250});
    EXPECT_TRUE(e.state().redoStack.empty()) << "a new edit does";

    e.editor.deleteSelection();  // nothing selected
    EXPECT_EQ(e.state().undoStack.size(), 2u);
    e.editor.selectTool(EditorTool::select());
    e.click({225, 225});
    e.editor.deleteSelection();
    EXPECT_EQ(e.marks().size(), 1u);
    EXPECT_FALSE(e.state().selectedID);
    e.editor.undo();
    EXPECT_EQ(e.marks().size(), 2u);
}

TEST(ShotEditorCommands, RestylingTouchesTheSelectedMarkOnlyWhenItChanges) {
    EditorOnCanvas e;
    e.editor.setColor(QStringLiteral("#0A84FF"));  // nothing selected
    EXPECT_EQ(e.state().colorHex, QStringLiteral("#0A84FF"));
    EXPECT_TRUE(e.state().undoStack.empty());
    e.draw(EditorTool::draw(Kind::box), {10, 10}, {60, 60});
    e.editor.selectTool(EditorTool::select());
    e.click({30, 30});
    const std::size_t steps = e.state().undoStack.size();

    e.editor.setColor(QStringLiteral("#0A84FF"));  // already the setting
    EXPECT_EQ(e.state().undoStack.size(), steps);
    e.editor.setColor(QStringLiteral("#34C759"));
    EXPECT_EQ(e.marks()[0].colorHex, QStringLiteral("#34C759"));
    EXPECT_EQ(e.state().undoStack.size(), steps + 1);
    e.editor.setStrokeWidth(1.6);
    EXPECT_EQ(e.marks()[0].width, 1.6);
    EXPECT_EQ(e.state().undoStack.size(), steps + 2);
    e.editor.undo();
    EXPECT_EQ(e.marks()[0].width, 1.0);
    // The setting changes to the selected mark's own colour: no step.
    e.editor.escape();  // deselects
    e.editor.setColor(QStringLiteral("#FFFFFF"));
    e.click({30, 30});
    const std::size_t now = e.state().undoStack.size();
    e.editor.setColor(QStringLiteral("#34C759"));
    EXPECT_EQ(e.state().colorHex, QStringLiteral("#34C759"));
    EXPECT_EQ(e.state().undoStack.size(), now);
}

TEST(ShotEditorCommands, UncropIsAStepThatUndoBringsBack) {
    EditorOnCanvas e;
    e.editor.uncrop();
    EXPECT_TRUE(e.state().undoStack.empty());
    e.draw(EditorTool::crop(), {100, 100}, {400, 300});
    ASSERT_TRUE(e.state().doc.crop);
    e.editor.uncrop();
    EXPECT_FALSE(e.state().doc.crop);
    e.editor.undo();
    EXPECT_EQ(e.state().doc.crop, QRectF(100, 100, 300, 200));
    // Inside a crop, every stored point lies in it.
    e.map = e.editor.canvasMap(QSizeF(324, 224));
    e.map.fit.moveTopLeft({0, 0});
    e.draw(EditorTool::draw(Kind::arrow), {-50, -50}, {999, 499});
    EXPECT_EQ(e.marks().back().start, QPointF(100, 100));
    EXPECT_EQ(e.marks().back().end, QPointF(400, 300));
}

TEST(ShotEditorCommands, EscapeDropsOneThingAtATimeThenAsksToClose) {
    EditorOnCanvas e;
    QSignalSpy close(&e.editor, &ShotEditor::closeRequested);
    e.draw(EditorTool::draw(Kind::box), {10, 10}, {60, 60});
    e.editor.selectTool(EditorTool::select());
    e.click({30, 30});
    e.editor.selectTool(EditorTool::draw(Kind::text));
    e.click({200, 200});
    e.editor.selectTool(EditorTool::select());
    e.click({30, 30});
    ASSERT_TRUE(e.state().pendingText && e.state().selectedID);
    e.editor.selectTool(EditorTool::draw(Kind::pen));  // drops the selection
    e.editor.selectTool(EditorTool::select());
    e.click({30, 30});
    e.editor.selectTool(EditorTool::select());  // select keeps it
    ASSERT_TRUE(e.state().selectedID);

    e.editor.escape();
    EXPECT_FALSE(e.state().pendingText);
    EXPECT_TRUE(e.state().selectedID);
    e.editor.escape();
    EXPECT_FALSE(e.state().selectedID);
    EXPECT_EQ(close.count(), 0);
    e.editor.escape();
    EXPECT_EQ(close.count(), 1);

    e.editor.selectTool(EditorTool::draw(Kind::arrow));
    e.editor.escape();
    EXPECT_EQ(e.state().tool, EditorTool::select());
    EXPECT_EQ(close.count(), 1);
}

TEST(ShotEditorCommands, ALookChangesTheStyleAndNothingElse) {
    EditorOnCanvas e;
    e.draw(EditorTool::draw(Kind::box), {10, 10}, {60, 60});
    const ShotStyle paper{StyleSpec::Background::color("#FFFFFF"), 0.06, 16, 0.3, false};
    e.editor.chooseLook(paper, QStringLiteral("paper"));
    EXPECT_EQ(e.state().style, paper);
    EXPECT_EQ(e.state().presetID, QStringLiteral("paper"));
    EXPECT_EQ(e.state().undoStack.size(), 1u);
    EXPECT_EQ(e.marks().size(), 1u);
}

TEST(CanvasMap, FitsTheFramedPreviewAndMapsBothWays) {
    const QRectF fit = CanvasMap::fitRect(QSizeF(1000, 500), QSizeF(1000, 600));
    EXPECT_NEAR(fit.x(), 103.33, 0.01);
    EXPECT_NEAR(fit.y(), 12, 1e-9);
    EXPECT_NEAR(fit.width(), 793.33, 0.01);
    EXPECT_NEAR(fit.height(), 476, 1e-9);

    const ShotStyle look{StyleSpec::Background::color("#202020"), 0.055, 18, 0.5, false};
    EXPECT_DOUBLE_EQ(CanvasMap::borderPx(look, QSizeF(1600, 1000), 1), 88);
    EXPECT_DOUBLE_EQ(CanvasMap::borderPx(look, QSizeF(1600, 300), 1), 40);
    EXPECT_DOUBLE_EQ(CanvasMap::borderPx(look, QSizeF(3200, 2000), 0.5), 88);
    EXPECT_DOUBLE_EQ(CanvasMap::borderPx(kBare, QSizeF(1600, 1000), 1), 0);
    // A tall stitched picture is measured by its width, as its line widths are.
    EXPECT_DOUBLE_EQ(CanvasMap::borderPx(look, QSizeF(1000, 9000), 1), 88);

    const CanvasMap map = CanvasMap::make(look, QRectF(0, 0, 1000, 600), 1, QSizeF(1000, 800));
    for (const QPointF p : {QPointF(0, 0), QPointF(500, 300), QPointF(1000, 600), QPointF(3, 597)})
        EXPECT_LT(QLineF(map.toRaw(map.toCanvas(p)), p).length(), 1e-9);
    EXPECT_EQ(map.toRaw(map.fit.topLeft()), QPointF(0, 0)) << "the border maps to the edge";
    EXPECT_EQ(map.toRaw(map.fit.bottomRight() + QPointF(50, 50)), QPointF(1000, 600));
}

TEST(CanvasMap, AWidePictureIsEditedOnAHalfSizeCopy) {
    ShotEditor editor(picture(3200, 2000), 2, kBare);
    EXPECT_EQ(editor.displayBase().size(), QSize(1600, 1000));
    EXPECT_EQ(editor.displayFactor(), 0.5);
    // Shown at display size at the origin: a display pixel is a canvas point.
    CanvasMap map = editor.canvasMap(QSizeF(1624, 1024));
    EXPECT_EQ(map.fit, QRectF(12, 12, 1600, 1000));
    map.fit.moveTopLeft({0, 0});
    EXPECT_EQ(map.toCanvas({100, 100}), QPointF(50, 50));
    EXPECT_EQ(map.toCanvas({300, 300}), QPointF(150, 150));
    EXPECT_EQ(map.toRaw({150, 150}), QPointF(300, 300));
    EXPECT_DOUBLE_EQ(map.grabTolerance(), 16) << "8 points are 16 picture pixels";

    editor.selectTool(EditorTool::crop());
    editor.dragChanged({100, 50}, {100, 50}, map);
    editor.dragChanged({100, 50}, {600, 450}, map);
    editor.dragEnded({100, 50}, {600, 450}, map);
    ASSERT_EQ(editor.state().doc.crop, QRectF(200, 100, 1000, 800));
    // The crop cut from the display copy: (100, 50, 500, 400).
    EXPECT_EQ(editor.preview().size(), QSize(500, 400));
    EXPECT_EQ(editor.flattened().size(), QSize(1000, 800)) << "output at full resolution";
}

TEST(ShotEditorPreview, FramesWithTheOutputsBorderScaledToTheCopy) {
    const ShotStyle look{StyleSpec::Background::color("#202020"), 0.02, 18, 0.5, false};
    ShotEditor editor(picture(3200, 2000), 1, look);
    // Full resolution: max(2000 × 0.02 × 1.6, 40) = 64; halved on the copy, not floored again.
    const QSizeF expected = CanvasMap::beautifiedSize(QSizeF(3200, 2000), 0.5, 32);
    EXPECT_EQ(editor.canvasMap(QSizeF(800, 600)).beautifiedSize(), expected);
    EXPECT_EQ(QSizeF(editor.preview().size()), expected);
}

TEST(CanvasMap, ATallPictureIsShownAtItsWidthAndMapsAtAnyScrollAndZoom) {
    const QSizeF canvas(1040, 600);
    const ShotStyle look{StyleSpec::Background::color("#202020"), 0.055, 18, 0.5, false};
    const struct {
        const char* name;
        QSize picture;
        ShotStyle style;
        CanvasView view;
        QPointF point;     // canvas points
        QPointF expected;  // the picture pixel under it
    } cases[] = {
        // Fitted whole as ever: min(1016 / 1600, 576 / 1000) = 0.576, centred across.
        {"screen fitted", {1600, 1000}, kBare, {}, {59.2 + 57.6, 12 + 57.6}, {100, 100}},
        // Whole it would be 0.0288 points a pixel: fitted to the width instead, 1016 / 1600.
        {"tall fitted", {1600, 20000}, kBare, {}, {12 + 63.5, 12 + 190.5}, {100, 300}},
        {"tall scrolled",
         {1600, 20000},
         kBare,
         {{}, {0, 6350}},
         {12 + 63.5, 12 + 190.5},
         {100, 10300}},
        // Scrolled past its end: kept at the end, 20000 × 0.635 + 24 − 600 = 12124 points.
        {"tall scrolled too far",
         {1600, 20000},
         kBare,
         {{}, {50, 99999}},
         {12 + 63.5, 588},
         {100, 20000}},
        {"screen zoomed and scrolled", {1600, 1000}, kBare, {2.0, {100, 50}}, {12, 12}, {50, 25}},
        // A half-size display copy shown at its own size: two picture pixels a point.
        {"wide copy at its size", {3200, 2000}, kBare, {1.0, {}}, {62, 112}, {100, 200}},
        // The look's border, 1600 × 0.055 × 1.6 = 140.8 pixels, lies before the picture.
        {"tall framed", {1600, 20000}, look, {}, {12 + 140.8 * 1016 / 1881.6, 12}, {0, 0}},
        {"tall framed zoomed",
         {1600, 20000},
         look,
         {1.0, {0, 1000}},
         {12 + 140.8 + 10, 12},
         {10, 1000 - 140.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShotEditor editor(picture(c.picture.width(), c.picture.height()), 1, c.style);
        const CanvasMap map = editor.canvasMap(canvas, c.view);
        const QPointF raw = map.toRaw(c.point);
        EXPECT_NEAR(raw.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(raw.y(), c.expected.y(), 1e-6);
        for (const QPointF q : {QPointF(0, 0), QPointF(777, 333), QPointF(c.picture.width(), 0)})
            EXPECT_LT(QLineF(map.toRaw(map.toCanvas(q)), q).length(), 1e-6);
        // Eight points, whatever the zoom.
        EXPECT_NEAR(map.grabTolerance() * map.factor * map.shownScale(), 8, 1e-9);
    }
}

TEST(CanvasMap, AZoomKeepsThePixelUnderThePointerWithinItsBounds) {
    const QSizeF canvas(1040, 600), tall(1600, 20000), screen(1600, 1000);
    const QPointF pointer(300, 400);
    const auto pixelUnder = [&](const QSizeF& framed, const CanvasView& view) {
        const QRectF fit = CanvasMap::layoutRect(
            canvas, framed, view.scale.value_or(CanvasMap::fitScale(canvas, framed)), view.scroll);
        return (pointer - fit.topLeft()) / (fit.width() / framed.width());
    };
    const CanvasView scrolled{{}, {0, 5000}};
    const CanvasView in = CanvasMap::zoomed(canvas, tall, scrolled, 1.25, pointer);
    EXPECT_NEAR(*in.scale, 0.635 * 1.25, 1e-9);
    EXPECT_LT(QLineF(pixelUnder(tall, in), pixelUnder(tall, scrolled)).length(), 1e-6);

    // Out as far as a quarter of a point a pixel, never to the whole 20000 rows in 600 points.
    CanvasView out = scrolled;
    for (int i = 0; i < 20; ++i) out = CanvasMap::zoomed(canvas, tall, out, 0.8, pointer);
    EXPECT_DOUBLE_EQ(*out.scale, CanvasMap::kLeastScale);
    // A screen-sized picture goes no smaller than fitted, and up to eight points a pixel.
    EXPECT_DOUBLE_EQ(*CanvasMap::zoomed(canvas, screen, {}, 0.5, pointer).scale, 0.576);
    EXPECT_DOUBLE_EQ(*CanvasMap::zoomed(canvas, screen, {}, 100, pointer).scale, 8);
    // Zoomed in on a fitted screen, the pixel under the pointer stays there too.
    const CanvasView screenIn = CanvasMap::zoomed(canvas, screen, {}, 3, pointer);
    EXPECT_LT(QLineF(pixelUnder(screen, screenIn), pixelUnder(screen, {})).length(), 1e-6);
}

// The share of pixels of `a` and `b` whose channels differ by more than `tolerance`.
double shareDiffering(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size()) return 1;
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    return double(differing) / (double(x.width()) * x.height());
}

// The part once the look's frame, made on the work pool, has come.
QImage framedPart(ShotEditor& editor, const QRectF& placed, const QRect& part) {
    QImage shown = editor.previewPart(placed, part);
    while (editor.framing()) {
        QSignalSpy framed(&editor, &ShotEditor::previewChanged);
        if (!framed.wait(60'000)) {
            ADD_FAILURE() << "the frame never came";
            break;
        }
        shown = editor.previewPart(placed, part);
    }
    return shown;
}

// What the canvas drew before the part alone was made: the whole preview, stretched smoothly into
// `placed`, cut to `part`.
QImage wholePreviewPart(ShotEditor& editor, const QRectF& placed, const QRect& part) {
    QImage drawn(placed.toAlignedRect().united(part).size() + QSize(1, 1),
                 QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, editor.preview());
    painter.end();
    return drawn.copy(part);
}

TEST(ShotEditorPreview, APartIsThatPartOfTheWholePreviewAtAnyScale) {
    const ShotStyle look{StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"), 0.055, 18,
                         0.5, false};
    const struct {
        const char* name;
        QSize picture;
        ShotStyle style;
        std::optional<QRectF> crop;
        double scale;  // the preview drawn this many times its size…
        QPointF at;    // …with its corner here
        QRect part;    // the pixels asked for
        bool wholePixels = true;
    } cases[] = {
        {"whole, framed", {800, 500}, look, {}, 1, {}, {0, 0, 884, 584}},
        {"corner, framed", {800, 500}, look, {}, 1, {}, {0, 0, 200, 150}},
        {"middle through the blur", {800, 500}, look, {}, 1, {}, {300, 170, 240, 120}},
        {"bare", {800, 500}, kBare, {}, 1, {}, {100, 100, 300, 200}},
        {"cropped", {800, 500}, look, QRectF(40.5, 30, 500, 400), 1, {}, {20, 20, 400, 300}},
        {"moved", {800, 500}, look, {}, 1, {-300.4, 10.25}, {0, 0, 500, 400}},
        {"shrunk", {800, 500}, look, {}, 0.6, {}, {0, 0, 400, 300}},
        {"shrunk middle, moved", {800, 500}, look, {}, 0.6, {12.3, -40.7}, {150, 100, 200, 120}},
        {"enlarged", {800, 500}, look, {}, 1.5, {}, {500, 300, 300, 200}},
        {"half-size copy", {1800, 900}, look, {}, 0.8, {}, {200, 100, 500, 300}, false},
        {"tall", {800, 6000}, look, {}, 1, {}, {0, 2000, 884, 600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage base = shotTestPicture(c.picture.width(), c.picture.height());
        ShotEditor editor(base, 1, c.style);
        EditorOnCanvas on;
        const double k = c.picture.width() / 800.0;  // the marks are placed for 800 pixels
        const CanvasMap map{QRectF(QPointF(), QSizeF(c.picture)), 1, 0,
                            QRectF(QPointF(), QSizeF(c.picture))};
        const auto drag = [&](Kind kind, QPointF a, QPointF b) {
            editor.selectTool(EditorTool::draw(kind));
            for (const QPointF p : {a, (a + b) / 2, b}) editor.dragChanged(a * k, p * k, map);
            editor.dragEnded(a * k, b * k, map);
        };
        const double down = c.picture.height() > 1000 ? 2200 : 0;
        drag(Kind::blur, {360, 150 + down}, {520, 260 + down});
        drag(Kind::spotlight, {100, 100 + down}, {300, 300 + down});
        drag(Kind::box, {60, 40 + down}, {700, 420 + down});
        drag(Kind::pen, {120, 380 + down}, {420, 200 + down});
        drag(Kind::badge, {30, 30 + down}, {30, 30 + down});
        drag(Kind::text, {400, 300 + down}, {400, 300 + down});
        editor.setTextInput(QStringLiteral("Look"));
        editor.commitText();
        if (c.crop) {
            editor.selectTool(EditorTool::crop());
            editor.dragChanged(c.crop->topLeft(), c.crop->bottomRight(), map);
            editor.dragEnded(c.crop->topLeft(), c.crop->bottomRight(), map);
        }
        // The arrow being drawn, into the part.
        editor.selectTool(EditorTool::draw(Kind::arrow));
        editor.dragChanged(QPointF(200, 120 + down) * k, QPointF(600, 330 + down) * k, map);

        const QRectF placed(c.at, QSizeF(editor.preview().size()) * c.scale);
        const QRect part = c.part & placed.toAlignedRect();
        const QImage drawn = wholePreviewPart(editor, placed, part);
        const QImage shown = framedPart(editor, placed, part);
        ASSERT_EQ(shown.size(), part.size());
        // Placed on whole pixels the picture comes out the same; placed between them (its frame's
        // border a fraction) it is resampled once instead of twice, which moves edges a little.
        EXPECT_LE(shareDiffering(shown, drawn, 2), c.wholePixels ? 0.005 : 0.15);
        EXPECT_LE(shareDiffering(shown, drawn, 24), 0.002);
        EXPECT_EQ(editor.previewPart(placed, part).constBits(), shown.constBits()) << "kept";
        editor.dragEnded(QPointF(200, 120 + down) * k, QPointF(600, 330 + down) * k, map);

        // The saved picture is the whole document at full size, as ever.
        const QImage saved = editor.flattened();
        const QImage expected =
            ShotComposer::beautify(AnnotationRenderer::flatten(base, editor.state().doc.annotations,
                                                               editor.state().doc.crop),
                                   c.style);
        EXPECT_EQ(saved, expected);
    }
}

// The frame is made on the work pool: until it comes the part shows the picture in its place with
// the frame last made when that has the same shape; the newest look asked for is the one shown;
// what leaves the editor is the whole framed picture at once.
TEST(ShotEditorPreview, TheFrameComesFromThePoolAndTheNewestLookWins) {
    const ShotStyle dark{StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"), 0.055, 18,
                         0.5, false};
    ShotStyle light = dark;  // the same shape
    light.background = StyleSpec::Background::color("#F2F2F2");
    const ShotStyle wide{StyleSpec::Background::color("#3060C0"), 0.2, 10, 0.3, false};
    const QImage base = shotTestPicture(800, 500);
    ShotEditor editor(base, 1, dark);
    const QRectF placed(QPointF(), QSizeF(editor.preview().size()));
    const QRect part = placed.toAlignedRect();
    const QPoint onBorder(10, 10);
    const QPoint onPicture = part.center();

    const QImage waiting = editor.previewPart(placed, part);
    ASSERT_TRUE(editor.framing());
    EXPECT_EQ(qAlpha(waiting.pixel(onBorder)), 0) << "no frame yet";
    EXPECT_EQ(waiting.pixel(onPicture), wholePreviewPart(editor, placed, part).pixel(onPicture))
        << "the picture in its place";
    const QImage darkPart = framedPart(editor, placed, part);
    EXPECT_LE(shareDiffering(darkPart, wholePreviewPart(editor, placed, part), 2), 0.005);

    // Another background: the dark frame stands in until the light one comes.
    editor.chooseLook(light, QStringLiteral("light"));
    const QImage standIn = editor.previewPart(placed, part);
    ASSERT_TRUE(editor.framing());
    EXPECT_EQ(standIn.pixel(onBorder), darkPart.pixel(onBorder));
    // A look of another shape chosen before the pool has answered: it is the one shown, and a
    // frame of another shape does not stand in for it meanwhile.
    editor.chooseLook(wide, QStringLiteral("wide"));
    const QRectF widePlaced(QPointF(), QSizeF(editor.preview().size()));
    const QRect widePart = widePlaced.toAlignedRect();
    EXPECT_EQ(qAlpha(editor.previewPart(widePlaced, widePart).pixel(onBorder)), 0);
    const QImage widePicture = framedPart(editor, widePlaced, widePart);
    EXPECT_FALSE(editor.framing());
    EXPECT_EQ(editor.state().style, wide);
    EXPECT_LE(shareDiffering(widePicture, wholePreviewPart(editor, widePlaced, widePart), 2),
              0.005);
    EXPECT_EQ(widePicture.pixel(onBorder), QColor("#3060C0").rgb());

    // Copies and saves are whole and framed at once, frame or no frame in the preview.
    editor.chooseLook(light, QStringLiteral("light"));
    editor.previewPart(placed, part);
    EXPECT_TRUE(editor.framing());
    EXPECT_EQ(editor.flattened(), ShotComposer::beautify(base, light));
}

// An editor closed while its frame is being made: the frame is let go where it was made.
TEST(ShotEditorPreview, ClosingWhileTheFrameIsMadeIsSafe) {
    const ShotStyle look{StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"), 0.055, 18,
                         0.5, false};
    for (const QSize size : {QSize(800, 500), QSize(1600, 6000)}) {
        auto editor =
            std::make_unique<ShotEditor>(shotTestPicture(size.width(), size.height()), 1, look);
        const QSizeF framed = editor->canvasMap(QSizeF(1000, 600)).beautifiedSize();
        editor->previewPart(QRectF(QPointF(), framed), QRect(0, 0, 1000, 600));
        ASSERT_TRUE(editor->framing());
        editor.reset();
        ASSERT_TRUE(workPool()->waitForDone(60'000));
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace mirvo::app
