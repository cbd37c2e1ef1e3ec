#pragma once
// A window system's global hot keys for the model's tests: it grants a combination that nobody
// holds (another application included) and refuses it otherwise, logs what it is asked in order,
// and presses a held combination by running its callback.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/model/settings/GlobalHotkeyService.h"
#include "core/KeyCombo.h"

namespace mirvo::app::testing {

class FakeHotkeySystem {
  public:
    using Key = std::pair<std::uint32_t, std::uint32_t>;  // keysym, modifier mask

    static Key keyOf(const KeyCombo& combo) {
        return {combo.platformKeyCode().value_or(0), combo.platformModifiers()};
    }
    static std::string name(Key key) {
        std::ostringstream out;
        out << std::hex << key.first << "/" << key.second;
        return out.str();
    }

    GlobalHotkeyService::Registrar registrar() {
        return [this](std::uint32_t keysym, std::uint32_t modifiers, std::function<void()> press) {
            const Key key{keysym, modifiers};
            const bool granted = server && !held.contains(key) && !otherApps.contains(key);
            log.push_back((granted ? "grab " : "refused ") + name(key));
            if (granted) held[key] = press;
            return std::make_unique<Registration>(*this, key, granted);
        };
    }

    // The model's hot-key service on this system, its presses counted in `recordings` and
    // `panels`.
    std::unique_ptr<GlobalHotkeyService> service(int& recordings, int& panels);

    // Whether the fake session has an X server to grab keys on.
    std::function<bool()> availability() {
        return [this] { return server; };
    }

    // Runs what a press of the combination runs; false when no hot key of ours holds it.
    bool press(const KeyCombo& combo) {
        const auto it = held.find(keyOf(combo));
        if (it == held.end()) return false;
        it->second();
        return true;
    }

    std::map<Key, std::function<void()>> held;  // ours
    std::set<Key> otherApps;
    bool server = true;
    std::vector<std::string> log;

  private:
    class Registration final : public HotkeyRegistration {
      public:
        Registration(FakeHotkeySystem& system, Key key, bool granted)
            : m_system(system), m_key(key), m_granted(granted) {}
        ~Registration() override {
            if (!m_granted) return;
            m_system.held.erase(m_key);
            m_system.log.push_back("release " + name(m_key));
        }
        bool registered() const override { return m_granted; }

      private:
        FakeHotkeySystem& m_system;
        Key m_key;
        bool m_granted;
    };
};

// Counts what the hot keys ask for.
struct CountingHotkeyActions final : HotkeyActions {
    explicit CountingHotkeyActions(int& recordings, int& panels)
        : recordings(recordings), panels(panels) {}
    void toggleRecording() override { ++recordings; }
    void toggleCapturePanel() override { ++panels; }
    int& recordings;
    int& panels;
};

inline std::unique_ptr<GlobalHotkeyService> FakeHotkeySystem::service(int& recordings,
                                                                      int& panels) {
    return std::make_unique<GlobalHotkeyService>(
        std::make_unique<CountingHotkeyActions>(recordings, panels), registrar(), availability());
}

}  // namespace mirvo::app::testing
