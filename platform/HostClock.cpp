#include "HostClock.h"

#include <time.h>

namespace mirvo::platform {

double hostTimeSeconds() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace mirvo::platform
