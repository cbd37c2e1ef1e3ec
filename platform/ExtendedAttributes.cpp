#include "ExtendedAttributes.h"

#include <cerrno>

#include <sys/xattr.h>

namespace mirvo::ExtendedAttributes {

std::optional<std::string> get(const std::filesystem::path& path, const std::string& name) {
    // The size may change between the two calls; ERANGE asks again with the new size.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

int set(const std::filesystem::path& path, const std::string& name, std::string_view value) {
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0) return 0;
    return errno;
}

}  // namespace mirvo::ExtendedAttributes
