#include "AXSampler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace mirvo::capture {

namespace {

// The bus's role names (atspi_role_get_name) that are not mapped by the CamelCase rule.
struct Special {
    std::string_view busRole;
    std::string_view axRole;
};
constexpr std::array kSpecial{
    Special{"entry", "AXTextField"},
    Special{"password text", "AXTextField"},
    Special{"spin button", "AXTextField"},
    Special{"text", "AXTextField"},
    Special{"editbar", "AXTextField"},
    Special{"paragraph", "AXTextArea"},
    Special{"document text", "AXTextArea"},
    Special{"document frame", "AXTextArea"},
    Special{"document web", "AXTextArea"},
    Special{"document email", "AXTextArea"},
    Special{"document presentation", "AXTextArea"},
    Special{"document spreadsheet", "AXTextArea"},
    Special{"terminal", "AXTextArea"},
    Special{"unknown", "AXUnknown"},
    Special{"invalid", "AXUnknown"},
};

}  // namespace

std::string axRoleName(std::string_view busRole, bool multiLine) {
    // Toolkits give one-line entries and multi-line text views the same "text" role.
    if (busRole == "text") return multiLine ? "AXTextArea" : "AXTextField";
    for (const Special& s : kSpecial)
        if (s.busRole == busRole) return std::string(s.axRole);
    std::string name = "AX";
    bool upper = true;
    for (const char c : busRole) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name.size() > 2 ? name : "AXUnknown";
}

AXSampler::AXSampler(std::unique_ptr<platform::Accessibility> accessibility)
    : m_accessibility(std::move(accessibility)) {
    if (m_accessibility) m_thread = std::thread([this] { run(); });
}

AXSampler::~AXSampler() {
    stop();
}

void AXSampler::sample(double x, double y, Done done) {
    if (!m_accessibility) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_jobs.push_back({x, y, std::move(done)});
    }
    m_wake.notify_one();
}

void AXSampler::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void AXSampler::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const std::optional<platform::AccessibleElement> element =
            m_accessibility->elementAt(job.x, job.y);
        if (!element || element->extents.width <= 0 || element->extents.height <= 0) continue;
        std::optional<std::string> title;
        if (!element->name.empty()) title = element->name;
        job.done(axRoleName(element->role, element->multiLine), title, element->extents);
    }
}

}  // namespace mirvo::capture
