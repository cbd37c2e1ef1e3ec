#pragma once
// The system's own errors: domain "Mirvo", an integer code grouped by area, and an optional
// description. Without a description the error reads "Mirvo error N".
#include <optional>
#include <stdexcept>
#include <string>

namespace mirvo {

class Error : public std::runtime_error {
public:
    explicit Error(int code, std::optional<std::string> description = std::nullopt)
        : std::runtime_error(description ? *description : "Mirvo error " + std::to_string(code)),
          m_code(code),
          m_description(std::move(description)) {}

    static constexpr const char* kDomain = "Mirvo";
    int code() const noexcept { return m_code; }
    const std::optional<std::string>& description() const noexcept { return m_description; }

private:
    int m_code;
    std::optional<std::string> m_description;
};

}  // namespace mirvo
