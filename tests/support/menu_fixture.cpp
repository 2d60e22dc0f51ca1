// The menu world of the menu tests (see menu_fixture.h).
#include "support/menu_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/i_video.h"
#include "frame/m_input.h"
#include "frame/m_settings.h"
#include "menus/m_menu.h"
#include "screens/hu_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "saves/g_demo.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/v_screen.h"
#include "support/lump_directory.h"

namespace kvtest
{

// Emptied at the end of the MenuWorld constructor; DrawnText turns the entries back into
// characters.
std::vector<DrawnPatch> drawn_patches;
std::vector<std::pair<int, int>> menu_sounds;

namespace
{

// The save_folder hook is a plain function without an object, so the path lives here, where the
// pointer from SaveFolder stays valid after the call.
std::string menu_save_folder;
// The hooks as they were before a MenuWorld replaced them. There is one slot, so worlds must live
// one after another, not nested.
frame_hooks_t menu_saved_hooks;

void RecordSound(int sound, int fallback)
{
    menu_sounds.emplace_back(sound, fallback);
}

const char *SaveFolder(void)
{
    return menu_save_folder.c_str();
}

const char *SavePrefix(void)
{
    return "kestsav";
}

void NoSensors(bool) {}
void NoTextInput(bool) {}
void NoClearInput(void) {}
void NoScreenshot(bool) {}
void NoTitle(void) {}
void NoSlowMotion(void) {}
bool PerDataset(void)
{
    return false;
}

// Starts no level: it stores the choice in the game's globals, where a test can read back skill,
// episode and map after walking the menus.
void RecordNewGame(int skill, int episode, int map)
{
    d_skill = static_cast<skill_t>(skill);
    gameaction = GAMEACTION_NEW_GAME;
    gameepisode = episode;
    gamemap = map;
}

std::vector<uint8_t> SolidPatch(int w, int h, int color)
{
    return MakePatch(w, h, std::vector<int>(static_cast<size_t>(w) * h, color));
}

const char *const menu_pictures[] = {
    "M_NGAME",  "M_OPTION", "M_LOADG",  "M_SAVEG",  "M_RDTHIS", "M_QUITG",  "M_EPI1",   "M_EPI2",   "M_EPI3",
    "M_EPI4",   "M_JKILL",  "M_ROUGH",  "M_HURT",   "M_ULTRA",  "M_NMARE",  "M_CSTSKL", "M_SFXVOL", "M_MUSVOL",
    "M_SVOL",   "M_EPISOD", "M_NEWG",   "M_SKILL",  "M_OPTTTL", "M_SKULL1", "M_SKULL2", "M_THERML", "M_THERMM",
    "M_THERMR", "M_THERMO", "M_LSLEFT", "M_LSCNTR", "M_LSRGHT", "M_VBOX",   "M_VARK",   "HELP",     "HELP1",
    "HELP2",
    // The options screens: the restore-defaults button, the palette preview
    // and the crosshair pictures.
    "M_BUTT1",  "M_BUTT2",  "KT_PALBG", "KT_PALET", "CROSSHLB", "CROSSAMB", "CROSSIL",  "CROSSIR",  "CROSS00",
    "CROSS01",  "CROSS02",  "CROSS03",  "CROSS04",  "CROSS05",  "CROSS06",  "CROSS07",  "CROSS08"};

} // namespace

// Widths run from 5 to 8 with the character code, so text measured with the wrong glyphs comes out
// a different length: 'A' (65) is 6 wide, 'C' (67) is 8.
int GlyphWidth(int c)
{
    return 5 + c % 4;
}

// Builds the world in dependency order: the lumps are loaded before the font caches its patches,
// the resolution is set before the frame is sized from it, and the hooks and game state are in
// place before M_Init runs.
MenuWorld::MenuWorld(const std::vector<std::string> &lumps_without, const std::vector<Lump> &extra)
{
    std::vector<Lump> lumps;
    // Each picture kept gets the next colour. A name in lumps_without uses none up, so the
    // pictures after it shift down by one.
    int color = 20;
    for (const char *name : menu_pictures)
    {
        bool skip = false;
        for (const std::string &s : lumps_without)
        {
            skip = skip || s == name;
        }
        if (!skip)
        {
            lumps.push_back({name, SolidPatch(16, 8, color++)});
        }
    }
    // Glyphs cover codes 33 to 127, with three-digit names such as STCFN033, and each is filled
    // with its own code as colour. The space has no glyph.
    for (int c = 33; c <= 127; c++)
    {
        char name[32];
        std::snprintf(name, sizeof name, "STCFN%03d", c);
        lumps.push_back({name, SolidPatch(GlyphWidth(c), 7, c)});
    }
    lumps.insert(lumps.end(), extra.begin(), extra.end());
    LoadWad(dir.File("menus.wad"), lumps, true);

    font.name = const_cast<char *>("test");
    font.stem = const_cast<char *>("STCFN");
    for (int c = 33; c <= 127; c++)
    {
        char name[32];
        std::snprintf(name, sizeof name, "STCFN%03d", c);
        // The table starts at '!', so code c sits at c - 33. These pointers also identify the
        // glyphs in DrawnText, hence the static tag that keeps them cached.
        font.characters[c - 33] = V_CachePatchNum(W_GetNumForName(name), TAG_STATIC);
    }
    stcfnt = &font;
    menu_font_kerning = 0;
    hud_menu_allow_lowercase = 0;

    ResetResolution(200);
    // Sized from the pitch that ResetResolution has just set up. dest_screen points into this
    // vector, so it must not be resized while the world lives.
    frame.assign(static_cast<size_t>(video.pitch) * video.height, 0);
    dest_screen = frame.data();
    linesize = video.pitch;
    V_SelectDepth(false);

    // Static, so the colour pointers stay valid after the world is gone. The contents are all
    // zero, but each colour has its own address and can be told apart by pointer.
    static byte tables[CR_NONE][256];
    for (int i = 0; i < CR_NONE; i++)
    {
        colrngs[i] = tables[i];
    }
    cr_gold = colrngs[CR_GOLD];
    cr_red = colrngs[CR_RED];
    cr_black = colrngs[CR_BLACK];
    static byte bright[256];
    cr_bright = bright;

    ClearAllInputs();
    BindKey(input_menu_up, MKEY_UP);
    BindKey(input_menu_down, MKEY_DOWN);
    BindKey(input_menu_left, MKEY_LEFT);
    BindKey(input_menu_right, MKEY_RIGHT);
    BindKey(input_menu_backspace, MKEY_BACKSPACE);
    BindKey(input_menu_enter, MKEY_ENTER);
    InputAdd(input_menu_enter, INPUT_MOUSE_BUTTON, MBUTTON_LEFT);
    BindKey(input_menu_escape, MKEY_ESCAPE);
    BindKey(input_menu_clear, MKEY_DELETE);

    // Must come before the assignments below, or the destructor would put the test hooks back.
    menu_saved_hooks = frame_hooks;
    menu_save_folder = dir.path;
    frame_hooks.save_folder = SaveFolder;
    frame_hooks.savegame_prefix = SavePrefix;
    frame_hooks.menu_sensors = NoSensors;
    frame_hooks.text_input = NoTextInput;
    frame_hooks.clear_input = NoClearInput;
    frame_hooks.screenshot = NoScreenshot;
    frame_hooks.start_title = NoTitle;
    frame_hooks.end_slow_motion = NoSlowMotion;
    frame_hooks.saves_per_dataset = PerDataset;
    frame_hooks.new_game = RecordNewGame;
    M_StartMenuSound = RecordSound;

    MN_ResetMenuTables();
    gamemode = GAMEMODE_REGISTERED;
    gameversion = GAMEVERSION_ULTIMATE;
    gamestate = GAMESTATE_DEMOSCREEN;
    gameaction = GAMEACTION_NONE;
    netgame = demorecording = demoplayback = usergame = 0;
    autosave = 0;
    quit_prompt = 1;
    menu_input = 3;
    video.wide_delta = 0;
    // The options screens bind their rows to the whole registry.
    if (!defaults)
    {
        // The destructor leaves the registry alone, so a later world in the same process finds it
        // and skips this.
        M_InitConfig();
    }
    M_Init();
    // Cleared last, so nothing recorded during the set-up counts towards a test.
    drawn_patches.clear();
    menu_sounds.clear();
}

// stcfnt and dest_screen point into members of this object, so they are nulled before those
// members are destroyed.
MenuWorld::~MenuWorld()
{
    MN_ResetMenuTables();
    frame_hooks = menu_saved_hooks;
    stcfnt = nullptr;
    event = nullptr;
    dest_screen = nullptr;
    W_ResetDirectory();
}

// The global event is set only for the length of the call, since ev may be a temporary, as it is
// from Key and Text. Returns whether the menu took the event.
bool MenuWorld::Send(const event_t &ev)
{
    event = &ev;
    const bool eaten = M_Responder(&ev);
    event = nullptr;
    return eaten;
}

bool MenuWorld::Key(int key)
{
    return Send(event_t{EVENT_KEY_DOWN, key, 0, 0, 0});
}

bool MenuWorld::Text(int ch)
{
    return Send(event_t{EVENT_TEXT, ch, 0, 0, 0});
}

// c must lie in 33 to 127; the index is not checked.
const patch_t *MenuWorld::Glyph(int c) const
{
    return font.characters[c - 33];
}

const patch_t *MenuWorld::Picture(const char *name) const
{
    return V_CachePatchNum(W_GetNumForName(name), TAG_CACHE);
}

// Matches each drawn patch to the font by pointer, in drawing order. A patch that is not a glyph,
// such as a menu picture, gives '?', the same as a real question mark.
std::string MenuWorld::DrawnText() const
{
    std::string text;
    for (const DrawnPatch &d : drawn_patches)
    {
        char c = '?';
        for (int i = 33; i <= 127; i++)
        {
            if (font.characters[i - 33] == d.patch)
            {
                c = static_cast<char>(i);
            }
        }
        text += c;
    }
    return text;
}

// The strings go in unescaped, so they must hold no quotes or backslashes. The level object
// carries a savedescription of its own even when description is empty, which shows whether a
// reader confuses the nested key with the top-level one. The data ends in a zero byte.
std::vector<uint8_t> JsonSave(const std::string &description, const std::string &snapshot_base64)
{
    std::string text = "{\"version\": 1";
    if (!description.empty())
    {
        text = "{\"savedescription\": \"" + description + "\", \"version\": 1";
    }
    if (!snapshot_base64.empty())
    {
        text += ", \"snapshot\": \"" + snapshot_base64 + "\"";
    }
    text += ", \"level\": {\"savedescription\": \"nested\", \"things\": [1, 2, 3]}}";
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Writes a four-byte length, low byte first, then the zlib stream: 300 gives 2C 01 00 00. A
// nonzero claimed replaces the true length, for headers that disagree with the data; 0 means the
// true one.
std::vector<uint8_t> CompressedSave(const std::vector<uint8_t> &json, uint32_t claimed)
{
    uLongf size = compressBound(json.size());
    std::vector<uint8_t> out(4 + size);
    EXPECT_EQ(compress(out.data() + 4, &size, json.data(), json.size()), Z_OK);
    // compress has replaced size with the bytes really written, so the unused part of the bound is
    // cut off.
    out.resize(4 + size);
    const uint32_t length = claimed ? claimed : static_cast<uint32_t>(json.size());
    for (int i = 0; i < 4; i++)
    {
        out[i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return out;
}

// Lays out the description, a zero byte, body bytes of 0x55 and, if asked, the marker and 64,000
// image bytes. "abc" with a body of 10 takes 14 bytes, or 64,034 with the snapshot.
std::vector<uint8_t> BinarySave(const std::string &description, size_t body, bool with_snapshot)
{
    std::vector<uint8_t> data(description.begin(), description.end());
    data.push_back(0);
    data.resize(data.size() + body, 0x55);
    if (with_snapshot)
    {
        // Nineteen characters and the terminator fill the array exactly, and all 20 bytes are
        // written.
        const char marker[20] = "rerOviduda_snapshot";
        data.insert(data.end(), marker, marker + 20);
        for (int i = 0; i < 64000; i++)
        {
            data.push_back(static_cast<uint8_t>(i & 255));
        }
    }
    return data;
}

// Encodes n bytes of the same 0 to 255 ramp that BinarySave writes as its image. For n = 4 the
// groups 0, 1, 2 and 3 give "AAECAw==".
std::string Base64Image(size_t n)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < n; i += 3)
    {
        const uint32_t a = i & 255, b = (i + 1) & 255, c = (i + 2) & 255;
        // Bytes past n count as zero here, and their output characters become '=' below. 64,000
        // leaves one byte in the last group, so that text ends in "==".
        const uint32_t v = (a << 16) | ((i + 1 < n ? b : 0) << 8) | (i + 2 < n ? c : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < n ? alphabet[v & 63] : '=';
    }
    return out;
}

} // namespace kvtest
