#pragma once
// A shared library bound on the first call into it rather than when the program starts: the
// engines' libraries (FFmpeg, curl, PocketSphinx, OpenCV) and the hundred more they pull in cost
// a third of the start-up in the dynamic linker, and the first window calls none of them.
//
// The build makes, for each such library, one stub per function it exports (LazyLibraries.cmake):
// a jump through a slot that first holds a binder. The first call into any of the library's
// stubs loads it with dlopen and fills every slot, under one lock, so that calls from any thread
// find the library bound once; later calls cost one indirect jump. A library or function that
// cannot be found ends the program with a message, as the dynamic linker would at start.
#include <cstddef>

namespace mirvo::platform {

struct LazyLibrary {
    const char* soname;  // such as "libavcodec.so.59", found as the dynamic linker would find it
    const char* names;   // the functions' names, each ended by a NUL, in the slots' order
    std::size_t count;
    void** slot;  // one per function, where its stub jumps
    void* handle;  // once loaded
};

// Loads `library` and fills its slots, unless that was done.
void bindLazyLibrary(LazyLibrary& library);

// Binds every library the program loads lazily, now, on the calling thread: run once the first
// window is up and from a background thread, so that the first use of a library, often on the GUI
// thread, finds it bound instead of waiting for the dynamic linker. Nothing where the libraries
// are linked as usual.
void bindLazyLibraries();

}  // namespace mirvo::platform

// Called by a stub's binder with the slot it jumps through; returns once that slot holds the
// function.
extern "C" void mirvoLazyBind(mirvo::platform::LazyLibrary* library, std::size_t slot);
