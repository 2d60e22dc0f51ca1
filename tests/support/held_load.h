// A sound-font load or free held open by a test: the FluidSynth module's
// loader (or freer) threads stop as their work starts, for the fonts whose
// name holds a marker, until the test lets them go; and the setting that
// makes a font load again.  Work is held at most until the run's deadline
// (RunDeadline, test_env.h), so that a fault that makes the game's thread
// wait for it shows as a wait that ends in a failure instead of a hung
// test, whatever the machine's load.
#pragma once

#include <string>

namespace kvtest
{

// What a holder holds: loads, or frees of fonts let go of.
enum class FontWork
{
    load,
    free,
};

// Holds the loads (or frees) of the fonts whose name (the path, or
// "SNDFONT lump"; a free sees the lump's name and place) contains marker,
// for the scope.  The holders' own state is never released, so that a
// thread still held when the program exits touches nothing that the exit
// takes away.  A load holder and a free holder may hold at once.
struct HeldFontWork
{
    explicit HeldFontWork(const std::string &marker, FontWork work = FontWork::load);
    // Lets every one go, frees waiting for a frame among them, and waits
    // (at most until the run's deadline) until no loader or freer runs.
    ~HeldFontWork();
    HeldFontWork(const HeldFontWork &) = delete;
    HeldFontWork &operator=(const HeldFontWork &) = delete;

    // Waits until a thread is held (at most until the run's deadline).
    bool WaitHeld() const;
    // Whether a thread is held now.
    bool Held() const;
    // Lets the held ones go, and every later one.
    void Release() const;

    FontWork work;
};

// The FluidSynth reverb setting, as the music options screen sets it (the
// configuration registered first when no test has yet): a change makes
// the font in use load again with other settings, and lets go of it as it
// was.
int &FlReverb(void);

} // namespace kvtest
