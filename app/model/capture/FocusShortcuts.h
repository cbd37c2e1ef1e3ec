#pragma once
// The user's own programs that silence notifications while a take records: run by name when a
// recording begins and stops, listed so that the settings can say whether both are there, and
// written for the user from a default. Nothing here waits for a program to finish. GUI thread.
#include <filesystem>
#include <set>
#include <string>

namespace mirvo::app {

class FocusShortcuts {
  public:
    virtual ~FocusShortcuts() = default;
    // Starts the program of that name and returns at once; one that cannot start is ignored.
    virtual void run(const std::string& name) = 0;
    // The names run() would start now.
    virtual std::set<std::string> installed() const = 0;
    // Where the programs live, as the user is told to find it; empty: nowhere.
    virtual std::filesystem::path folder() const = 0;
    // Writes a default program under each name, never over anything there already.
    virtual void installDefaults(const std::string& onName, const std::string& offName) = 0;
};

// Runs nothing and finds nothing: a model with no place for the user's programs.
struct NoFocusShortcuts final : FocusShortcuts {
    void run(const std::string&) override {}
    std::set<std::string> installed() const override { return {}; }
    std::filesystem::path folder() const override { return {}; }
    void installDefaults(const std::string&, const std::string&) override {}
};

}  // namespace mirvo::app
