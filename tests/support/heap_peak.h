// The most heap memory held at once while a piece of code runs, through the
// address sanitizer's allocator hooks and its count of the bytes held: for
// the tests that promise a reader of outside data builds no more than its
// input may ask for.
#pragma once

#include <cstddef>

namespace kvtest
{

// False when the program is built without the address sanitizer.
bool HeapPeakAvailable();
// Starts watching from the bytes held now.
void StartHeapPeak();
// Stops watching and returns the most bytes held since StartHeapPeak
// beyond those held when it was called.
size_t StopHeapPeak();

} // namespace kvtest
