// A count of the C++ heap allocations of a program, for benchmarks that
// promise none in their hot path.  Calling HeapAllocations links in this
// library's replacement of operator new, which counts every call; programs
// that never call it keep the standard one.
#pragma once

namespace kvtest
{

// operator new calls since the program started.
long HeapAllocations();

} // namespace kvtest
