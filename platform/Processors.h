#pragma once
// How many processors this process may run on: those its affinity allows, so that a process
// pinned to a few (taskset, a container's share) sizes its threads as the encoder sizes its own.
// At least 1. Any thread.
namespace mirvo::platform {

int usableProcessors();

}  // namespace mirvo::platform
