// The share button and its menu's actions on the model, with a desktop that records what it was
// handed.
#include <gtest/gtest.h>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/tests/ModelFixture.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;

struct Handed {
    std::string what;
    fs::path file;
    bool operator==(const Handed&) const = default;
};

struct RecordingShare final : DesktopShare {
    RecordingShare(std::vector<Handed>& handed, bool mail) : handed(handed), mail(mail) {}
    void showInFolder(const fs::path& file) override { handed.push_back({"show", file}); }
    void copyFile(const fs::path& file) override { handed.push_back({"copy", file}); }
    void openWithDefaultApplication(const fs::path& file) override {
        handed.push_back({"open", file});
    }
    bool canEmail() const override { return mail; }
    void email(const fs::path& file) override { handed.push_back({"email", file}); }
    std::vector<Handed>& handed;
    bool mail;
};

// One recording in the sessions folder, selected at start; `exported` puts its default export
// file beside it.
class ExportSharingTest : public ModelFixture {
  protected:
    AppModel& startWith(bool exported, bool mail = true) {
        recording = testing::makeBundle(dir.path() / "sessions", "2025-03-07T14-05-09Z.mirvo",
                                        testing::meta("Demo"));
        if (exported) std::ofstream(exportFile) << "mp4";
        AppModel& m = start(nullptr, std::make_unique<RecordingShare>(handed, mail));
        QObject::connect(&m.exportJobs(), &ExportJobs::shareMenuRequested,
                         [this](const QString& file) { menus.push_back(file); });
        QObject::connect(&m.exportJobs(), &ExportJobs::showExportChanged,
                         [this] { ++sheetChanges; });
        return m;
    }

    // Runs every action of the share menu.
    void runMenuActions(AppModel& m) {
        m.exportJobs().copyRenderToClipboard();
        m.exportJobs().revealRender();
        m.exportJobs().shareOpenWithDefaultApplication();
        m.exportJobs().shareEmail();
    }

    fs::path recording;
    const fs::path exportFile = dir.path() / "sessions" / "2025-03-07T14-05-09Z.mp4";
    std::vector<Handed> handed;
    std::vector<QString> menus;
    int sheetChanges = 0;
};

TEST_F(ExportSharingTest, WithoutAnExportTheButtonAsksForOneAndOpensTheExportSheet) {
    AppModel& m = startWith(false);
    ASSERT_EQ(m.recordings().selected(), recording);

    m.exportJobs().shareLastExport();
    EXPECT_EQ(m.status().toast(), QStringLiteral("Export the video first"));
    EXPECT_TRUE(m.exportJobs().showExport());
    EXPECT_EQ(sheetChanges, 1);
    EXPECT_TRUE(menus.empty());

    m.status().setToast(std::nullopt);
    runMenuActions(m);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(m.status().toast(), std::nullopt);
}

TEST_F(ExportSharingTest, WithoutAListedSelectionNothingHappens) {
    AppModel& m = startWith(true);
    // A recording outside the library, with an export beside it, or none at all. (Copy and Show
    // in Folder look for the file itself, so the outside one is only asked for the menu.)
    const fs::path outside = bundle("2025-01-01T00-00-00Z.mirvo");
    std::ofstream(dir.path() / "2025-01-01T00-00-00Z.mp4") << "mp4";
    m.selectSession(outside);
    m.exportJobs().shareLastExport();
    m.exportJobs().shareOpenWithDefaultApplication();
    m.exportJobs().shareEmail();
    m.selectSession(std::nullopt);
    m.exportJobs().shareLastExport();
    runMenuActions(m);
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(m.status().toast(), std::nullopt);
    EXPECT_FALSE(m.exportJobs().showExport());
    EXPECT_EQ(sheetChanges, 0);
}

TEST_F(ExportSharingTest, WithAnExportTheButtonAsksForTheMenuAndEachActionHandsOnTheExport) {
    AppModel& m = startWith(true);
    m.exportJobs().shareLastExport();
    EXPECT_EQ(menus, std::vector<QString>{QFile::decodeName(exportFile.c_str())});
    EXPECT_EQ(m.status().toast(), std::nullopt);
    EXPECT_FALSE(m.exportJobs().showExport());

    const struct {
        const char* what;
        void (ExportJobs::*action)();
        std::optional<QString> toast;
    } cases[] = {
        {"copy", &ExportJobs::copyRenderToClipboard, QStringLiteral("Video copied to clipboard")},
        {"show", &ExportJobs::revealRender, std::nullopt},
        {"open", &ExportJobs::shareOpenWithDefaultApplication, std::nullopt},
        {"email", &ExportJobs::shareEmail, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handed.clear();
        m.status().setToast(std::nullopt);
        (m.exportJobs().*c.action)();
        EXPECT_EQ(handed, (std::vector<Handed>{{c.what, exportFile}}));
        EXPECT_EQ(m.status().toast(), c.toast);
    }
}

TEST_F(ExportSharingTest, WithoutAMailClientThereIsNoEmail) {
    AppModel& m = startWith(true, false);
    EXPECT_FALSE(m.exportJobs().canEmail());
    m.exportJobs().shareEmail();
    EXPECT_TRUE(handed.empty());
}

TEST_F(ExportSharingTest, WhatTheDesktopDidNotTakeIsSaidInTheToast) {
    AppModel& m = startWith(true);
    m.exportJobs().reportShareFailure(QStringLiteral("xdg-email could not be started"));
    EXPECT_EQ(m.status().toast(), QStringLiteral("Sharing failed: xdg-email could not be started"));
}

// The library's Show in Folder shows the bundle folder itself, of any recording, exported or not.
TEST_F(ExportSharingTest, ShowInFolderOfARecordingShowsItsBundle) {
    AppModel& m = startWith(false);
    testing::makeBundle(dir.path() / "sessions", "2025-01-01T00-00-00Z.mirvo",
                        testing::meta("Old"));
    testing::rescanLibrary(m);
    ASSERT_EQ(m.recordings().items().size(), 2u);
    ASSERT_EQ(m.recordings().selected(), recording);
    for (const SessionItem& item : m.recordings().items()) {
        handed.clear();
        m.exportJobs().revealSession(item);
        EXPECT_EQ(handed, (std::vector<Handed>{{"show", item.url}}));
    }
    EXPECT_EQ(m.status().toast(), std::nullopt);
}

}  // namespace
}  // namespace mirvo::app
