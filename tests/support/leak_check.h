// Whether a piece of code leaves memory that nothing reaches, through the
// leak checker of the sanitizer build: for the tests that promise a reader
// of outside data frees what it owns when a fatal error unwinds it.  And
// whether it reads a stack frame after its call returned, through the
// address sanitizer's check of that, which the suite runs without.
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
// program's default.  A leak, a failure of body's own checks, or a body
// that ends the child, is a test failure naming what leaked or failed.  Leaks of the system libraries are left out
// as under ctest (LSAN_OPTIONS).
void ExpectNoLeak(const std::function<void()> &body);

// Runs body in a child process as ExpectNoLeak does, with the address
// sanitizer's check of stack use after return on (each call's frame made
// apart and poisoned when it returns): a use is reported and ends the
// child, a test failure with the report; so is a failure of body's own
// checks.  Without the sanitizer, body runs in the child unchecked.
void ExpectNoStackUseAfterReturn(const std::function<void()> &body);

} // namespace kvtest
