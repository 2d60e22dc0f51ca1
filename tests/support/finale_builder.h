// Builders for the finale's tests, benchmark-free fixtures and the finale
// lump fuzz target's starting inputs: finale definition lump texts, a
// two-member cast, and solid pictures for the finale's screens.
#pragma once

#include <string>
#include <vector>

#include "support/wad_builder.h"

namespace kvtest
{

// A finale definition lump text ("type" "finale", version 1.0.0) with the
// data object given as JSON text.
std::string FinaleLump(const std::string &data);

// A frame object: lump, duration (JSON number text) and sound.
std::string FinaleFrame(const std::string &lump, const std::string &duration = "0.1", int sound = 0);

// The data of a cast finale: music "D_CAST", background "CASTBG", two
// members ("CC_ZOMBIE" with alert sound 36 and two alive frames CASTA0,
// CASTB0 of 2 and 3 tics (sounds 0 and 1), and two death frames CASTC0,
// CASTD0 of 1 tic each (sound 2, then 0); "CC_IMP" with alert sound 39,
// one alive frame CASTE0 and one death frame CASTF0).
std::string SampleCastFinaleData();

// The lumps the sample cast needs: the music, the background and the
// frame pictures between sprite markers.
std::vector<Lump> SampleCastLumps();

} // namespace kvtest
