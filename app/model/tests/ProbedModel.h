#pragma once
// A model whose permission grants the test sets through the returned probe, with its user
// defaults in `folder` and no preview, hot keys or update check; `capture` none: this X session's;
// `panels` none: no take windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/tests/PostedResults.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app::testing {

inline std::unique_ptr<AppModel> probedModel(Clock& clock, FileWriter& writer,
                                             const std::filesystem::path& folder,
                                             const std::filesystem::path& sessions,
                                             platform::FakePermissionProbe*& probe,
                                             std::unique_ptr<CaptureService> capture = nullptr,
                                             std::unique_ptr<RecordingPanels> panels = nullptr) {
    auto fakeProbe = std::make_unique<platform::FakePermissionProbe>();
    probe = fakeProbe.get();
    AppServices services{
        clock,
        writer,
        std::make_unique<UserDefaults>(QString::fromStdString((folder / "Mirvo.conf").string())),
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        std::move(fakeProbe)};
    services.capture = std::move(capture);
    services.panels = std::move(panels);
    return std::make_unique<AppModel>(std::move(services), sessions);
}

// One tick of the permission poll, waited for: the grants the probe now says are assigned.
inline void pollPermissions(AppModel& model) {
    model.permissionMonitor().poll();
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return !model.permissionMonitor().probing(); }));
}

// Waits until the library's scans have come back and their items are applied.
inline void waitForLibrary(const AppModel& model) {
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return !model.libraryScanning(); }));
}

// A scan of the sessions folder, waited for.
inline void rescanLibrary(AppModel& model) {
    model.refreshLibrary();
    waitForLibrary(model);
}

}  // namespace mirvo::app::testing
