// Patch text for patched games (see patch_text.h).
#include "support/patch_text.h"

namespace kvtest
{

// Builds patch text as plain strings, which the caller joins and loads. PatchPointer gives a frame
// its action and PatchFrame its fields; FanOutOfJumps chains both into a graph whose number of
// paths doubles with each level.
std::string PatchPointer(int frame, const char *mnemonic)
{
    return "[CODEPTR]\nFRAME " + std::to_string(frame) + " = " + mnemonic + "\n\n";
}

std::string PatchFrame(int frame, const std::string &lines)
{
    return "Frame " + std::to_string(frame) + "\n" + lines + "\n";
}

// With 2 levels, from jumps to 3100, frames 3100 and 3101 both jump to 3102, frames 3102 and 3103
// both jump to 3104, and 3104 is the bottom.
std::string FanOutOfJumps(int from, int levels, const char *leaf, const std::string &leaf_lines)
{
    constexpr int kFirst = 3100;
    const int bottom = kFirst + 2 * levels;
    const std::string always = "Args2 = 2000000\n";
    std::string patch = PatchPointer(from, "JumpIfHealthBelow") +
                        PatchFrame(from, "Args1 = " + std::to_string(kFirst) + "\n" + always);
    for (int level = 0; level < levels; ++level)
    {
        const int a = kFirst + 2 * level, b = a + 1;
        const std::string below = "Args1 = " + std::to_string(a + 2) + "\n" + always;
        patch += PatchPointer(a, "JumpIfHealthBelow") +
                 PatchFrame(a, "Duration = 0\nNext frame = " + std::to_string(b) + "\n" + below) +
                 PatchPointer(b, "JumpIfHealthBelow") +
                 PatchFrame(b, "Duration = 0\nNext frame = " + std::to_string(a) + "\n" + below);
    }
    if (leaf)
    {
        patch += PatchPointer(bottom, leaf);
    }
    return patch + PatchFrame(bottom, "Duration = 0\nNext frame = " + std::to_string(bottom) + "\n" + leaf_lines);
}

} // namespace kvtest
