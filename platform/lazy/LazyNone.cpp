#include "platform/lazy/LazyLibrary.h"

// The libraries are linked as usual: the dynamic linker bound them at start.
namespace mirvo::platform {

void bindLazyLibraries() {}

}  // namespace mirvo::platform
