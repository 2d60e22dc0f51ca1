// The allocation count of malloc_count.h.
#include "support/malloc_count.h"

#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));

namespace kvtest
{

namespace
{

long allocations;
bool counting;

void CountMalloc(const volatile void *, size_t)
{
    allocations += counting;
}

void IgnoreFree(const volatile void *) {}

bool Install()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks != nullptr &&
        __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    return installed;
}

} // namespace

bool MallocCountAvailable()
{
    return Install();
}

void StartMallocCount()
{
    Install();
    allocations = 0;
    counting = true;
}

long StopMallocCount()
{
    counting = false;
    return allocations;
}

} // namespace kvtest
