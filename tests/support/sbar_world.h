// A status bar world for the tests and benchmarks of the bar's run time: a
// base data file made in code (palette, faces and their backgrounds, the
// bar picture, the bevel, the fill flat, the small font and the glyphs of
// a number font "Num" (stem "TN", 6 x 8) and a text font "Text" (stem
// "TF", 5 x 7)), loaded after the resource package, the status bar started
// with a definition, one player in a level, and a frame of a chosen size
// and depth whose buffers this object owns (the screen size put back when
// it goes).
#pragma once

#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/kv_types.h"
#include "support/screen_size_kept.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace kvtest
{

// A definition of the given bars (each a JSON object text) with the fonts
// "Num" and "Text".
std::string SbarDefWith(const std::vector<std::string> &bars);

// A 32-row bar with a picture, numbers, a face and its background, a key
// list, a message line and a string; then a full-screen bar with an
// animation, a carousel and a minimap.
std::string SbarFixtureDef();

// The alternative HUD's layout settings at their defaults (picture names
// none), then the given "key value" lines applied as the layout lump's.
void KeshudLayout(const std::vector<std::string> &lines = {});

struct SbarWorld
{
    // definition: the SBARDEF text, or empty for none; extra: lumps added to
    // the base data file (replacing those of the same name); files: data
    // files loaded after it.
    explicit SbarWorld(const std::string &definition = SbarFixtureDef(), const std::vector<Lump> &extra = {},
                       const std::vector<std::string> &files = {});
    ~SbarWorld();
    SbarWorld(const SbarWorld &) = delete;
    SbarWorld &operator=(const SbarWorld &) = delete;

    // Makes the frame: its height (width by the widescreen setting), pixels
    // past the width in each row, and the colour depth.
    void Screen(int height, int widescreen = 0, int extra_pitch = 0, bool truecolor = false);

    // Palette index of a real pixel (the top byte at 32 bits).
    int Index(int x, int y) const;

    TempDir dir;
    mobj_t thing{};
    std::vector<byte> frame8;
    std::vector<pixel32_t> frame32;
    pixel32_t colors[256];

  private:
    // The shade tables of a renderer an earlier test started (for its own
    // data), hidden while this world draws: it starts none.
    byte **colormaps_ = nullptr;
    pixel32_t **colormaps32_ = nullptr;
    ScreenSizeKept kept_size_; // Screen sets one
};

} // namespace kvtest
