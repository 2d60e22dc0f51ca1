// A small sound table and a recording sound module for the front end's
// tests: the module lets the test choose the adjusted priority of each
// start (or put it out of earshot), reports a slot playing until it is
// stopped, and records the calls it receives.
#pragma once

#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "audio/i_sound.h"

namespace kvtest
{

struct FakeModuleCall
{
    std::string op; // "start", "stop", "gain"
    int slot;
    int sfx;        // row of the sound started, -1 otherwise
    float offset;   // start offset in seconds
};

// Installs `rows` sound rows ("none", then "s1", "s2", ... all with lumps)
// and the recording module as the active one, runs S_Init, and restores
// everything in the destructor.
struct FakeSoundModule
{
    explicit FakeSoundModule(int rows = 10);
    ~FakeSoundModule();
    FakeSoundModule(const FakeSoundModule &) = delete;
    FakeSoundModule &operator=(const FakeSoundModule &) = delete;

    std::vector<sfxinfo_t> table;
    mobj_t listener{};
};

// The adjusted priority the module gives the next starts, and whether it
// hears them (false: every start is out of earshot).
extern int fake_priority;
extern bool fake_heard;
extern std::vector<FakeModuleCall> fake_calls;

} // namespace kvtest
