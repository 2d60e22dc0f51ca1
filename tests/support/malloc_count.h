// What the C heap does while a piece of code runs (malloc, calloc, realloc
// and what the C++ allocator makes of them), through the address
// sanitizer's allocator hooks: the count of allocations, for the tests that
// promise a frame allocates nothing once the first frames have built their
// tables, and the most bytes held at once (and those still held after),
// for the tests that promise a reader of outside data builds no more than
// its input may ask for.
#pragma once

#include <cstddef>

namespace kvtest
{

// False when the program is built without the address sanitizer.
bool MallocCountAvailable();
// Starts counting from zero.
void StartMallocCount();
// Stops counting and returns the allocations since StartMallocCount.
long StopMallocCount();

// False when the program is built without the address sanitizer.
bool HeapPeakAvailable();
// Starts watching from the bytes held now.
void StartHeapPeak();
// Stops watching and returns the most bytes held since StartHeapPeak
// beyond those held when it was called.
size_t StopHeapPeak();
// The bytes held now beyond those held at the last StartHeapPeak (0 when
// fewer): what the code watched keeps.
size_t HeapKept();

} // namespace kvtest
