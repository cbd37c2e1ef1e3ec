// The application's own road to the network: it links no network code and loads the network
// module from beside itself at the first search. This test is built beside the module, like the
// executable.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>
#include <stdexcept>

#include "app/music/MusicSearch.h"
#include "app/music/tests/LoopbackHttpServer.h"

namespace {

using mirvo::app::MusicSearch;
using mirvo::app::OnlineTrack;
using mirvo::testing::LoopbackHttpServer;

TEST(MusicSearchModule, TheFirstSearchLoadsTheNetworkModuleAndIsAnswered) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    server.answer("/v1/audio/", {200, R"({"results": [{"id": "a1", "url": "https://x.test/a.mp3",
                                        "license": "by"}]})"});
    MusicSearch::Options options;
    options.endpoint = QUrl(server.address() + QStringLiteral("/v1/audio/"));
    options.allowLoopbackHttp = true;
    MusicSearch music(options);

    std::optional<std::vector<OnlineTrack>> tracks;
    std::exception_ptr error;
    music.search(QStringLiteral("calm"), [&](std::vector<OnlineTrack> found, std::exception_ptr e) {
        tracks = std::move(found);
        error = e;
    });
    QElapsedTimer waited;
    waited.start();
    while (!tracks && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(tracks) << "no answer within 10 s";
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_EQ(tracks->front().id, QStringLiteral("a1"));
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
