#pragma once
// An input listener for tests: events and the pointer position are whatever the test hands to its
// Feed, delivered on the thread that hands them over. The Feed may outlive the listener (and be fed
// from other threads meanwhile): once the listener is stopped or gone, feeding does nothing.
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "InputListener.h"

namespace mirvo::platform {

class FakeInputListener final : public InputListener {
  public:
    class Feed {
      public:
        // Calls the running listener's handler, if any, before returning.
        void deliver(const RawInputEvent& event) {
            std::lock_guard lock(m_mutex);
            if (m_handler) m_handler(event);
        }
        void setPointer(PointerPosition p) {
            std::lock_guard lock(m_mutex);
            m_pointer = p;
        }
        // As a listener that lost the server for good: calls the lost handler, then delivers no
        // more.
        void lose(const std::string& reason) {
            std::lock_guard lock(m_mutex);
            if (!m_handler) return;
            m_handler = nullptr;
            if (m_onLost) m_onLost(reason);
            m_onLost = nullptr;
        }
        // Whether start succeeds, as a server without an input extension would refuse it.
        void setRefuses(bool refuses) {
            std::lock_guard lock(m_mutex);
            m_refuses = refuses;
        }
        bool running() {
            std::lock_guard lock(m_mutex);
            return static_cast<bool>(m_handler);
        }

      private:
        friend class FakeInputListener;
        std::mutex m_mutex;
        Handler m_handler;
        LostHandler m_onLost;
        PointerPosition m_pointer;
        bool m_refuses = false;
    };

    FakeInputListener() : m_feed(std::make_shared<Feed>()) {}
    ~FakeInputListener() override { FakeInputListener::stop(); }

    std::shared_ptr<Feed> feed() const { return m_feed; }

    bool start(Handler handler, LostHandler onLost) override {
        std::lock_guard lock(m_feed->m_mutex);
        if (m_feed->m_refuses) return false;
        m_feed->m_handler = std::move(handler);
        m_feed->m_onLost = std::move(onLost);
        return true;
    }
    void stop() override {
        std::lock_guard lock(m_feed->m_mutex);
        m_feed->m_handler = nullptr;
        m_feed->m_onLost = nullptr;
    }
    PointerPosition pointerPosition() override {
        std::lock_guard lock(m_feed->m_mutex);
        return m_feed->m_pointer;
    }

  private:
    std::shared_ptr<Feed> m_feed;
};

}  // namespace mirvo::platform
