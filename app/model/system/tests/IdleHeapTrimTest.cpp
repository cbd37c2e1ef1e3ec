#include "app/model/system/IdleHeapTrim.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

using testing::FakeClock;

constexpr std::int64_t MB = std::int64_t{1} << 20;

struct FakeProcess {
    bool busy = false;
    std::int64_t resident = 100 * MB;
    int trims = 0;

    IdleHeapTrim::Process process() {
        return {.busy = [this] { return busy; },
                .residentBytes = [this] { return resident; },
                .trim = [this] { ++trims; }};
    }
};

TEST(IdleHeapTrim, TrimsOnceWhenIdleAfterTheResidentSizeGrew) {
    struct Case {
        const char* name;
        std::int64_t growth;
        bool busy;
        int trims;
    };
    const Case cases[] = {
        {"grown and idle", 200 * MB, false, 1},
        {"grown but busy", 200 * MB, true, 0},
        {"grown too little", IdleHeapTrim::kLeastGrowth - 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeProcess fake;
        IdleHeapTrim trim(clock, fake.process());
        fake.resident += c.growth;
        fake.busy = c.busy;
        clock.advance(IdleHeapTrim::kInterval);
        EXPECT_EQ(fake.trims, c.trims);
    }
}

TEST(IdleHeapTrim, WaitsForTheWorkToEndAndTrimsAgainOnlyAfterNewGrowth) {
    FakeClock clock;
    FakeProcess fake;
    IdleHeapTrim trim(clock, fake.process());
    fake.resident = 400 * MB;
    fake.busy = true;
    clock.advance(3 * IdleHeapTrim::kInterval);
    EXPECT_EQ(fake.trims, 0);

    fake.busy = false;
    clock.advance(IdleHeapTrim::kInterval);
    EXPECT_EQ(fake.trims, 1);
    // What the trim gave back is the new baseline.
    fake.resident = 250 * MB;
    clock.advance(5 * IdleHeapTrim::kInterval);
    EXPECT_EQ(fake.trims, 1);

    fake.resident = 250 * MB + IdleHeapTrim::kLeastGrowth;
    clock.advance(IdleHeapTrim::kInterval);
    EXPECT_EQ(fake.trims, 2);
}

TEST(IdleHeapTrim, StopsTickingWhenItGoes) {
    FakeClock clock;
    FakeProcess fake;
    { IdleHeapTrim trim(clock, fake.process()); }
    fake.resident += 500 * MB;
    clock.advance(3 * IdleHeapTrim::kInterval);
    EXPECT_EQ(fake.trims, 0);
}

}  // namespace
}  // namespace mirvo::app
