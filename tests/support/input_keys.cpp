// Key bindings for tests of the input handling.

#include "support/input_keys.h"

#include "core/m_array.h"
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

SavedInputs::SavedInputs()
{
    for (int i = 1; i < NUM_INPUT_ID; i++)
    {
        array_foreach(b, composite_inputs[i])
        {
            lists[i].push_back(*b);
        }
    }
}

SavedInputs::~SavedInputs()
{
    for (int i = 1; i < NUM_INPUT_ID; i++)
    {
        InputSet(i, lists[i].data(), static_cast<int>(lists[i].size()));
    }
}

} // namespace kvtest
