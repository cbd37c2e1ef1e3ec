#include "app/model/system/EngineWarmUp.h"

#include "app/model/system/WorkPool.h"
#include "platform/lazy/LazyLibrary.h"

namespace mirvo::app {

void warmUpEngines(Clock& clock, double delay) {
    clock.schedule(delay, [] {
        if (QThreadPool* pool = workPool()) pool->start([] { platform::bindLazyLibraries(); });
    });
}

}  // namespace mirvo::app
