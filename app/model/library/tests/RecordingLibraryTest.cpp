#include <gtest/gtest.h>

#include <QObject>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/model/library/RecordingLibrary.h"

namespace mirvo::app {
namespace {

SessionItem item(const char* bundle, const char* name) {
    SessionItem it;
    it.url = bundle;
    it.name = QString::fromUtf8(name);
    return it;
}

// The selection is a path that may or may not be listed: the selected item follows the list as it
// is rescanned, and every assignment is told, also of an equal value.
TEST(RecordingLibrary, SelectedItemFollowsTheListing) {
    RecordingLibrary library("/recordings");
    int items = 0, selections = 0;
    QObject::connect(&library, &RecordingLibrary::itemsChanged, [&] { ++items; });
    QObject::connect(&library, &RecordingLibrary::selectionChanged, [&] { ++selections; });

    library.setSelected(std::filesystem::path("/recordings/b.mirvo"));
    EXPECT_EQ(library.selectedItem(), std::nullopt);
    library.setItems({item("/recordings/a.mirvo", "Alpha"), item("/recordings/b.mirvo", "Beta")});
    ASSERT_TRUE(library.selectedItem());
    EXPECT_EQ(library.selectedItem()->name, "Beta");
    EXPECT_TRUE(library.lists("/recordings/a.mirvo"));
    EXPECT_FALSE(library.lists("/recordings/c.mirvo"));

    library.setItems({item("/recordings/a.mirvo", "Alpha")});
    EXPECT_EQ(library.selectedItem(), std::nullopt);
    library.setSelected(std::nullopt);
    library.setSelected(std::nullopt);
    EXPECT_EQ(library.selectedItem(), std::nullopt);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(selections, 3);
}

TEST(RecordingLibrary, SearchFiltersInLibraryOrder) {
    RecordingLibrary library("/recordings");
    library.setItems({item("/r/1.mirvo", "Demo one"), item("/r/2.mirvo", "Other"),
                      item("/r/3.mirvo", "demo two")});
    library.setSearch(QStringLiteral("  DEMO\t"));
    std::vector<QString> names;
    for (const SessionItem& found : library.filtered()) names.push_back(found.name);
    EXPECT_EQ(names, (std::vector<QString>{"Demo one", "demo two"}));
    library.setSearch({});
    EXPECT_EQ(library.filtered().size(), 3u);
}

}  // namespace
}  // namespace mirvo::app
