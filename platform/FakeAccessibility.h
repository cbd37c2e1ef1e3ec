#pragma once
// Accessibility for tests: answers every point with the element the test chose (or nothing), and
// counts the look-ups. Thread-safe.
#include <atomic>
#include <mutex>
#include <optional>

#include "Accessibility.h"

namespace mirvo::platform {

class FakeAccessibility final : public Accessibility {
  public:
    void setElement(std::optional<AccessibleElement> element) {
        std::lock_guard lock(m_mutex);
        m_element = std::move(element);
    }
    int lookups() const { return m_lookups; }

    std::optional<AccessibleElement> elementAt(double, double) override {
        ++m_lookups;
        std::lock_guard lock(m_mutex);
        return m_element;
    }

  private:
    std::mutex m_mutex;
    std::optional<AccessibleElement> m_element;
    std::atomic<int> m_lookups{0};
};

}  // namespace mirvo::platform
