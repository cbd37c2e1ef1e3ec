#include "app/model/recording/CaptureDeviceList.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mirvo::app {
namespace {

using platform::CaptureDevice;

using platform::DeviceKind;

// What the test keeps of a source the list owns: its devices, how often each kind was scanned, the
// handler it was given and whether it still lives.
struct DeviceListProbe {
    std::mutex mutex;
    std::vector<CaptureDevice> microphones, cameras;
    int microphoneScans = 0, cameraScans = 0;
    std::function<void(DeviceKind)> handler;
    bool sourceAlive = true;

    void change(DeviceKind kind) {
        std::function<void(DeviceKind)> h;
        {
            std::lock_guard lock(mutex);
            h = handler;
        }
        if (h) h(kind);
    }
};

struct DeviceListFakeSource final : platform::DeviceSource {
    explicit DeviceListFakeSource(std::shared_ptr<DeviceListProbe> p) : probe(std::move(p)) {}
    ~DeviceListFakeSource() override {
        std::lock_guard lock(probe->mutex);
        probe->sourceAlive = false;
    }
    std::vector<CaptureDevice> microphones() override {
        std::lock_guard lock(probe->mutex);
        ++probe->microphoneScans;
        return probe->microphones;
    }
    std::vector<CaptureDevice> cameras() override {
        std::lock_guard lock(probe->mutex);
        ++probe->cameraScans;
        return probe->cameras;
    }
    void watch(std::function<void(DeviceKind)> changed) override {
        std::lock_guard lock(probe->mutex);
        probe->handler = std::move(changed);
    }
    std::shared_ptr<DeviceListProbe> probe;
};

class CaptureDeviceListTest : public ::testing::Test {
  protected:
    std::unique_ptr<CaptureDeviceList> makeList() {
        return std::make_unique<CaptureDeviceList>(std::make_unique<DeviceListFakeSource>(probe));
    }
    // Changes delivered from a thread of their own, as the system's watchers deliver them.
    void changeFromAnotherThread(std::vector<DeviceKind> kinds = {DeviceKind::microphone}) {
        std::thread([&] {
            for (const DeviceKind kind : kinds) probe->change(kind);
        }).join();
    }
    std::pair<int, int> scans() {
        std::lock_guard lock(probe->mutex);
        return {probe->microphoneScans, probe->cameraScans};
    }

    int argc = 0;
    QCoreApplication app{argc, nullptr};
    std::shared_ptr<DeviceListProbe> probe = std::make_shared<DeviceListProbe>();
};

TEST_F(CaptureDeviceListTest, RefreshTakesBothListsInTheSourcesOrder) {
    // Two microphones of one name stay two, told apart by their ids.
    probe->microphones = {{"usb-b", "Headset"}, {"usb-a", "Headset"}};
    probe->cameras = {{"/dev/v4l/by-id/cam", "Webcam"}};
    const auto list = makeList();
    int signalled = 0;
    QObject::connect(list.get(), &CaptureDeviceList::devicesChanged, [&] { ++signalled; });
    EXPECT_TRUE(list->microphones().empty()) << "no scan before the first refresh";
    EXPECT_TRUE(list->cameras().empty());

    list->refresh();
    EXPECT_EQ(list->microphones(), probe->microphones);
    EXPECT_EQ(list->cameras(), probe->cameras);
    EXPECT_EQ(signalled, 1);

    probe->microphones.pop_back();
    probe->cameras.clear();
    list->refresh();
    EXPECT_EQ(list->microphones(), (std::vector<CaptureDevice>{{"usb-b", "Headset"}}));
    EXPECT_TRUE(list->cameras().empty());
    EXPECT_EQ(signalled, 2);
}

TEST_F(CaptureDeviceListTest, AChangeOnAnotherThreadRefreshesOnTheListsThreadOncePerBurst) {
    const auto list = makeList();
    std::vector<QThread*> refreshedOn;
    QObject::connect(list.get(), &CaptureDeviceList::devicesChanged,
                     [&] { refreshedOn.push_back(QThread::currentThread()); });
    {
        std::lock_guard lock(probe->mutex);
        probe->microphones = {{"plugged", "USB Microphone"}};
    }
    changeFromAnotherThread(
        {DeviceKind::microphone, DeviceKind::microphone, DeviceKind::microphone});
    EXPECT_TRUE(refreshedOn.empty()) << "the change waits for the list's own thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshedOn, std::vector<QThread*>{list->thread()});
    EXPECT_EQ(list->microphones(), (std::vector<CaptureDevice>{{"plugged", "USB Microphone"}}));

    // The next change after that refresh is heard again.
    changeFromAnotherThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshedOn.size(), 2u);
}

// Only the kinds that changed are scanned again; a burst of both kinds is one refresh of both.
TEST_F(CaptureDeviceListTest, AChangeScansOnlyTheKindThatChanged) {
    const auto list = makeList();
    list->refresh();
    int refreshed = 0;
    QObject::connect(list.get(), &CaptureDeviceList::devicesChanged, [&] { ++refreshed; });
    const struct {
        const char* what;
        std::vector<DeviceKind> changes;
        std::pair<int, int> scansMore;  // microphones, cameras
    } cases[] = {
        {"a microphone", {DeviceKind::microphone, DeviceKind::microphone}, {1, 0}},
        {"a camera", {DeviceKind::camera}, {0, 1}},
        {"both", {DeviceKind::camera, DeviceKind::microphone, DeviceKind::camera}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [microphones, cameras] = scans();
        const int before = refreshed;
        changeFromAnotherThread(c.changes);
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshed, before + 1);
        EXPECT_EQ(scans(),
                  std::make_pair(microphones + c.scansMore.first, cameras + c.scansMore.second));
    }
}

TEST_F(CaptureDeviceListTest, AGoneListEndsItsSourceAndLateChangesRunNothing) {
    for (const bool refreshOnItsWay : {true, false}) {
        SCOPED_TRACE(refreshOnItsWay ? "a refresh on its way" : "nothing pending");
        probe = std::make_shared<DeviceListProbe>();
        int refreshed = 0;
        auto list = makeList();
        QObject::connect(list.get(), &CaptureDeviceList::devicesChanged, [&] { ++refreshed; });
        if (refreshOnItsWay) changeFromAnotherThread();
        list.reset();
        {
            std::lock_guard lock(probe->mutex);
            EXPECT_FALSE(probe->sourceAlive);
        }
        // A source that kept calling after it went would reach nothing.
        changeFromAnotherThread();
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshed, 0);
    }
}

}  // namespace
}  // namespace mirvo::app
