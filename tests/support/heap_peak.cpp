// The peak of heap_peak.h.
#include "support/heap_peak.h"

// Keeps a high-water mark of the sanitizer's count of held bytes, refreshed by a malloc hook
// between a start and a stop. The weak declarations let a program without the sanitizer link, with
// null addresses that Install tests for.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace kvtest
{

namespace
{

bool watching;
size_t start, peak;

void WatchMalloc(const volatile void *, size_t)
{
    if (watching)
    {
        const size_t held = __sanitizer_get_current_allocated_bytes();
        peak = held > peak ? held : peak;
    }
}

void IgnoreFree(const volatile void *) {}

bool Install()
{
    // The static runs this once, however many measurements follow, and the null tests come first
    // so that an absent function is not called.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr
                                  && __sanitizer_get_current_allocated_bytes != nullptr
                                  && __sanitizer_install_malloc_and_free_hooks(WatchMalloc, IgnoreFree) != 0;
    return installed;
}

} // namespace

bool HeapPeakAvailable()
{
    return Install();
}

void StartHeapPeak()
{
    if (!Install())
    {
        return;
    }
    start = peak = __sanitizer_get_current_allocated_bytes();
    watching = true;
}

size_t StopHeapPeak()
{
    watching = false;
    // A start of 1000 and a peak of 1600 give 600; without hooks both stay 0.
    return peak > start ? peak - start : 0;
}

} // namespace kvtest
