#include "core/BackgroundCatalog.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace mirvo;
using Bg = StyleSpec::Background;

TEST(BackgroundCatalog, GroupsInOrder) {
    struct Group {
        const std::vector<BackgroundPreset>& list;
        std::size_t size;
        const char* first;
        const char* last;
    };
    const Group groups[] = {
        {BackgroundCatalog::duos(), 12, "indigo-night", "ember"},
        {BackgroundCatalog::trios(), 8, "vaporwave", "berry"},
        {BackgroundCatalog::meshes(), 8, "mesh-purple", "mesh-teal"},
        {BackgroundCatalog::radials(), 16, "halo", "solar"},
        {BackgroundCatalog::patterns(), 10, "pat-dots-ink", "pat-dots-paper"},
        {BackgroundCatalog::solids(), 8, "black", "white"},
    };
    std::size_t offset = 0;
    const auto& all = BackgroundCatalog::all();
    for (const Group& g : groups) {
        SCOPED_TRACE(g.first);
        ASSERT_EQ(g.list.size(), g.size);
        EXPECT_EQ(g.list.front().id, g.first);
        EXPECT_EQ(g.list.back().id, g.last);
        for (std::size_t i = 0; i < g.size; ++i) EXPECT_EQ(all[offset + i].id, g.list[i].id);
        offset += g.size;
    }
    EXPECT_EQ(all.size(), 62u);
    EXPECT_EQ(all[12].id, "vaporwave");
}

TEST(BackgroundCatalog, LookupsByIdAreExactAndUnambiguous) {
    const auto lagoon = BackgroundCatalog::preset("lagoon");
    ASSERT_TRUE(lagoon);
    EXPECT_EQ(lagoon->background, Bg::gradient({"#02AAB0", "#00CDAC", "#0E4A5C"}, 65));

    // The radial copies have ids of their own, so picking one finds that one.
    struct Case {
        const char* id;
        const char* name;
        Bg background;
    };
    const Case renamed[] = {
        {"radial-lagoon", "Lagoon", Bg::radial("#0E7C86", "#03181C")},
        {"radial-citrus", "Citrus", Bg::gradient({"#F7971E", "#FFD200"}, 55)},
        {"radial-flamingo", "Flamingo", Bg::blobs("#2A0F1E", {"#C74E77", "#8C2D5C", "#E88AA6"})},
        {"pat-hex-plum", "Honeycomb", Bg::pattern("hex", "#4A2E5C", "#1B1224", 0.1)},
        {"cream", "Cream", Bg::color("#F4EFE6")},
        {"graphite", "Graphite", Bg::linearGradient("#3A3D46", "#17181D")},
    };
    for (const Case& c : renamed) {
        SCOPED_TRACE(c.id);
        const auto p = BackgroundCatalog::preset(c.id);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->background, c.background);
    }
    EXPECT_FALSE(BackgroundCatalog::preset("Lagoon"));
    EXPECT_FALSE(BackgroundCatalog::preset(""));

    std::set<std::string> ids;
    for (const auto& p : BackgroundCatalog::all()) EXPECT_TRUE(ids.insert(p.id).second) << p.id;
}

TEST(BackgroundCatalog, EveryColourIsWellFormed) {
    const std::regex hex("#[0-9A-F]{6}");
    auto check = [&](const std::string& c) { EXPECT_TRUE(std::regex_match(c, hex)) << c; };
    for (const auto& p : BackgroundCatalog::all()) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Bg::LinearGradient>) {
                    check(v.top);
                    check(v.bottom);
                } else if constexpr (std::is_same_v<T, Bg::Color>) {
                    check(v.hex);
                } else if constexpr (std::is_same_v<T, Bg::Gradient>) {
                    EXPECT_GE(v.colors.size(), 2u) << p.id;
                    for (const auto& c : v.colors) check(c);
                } else if constexpr (std::is_same_v<T, Bg::Radial>) {
                    check(v.inner);
                    check(v.outer);
                } else if constexpr (std::is_same_v<T, Bg::Blobs>) {
                    check(v.base);
                    for (const auto& c : v.colors) check(c);
                } else if constexpr (std::is_same_v<T, Bg::Pattern>) {
                    check(v.ink);
                    check(v.paper);
                    EXPECT_GT(v.scale, 0) << p.id;
                } else {
                    ADD_FAILURE() << "image preset " << p.id;
                }
            },
            p.background.value);
    }
}

}  // namespace
