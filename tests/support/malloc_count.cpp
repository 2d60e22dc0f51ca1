// The allocation count and the heap peak of malloc_count.h, through one
// pair of allocator hooks.
#include "support/malloc_count.h"

// Weak, so a program built without the sanitizer still links: the address is then null, and
// Install tests it before the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace kvtest
{

namespace
{

long allocations;
bool counting;
bool watching;
size_t start, peak;

void OnMalloc(const volatile void *, size_t)
{
    allocations += counting;
    if (watching)
    {
        // Asked for on allocations alone: the bytes held can reach a new peak only there, which is
        // why the free hook does nothing.
        const size_t held = __sanitizer_get_current_allocated_bytes();
        peak = held > peak ? held : peak;
    }
}

void IgnoreFree(const volatile void *) {}

bool Install()
{
    // The static makes the install run once. A second one would add the hooks again and count each
    // allocation twice.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks != nullptr &&
        __sanitizer_install_malloc_and_free_hooks(OnMalloc, IgnoreFree) != 0;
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

bool HeapPeakAvailable()
{
    return Install() && __sanitizer_get_current_allocated_bytes != nullptr;
}

void StartHeapPeak()
{
    if (!HeapPeakAvailable())
    {
        return;
    }
    // Both start equal, so a run that allocates nothing gives a peak of 0.
    start = peak = __sanitizer_get_current_allocated_bytes();
    watching = true;
}

size_t StopHeapPeak()
{
    watching = false;
    return peak > start ? peak - start : 0;
}

size_t HeapKept()
{
    if (!HeapPeakAvailable())
    {
        return 0;
    }
    const size_t held = __sanitizer_get_current_allocated_bytes();
    // The sizes are unsigned: fewer bytes than at the start would wrap round to a huge number
    // without this test.
    return held > start ? held - start : 0;
}

} // namespace kvtest
