#pragma once
// A stream player for tests: plays nothing, but its factory records every address it was asked to
// play and whether that player has been stopped (by stop() or by going away). The record is
// shared, so it outlives the players and the factory. Addresses listed in `refused` get no player,
// as the real factory answers an address it will not fetch.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StreamPlayer.h"

namespace mirvo::platform {

class FakeStreamPlayers {
  public:
    struct Play {
        std::string url;
        bool stopped = false;
    };

    FakeStreamPlayers() : m_state(std::make_shared<State>()) {}

    StreamPlayerFactory factory() const {
        return [state = m_state](const std::string& url) -> std::unique_ptr<StreamPlayer> {
            if (state->refused.count(url)) return nullptr;
            state->plays.push_back({url, false});
            return std::make_unique<Player>(state, state->plays.size() - 1);
        };
    }

    // Every player started, oldest first.
    const std::vector<Play>& plays() const { return m_state->plays; }
    // How many players are still playing.
    int playing() const {
        int count = 0;
        for (const Play& play : m_state->plays) count += play.stopped ? 0 : 1;
        return count;
    }
    void refuse(const std::string& url) { m_state->refused.insert(url); }

  private:
    struct State {
        std::vector<Play> plays;
        std::set<std::string> refused;
    };

    class Player final : public StreamPlayer {
      public:
        Player(std::shared_ptr<State> state, std::size_t index)
            : m_state(std::move(state)), m_index(index) {}
        ~Player() override { stop(); }
        void stop() override { m_state->plays[m_index].stopped = true; }

      private:
        std::shared_ptr<State> m_state;
        std::size_t m_index;
    };

    std::shared_ptr<State> m_state;
};

}  // namespace mirvo::platform
