// Key bindings for tests of the input handling.
#pragma once

#include <vector>

#include "frame/m_input.h"

namespace kvtest
{

// Removes every binding of every input.
void ClearAllInputs();

// Makes key the only binding of input number.
void BindKey(int number, int key);

// Every input list as it was when this was made, and the keys and buttons
// held down then, put back when it goes away: a fixture member, for
// fixtures that rebind inputs or press keys (the fixed bindings of the
// menus and the cast are never reloaded from a file).
struct SavedInputs
{
    SavedInputs();
    ~SavedInputs();
    SavedInputs(const SavedInputs &) = delete;
    SavedInputs &operator=(const SavedInputs &) = delete;

    std::vector<input_t> lists[NUM_INPUT_ID];
    std::vector<int> keys, mouse, pad;
};

} // namespace kvtest
