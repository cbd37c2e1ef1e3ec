// The Sound pane on a model with recordings: its switches and sliders write their fields, and the
// transcript's rows store corrections only into the line they were made on.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/ui/inspector/SoundPane.h"
#include "app/ui/inspector/TranscriptRow.h"
#include "app/ui/inspector/TranscriptSection.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/tests/MusicViewsFixture.h"

namespace mirvo {
// A failure shows the lines, not their bytes.
static void PrintTo(const TranscriptSegment& s, std::ostream* os) {
    *os << "{" << s.start << ", " << s.end << ", \"" << s.text << "\"}";
}
}  // namespace mirvo

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

const std::vector<TranscriptSegment> kLines = {
    {0.4, 2.0, "Open the settings"}, {2.5, 4.0, "and pick a theme"}, {75.9, 78.0, "Done"}};
// Another recording's lines at the same times: only the recording tells them apart.
const std::vector<TranscriptSegment> kOtherLines = {
    {0.4, 2.0, "Record the window"}, {2.5, 4.0, "then stop"}, {75.9, 78.0, "Export"}};

std::vector<TranscriptSegment> withText(std::vector<TranscriptSegment> lines, std::size_t index,
                                        const std::string& text) {
    lines[index].text = text;
    return lines;
}

class SoundPaneTest : public testing::MusicViewsFixture {
  protected:
    // `view` in an active window beside a field that can take the focus away.
    template <class View>
    View& host(View* view) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(view);
        elsewhere = new QLineEdit(window.get());
        column->addWidget(elsewhere);
        window->resize(300, 700);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        layOut();
        return *view;
    }
    TranscriptSection& hostSection() {
        return host(new TranscriptSection(model->analyses(), model->recordings()));
    }
    // Runs the layouts the last changes asked for: a row that grew asks its list again, which
    // asks the section, each in an event of its own.
    static void layOut() {
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::processEvents();
    }

    // The model's transcripts as each test starts: kLines for the fixture's recording, kOtherLines
    // for `other`, the recording selected.
    void setTranscripts() {
        model->selectSession(other);
        model->analyses().updateTranscript(kOtherLines);
        model->selectSession(recording);
        model->analyses().updateTranscript(kLines);
    }

    const fs::path other = testing::makeBundle(dir.path(), "B.mirvo", testing::meta("U"));
    std::unique_ptr<QWidget> window;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(SoundPaneTest, SwitchesAndSlidersWriteTheirFieldsOnce) {
    SoundPane& pane = host(new SoundPane(*model, {}));
    int writes = 0;
    QObject::connect(&model->settingsStore(), &SettingsStore::settingsChanged, [&] { ++writes; });

    const struct {
        const char* name;
        bool AppSettings::*field;
    } switches[] = {{"clickSFX", &AppSettings::clickSFX},
                    {"whooshSFX", &AppSettings::whooshSFX},
                    {"recordNarration", &AppSettings::recordNarration},
                    {"showCaptions", &AppSettings::showCaptions},
                    {"recordSystemAudio", &AppSettings::recordSystemAudio}};
    for (const auto& s : switches) {
        auto* control = pane.findChild<ToggleSwitch*>(QString::fromLatin1(s.name));
        ASSERT_NE(control, nullptr) << s.name;
        AppSettings expected = model->settingsStore().settings();
        EXPECT_EQ(control->isChecked(), expected.*s.field) << s.name;
        expected.*s.field = !(expected.*s.field);
        writes = 0;
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings(), expected) << s.name;
        EXPECT_EQ(writes, 1) << s.name;
        // And back from the model.
        AppSettings changed = model->settingsStore().settings();
        changed.*s.field = !(changed.*s.field);
        model->settingsStore().setSettings(changed);
        EXPECT_EQ(control->isChecked(), changed.*s.field) << s.name;
    }

    const struct {
        const char* name;
        double AppSettings::*field;
        double min;
        double max;
    } sliders[] = {{"musicGainDb", &AppSettings::musicGainDb, -24, 0},
                   {"narrationGainDb", &AppSettings::narrationGainDb, -12, 6},
                   {"systemAudioGainDb", &AppSettings::systemAudioGainDb, -18, 6}};
    for (const auto& s : sliders) {
        auto* control = pane.findChild<SettingSlider*>(QString::fromLatin1(s.name));
        ASSERT_NE(control, nullptr) << s.name;
        // The nearest of its thousand positions.
        EXPECT_NEAR(control->doubleValue(), model->settingsStore().settings().*s.field,
                    (s.max - s.min) / 1000)
            << s.name;
        EXPECT_EQ(control->range().step, 0) << s.name << " moves without steps";
        for (const auto& [key, value] : {std::pair{Qt::Key_End, s.max}, {Qt::Key_Home, s.min}}) {
            AppSettings expected = model->settingsStore().settings();
            expected.*s.field = value;
            writes = 0;
            QTest::keyClick(control, key);
            EXPECT_EQ(model->settingsStore().settings(), expected) << s.name;
            EXPECT_EQ(writes, 1) << s.name;
        }
    }
    // The two "Volume" rows are told apart by what they set.
    EXPECT_EQ(pane.findChild<SettingSlider*>("musicGainDb")->accessibleName(), "Music volume");
    EXPECT_EQ(pane.findChild<SettingSlider*>("systemAudioGainDb")->accessibleName(),
              "System audio volume");
}

TEST_F(SoundPaneTest, TranscriptShowsOnlyWhileThereAreLines) {
    TranscriptSection& section = hostSection();
    EXPECT_FALSE(section.isVisibleTo(window.get())) << "a recording never transcribed";

    model->analyses().updateTranscript(kLines);
    EXPECT_TRUE(section.isVisibleTo(window.get()));
    ASSERT_EQ(section.rows().size(), 3u);
    EXPECT_EQ(section.rows()[1]->field()->toPlainText(), "and pick a theme");

    // Transcribing again forgets the lines until the new ones come.
    QTest::mouseClick(section.findChild<GlowButton*>("transcribeAgain"), Qt::LeftButton);
    EXPECT_TRUE(model->analyses().currentTranscript().empty());
    EXPECT_FALSE(section.isVisibleTo(window.get()));

    model->analyses().updateTranscript(kLines);
    model->selectSession(std::nullopt);
    EXPECT_FALSE(section.isVisibleTo(window.get())) << "nothing selected";
    model->selectSession(recording);
    EXPECT_TRUE(section.isVisibleTo(window.get()));
}

TEST_F(SoundPaneTest, StartTimesReadMinutesAndSecondsOfTheWholeSecond) {
    TranscriptSection& section = hostSection();
    model->analyses().updateTranscript(
        {{0.4, 1, "a"}, {75.9, 77, "b"}, {3600, 3601, "c"}, {1e300, 1e301, "d"}});
    ASSERT_EQ(section.rows().size(), 4u);
    EXPECT_EQ(section.rows()[0]->time()->text(), "0:00");
    EXPECT_EQ(section.rows()[1]->time()->text(), "1:15");
    EXPECT_EQ(section.rows()[2]->time()->text(), "60:00");
    // Beyond any recording, but no overflow into a negative or garbled time.
    const QString huge = section.rows()[3]->time()->text();
    EXPECT_FALSE(huge.startsWith('-')) << huge.toStdString();
    EXPECT_TRUE(huge.endsWith(":40")) << huge.toStdString();
}

TEST_F(SoundPaneTest, RowsGrowWithTheirTextAndSevenLinesOrMoreScroll) {
    TranscriptSection& section = hostSection();
    const std::string longText(400, 'w');
    const auto lines = [&](int count, const std::string& text) {
        std::vector<TranscriptSegment> made;
        for (int i = 0; i < count; ++i) made.push_back({double(i), i + 1.0, text});
        return made;
    };

    model->analyses().updateTranscript(withText(
        lines(2, "short"), 1, "short " + std::string(60, 'x') + " and a few more words to wrap"));
    layOut();
    const int shortHeight = section.rows()[0]->height();
    EXPECT_GT(section.rows()[1]->height(), shortHeight) << "a wrapped line shows whole";
    QPlainTextEdit* first = section.rows()[0]->field();
    first->setFocus();
    first->moveCursor(QTextCursor::End);
    QTest::keyClicks(first, QString(" and then some more words to wrap").repeated(4));
    layOut();
    EXPECT_GT(section.rows()[0]->height(), shortHeight) << "typing grows the row";
    EXPECT_EQ(first->verticalScrollBar()->maximum(), 0) << "the field itself never scrolls";
    elsewhere->setFocus();

    // Six long lines show whole, however tall; from seven on the list stops at 260 and scrolls.
    const struct {
        int count;
        bool capped;
    } cases[] = {{6, false}, {7, true}, {20, true}};
    for (const auto& c : cases) {
        model->analyses().updateTranscript(lines(c.count, longText));
        layOut();
        QScrollArea* list = section.list();
        int rows = 0;
        for (const TranscriptRow* row : section.rows()) rows += row->height();
        EXPECT_GT(rows, TranscriptSection::kCappedHeight) << c.count;
        if (c.capped) {
            EXPECT_EQ(list->height(), TranscriptSection::kCappedHeight) << c.count;
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << c.count;
        } else {
            EXPECT_GT(list->height(), TranscriptSection::kCappedHeight) << c.count;
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << c.count;
        }
    }
}

// What a row stores when its edit ends: the trimmed text into its own line, timing kept, and
// nothing when the text is unchanged or the line it was typed into is no longer there.
TEST_F(SoundPaneTest, AnEditIsStoredOnlyIntoTheLineItWasMadeOn) {
    TranscriptSection& section = hostSection();
    const std::vector<TranscriptSegment> retimed = {
        {0.4, 2.2, "Open the settings"}, {2.6, 4.0, "and pick a theme"}, {75.9, 78.0, "Done"}};
    const struct {
        const char* name;
        std::size_t row;
        QString typed;
        std::function<void()> meanwhile;  // while the field has focus
        bool byReturn;
        bool writes;
        std::vector<TranscriptSegment> expected;  // the recording's lines afterwards
        const char* shown;                        // the field afterwards; none: the row is gone
    } cases[] = {
        {"trimmed, by Return",
         1,
         "  and choose a theme  ",
         {},
         true,
         true,
         withText(kLines, 1, "and choose a theme"),
         "and choose a theme"},
        {"trimmed, by leaving",
         0,
         " Open the preferences",
         {},
         false,
         true,
         withText(kLines, 0, "Open the preferences"),
         "Open the preferences"},
        {"emptied", 2, "   ", {}, false, true, withText(kLines, 2, ""), ""},
        {"unchanged", 1, "and pick a theme", {}, false, false, kLines, "and pick a theme"},
        {"unchanged but for a trailing space",
         1,
         "and pick a theme ",
         {},
         true,
         false,
         kLines,
         "and pick a theme"},
        {"line gone",
         2,
         "Finished",
         [&] {
             model->analyses().updateTranscript({kLines[0], kLines[1]});
         },
         false,
         false,
         {kLines[0], kLines[1]},
         nullptr},
        {"transcribed again", 1, "and choose a theme",
         [&] { model->analyses().updateTranscript(retimed); }, true, false, retimed,
         "and pick a theme"},
        {"another recording", 0, "Open the preferences", [&] { model->selectSession(other); },
         false, false, kLines, "Record the window"},
    };
    for (const auto& c : cases) {
        setTranscripts();
        layOut();
        ASSERT_EQ(section.rows().size(), 3u) << c.name;
        QPointer<QPlainTextEdit> field = section.rows()[c.row]->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        if (c.meanwhile) c.meanwhile();
        if (c.shown) {
            EXPECT_EQ(field->toPlainText(), c.typed) << c.name << ": typing stays while focused";
        }
        const int version = model->analyses().transcriptVersion();

        if (c.byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            elsewhere->setFocus();

        EXPECT_EQ(model->analyses().cachedTranscript(recording), c.expected) << c.name;
        EXPECT_EQ(model->analyses().cachedTranscript(other), kOtherLines) << c.name;
        EXPECT_EQ(model->analyses().transcriptVersion(), version + (c.writes ? 1 : 0)) << c.name;
        if (c.shown) {
            ASSERT_LT(c.row, section.rows().size()) << c.name;
            EXPECT_EQ(section.rows()[c.row]->field()->toPlainText(), c.shown) << c.name;
        } else {
            EXPECT_LE(section.rows().size(), c.row) << c.name;
        }
        elsewhere->setFocus();
        model->selectSession(recording);
    }
}

// The field follows its line while it is not being edited. A line changed elsewhere while the
// field has focus shows once the field loses it; the untouched field does not write its old text
// back over that change.
TEST_F(SoundPaneTest, ARowFollowsItsLineUnlessFocused) {
    TranscriptSection& section = hostSection();
    setTranscripts();
    QPlainTextEdit* field = section.rows()[1]->field();
    model->analyses().updateTranscript(withText(kLines, 1, "and pick a colour"));
    EXPECT_EQ(field->toPlainText(), "and pick a colour");

    field->setFocus();
    const auto corrected = withText(kLines, 1, "and pick a font");
    model->analyses().updateTranscript(corrected);
    EXPECT_EQ(field->toPlainText(), "and pick a colour");
    elsewhere->setFocus();
    EXPECT_EQ(model->analyses().currentTranscript(), corrected);
    EXPECT_EQ(field->toPlainText(), "and pick a font");
}

}  // namespace
}  // namespace mirvo::app
