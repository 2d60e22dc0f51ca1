// A menu world for the menu tests: a WAD with the menu pictures, the small
// font glyphs, the skull, thermometer, border and box pictures; a 320 x 200
// 8-bit frame; the menu bindings on fixed keys; a recording of the menu
// sounds and of every shadowed patch drawn; and save files built in code.
// The screen size it sets is put back when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/d_event.h"
#include "core/v_patch.h"
#include "core/kv_types.h"
#include "screens/st_sbardef.h"
#include "support/input_keys.h"
#include "support/screen_size_kept.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace kvtest
{

// Keys the fixture binds to the menu actions.
constexpr int MKEY_UP = 173, MKEY_DOWN = 175, MKEY_LEFT = 172, MKEY_RIGHT = 174;
constexpr int MKEY_BACKSPACE = 127, MKEY_ENTER = 13, MKEY_ESCAPE = 27, MKEY_DELETE = 200;
// Mouse button 0 confirms.
constexpr int MBUTTON_LEFT = 0;

// One shadowed patch drawn (V_DrawPatchShadowed), in call order.
struct DrawnPatch
{
    int x, y;
    const patch_t *patch;
    const byte *translation;
};

// Recorded by the test program's own shadowed-patch call.
extern std::vector<DrawnPatch> drawn_patches;
// Recorded menu sounds: (sound, fallback).
extern std::vector<std::pair<int, int>> menu_sounds;

// Width of the fixture's small-font glyph of character c (33..127).
int GlyphWidth(int c);

struct MenuWorld
{
    // lumps_without: picture names left out of the WAD; extra: lumps added.
    explicit MenuWorld(const std::vector<std::string> &lumps_without = {}, const std::vector<Lump> &extra = {});
    ~MenuWorld();
    MenuWorld(const MenuWorld &) = delete;
    MenuWorld &operator=(const MenuWorld &) = delete;

    // Sets the responders' event and hands it to M_Responder.
    bool Send(const event_t &ev);
    bool Key(int key);
    bool Text(int ch);
    // The glyph patch of a small-font character, the picture of a lump.
    const patch_t *Glyph(int c) const;
    const patch_t *Picture(const char *name) const;
    // Characters drawn by the recorded calls, as text (unknown patches '?').
    std::string DrawnText() const;

    TempDir dir;
    hudfont_t font{};
    std::vector<byte> frame;

  private:
    SavedInputs saved_;
    ScreenSizeKept kept_size_;
};

// Save files in their three forms.
std::vector<uint8_t> JsonSave(const std::string &description, const std::string &snapshot_base64);
std::vector<uint8_t> CompressedSave(const std::vector<uint8_t> &json, uint32_t claimed = 0);
std::vector<uint8_t> BinarySave(const std::string &description, size_t body, bool with_snapshot);
// base64 of n bytes of the pattern i & 255.
std::string Base64Image(size_t n);

} // namespace kvtest
