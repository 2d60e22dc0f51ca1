// Key bindings for tests of the input handling.
#pragma once

namespace kvtest
{

// Removes every binding of every input.
void ClearAllInputs();

// Makes key the only binding of input number.
void BindKey(int number, int key);

} // namespace kvtest
