#pragma once
// A Trash in a folder of the test's own: it moves what it is given there under its name, lists
// every path it was asked to take, and refuses the names the test tells it to.
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/library/Trash.h"

namespace mirvo::app::testing {

class FakeTrash final : public Trash {
  public:
    static constexpr const char* kRefusal = "the Trash is on another volume";

    explicit FakeTrash(std::filesystem::path folder) : folder(std::move(folder)) {}
    void moveToTrash(const std::filesystem::path& path) override {
        asked.push_back(path.filename().string());
        if (refused.count(path.filename().string())) throw std::runtime_error(kRefusal);
        std::filesystem::create_directories(folder);
        std::filesystem::rename(path, folder / path.filename());
    }

    const std::filesystem::path folder;
    std::vector<std::string> asked;  // file names, in order
    std::set<std::string> refused;   // file names
};

}  // namespace mirvo::app::testing
