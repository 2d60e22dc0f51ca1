// Whether a piece of code leaves memory that nothing reaches, through the
// leak checker of the sanitizer build: for the tests that promise a reader
// of outside data frees what it owns when a fatal error unwinds it.
#pragma once

#include <functional>

namespace kvtest
{

// False when the program is built without the leak checker.
bool LeakCheckAvailable();

// Runs body in a child process of the test (a gtest death test, started
// afresh as the "threadsafe" style does) on a thread of its own, so that
// nothing the finished body left on a stack is taken for a reference; then
// checks the child's heap for leaks with the leak checker on, whatever the
// program's default.  A leak, or a body that ends the child, is a test
// failure naming what leaked.  Leaks of the system libraries are left out
// as under ctest (LSAN_OPTIONS).
void ExpectNoLeak(const std::function<void()> &body);

} // namespace kvtest
