#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "capture/EventJournal.h"

namespace mirvo::capture {
namespace {

// What the journal reports when it writes into a file: a file that takes the lines but cannot
// be synced (a device here, some file systems in use) is no failure; one that refuses them is.
TEST(EventJournal, ReportsAFileThatRefusesTheLinesNotOneThatCannotSync) {
    const struct {
        const char* file;
        std::vector<std::string> reported;
    } cases[] = {
        {"/dev/null", {}},
        {"/dev/full", {"write /dev/full: No space left on device"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> reported;
        EventJournal journal(c.file, [&reported](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reported.push_back(e.what());
            }
        });
        journal.append(InputEvent{.t = 1, .kind = EventKind::click, .button = 0});
        journal.close();
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
}  // namespace mirvo::capture
