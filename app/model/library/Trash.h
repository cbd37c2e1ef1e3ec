#pragma once
// The user's Trash, where a recording goes instead of being deleted: moved, never removed, so that
// it can be put back. GUI thread only.
#include <filesystem>

namespace mirvo::app {

class Trash {
  public:
    virtual ~Trash() = default;
    // Moves the file or folder at `path` into the Trash. Throws std::runtime_error saying why it
    // stayed where it was; it is then left as it stood, never deleted instead.
    virtual void moveToTrash(const std::filesystem::path& path) = 0;
};

// The freedesktop Trash: the one in the user's data folder for the home volume, the volume's own
// ".Trash-<uid>" folder for another.
class SystemTrash final : public Trash {
  public:
    void moveToTrash(const std::filesystem::path& path) override;
};

}  // namespace mirvo::app
