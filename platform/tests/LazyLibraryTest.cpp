#include "platform/lazy/LazyLibrary.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace {

bool loaded(const std::string& soname) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + soname) != std::string::npos) return true;
    return false;
}

// In a process of its own (the death test's child runs the program afresh): the library is not
// there before the first call, and the first call, which binds it, reaches the function with all
// its arguments: the six in registers, the ones on the stack, the floating-point ones, and the
// count of vector registers a variadic function reads.
void firstCallLoadsTheLibraryAndKeepsTheArguments() {
    if (loaded("libavutil.so")) std::_Exit(2);
    char* text =
        av_asprintf("%d %d %d %d %d %.2f %.2f %d %d %s", 1, 2, 3, 4, 5, 1.5, -2.25, 8, 9, "ten");
    const bool same = text && std::string(text) == "1 2 3 4 5 1.50 -2.25 8 9 ten";
    av_free(text);
    if (!same) std::_Exit(3);
    if (!loaded("libavutil.so")) std::_Exit(4);
    std::_Exit(0);
}

// Threads that make their first calls into a library at the same moment all reach it, once bound.
void threadsBindingAtOnceAllReachTheFunction() {
    if (loaded("libswresample.so")) std::_Exit(2);
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<unsigned> versions(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            start.arrive_and_wait();
            versions[k] = swresample_version();
        });
    for (std::thread& t : threads) t.join();
    for (const unsigned version : versions)
        if (version != LIBSWRESAMPLE_VERSION_INT) std::_Exit(3);
    std::_Exit(0);
}

// Bound ahead, the libraries are there before any call, and the calls go straight to them.
void boundAheadBeforeAnyCall() {
    if (loaded("libavutil.so") || loaded("libswresample.so")) std::_Exit(2);
    mirvo::platform::bindLazyLibraries();
    if (!loaded("libavutil.so") || !loaded("libswresample.so")) std::_Exit(3);
    if (swresample_version() != LIBSWRESAMPLE_VERSION_INT) std::_Exit(4);
    std::_Exit(0);
}

TEST(LazyLibrary, BindsOnTheFirstCallFromAnyThread) {
#ifndef MIRVO_LAZY_LIBRARIES_ON
    GTEST_SKIP() << "the engines' libraries are linked as usual in this build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstCallLoadsTheLibraryAndKeepsTheArguments(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(threadsBindingAtOnceAllReachTheFunction(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(boundAheadBeforeAnyCall(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
