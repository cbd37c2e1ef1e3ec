#pragma once
// Xfce's settings daemon reached in-process through libxfconf: no child process. Kept apart from
// Qt's headers, whose `signals` keyword clashes with GLib's.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvo::app {

// One connection to xfconfd over the session bus. Reading is safe from any thread. Change
// notifications arrive in the GLib main context of the thread that opened the connection.
class XfconfConnection {
  public:
    // None when there is no session bus or libxfconf cannot start; never starts a bus.
    static std::shared_ptr<XfconfConnection> open();
    ~XfconfConnection();
    XfconfConnection(const XfconfConnection&) = delete;
    XfconfConnection& operator=(const XfconfConnection&) = delete;

    // The names of the properties of `channel` at and under `root`; none when xfconfd does not
    // answer.
    std::optional<std::vector<std::string>> properties(const char* channel, const char* root);
    // The value of `property` when it holds a string.
    std::optional<std::string> string(const char* channel, const char* property);
    // Calls `changed` each time a property of `channel` changes or goes, while the returned
    // watch lives; the watch keeps this connection open.
    static std::shared_ptr<void> watch(const std::shared_ptr<XfconfConnection>& connection,
                                       const char* channel, std::function<void()> changed);

  private:
    struct Impl;
    explicit XfconfConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mirvo::app
