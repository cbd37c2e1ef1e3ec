// An export into a folder that is not there fails as the writer not starting, in the exporter's
// own error, whether or not it needs a soundtrack, and creates nothing on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Error.h"
#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "render/OfflineExporter.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using mirvo::testing::TempDir;

TEST(ExportDestinationFolder, MissingFolderIsTheWriterNotStarting) {
    TempDir dir;
    const mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
    const SessionBundle bundle =
        mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
    const EditPlan plan = mirvo::testing::plainPlan(spec);
    const fs::path missing = dir.path() / "no such folder";
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "without sound");
        EditPlan p = plan;
        if (withSound) p.sfx = {{0.5, "click", 1}};
        try {
            OfflineExporter(bundle, p).exportTo(missing / "Demo.mp4");
            ADD_FAILURE() << "the export succeeded";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), 3) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("could not create ", 0), 0u) << e.what();
        }
        EXPECT_FALSE(fs::exists(missing));
    }
}

}  // namespace
