// Key bindings for tests of the input handling.

#include "support/input_keys.h"

#include "frame/m_input.h"

namespace kvtest
{

void ClearAllInputs()
{
    for (int i = 1; i < NUM_INPUT_ID; i++)
    {
        InputClear(i);
    }
}

void BindKey(int number, int key)
{
    InputClear(number);
    InputAdd(number, INPUT_KEY, key);
}

} // namespace kvtest
