// An intermission world for the intermission's tests and benchmark: the
// status bar world (palette, small font, faces, a frame of chosen size and
// depth) plus the intermission's picture set made in code, every picture in
// a colour of its own so that a test can read back what was drawn, four
// players, a filled intermission record and a recorder of the hand-over to
// the next level.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "screens/wi_stuff.h"
#include "support/sbar_world.h"
#include "support/wad_builder.h"

namespace kvtest
{

// Palette indices of the pictures.  Digits, colon, minus, percent and the
// "sucks" picture start with one column of WI_EDGE so that neighbouring
// glyphs of the same colour stay apart.
constexpr int WI_EDGE = 199;
constexpr int WI_DIGIT = 200;   // digit d: WI_DIGIT + d
constexpr int WI_COLON = 210;
constexpr int WI_MINUS = 211;
constexpr int WI_PERCENT = 212;
constexpr int WI_SUCKS = 213;
constexpr int WI_SPLAT = 214;
constexpr int WI_YAH = 215;
constexpr int WI_MAP = 160;     // "WIMAP<e>": WI_MAP + e; "INTERPIC": WI_MAP + 3
constexpr int WI_ANIM = 170;    // built-in animation frame k: WI_ANIM + k
constexpr int WI_LABEL = 190;
constexpr int WI_PLAYER = 193;

// The picture set ("WIMINUS" only when minus is set).
std::vector<Lump> IntermissionLumps(bool minus = true);

struct IntermissionWorld : SbarWorld
{
    // extra: lumps added after the picture set (replacing same names);
    // files: data files loaded after the base data file; definition: the
    // status bar's (empty: the resource package's).
    explicit IntermissionWorld(const std::vector<Lump> &extra = {}, bool minus = true,
                               const std::vector<std::string> &files = {},
                               const std::string &definition = SbarFixtureDef());
    ~IntermissionWorld();

    // The row of real pixels y read as glyphs: digits, ':', '-', '%' and
    // 'S' for "sucks", from left to right.
    std::string Glyphs(int y) const;
    // Runs n intermission tics.
    void Tics(int n);
    // Finished and all values shown: the intermission begun and a press.
    void Accelerate(void);

    // The real pixels the HUD's level time and command history change over
    // the intermission (drawn with the display settings time and history
    // against a frame drawn with both off), with the colour under each.
    struct Changed
    {
        std::vector<std::pair<int, int>> pixels; // x, y
        std::vector<int> under;
    };
    Changed WidgetPixels(int time, int history);
    // What is wrong, read from the frames, with the level time and the
    // command history over the statistics page (empty when nothing): each
    // must change pixels of the background colours alone, the two share no
    // pixel, the time's first glyph must stand at the screen's left edge
    // (moved left by the widescreen shift; on row time_row unless that is
    // -1), and the history must show the lines it keeps (at least one)
    // whole, together.  Leaves both widgets on.
    std::string WidgetsProblem(const std::vector<int> &background, int time_row = -1);
    // Number of hand-overs to the next level so far.
    static int world_done;

    void (*saved_world_done)(void);
    std::vector<std::pair<int *, int>> saved_settings;
};

} // namespace kvtest
