// Key bindings for tests of the input handling.

#include "support/input_keys.h"

#include <algorithm>
#include <iterator>

#include "core/m_array.h"
#include "frame/m_input.h"

namespace kvtest
{

// Empties, rebinds, saves and restores the input lists. A SavedInputs must be made before the
// other two functions run, since it can only put back what it found. The loops start at 1, so
// input 0 is neither cleared nor saved.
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
    keys.assign(std::begin(gamekeydown), std::end(gamekeydown));
    mouse.assign(std::begin(mousebuttons), std::end(mousebuttons));
    pad.assign(std::begin(joybuttons), std::end(joybuttons));
}

SavedInputs::~SavedInputs()
{
    for (int i = 1; i < NUM_INPUT_ID; i++)
    {
        // An input saved without bindings passes a count of 0, and data() may then be null.
        InputSet(i, lists[i].data(), static_cast<int>(lists[i].size()));
    }
    std::copy(keys.begin(), keys.end(), gamekeydown);
    std::copy(mouse.begin(), mouse.end(), mousebuttons);
    std::copy(pad.begin(), pad.end(), joybuttons);
}

} // namespace kvtest
