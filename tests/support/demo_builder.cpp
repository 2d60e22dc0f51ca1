// Recordings built in code (see the header).

#include "support/demo_builder.h"

namespace kvtest
{

std::vector<uint8_t> DemoHeader(int skill, int episode, int map, const std::vector<uint8_t> &players)
{
    std::vector<uint8_t> demo = {221, 0x1D, 'T', 'V', 'Q', 0xE6, 0x00, static_cast<uint8_t>(skill),
                                 static_cast<uint8_t>(episode), static_cast<uint8_t>(map), 0, 0};
    // Monsters remember, no recoil, bobbing, no respawn, not fast, monsters,
    // seed 0, infighting, no dogs, friend distance 128, no backing, hazards
    // avoided, monster friction, no helping, dogs jump, no monkeys; then 25
    // compatibility switches, all off.
    const std::vector<uint8_t> options = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 128, 0, 1, 1, 0, 1, 0, 25};
    demo.insert(demo.end(), options.begin(), options.end());
    demo.insert(demo.end(), 25, 0);
    demo.insert(demo.end(), players.begin(), players.end());
    demo.insert(demo.end(), 28, 0);
    return demo;
}

} // namespace kvtest
