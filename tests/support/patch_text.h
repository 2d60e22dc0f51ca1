// Patch text for the tests and benchmarks that play patched games with the
// game's own tables: a frame's code pointer, a frame's lines, and a fan-out
// of zero-tic jumps whose leaf frame may run an action.
#pragma once

#include <string>

namespace kvtest
{

// "[CODEPTR]" with the frame's action.
std::string PatchPointer(int frame, const char *mnemonic);
// The frame's section with its lines (each ending in a newline).
std::string PatchFrame(int frame, const std::string &lines);
// A fan-out of jumps from a frame: levels of two zero-tic frames (from
// frame 3100 on), each jumping into the first frame of the level below,
// then going on to its partner, which jumps there again and leads back to
// the first; the frame under the last level leads to itself, running the
// leaf's action (with its lines) when there is one.  One change makes
// 2^levels chains, none deeper than the levels and two, in a thing whose
// health is below 2,000,000.
std::string FanOutOfJumps(int from, int levels, const char *leaf = nullptr, const std::string &leaf_lines = "");

} // namespace kvtest
