#include "LazyLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_binding;

// What the dynamic linker does at start for a library or function it cannot find: the program
// cannot go on without it.
[[noreturn]] void cannotBind(const char* soname, const char* why) {
    std::fprintf(stderr, "mirvo: cannot bind %s: %s\n", soname, why ? why : "not found");
    std::abort();
}

}  // namespace

namespace mirvo::platform {

void bindLazyLibrary(LazyLibrary& library) {
    const std::lock_guard lock(g_binding);
    if (library.handle) return;
    void* handle = ::dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotBind(library.soname, ::dlerror());
    // Every slot at once: the binder then runs once per library, not once per function. A
    // function this copy of the library lacks keeps its binder and is reported when it is
    // called, as the dynamic linker reports only the symbols a program uses.
    const char* name = library.names;
    for (std::size_t k = 0; k < library.count; ++k, name += std::strlen(name) + 1) {
        if (void* function = ::dlsym(handle, name))
            std::atomic_ref(library.slot[k]).store(function, std::memory_order_release);
    }
    library.handle = handle;
}

}  // namespace mirvo::platform

extern "C" void mirvoLazyBind(mirvo::platform::LazyLibrary* library, std::size_t slot) {
    mirvo::platform::bindLazyLibrary(*library);
    const std::lock_guard lock(g_binding);
    const char* name = library->names;
    for (std::size_t k = 0; k < slot; ++k) name += std::strlen(name) + 1;
    void* function = ::dlsym(library->handle, name);
    if (!function) cannotBind(library->soname, ::dlerror());
    std::atomic_ref(library->slot[slot]).store(function, std::memory_order_release);
}
