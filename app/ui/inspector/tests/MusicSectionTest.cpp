#include "app/ui/inspector/MusicSection.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/inspector/MusicChip.h"
#include "app/ui/inspector/MusicTrimBar.h"
#include "app/ui/tests/MusicViewsFixture.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// The section with a track maker that waits for the test to finish each track, a file dialog
// that answers what the test says, and a search sheet that is a bare dialog.
class MusicSectionTest : public testing::MusicViewsFixture {
  protected:
    using Done = std::function<void(std::optional<fs::path>)>;

    // `systemPicker`: the default file dialog instead of one that answers `picked`.
    void open(bool withSheet = true, bool systemPicker = false) {
        MusicSection::Services services;
        services.generateTrack = [this](const MusicLibrary::Track& track, QueuedResults,
                                        Done done) {
            asked.push_back(track.id);
            pending = std::move(done);
        };
        if (!systemPicker) services.pickFile = [this](QWidget*) { return picked; };
        if (withSheet)
            services.makeSearchSheet = [this](QWidget* parent) {
                sheet = new QDialog(parent);
                return sheet.data();
            };
        section.emplace(*model, std::move(services));
        section->resize(360, 240);
        section->show();
    }

    template <class T>
    T* child(const char* name) const {
        return section->findChild<T*>(QString::fromLatin1(name));
    }
    QString name() const { return child<QLabel>("musicName")->text(); }
    QString hint() const { return child<QLabel>("musicHint")->text(); }
    bool removeShown() const { return child<QToolButton>("removeMusic")->isVisibleTo(&*section); }
    bool barShown() const { return child<MusicTrimBar>("musicTrimBar")->isVisibleTo(&*section); }
    std::vector<MusicChip*> trackChips() const {
        return {child<MusicChip>("track:pulse"), child<MusicChip>("track:glide"),
                child<MusicChip>("track:sprint")};
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Drops `urls` on the header row; whether the drop was taken.
    bool drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* header = child<QWidget>("musicHeader");
        const QPoint at = header->rect().center();
        // As from the desktop: the drag enters the row before it drops there.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header, &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header, &event);
        settle();
        return event.isAccepted();
    }

    std::vector<QString> asked;
    Done pending;
    std::optional<fs::path> picked;
    QPointer<QDialog> sheet;
    std::optional<MusicSection> section;
};

TEST_F(MusicSectionTest, HeaderAndBarFollowTheTrack) {
    open();
    EXPECT_EQ(name(), QStringLiteral("No track"));
    EXPECT_EQ(hint(), QStringLiteral("Pick one below, or drop a file here"));
    EXPECT_FALSE(removeShown());
    EXPECT_FALSE(barShown());

    model->setMusic(musicFile("song.m4a", 30));
    settle();
    EXPECT_EQ(name(), QStringLiteral("song.m4a"));
    EXPECT_EQ(hint(), QStringLiteral("Drag below to pick the section that plays"));
    EXPECT_TRUE(removeShown());
    EXPECT_EQ(child<QToolButton>("removeMusic")->toolTip(),
              QStringLiteral("Remove the music track"));
    EXPECT_TRUE(barShown());

    click(child<QToolButton>("removeMusic"));
    EXPECT_EQ(name(), QStringLiteral("No track"));
    EXPECT_FALSE(removeShown());
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(fs::exists(recording / "music.m4a"));
}

TEST_F(MusicSectionTest, BarOnlyForATrackLongerThanOneSecond) {
    open();
    const std::pair<double, bool> cases[] = {{0, false}, {1.0, false}, {1.01, true}, {60, true}};
    for (const auto& [seconds, shown] : cases) {
        model->setMusic(musicFile("song.m4a", seconds));
        settle();
        EXPECT_EQ(barShown(), shown) << seconds;
        EXPECT_EQ(name(), QStringLiteral("song.m4a"));
    }
}

TEST_F(MusicSectionTest, TrackChipsWaitForTheTrackBeingMade) {
    open();
    const std::vector<MusicChip*> chips = trackChips();
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Pulse · 120"));
    EXPECT_EQ(chips[1]->text(), QStringLiteral("Glide · 100"));
    EXPECT_EQ(chips[2]->text(), QStringLiteral("Sprint · 128"));

    // A track that cannot be made changes nothing; one that can is installed.
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "made" : "failed");
        click(chips[1]);
        ASSERT_EQ(asked.size(), made ? 2u : 1u);
        EXPECT_EQ(asked.back(), QStringLiteral("glide"));
        EXPECT_EQ(section->generatingTrack(), QStringLiteral("glide"));
        EXPECT_EQ(chips[1]->text(), QStringLiteral("…"));
        EXPECT_EQ(chips[0]->text(), QStringLiteral("Pulse · 120"));
        for (MusicChip* chip : chips) EXPECT_FALSE(chip->isEnabled());
        EXPECT_TRUE(child<MusicChip>("findOnline")->isEnabled());
        EXPECT_TRUE(child<MusicChip>("chooseFile")->isEnabled());
        click(chips[0]);  // disabled: asks for nothing
        EXPECT_EQ(asked.size(), made ? 2u : 1u);

        pending(made ? std::optional(musicFile("glide.m4a", 60)) : std::nullopt);
        settle();
        EXPECT_FALSE(section->generatingTrack());
        EXPECT_EQ(chips[1]->text(), QStringLiteral("Glide · 100"));
        for (MusicChip* chip : chips) EXPECT_TRUE(chip->isEnabled());
        // The track reads as its chip does, and its chip is the one marked.
        EXPECT_EQ(name(), made ? QStringLiteral("Glide · 100") : QStringLiteral("No track"));
        EXPECT_EQ(fs::exists(recording / "music.m4a"), made);
        EXPECT_EQ(chips[1]->chosen(), made);
        EXPECT_FALSE(chips[0]->chosen());
        EXPECT_FALSE(chips[2]->chosen());
    }
    // A file of the user's own marks no chip.
    model->setMusic(musicFile("song.m4a", 30));
    settle();
    for (MusicChip* chip : chips) EXPECT_FALSE(chip->chosen());
}

TEST_F(MusicSectionTest, WithoutARecordingOnlyTheTrackChipsWork) {
    model->selectSession(std::nullopt);
    open();
    EXPECT_FALSE(child<MusicChip>("findOnline")->isEnabled());
    EXPECT_FALSE(child<MusicChip>("chooseFile")->isEnabled());
    for (MusicChip* chip : trackChips()) EXPECT_TRUE(chip->isEnabled());

    click(trackChips()[0]);
    pending(musicFile("pulse.m4a", 60));
    settle();
    EXPECT_EQ(name(), QStringLiteral("No track"));

    model->selectSession(recording);
    EXPECT_TRUE(child<MusicChip>("findOnline")->isEnabled());
    EXPECT_TRUE(child<MusicChip>("chooseFile")->isEnabled());
}

TEST_F(MusicSectionTest, ChosenFileIsInstalledAndCancellingChangesNothing) {
    open();
    click(child<MusicChip>("chooseFile"));
    EXPECT_EQ(name(), QStringLiteral("No track"));
    picked = musicFile("mine.mp3", 20);
    click(child<MusicChip>("chooseFile"));
    settle();
    EXPECT_EQ(name(), QStringLiteral("mine.mp3"));
    EXPECT_EQ(readFile(recording / "music.m4a"), readFile(*picked));
}

TEST_F(MusicSectionTest, TheFileDialogOffersEveryAudioTypeFirstThenEachByName) {
    open(true, true);
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    click(child<MusicChip>("chooseFile"));
    ASSERT_GT(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Audio ("))) << filters[0].toStdString();
    for (const char* glob : {"*.mp3", "*.flac", "*.wav", "*.m4a", "*.ogg"}) {
        EXPECT_TRUE(filters[0].contains(QLatin1String(glob))) << glob;
        EXPECT_TRUE(std::any_of(filters.begin() + 1, filters.end(),
                                [&](const QString& f) { return f.contains(QLatin1String(glob)); }))
            << glob << " has a filter of its own";
    }
    for (const QString& filter : filters)
        EXPECT_FALSE(filter.contains(QLatin1String("*.png")) ||
                     filter.contains(QLatin1String("(*)")))
            << filter.toStdString();
    EXPECT_EQ(name(), QStringLiteral("No track"));
}

TEST_F(MusicSectionTest, DropInstallsTheFirstLocalFileAndIsAlwaysTaken) {
    open();
    EXPECT_TRUE(drop({}));
    EXPECT_TRUE(drop({QUrl(QStringLiteral("https://example.com/a.mp3"))}));
    EXPECT_EQ(name(), QStringLiteral("No track"));

    const fs::path first = musicFile("first.wav", 10);
    const fs::path second = musicFile("second.wav", 20);
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(first.string())),
                      QUrl::fromLocalFile(QString::fromStdString(second.string()))}));
    EXPECT_EQ(name(), QStringLiteral("first.wav"));
    EXPECT_EQ(readFile(recording / "music.m4a"), readFile(first));
    EXPECT_DOUBLE_EQ(model->editSession().musicDuration(), 10);
}

TEST_F(MusicSectionTest, FindOnlineOpensOneSheetWhileItLives) {
    open();
    click(child<MusicChip>("findOnline"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(section->showSearch());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QDialog* first = sheet;
    section->openSearch();
    EXPECT_EQ(sheet, first);

    sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(section->showSearch());
}

TEST_F(MusicSectionTest, FindOnlineWithoutASheetDoesNothing) {
    open(false);
    click(child<MusicChip>("findOnline"));
    EXPECT_FALSE(section->showSearch());
}

}  // namespace
}  // namespace mirvo::app
