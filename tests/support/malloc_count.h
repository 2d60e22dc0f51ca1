// A count of the C heap allocations (malloc, calloc, realloc and what the
// C++ allocator makes of them) made while counting is on, through the
// address sanitizer's allocator hooks: for the tests that promise a frame
// allocates nothing once the first frames have built their tables.
#pragma once

namespace kvtest
{

// False when the program is built without the address sanitizer.
bool MallocCountAvailable();
// Starts counting from zero.
void StartMallocCount();
// Stops counting and returns the allocations since StartMallocCount.
long StopMallocCount();

} // namespace kvtest
