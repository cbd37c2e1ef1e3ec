#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/edit/SavedOverrides.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

using Edit = Overrides::ZoomEdit;
using Added = Overrides::AddedZoom;
using Range = Overrides::SourceRange;

EditState withEdits(std::vector<Edit> edits) {
    EditState state = EditState::untouched(60);
    for (const Edit& e : edits) state.zoomEdits[e.sourceTime] = e;
    return state;
}

// Every member changed, so every key of the file is written.
EditState everything() {
    EditState state;
    state.disabledZooms = {9, 3.5};
    state.zoomEdits[4] = {4, 4.5, 2, std::nullopt};
    state.addedZooms = {{20, 21.25, 1.6, 1.35}, {12.5, 12.5, 0.4, 0.5}};
    state.deletedZooms = {30, 1};
    state.trimStart = 1.5;
    state.trimEnd = 55;
    state.musicStart = 3;
    state.musicEnd = 40.25;
    return state;
}

struct EncodeCase {
    const char* name;
    EditState state;
    const char* file;
};

class OverridesFileWriting : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(OverridesFileWriting, WritesExactlyTheseBytes) {
    const EncodeCase& c = GetParam();
    const auto bytes = encodeOverridesFile(c.state);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverridesFileWriting,
    ::testing::Values(
        EncodeCase{"UneditedHoldsTheEmptyDisabledListAndTheDuration", EditState::untouched(61.5),
                   "{\n  \"disabledZooms\": [],\n  \"trimEnd\": 61.5\n}"},
        EncodeCase{"TrimEndZeroIsStillWritten", EditState::untouched(0),
                   "{\n  \"disabledZooms\": [],\n  \"trimEnd\": 0\n}"},
        EncodeCase{"BoundsAtTheThresholdAreLeftOut",
                   [] {
                       EditState s = EditState::untouched(60);
                       s.trimStart = 0.05;
                       s.musicStart = 0.05;
                       s.musicEnd = 0;
                       return s;
                   }(),
                   "{\n  \"disabledZooms\": [],\n  \"trimEnd\": 60\n}"},
        EncodeCase{"BoundsJustAboveTheThresholdAreWritten",
                   [] {
                       EditState s = EditState::untouched(60);
                       s.trimStart = 0.06;
                       s.musicStart = 0.06;
                       s.musicEnd = 0.06;
                       return s;
                   }(),
                   "{\n  \"disabledZooms\": [],\n  \"musicEnd\": 0.06,\n  \"musicStart\": 0.06,\n"
                   "  \"trimEnd\": 60,\n  \"trimStart\": 0.06\n}"},
        EncodeCase{"ZoomEditsAscendByTheirTimeAndHoldOnlyWhatChanged",
                   withEdits({{7.5, std::nullopt, 2.5, std::nullopt},
                              {2.25, 3, std::nullopt, std::nullopt},
                              {12.0, std::nullopt, std::nullopt, 1.9}}),
                   "{\n  \"disabledZooms\": [],\n  \"trimEnd\": 60,\n  \"zoomEdits\": [\n"
                   "    {\n      \"newSourceTime\": 3,\n      \"sourceTime\": 2.25\n    },\n"
                   "    {\n      \"hold\": 2.5,\n      \"sourceTime\": 7.5\n    },\n"
                   "    {\n      \"level\": 1.9,\n      \"sourceTime\": 12\n    }\n  ]\n}"},
        EncodeCase{"EveryKeySortedWithSetsAscendingAndAddedZoomsInTheirOrder", everything(),
                   "{\n"
                   "  \"addedZooms\": [\n"
                   "    {\n      \"hold\": 1.6,\n      \"id\": 20,\n      \"level\": 1.35,\n"
                   "      \"sourceTime\": 21.25\n    },\n"
                   "    {\n      \"hold\": 0.4,\n      \"id\": 12.5,\n      \"level\": 0.5,\n"
                   "      \"sourceTime\": 12.5\n    }\n"
                   "  ],\n"
                   "  \"deletedZooms\": [\n    1,\n    30\n  ],\n"
                   "  \"disabledZooms\": [\n    3.5,\n    9\n  ],\n"
                   "  \"musicEnd\": 40.25,\n"
                   "  \"musicStart\": 3,\n"
                   "  \"trimEnd\": 55,\n"
                   "  \"trimStart\": 1.5,\n"
                   "  \"zoomEdits\": [\n"
                   "    {\n      \"hold\": 2,\n      \"newSourceTime\": 4.5,\n"
                   "      \"sourceTime\": 4\n    }\n"
                   "  ]\n"
                   "}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverridesFile, EqualStatesGiveEqualBytesWhateverTheOrderOfChanges) {
    EditState a = EditState::untouched(60);
    EditState b = a;
    for (double t : {9.0, 1.0, 4.0}) a.disabledZooms.insert(t), a.deletedZooms.insert(t + 20);
    for (double t : {4.0, 1.0, 9.0}) b.disabledZooms.insert(t), b.deletedZooms.insert(t + 20);
    for (double t : {3.0, 8.0}) a.zoomEdits[t] = {t, t + 1, std::nullopt, std::nullopt};
    for (double t : {8.0, 3.0}) b.zoomEdits[t] = {t, t + 1, std::nullopt, std::nullopt};
    ASSERT_EQ(a, b);
    EXPECT_EQ(encodeOverridesFile(a), encodeOverridesFile(b));
}

TEST(OverridesFile, AStateJsonCannotHoldIsNotEncoded) {
    EditState state = EditState::untouched(60);
    state.addedZooms = {{5, 5, 1.6, std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_FALSE(encodeOverridesFile(state));
}

TEST(OverridesFile, WhatIsWrittenReadsBackAsTheSameState) {
    const EditState state = everything();
    const auto saved = decodeOverridesFile(*encodeOverridesFile(state));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, savedOverrides(state));
    EditState read = EditState::untouched(60);
    applySavedOverrides(*saved, read);
    EXPECT_EQ(read, state);
}

struct ReadCase {
    const char* name;
    const char* file;
    bool decodes;
    EditState expected;  // the state of a 60 s recording after applying the file
};

EditState untouchedWith(void (*change)(EditState&)) {
    EditState s = EditState::untouched(60);
    change(s);
    return s;
}

class OverridesFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OverridesFileReading, AppliesToAFreshState) {
    const ReadCase& c = GetParam();
    EditState state = EditState::untouched(60);
    const auto saved = decodeOverridesFile(c.file);
    EXPECT_EQ(saved.has_value(), c.decodes);
    if (saved) applySavedOverrides(*saved, state);
    EXPECT_EQ(state, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverridesFileReading,
    ::testing::Values(
        ReadCase{"OnlyTheDisabledListKeepsEverythingUntouched", R"({"disabledZooms": []})", true,
                 EditState::untouched(60)},
        ReadCase{"NullsReadAsAbsent",
                 R"({"disabledZooms": [], "trimStart": null, "trimEnd": null, "zoomEdits": null,
                     "addedZooms": null, "deletedZooms": null, "musicEnd": null})",
                 true, EditState::untouched(60)},
        ReadCase{"EveryKey",
                 R"({"disabledZooms": [9, 3.5], "deletedZooms": [30, 1], "trimStart": 1.5,
                     "trimEnd": 55, "musicStart": 3, "musicEnd": 40.25,
                     "zoomEdits": [{"sourceTime": 4, "newSourceTime": 4.5, "hold": 2}],
                     "addedZooms": [{"id": 20, "sourceTime": 21.25, "hold": 1.6, "level": 1.35},
                                    {"id": 12.5, "sourceTime": 12.5, "hold": 0.4, "level": 0.5}]})",
                 true, everything()},
        ReadCase{"TrimEndOfZeroIsKept", R"({"disabledZooms": [], "trimEnd": 0})", true,
                 untouchedWith([](EditState& s) { s.trimEnd = 0; })},
        ReadCase{"DuplicateZoomEditsKeepTheFirst",
                 R"({"disabledZooms": [], "zoomEdits": [{"sourceTime": 4, "hold": 2},
                     {"sourceTime": 4, "level": 3}, {"sourceTime": 2, "level": 1.5}]})",
                 true, untouchedWith([](EditState& s) {
                     s.zoomEdits[4] = {4, std::nullopt, 2, std::nullopt};
                     s.zoomEdits[2] = {2, std::nullopt, std::nullopt, 1.5};
                 })},
        ReadCase{"UnknownKeysAreIgnored", R"({"disabledZooms": [2], "theme": "dark"})", true,
                 untouchedWith([](EditState& s) { s.disabledZooms = {2}; })},
        ReadCase{"WithoutTheDisabledListNothingIsRead", R"({"trimStart": 2, "trimEnd": 50})", false,
                 EditState::untouched(60)},
        ReadCase{"ANullDisabledListIsMissing", R"({"disabledZooms": null, "trimStart": 2})", false,
                 EditState::untouched(60)},
        ReadCase{"DisabledListNotAList", R"({"disabledZooms": 3, "trimStart": 2})", false,
                 EditState::untouched(60)},
        ReadCase{"TrimAsText", R"({"disabledZooms": [], "trimStart": "2"})", false,
                 EditState::untouched(60)},
        ReadCase{"DisabledTimeAsText", R"({"disabledZooms": ["2"]})", false,
                 EditState::untouched(60)},
        ReadCase{"ZoomEditWithoutItsTime", R"({"disabledZooms": [], "zoomEdits": [{"hold": 2}]})",
                 false, EditState::untouched(60)},
        ReadCase{"AddedZoomWithoutItsLevel",
                 R"({"disabledZooms": [], "addedZooms": [{"id": 1, "sourceTime": 1, "hold": 2}]})",
                 false, EditState::untouched(60)},
        ReadCase{"ZoomEditsAsAnObject", R"({"disabledZooms": [], "zoomEdits": {"sourceTime": 4}})",
                 false, EditState::untouched(60)},
        ReadCase{"ANumberBeyondDouble", R"({"disabledZooms": [], "trimEnd": 1e400})", false,
                 EditState::untouched(60)},
        ReadCase{"NotAnObject", R"([{"disabledZooms": []}])", false, EditState::untouched(60)},
        ReadCase{"CutOff", R"({"disabledZooms": [], "trimEnd": 5)", false,
                 EditState::untouched(60)},
        ReadCase{"Empty", "", false, EditState::untouched(60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverridesFile, LoadsABundlesFileAndIgnoresAMissingOrDamagedOne) {
    testing::TempDir bundle;
    EXPECT_FALSE(loadOverridesFile(bundle.path()));
    EXPECT_FALSE(loadOverridesFile(bundle.path() / "gone.mirvo"));

    replaceFile(overridesFile(bundle.path()), *encodeOverridesFile(everything()));
    EXPECT_EQ(loadOverridesFile(bundle.path()), savedOverrides(everything()));

    replaceFile(overridesFile(bundle.path()), "{\"disabledZooms\": [1,");
    EXPECT_FALSE(loadOverridesFile(bundle.path()));
}

// A damaged file is kept aside before a save can replace it, each under a name of its own.
TEST(OverridesFile, EachDamagedFileIsKeptAsideUnderANameOfItsOwn) {
    testing::TempDir bundle;
    const std::string damaged[] = {"{\"disabledZooms\": [1,", R"({"trimEnd": 4})", ""};
    const char* keptAs[] = {"overrides.json.bad", "overrides.json-2.bad", "overrides.json-3.bad"};
    for (const std::string& text : damaged) {
        replaceFile(overridesFile(bundle.path()), text);
        EXPECT_FALSE(loadOverridesFile(bundle.path()));
        EXPECT_FALSE(std::filesystem::exists(overridesFile(bundle.path())));
    }
    for (std::size_t k = 0; k < std::size(damaged); ++k)
        EXPECT_EQ(readFile(bundle.path() / keptAs[k]), damaged[k]) << keptAs[k];

    // A file that decodes stays where it is.
    replaceFile(overridesFile(bundle.path()), *encodeOverridesFile(everything()));
    EXPECT_TRUE(loadOverridesFile(bundle.path()));
    EXPECT_TRUE(std::filesystem::exists(overridesFile(bundle.path())));
}

struct TrimCase {
    double duration;
    double trimStart;
    double trimEnd;
    std::vector<Range> removed;
};

TEST(CurrentOverrides, TrimsBecomeRemovedRangesBeyondTheThreshold) {
    const TrimCase cases[] = {
        {60, 2, 55, {{0, 2}, {55, 61}}},
        {60, 2, 59.97, {{0, 2}}},  // within 0.05 s of the end
        {60, 0.04, 60, {}},        // untrimmed
        {60, 0.05, 60, {}},        // at the threshold
        {60, 0.06, 60, {{0, 0.06}}},
        {60, 0, 0, {}},  // an end at 0 cuts nothing
        {60, 0, 0.05, {}},
        {60, 0, 0.06, {{0.06, 61}}},
        {60, 0, 59.9, {{59.9, 61}}},
        {60, 0, 75, {}},                // past the end
        {1e9, 0, 60, {{60, 1e9 + 1}}},  // no recording selected
    };
    for (const TrimCase& c : cases) {
        EditState state = EditState::untouched(c.duration);
        state.trimStart = c.trimStart;
        state.trimEnd = c.trimEnd;
        EXPECT_EQ(currentOverrides(state, c.duration).removedRanges, c.removed)
            << "duration " << c.duration << ", trims " << c.trimStart << "–" << c.trimEnd;
    }
}

TEST(CurrentOverrides, ZoomChangesAreListedInAscendingOrderAndAddedOnesAsAdded) {
    const EditState state = everything();
    const Overrides o = currentOverrides(state, 60);
    EXPECT_EQ(o.disabledZoomSourceTimes, (std::vector<double>{3.5, 9}));
    EXPECT_EQ(o.deletedZoomSourceTimes, (std::vector<double>{1, 30}));
    EXPECT_EQ(o.zoomEdits, (std::vector<Edit>{{4, 4.5, 2, std::nullopt}}));
    EXPECT_EQ(o.addedZooms, state.addedZooms);
    EXPECT_EQ(o.removedRanges, (std::vector<Range>{{0, 1.5}, {55, 61}}));
    EXPECT_TRUE(currentOverrides(EditState::untouched(60), 60).isEmpty());
}

}  // namespace
}  // namespace mirvo::app
