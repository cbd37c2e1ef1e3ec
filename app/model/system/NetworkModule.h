#pragma once
// What speaks HTTP (the update check, the online music search) runs on Qt Network, which with
// the libraries it brings took some ten milliseconds of every start. It is built into a module of
// its own, "libmirvo_network.so" beside the executable, loaded at the first fetch. A program that
// links the network objects itself (the tests, the benches) uses them without loading anything.
// GUI thread only.
#include <memory>

#include "app/model/AppServices.h"
#include "app/music/MusicSearch.h"

namespace mirvo::app {

class Clock;

// The update check: the build's own information at once; the module at the first fetch from a
// build with a web host. A module that cannot be loaded fails the fetch like a network would.
std::unique_ptr<UpdateCheck> makeUpdateCheck(Clock& clock);

// The search that does a MusicSearch's transfers. Throws std::runtime_error when the module
// cannot be loaded.
std::unique_ptr<MusicSearch> makeNetworkMusicSearch(const MusicSearch::Options& options);

}  // namespace mirvo::app
