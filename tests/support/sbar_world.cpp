// The status bar world (see the header).
#include "support/sbar_world.h"
#include "support/blend_tables.h"
#include "support/hud_fixture.h"
#include "screens/am_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "actors/p_player.h"
#include "actors/p_user.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_main.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_sbardef.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/p_records.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "support/level_memory.h"
#include "support/lump_directory.h"
#include "support/sbardef_builder.h"
#include "render/r_settings.h"
#include "actors/p_deh.h"

namespace kvtest
{

namespace
{

// A w x h picture: a frame of index a around a fill of index b, with a
// diagonal of a so that flips and offsets show.
std::vector<uint8_t> Picture(int w, int h, int a, int b, int left = 0, int top = 0)
{
    // Pixels are kept row by row, so (x, y) stands at y * w + x.
    std::vector<int> pixels((size_t)w * h);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            // In a 6 x 8 picture with a = 10 and b = 11, the pixel (2, 2) is 10 and (3, 2) is 11.
            // A horizontal flip swaps the two, which a plain frame would not show.
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y;
            pixels[(size_t)y * w + x] = edge ? a : b;
        }
    }
    return MakePatch(w, h, pixels, left, top);
}

// The fixture definitions refer to these lumps by name (STBAR, KEY1, ANIM1 and so on), so a lump
// renamed here must be renamed there as well.
std::vector<Lump> BaseLumps(void)
{
    std::vector<Lump> lumps = {{"PLAYPAL", MakePlaypal(14)}, {"STTNUM0", Picture(6, 8, 10, 11)}};
    // Counts the names in the order StatusBarFaceNames gives them, and the colours below depend on
    // that order.
    int n = 0;
    for (const std::string &name : StatusBarFaceNames())
    {
        const bool background = name.compare(0, 4, "STFB") == 0;
        // A background at position 42 gets frame 60 and fill 64, and the next one 61 and 65. Faces
        // wrap at 50, so frames stay within 100 to 149 and fills within 150 to 199: position 57
        // gives 107 and 157.
        lumps.push_back({name, background ? Picture(26, 30, 60 + (n - 42), 64 + (n - 42)) : Picture(24, 29, 100 + n % 50, 150 + n % 50)});
        n++;
    }
    lumps.push_back({"STBAR", Picture(320, 32, 30, 40)});
    lumps.push_back({"brdr_b", Picture(8, 8, 20, 21)});
    for (int d = 0; d < 10; d++)   // the automap's mark numbers (the minimap starts it)
    {
        // Frame and fill are the same index, so a mark number is one solid colour and any pixel of
        // it tells the digit: 203 is a 3.
        lumps.push_back({"AMMNUM" + std::to_string(d), Picture(4, 6, 200 + d, 200 + d)});
    }
    lumps.push_back({"KEY1", Picture(7, 5, 70, 71)});
    lumps.push_back({"KEY2", Picture(7, 5, 72, 73)});
    lumps.push_back({"ANIM1", Picture(10, 10, 80, 81)});
    lumps.push_back({"ANIM2", Picture(10, 10, 82, 83)});
    std::vector<Lump> glyphs = SampleSbarDefGlyphs();
    lumps.insert(lumps.end(), glyphs.begin(), glyphs.end());
    // Makes STCFN033 to STCFN095, the small font that does not come from a definition.
    glyphs = HudFontGlyphs("STCFN", 33, 95, 4, 7);
    lumps.insert(lumps.end(), glyphs.begin(), glyphs.end());
    // Flats are looked up between these two markers, so a new flat must be added before F_END.
    lumps.push_back({"F_START", {}});
    lumps.push_back({"FLOOR7_2", MakeFlat(90)});
    lumps.push_back({"GRNROCK", MakeFlat(110)});
    lumps.push_back({"F_END", {}});
    return lumps;
}

// Settings the bar reads, at their configured defaults.
struct Setting
{
    int *variable;
    int value;
};

// One list for the whole file, filled by SetDefaults and read back by the destructor of SbarWorld,
// so it serves one world at a time.
std::vector<std::pair<int *, int>> saved_settings;

void SetDefaults(void)
{
    const Setting settings[] = {
        {&health_red, 25},        {&health_yellow, 50},       {&health_green, 100},    {&armor_red, 25},
        {&armor_yellow, 50},      {&armor_green, 100},        {&ammo_red, 25},         {&ammo_yellow, 50},
        {&hud_armor_type, 1},     {&sts_show_berserk, 1},     {&hud_blink_keys, 1},    {&hud_crosshair, 1},
        {&hud_crosshair_color, 2}, {&hud_crosshair_target_color, 9}, {&hud_crosshair_tran_pct, 100},
        {&weapon_carousel, 1},    {&carousel_fadeout, 1},     {&screenblocks, 10},     {&palette_changes, 1},
        {&deh_max_health, 100},   {&hud_animated_counts, 0},  {&sts_colored_numbers, 0}, {&st_solidbackground, 0},
        {&message_centered, 0},   {&minimap, 1},              {&automapactive, 0},     {&automapoverlay, 0},
        {&hud_menu_shadows, 1},
    };
    // Values of an earlier world must not stay here, or the destructor would write them back as
    // well.
    saved_settings.clear();
    for (const Setting &s : settings)
    {
        // The old value is read before the default is stored over it.
        saved_settings.emplace_back(s.variable, *s.variable);
        *s.variable = s.value;
    }
}

} // namespace

std::string SbarDefWith(const std::vector<std::string> &bars)
{
    std::string list;
    for (const std::string &bar : bars)
    {
        // The comma goes before each bar but the first, so two bars give "A,B" and no bars give an
        // empty array, which is still valid JSON.
        list += (list.empty() ? "" : ",") + bar;
    }
    return JsonLump("statusbar", "1.2.0",
                    R"({"numberfonts": [{"name": "Num", "stem": "TN", "type": 1}],
                        "hudfonts": [{"name": "Text", "stem": "TF", "type": 2}],
                        "statusbars": [)" +
                        list + "]}");
}

std::string SbarFixtureDef()
{
    return SbarDefWith({
        R"({"height": 32, "fullscreenrender": false, "name": "Bar", "children": [
             {"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "STBAR"}},
             {"number": {"x": 44, "y": 3, "alignment": 2, "font": "Num", "type": 4, "param": 0, "maxlength": 3}},
             {"percent": {"x": 90, "y": 3, "alignment": 2, "font": "Num", "type": 0, "param": 0, "maxlength": 3}},
             {"percent": {"x": 221, "y": 3, "alignment": 2, "font": "Num", "type": 1, "param": 0, "maxlength": 3}},
             {"facebackground": {"x": 143, "y": 1, "alignment": 0}},
             {"face": {"x": 143, "y": 0, "alignment": 0}},
             {"list": {"x": 239, "y": 3, "alignment": 0, "horizontal": false, "spacing": 1,
                       "children": [{"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "KEY1"}},
                                    {"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "KEY2"}}]}},
             {"string": {"x": 300, "y": 20, "alignment": 2, "font": "Text", "type": 0, "data": "A\u001b5BC\u001b/D"}},
             {"component": {"x": 0, "y": -168, "alignment": 64, "font": "Text", "type": "message"}}
           ]})",
        R"({"height": 0, "fullscreenrender": true, "name": "Full", "children": [
             {"animation": {"x": 2, "y": 198, "alignment": 8,
                            "frames": [{"lump": "ANIM1", "duration": 0.25}, {"lump": "ANIM2", "duration": 1}]}},
             {"percent": {"x": 50, "y": 190, "alignment": 1, "font": "Num", "type": 0, "param": 0, "maxlength": 3}},
             {"carousel": {"x": 160, "y": 18, "alignment": 1}},
             {"minimap": {"x": 8, "y": 8, "alignment": 0, "width": 80, "height": 60, "scale": 0.5,
                          "background": 2}}
           ]})",
    });
}

void KeshudLayout(const std::vector<std::string> &lines)
{
    ST_KeshudInstallDefaults();
    // The defaults are installed first and their picture names dropped afterwards, so that only
    // the given lines can name a picture. Each pointer is set to null once freed, so nothing later
    // reads or frees the old name again.
    for (char *&name : keshud.patch_name)
    {
        free(name);
        name = nullptr;
    }
    for (const std::string &line : lines)
    {
        M_KeshudParseOption(line.c_str());
    }
}

SbarWorld::SbarWorld(const std::string &definition, const std::vector<Lump> &extra,
                     const std::vector<std::string> &files)
{
    // Runs before anything else here, so that the values recorded are those from before this
    // world. The steps below already depend on the defaults.
    SetDefaults();
    std::vector<Lump> lumps = BaseLumps();
    // Without a definition the lump is left out altogether, which is not the same as an empty
    // SBARDEF.
    if (!definition.empty())
    {
        lumps.push_back({"SBARDEF", Bytes(definition)});
    }
    // A replacement keeps the place of the lump it replaces: an extra GRNROCK stays between the
    // flat markers, while a new name goes after F_END. As the definition is already in the list,
    // an extra SBARDEF takes its place.
    for (const Lump &lump : extra)
    {
        bool replaced = false;
        for (Lump &have : lumps)
        {
            if (have.name == lump.name)
            {
                have = lump;
                replaced = true;
            }
        }
        if (!replaced)
        {
            lumps.push_back(lump);
        }
    }
    WriteFile(dir.File("base.wad"), BuildWad(lumps, true));
    // The caller's files follow the base file in load order.
    std::vector<std::string> paths = {dir.File("base.wad")};
    paths.insert(paths.end(), files.begin(), files.end());
    LoadPackageAnd(paths);
    // The blends (the minimap's smooth lines) and the automap's colours
    // follow this world's palette.
    FillBlendTables(MakePlaypal(14).data());
    AM_ApplyColors();
    V_InitColorTranslation();

    // All player slots are emptied, so that no player of an earlier test counts as present or
    // keeps a pointer to a freed thing.
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        players[i] = player_t{};
        playeringame[i] = 0;
    }
    playeringame[0] = 1;
    consoleplayer = displayplayer = 0;
    // The player and the thing point at each other, and the thing is a member of this object. The
    // link holds only while the object stays where it is, and the destructor cuts it.
    players[0].mo = &thing;
    players[0].health = 100;
    players[0].readyweapon = WP_PISTOL;
    players[0].pendingweapon = WP_NOCHANGE;
    players[0].weaponowned[WP_FIST] = players[0].weaponowned[WP_PISTOL] = 1;
    players[0].ammo[AMMO_CLIP] = 50;
    players[0].maxammo[AMMO_CLIP] = 200;
    thing.health = 100;
    thing.player = &players[0];
    gamestate = GAMESTATE_LEVEL;

    // The bar starts on a frame of 200 rows at 8 bits. A test that wants another calls Screen
    // again later, which sizes the buffers and sets the pointers anew.
    Screen(200);
    sbardef = nullptr;
    // -1 matches no bar, so the first bar chosen counts as a change even if it has the index an
    // earlier world used last.
    oldbarindex = -1;
    statusbar = nullptr;
    // The minimap's shapes come from this world's lumps, not from whatever
    // AMAPDEF an earlier fixture left loaded.
    amdef = nullptr;
    // No renderer has started on this world's data: shading (the minimap's
    // backdrop among others) finds no tables, as in a fresh process.
    colormaps_ = colormaps;
    colormaps32_ = colormaps32;
    colormaps = nullptr;
    colormaps32 = nullptr;
    // The level has no geometry and no marks, and the minimap opens on it
    // as on a new level: an earlier level's counts may point into memory
    // already freed, and its bounds must not carry over.
    ForgetLevelGeometry();
    markpointnum = 0;
    lastlevel = lastepisode = -1;
    EndAnnouncement();
    // The view (which the minimap follows) stands where the player's thing
    // does, not where an earlier level's last frame left it.
    viewx = thing.x;
    viewy = thing.y;
    viewangle = thing.angle;
    chasexofs = chaseyofs = 0;
    // These come last because they start the bar from what is set above: the lumps, the player,
    // the frame and the cleared definition.
    ST_Init();
    ST_Start();
}

SbarWorld::~SbarWorld()
{
    AM_Stop();   // lets go of the mark numbers before their lumps go
    ST_FreeBars();
    // The crosshair's pictures are this world's lumps: a later start of a
    // level must not reload them from another directory.
    crosshair = {};
    // These globals outlive the world, so they are cleared lest a later test follow them into its
    // fonts and elements.
    stcfnt = nullptr;
    hu_font = nullptr;
    st_ammo_elem = st_message_elem = st_chat_elem = nullptr;
    st_msg_elem = st_cmd_elem = st_time_elem = nullptr;
    ST_FreeFonts();
    // Done after AM_Stop, so that a setting on the list which the shutdown changes is still put
    // back.
    for (auto &[variable, value] : saved_settings)
    {
        *variable = value;
    }
    // Drops the pointer to thing, which goes with this object.
    players[0] = player_t{};
    colormaps = colormaps_;
    colormaps32 = colormaps32_;
    // The frame buffers are members and are freed right after this body, so no global may keep
    // pointing into them.
    dest_screen = nullptr;
    dest_screen32 = nullptr;
    I_VideoBuffer = nullptr;
    I_VideoBuffer32 = nullptr;
    // Comes after the calls that let go of lumps, and before the member dir, with base.wad in it,
    // is destroyed.
    W_ResetDirectory();
}

void SbarWorld::Screen(int height, int ws, int extra_pitch, bool truecolor)
{
    // The widescreen and aspect settings must be in place before ResetResolution, which works out
    // the width from them.
    widescreen = ws;
    correct_aspect_ratio = 0;
    unscaled_actualheight = 200;
    ResetResolution(height);
    // Set after ResetResolution, which would otherwise put its own pitch back. With a width of 320
    // and 16 extra pixels the pitch is 336 and row 2 starts at 672, so code that steps rows by the
    // width shows up.
    video.pitch = video.width + extra_pitch;
    linesize = video.pitch;
    for (int i = 0; i < 256; i++)
    {
        // The top byte holds the index, for Index to read back, and the low bytes give each index
        // its own colour. Index 2 becomes 0x02060A0E. For 255 the product needs more than 24 bits,
        // and the mask keeps the excess out of the index byte: 0xFF0201F9.
        colors[i] = (pixel32_t(i) << 24) | ((pixel32_t(i) * 0x030507u) & 0xFFFFFFu);
    }
    palcolors = colors;
    // Only the buffer of the chosen depth gets pixels, and the other is emptied and its pointer
    // left null. The pointers are taken after both assigns because assign may move the memory.
    frame8.assign(truecolor ? 0 : (size_t)video.pitch * video.height, 0);
    frame32.assign(truecolor ? (size_t)video.pitch * video.height : 0, colors[0]);
    truecolor_rendering = truecolor;
    I_VideoBuffer = truecolor ? nullptr : frame8.data();
    I_VideoBuffer32 = truecolor ? frame32.data() : nullptr;
    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    // The drawing routines for the depth are chosen here, so they must agree with the buffer that
    // was just made.
    V_SelectDepth(truecolor);
    AM_SelectDepth(truecolor);
    // The view takes the full base width and the rows above the bar: with 200 rows and a 32-row
    // bar it is 168 high.
    scaledviewx = scaledviewy = 0;
    scaledviewwidth = video.base_width;
    scaledviewheight = SCREENHEIGHT - st_height;
    // The new buffer is blank, so the bar's background has to be drawn again.
    st_refresh_background = 1;
}

int SbarWorld::Index(int x, int y) const
{
    // Rows are stepped by the pitch and not the width: at a pitch of 336, (5, 2) is pixel 677. At
    // 32 bits the result is exact for pixels taken unblended from colors.
    const size_t at = (size_t)y * video.pitch + x;
    return truecolor_rendering ? int(frame32[at] >> 24) : frame8[at];
}

} // namespace kvtest
