// INTERLEVEL definition texts for the tests, the fuzz target's starting
// inputs and the benchmark.
#pragma once

#include <string>

namespace kvtest
{

// A definition (type "interlevel", version 1.0.0) with the music and
// background named, holding layers (a JSON array text).
std::string InterlevelLump(const std::string &music, const std::string &background, const std::string &layers);

// One layer with one animation at (x, y) of the frames (a JSON array text)
// and the conditions (JSON array texts, empty for none).
std::string InterlevelLayer(int x, int y, const std::string &frames, const std::string &anim_conditions = "",
                            const std::string &layer_conditions = "");

// A frame object.
std::string InterlevelFrame(const std::string &image, int type, double duration, double maxduration);

// A definition with two layers: one always shown with a fixed and a random
// frame, one shown only on the entering screen with a random-start frame.
std::string SampleInterlevel(void);

} // namespace kvtest
