#include "app/model/system/NetworkModule.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <stdexcept>
#include <string>

#include "app/model/system/Clock.h"

// Defined where the network objects are linked in; null in the executable, which loads them.
extern "C" {
__attribute__((weak)) mirvo::app::UpdateCheck* mirvo_network_updateCheck(mirvo::app::Clock*);
__attribute__((weak)) mirvo::app::MusicSearch* mirvo_network_musicSearch(
    const mirvo::app::MusicSearch::Options*);
}

namespace mirvo::app {

namespace {

// The module, loaded once; throws with the loader's reason when it cannot be.
void* networkModule() {
    static std::string failure;
    static void* const module = [] {
        const QByteArray path =
            QFile::encodeName(QCoreApplication::applicationDirPath() + "/libmirvo_network.so");
        // Its own copy of what it shares with us stays its own.
        void* loaded = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!loaded) failure = ::dlerror();
        return loaded;
    }();
    if (!module) throw std::runtime_error("load the network module: " + failure);
    return module;
}

template <typename Entry>
Entry* entry(Entry* linked, const char* name) {
    if (linked) return linked;
    void* found = ::dlsym(networkModule(), name);
    if (!found) throw std::runtime_error(std::string("the network module lacks ") + name);
    return reinterpret_cast<Entry*>(found);
}

class LazyUpdateCheck final : public UpdateCheck {
  public:
    explicit LazyUpdateCheck(Clock& clock) : m_clock(clock) {}

    BuildInfo build() const override { return BuildInfo::current(); }

    void fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) override {
        if (!m_network) {
            // A build without a web host has nothing to fetch: no module for that.
            if (!build().webHost.isEmpty()) {
                try {
                    m_network.reset(
                        entry(&mirvo_network_updateCheck, "mirvo_network_updateCheck")(&m_clock));
                } catch (const std::exception&) {
                    // Failed below like a fetch without a network.
                }
            }
            if (!m_network) {
                m_clock.schedule(0, [done = std::move(done)] { done(std::nullopt); });
                return;
            }
        }
        m_network->fetchVersionFile(std::move(done));
    }

    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }

  private:
    Clock& m_clock;
    std::unique_ptr<UpdateCheck> m_network;
};

}  // namespace

std::unique_ptr<UpdateCheck> makeUpdateCheck(Clock& clock) {
    return std::make_unique<LazyUpdateCheck>(clock);
}

std::unique_ptr<MusicSearch> makeNetworkMusicSearch(const MusicSearch::Options& options) {
    return std::unique_ptr<MusicSearch>(
        entry(&mirvo_network_musicSearch, "mirvo_network_musicSearch")(&options));
}

}  // namespace mirvo::app
