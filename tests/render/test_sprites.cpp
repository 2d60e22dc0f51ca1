// Sprites: the frame tables built from lump names (directions, mirrored
// pairs, the newest lump winning, missing frames and bad names), and whole
// frames of a built level with things in it: the picture chosen for each of
// eight viewing directions, mirrored pictures on screen, a thing clipped by
// a step in front of it and by a masked middle texture, translucent things
// and floor shadows, the same picture on every run, and a quit signalled
// while the sprites are drawn ending the frame.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "state/p_fieldrange.h"
#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_plane.h"
#include "render/r_segs.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "screens/st_stuff.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/kept_value.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"

namespace
{

using kvtest::Lump;

// A picture w x h of one colour, with its first column in another colour
// (so that mirroring shows), standing on its origin.
Lump Picture(const std::string &name, int w, int h, int colour, int first_column)
{
    std::vector<int> pixels((size_t)(w * h), colour);
    for (int y = 0; y < h; y++)
        pixels[(size_t)(y * w)] = first_column;
    return {name, kvtest::MakePatch(w, h, pixels, w / 2, h)};
}

// The sprite names of the tests, in place of the game's table.
struct SpriteNames
{
    char **saved_names = nullptr;
    int saved_count = 0;
    std::vector<std::string> names;
    std::vector<char *> table;

    void Install(const std::vector<std::string> &list)
    {
        saved_names = sprnames;
        saved_count = num_sprites;
        names = list;
        table.clear();
        for (std::string &n : names)
            table.push_back(n.data());
        table.push_back(nullptr);
        sprnames = table.data();
        num_sprites = (int)names.size();
    }
    void Restore()
    {
        sprnames = saved_names;
        num_sprites = saved_count;
    }
};

// The tables for the installed names and the alternative names after
// them, as the play loop's start-up asks for them.
void BuildSpriteTables()
{
    std::vector<const char *> list;
    for (int i = 0; i < num_sprites; i++)
        list.push_back(sprnames[i]);
    for (const char *name : alt_sprite_names)
        list.push_back(name);
    list.push_back(nullptr);
    R_InitSpriteDefs(list.data());
}

void ResetSpriteTables()
{
    sprites = nullptr;
    have_crouch_sprites = 0;
}

// --- Frame tables.

struct SpriteDefs : ::testing::Test
{
    kvtest::TempDir dir;
    SpriteNames names;
    void SetUp() override
    {
        ResetSpriteTables();
        names.Install({"SPRT", "PLAY", "ROTS"});
    }
    void TearDown() override
    {
        ResetSpriteTables();
        names.Restore();
        W_ResetDirectory();
    }
    void Build(const std::vector<std::string> &lumps)
    {
        std::vector<Lump> all = {{"S_START", {}}};
        int colour = 1;
        for (const std::string &n : lumps)
            all.push_back(Picture(n, 2, 2, colour++, 0));
        all.push_back({"S_END", {}});
        kvtest::LoadWad(dir.File("sprites.wad"), all);
        R_InitSpriteLumps();
        BuildSpriteTables();
    }
    int RelLump(const char *name) { return W_CheckNumForName(name, LUMPNS_SPRITES) - firstspritelump; }
};

TEST_F(SpriteDefs, TablesFromLumpNames)
{
    Build({"SPRTA0", "SPRTB0", "SPRTC0", "SPRTD0", "SPRTA0", "ROTSA1", "ROTSA2A8", "ROTSA3", "ROTSA4", "ROTSA5",
           "ROTSA6", "ROTSA7", "ROTS^0"});
    const int first_a = W_CheckNumForName("S_START", LUMPNS_GLOBAL) + 1 - firstspritelump;
    const int last_a = first_a + 4;

    SCOPED_TRACE("an add-on frame A replaces only frame A");
    ASSERT_EQ(sprites[0].numframes, 4);
    for (int r = 0; r < 8; r++)
        EXPECT_EQ(sprites[0].spriteframes[0].lump[r], last_a);
    EXPECT_EQ(sprites[0].spriteframes[0].rotate, 0);
    EXPECT_EQ(sprites[0].spriteframes[1].lump[0], first_a + 1);

    SCOPED_TRACE("a sprite without lumps has no frames; no crouch sprites");
    EXPECT_EQ(sprites[1].numframes, 0);
    EXPECT_EQ(have_crouch_sprites, 0);

    SCOPED_TRACE("A2A8 fills direction 2 plain and direction 8 mirrored");
    const spriteframe_t &a = sprites[2].spriteframes[0];
    EXPECT_EQ(a.rotate, 1);
    const int pair = RelLump("ROTSA2A8");
    EXPECT_EQ(a.lump[1], pair);
    EXPECT_EQ(a.flip[1], 0);
    EXPECT_EQ(a.lump[7], pair);
    EXPECT_EQ(a.flip[7], 1);
    EXPECT_EQ(a.lump[0], RelLump("ROTSA1"));
    EXPECT_EQ(a.flip[0], 0);
    EXPECT_EQ(a.hires_lump[3], -1);

    SCOPED_TRACE("'^' stands for frame 27; the frames between stay empty");
    ASSERT_EQ(sprites[2].numframes, 28);
    EXPECT_EQ(sprites[2].spriteframes[27].lump[0], RelLump("ROTS^0"));
    EXPECT_EQ(sprites[2].spriteframes[1].rotate, -1);
    EXPECT_EQ(sprites[2].spriteframes[1].lump[0], -1);
}

TEST_F(SpriteDefs, FramesAAndCLeaveBEmpty)
{
    Build({"SPRTA0", "SPRTC0"});
    ASSERT_EQ(sprites[0].numframes, 3);
    EXPECT_EQ(sprites[0].spriteframes[1].rotate, -1);
    EXPECT_EQ(sprites[0].spriteframes[2].rotate, 0);
}

TEST_F(SpriteDefs, CrouchSpritesAreTheFirstAlternative)
{
    Build({"PLYCA0"});
    EXPECT_EQ(sprites[num_sprites].numframes, 1);
    EXPECT_EQ(have_crouch_sprites, 1);
}

TEST_F(SpriteDefs, BadNamesAreFatal)
{
    struct Case
    {
        const char *label;
        std::vector<std::string> lumps;
        const char *message;
    };
    const Case cases[] = {
        {"a direction missing", {"ROTSA1", "ROTSA2", "ROTSA3"}, "Sprite ROTS frame A is missing rotations"},
        {"a digit as frame letter", {"SPRT10"}, "Bad frame characters in lump"},
        {"a frame letter past '^'", {"SPRT_0"}, "Bad frame characters in lump"},
        {"direction 9", {"SPRTA9"}, "Bad frame characters in lump"},
        {"a mirrored pair with a direction below '0'", {"SPRTA1A/"}, "Bad frame characters in lump"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(Build(c.lumps), ::testing::ExitedWithCode(255), c.message);
    }
}

// --- Whole frames.

constexpr int THING_SPRITE_ROTS = 0, THING_SPRITE_MIRR = 1, THING_SPRITE_BLOK = 2;
constexpr int BLOK_COLOUR = 200, BLOK_EDGE = 201, TRANSLUCENT = 250;

// A hall from x 0 to 768 and y 0 to 512: the viewer's part west of x 256, a
// divider from 256 to 288 (a step 40 high, or a masked grate 32 high on
// its east face) and the far part beyond.
kvtest::MapData Hall(bool step, bool grate)
{
    kvtest::MapData map;
    kvtest::MapSector plain;
    const int near = map.AddSector(plain);
    kvtest::MapSector divider;
    divider.floor = step ? 40 : 0;
    const int mid = map.AddSector(divider);
    const int far = map.AddSector(plain);
    map.AddWall(0, 0, 0, 512, near);
    map.AddWall(0, 512, 256, 512, near);
    map.AddWall(256, 512, 256, 0, near, mid);
    map.AddWall(256, 0, 0, 0, near);
    map.AddWall(256, 512, 288, 512, mid);
    const int face = map.AddWall(288, 512, 288, 0, mid, far);
    map.AddWall(288, 0, 256, 0, mid);
    map.AddWall(288, 512, 768, 512, far);
    map.AddWall(768, 512, 768, 0, far);
    map.AddWall(768, 0, 288, 0, far);
    if (grate)
    {
        map.sides[map.lines[face].front].mid = "GRATE";
        map.lines[face].flags |= 16; // pegged to the floor
    }
    return map;
}

struct SpriteFrames : ::testing::Test
{
    // The screen's size goes back with the tables made for it, and the
    // video's clip rows, which the fixture's stand in for.
    video_t saved_video = video;
    const kvtest::Kept<int *> kept_openings{openings};
    const kvtest::Kept<int *> kept_lastopening{lastopening};
    const kvtest::Kept<int> kept_maxopenings{maxopenings};
    kvtest::TempDir dir;
    SpriteNames names;
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights, fclip, cclip, negones, clips, store, starts;
    std::vector<angle_t> rotations;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes, cached;
    std::vector<byte> frame, solid, identity, blend;
    std::vector<byte *> maps;
    mobj_t viewer{}, thing{};
    player_t saved_player{};
    int saved_shadows = 0;

    void SetUp() override
    {
        saved_player = players[consoleplayer];
        // No floor shadows but where a test asks for them.
        saved_shadows = sprite_shadows;
        sprite_shadows = sprite_shadows_on = 0;
        ResetSpriteTables();
        names.Install({"ROTS", "MIRR", "BLOK"});
        num_vissprite = 0;
        Reset();
    }
    void TearDown() override
    {
        video = saved_video;
        players[consoleplayer] = saved_player;
        sprite_shadows = saved_shadows;
        sprite_shadows_on = 0; // a frame of a later test decides again
        names.Restore();
        ResetSpriteTables();
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        ClearFrameLists();
        Z_FreeTag(TAG_VISPLANE);
        num_vissprite = 0;
        Reset();
    }
    void Reset()
    {
        xtoviewangle = linearskyangle = nullptr;
        columnofs = screenheightarray = nullptr;
        floorclip = ceilingclip = negonearray = clipbot = cliptop = openings = nullptr;
        maxopenings = 0;
        cachedheight = cacheddistance = cachedxstep = cachedystep = nullptr;
        cachedrotation = nullptr;
        spanstart = nullptr;
        ylookup = nullptr;
        yslope = nullptr;
        I_VideoBuffer = nullptr;
        dest_screen = nullptr;
        solidcol = nullptr;
        colormaps = nullptr;
        numcolormaps = 0;
        fullcolormap = nullptr;
        main_tranmap = nullptr;
        truecolor_rendering = 0;
        r_fov = 90.0f;
        custom_fov = 90;
        viewpitch = 0;
        setblocks = 10;
        widescreen = 0;
        viewplayer = nullptr;
        uncapped = 0;
        flip_levels = 0;
        strictmode = 0;
        sprite_shadows = 0;
        lowres_pixel_width = lowres_pixel_height = 1;
        gamestate = GAMESTATE_LEVEL;
        automapactive = 0;
    }

    // A 320x200 8-bit screen, light rows that keep every colour and a
    // translucency table that gives one colour.
    void Screen()
    {
        ResetResolution(200);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        xangles.assign(w + 1, 0);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        fclip.assign(w, 0);
        cclip.assign(w, 0);
        negones.assign(w, -1);
        clips.assign(2 * w, 0);
        store.assign(w * 64, 0);
        openings = store.data();
        maxopenings = (int)store.size();
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        cached.assign(4 * h, 0);
        starts.assign(h, 0);
        rotations.assign(h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        solid.assign(w, 0);
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        floorclip = fclip.data();
        ceilingclip = cclip.data();
        negonearray = negones.data();
        clipbot = clips.data();
        cliptop = clips.data() + w;
        cachedheight = cached.data();
        cacheddistance = cached.data() + h;
        cachedxstep = cached.data() + 2 * h;
        cachedystep = cached.data() + 3 * h;
        cachedrotation = rotations.data();
        spanstart = starts.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        dest_screen = frame.data();
        linesize = video.pitch;
        solidcol = solid.data();
        setblocks = 11;
        R_ExecuteSetViewSize();

        identity.resize(64 * 256);
        for (size_t i = 0; i < identity.size(); i++)
            identity[i] = (byte)(i & 255);
        maps.assign(1, identity.data());
        colormaps = maps.data();
        numcolormaps = 1;
        fullcolormap = identity.data();
        blend.assign(256 * 256, TRANSLUCENT);
        main_tranmap = blend.data();
        R_InitLightTables();
        R_SelectDepth(0, 0);
        CalculateLighting = CalculateLighting8;
        DrawVisSpriteLoop = DrawVisSpriteLoop8;
        DrawPlane = DrawPlane8;
    }

    // The hall with its textures, flats and sprites loaded and the tables
    // built.
    void Load(const kvtest::MapData &map)
    {
        std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
        for (Lump &l : kvtest::MakeTextureLumps({"WALL", "GRATE"}, 64, 32))
            lumps.push_back(l);
        lumps.push_back({"F_START", {}});
        lumps.push_back({"FLOOR", kvtest::MakeFlat(20)});
        lumps.push_back({"CEILING", kvtest::MakeFlat(60)});
        lumps.push_back({"F_END", {}});
        lumps.push_back({"S_START", {}});
        lumps.push_back(Picture("TNT1A0", 1, 1, 0, 0));
        for (int d = 1; d <= 8; d++)
            lumps.push_back(Picture("ROTSA" + std::to_string(d), 16, 56, 10 * d, 10 * d + 1));
        lumps.push_back(Picture("MIRRA1", 16, 56, 10, 11));
        lumps.push_back(Picture("MIRRA2A8", 16, 56, 20, 21));
        for (int d = 3; d <= 7; d++)
            lumps.push_back(Picture("MIRRA" + std::to_string(d), 16, 56, 10 * d, 10 * d + 1));
        lumps.push_back(Picture("BLOKA0", 16, 56, BLOK_COLOUR, BLOK_EDGE));
        lumps.push_back({"S_END", {}});
        kvtest::LoadWad(dir.File("hall.wad"), lumps);
        R_InitFlats();
        R_InitTextures();
        R_InitSpriteLumps();
        R_InitFloatTables();
        BuildSpriteTables();
        kvtest::ResetLevelMemory();
        CheckMapFormat(W_GetNumForName("MAP01"));
        LoadMap();
        // The renderer's copies of the seg geometry, as level set-up makes
        // them.
        for (int i = 0; i < numsegs; i++)
        {
            const double dx = (double)segs[i].v2->r_x - segs[i].v1->r_x;
            const double dy = (double)segs[i].v2->r_y - segs[i].v1->r_y;
            segs[i].r_length = (int32_t)(0.5 * std::sqrt(dx * dx + dy * dy));
            segs[i].r_angle = segs[i].angle;
        }
        Screen();
    }

    void Place(mobj_t &mo, int x, int y, angle_t angle)
    {
        mo.x = x << 16;
        mo.y = y << 16;
        mo.angle = angle;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        mo.z = mo.subsector->sector->floorheight;
    }

    // The thing (sprite, frame A) alone in its sector.
    void PutThing(int sprite, int x, int y, angle_t angle, uint32_t flags = 0)
    {
        thing = mobj_t{};
        thing.sprite = sprite;
        thing.frame = 0;
        thing.altsprite = thing.altframe = -1;
        thing.tint = -1;
        thing.flags = flags;
        thing.radius = 8 << 16;
        thing.height = 56 << 16;
        Place(thing, x, y, angle);
        thing.subsector->sector->thinglist = &thing;
    }

    // The frame's clearing of drawsegs and visplanes is still a stand-in
    // that does nothing: the fixture empties them before each frame.  The
    // planes of earlier frames stay allocated until the test ends.
    void ClearFrameLists()
    {
        ds_p = drawsegs;
        lastopening = openings;
        for (visplane_t *&chain : visplanes)
            chain = nullptr;
        freetail = nullptr;
        freehead = &freetail;
    }

    void Render(int x, int y, angle_t angle)
    {
        ClearFrameLists();
        Place(viewer, x, y, angle);
        player_t &player = players[consoleplayer];
        player = player_t{};
        player.mo = &viewer;
        player.viewz = viewer.z + (41 << 16);
        std::fill(frame.begin(), frame.end(), 0);
        R_RenderPlayerView(&player);
    }

    byte Pixel(int x, int y) const { return frame[(size_t)y * (size_t)video.pitch + (size_t)x]; }
    int Count(byte colour) const
    {
        int n = 0;
        for (int y = 0; y < viewheight; y++)
            for (int x = 0; x < viewwidth; x++)
                n += Pixel(x, y) == colour;
        return n;
    }
    // Rows of the column holding the colour: first and last, or -1.
    std::pair<int, int> Rows(int x, byte colour) const
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < viewheight; y++)
            if (Pixel(x, y) == colour)
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        return {top, bottom};
    }
    uint32_t Checksum() const
    {
        uint32_t h = 2166136261u;
        for (byte b : frame)
            h = (h ^ b) * 16777619u;
        return h;
    }
};

// Seen from each of eight directions around it, a thing facing east shows
// the picture of that direction (1 in front, counted anticlockwise); the
// colour of the picture is what the screen shows at the centre.
TEST_F(SpriteFrames, EachDirectionPicksItsPicture)
{
    Load(Hall(false, false));
    PutThing(THING_SPRITE_ROTS, 528, 256, 0);
    const struct
    {
        int dx, dy;
        angle_t look;
        int digit;
    } cases[] = {
        {128, 0, ANG180, 1},         {91, 91, ANG180 + ANG45, 2}, {0, 128, ANG270, 3},
        {-91, 91, ANG270 + ANG45, 4}, {-128, 0, 0, 5},             {-91, -91, ANG45, 6},
        {0, -128, ANG90, 7},          {91, -91, ANG90 + ANG45, 8},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.digit);
        Render(528 + c.dx, 256 + c.dy, c.look);
        ASSERT_EQ(num_vissprite, 1);
        EXPECT_EQ(vissprites[0].patch, W_CheckNumForName(("ROTSA" + std::to_string(c.digit)).c_str(),
                                                          LUMPNS_SPRITES) - firstspritelump);
        EXPECT_EQ(Pixel(viewwidth / 2, viewheight / 2), 10 * c.digit);
    }
}

// The picture of direction 2 is used mirrored from direction 8: its first
// column then shows on the right edge of the thing instead of the left.
TEST_F(SpriteFrames, MirroredPictures)
{
    Load(Hall(false, false));
    PutThing(THING_SPRITE_MIRR, 528, 256, 0);
    for (int mirrored : {0, 1})
    {
        SCOPED_TRACE(mirrored ? "direction 8" : "direction 2");
        if (mirrored)
            Render(528 + 91, 256 - 91, ANG90 + ANG45);
        else
            Render(528 + 91, 256 + 91, ANG180 + ANG45);
        ASSERT_EQ(num_vissprite, 1);
        EXPECT_EQ(vissprites[0].flags & VIS_MIRRORED, mirrored ? VIS_MIRRORED : 0);
        const int y = viewheight / 2;
        int left = -1, right = -1;
        for (int x = 0; x < viewwidth; x++)
            if (Pixel(x, y) == 20 || Pixel(x, y) == 21)
            {
                if (left < 0)
                    left = x;
                right = x;
            }
        ASSERT_GE(left, 0);
        EXPECT_EQ(Pixel(mirrored ? right : left, y), 21);
        EXPECT_EQ(Pixel(mirrored ? left : right, y), 20);
    }
}

// Behind a step the lower part of the thing is cut off at the step's top
// edge, and behind a grate pegged to the floor the grate covers the lower
// part; in the open the whole thing shows.
TEST_F(SpriteFrames, ThingsBehindAStepAndAGrateAreClipped)
{
    struct Case
    {
        const char *label;
        bool step, grate;
    };
    const Case cases[] = {{"open", false, false}, {"step", true, false}, {"grate", false, true}};
    int open_bottom = -1, open_top = -1;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Load(Hall(c.step, c.grate));
        PutThing(THING_SPRITE_BLOK, 528, 256, 0);
        Render(128, 256, 0);
        const auto [top, bottom] = Rows(viewwidth / 2, BLOK_COLOUR);
        ASSERT_GE(top, 0);
        if (!c.step && !c.grate)
        {
            open_top = top;
            open_bottom = bottom;
            continue;
        }
        EXPECT_EQ(top, open_top);
        EXPECT_LT(bottom, open_bottom);
        const byte covered = Pixel(viewwidth / 2, open_bottom);
        EXPECT_GE(covered, 100) << "wall texture where the thing's feet would be";
        EXPECT_LT(covered, 150);
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
    }
}

// A thing in front of the grate is drawn whole, over the grate.
TEST_F(SpriteFrames, ThingInFrontOfAGrateCoversIt)
{
    std::pair<int, int> rows[2];
    for (int grate : {0, 1})
    {
        SCOPED_TRACE(grate ? "grate" : "open");
        Load(Hall(false, grate));
        PutThing(THING_SPRITE_BLOK, 200, 256, 0);
        Render(64, 256, 0);
        rows[grate] = Rows(viewwidth / 2, BLOK_COLOUR);
        ASSERT_GE(rows[grate].first, 0);
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
    }
    EXPECT_EQ(rows[0], rows[1]);
}

// A quit signalled (SIGTERM, as the game program catches it) while the first
// of three things is drawn is answered at the frame's next step: that
// thing is finished and no other is begun.
int sprites_drawn;
drawer_func_t plain_sprite_loop;

void SignallingSpriteLoop(void)
{
    if (++sprites_drawn == 1)
    {
        raise(SIGTERM);
    }
    plain_sprite_loop();
}

void ReportSprites(void)
{
    std::fprintf(stderr, "%d of 3 things drawn\n", sprites_drawn);
    std::exit(0);
}

TEST_F(SpriteFrames, AQuitSignalledWhileThingsAreDrawnEndsTheFrame)
{
    Load(Hall(false, false));
    mobj_t things[3] = {};
    sector_t *far = nullptr;
    for (int i = 0; i < 3; i++)
    {
        mobj_t &t = things[i];
        t.sprite = THING_SPRITE_BLOK;
        t.altsprite = t.altframe = -1;
        t.tint = -1;
        t.radius = 8 << 16;
        t.height = 56 << 16;
        Place(t, 400 + 100 * i, 200 + 56 * i, 0);
        far = t.subsector->sector;
        t.sector_next = i > 0 ? &things[i - 1] : nullptr;
    }
    far->thinglist = &things[2];
    Render(128, 256, 0);
    ASSERT_EQ(num_vissprite, 3);
    EXPECT_EXIT(
        {
            I_ResetSystemState();
            kvtest::DefaultSignals();
            I_CatchQuitSignals();
            I_ArmQuitAnswer(ReportSprites);
            plain_sprite_loop = DrawVisSpriteLoop;
            DrawVisSpriteLoop = SignallingSpriteLoop;
            try
            {
                Render(128, 256, 0);
            }
            catch (const quit_unwind_t &)
            {
                I_RunQuitAnswer(); // as the main loop answers it
            }
            std::fprintf(stderr, "the frame ended whole, %d things drawn\n", sprites_drawn);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "(^|\n)1 of 3 things drawn\n");
    far->thinglist = nullptr;
}

// A translucent thing blends every pixel through the translucency table;
// with translucency off it is drawn opaque.
TEST_F(SpriteFrames, TranslucentThings)
{
    Load(Hall(false, false));
    PutThing(THING_SPRITE_BLOK, 528, 256, 0, MF_TRANSLUCENT);
    for (int on : {1, 0})
    {
        SCOPED_TRACE(on ? "translucency on" : "translucency off");
        translucency = on;
        Render(128, 256, 0);
        // The thing covers rows 95 to 116 of the centre column.
        for (int y = 96; y <= 115; y++)
            EXPECT_EQ(Pixel(viewwidth / 2, y), on ? TRANSLUCENT : BLOK_COLOUR) << y;
    }
    translucency = 1;
}

// A floor shadow is one more record just behind the thing; things that
// glow or are translucent cast none.
TEST_F(SpriteFrames, FloorShadows)
{
    Load(Hall(false, false));
    sprite_shadows = 1;
    PutThing(THING_SPRITE_BLOK, 400, 256, 0);
    Render(128, 256, 0);
    ASSERT_EQ(num_vissprite, 2);
    EXPECT_EQ(vissprites[1].flags, VIS_SHADOW | VIS_SCALED | VIS_NOLIGHT);
    EXPECT_EQ(vissprites[1].scale, vissprites[0].scale - 1);
    EXPECT_EQ(vissprites[1].world_top - vissprites[1].world_bottom,
              (fixed_t)((56 << 16) * 0.1));
    thing.flags = MF_TRANSLUCENT;
    Render(128, 256, 0);
    EXPECT_EQ(num_vissprite, 1);
    sprite_shadows = 0;
}

// A thing type of the largest scale the readers hold draws in view, near
// and far, with its shadow; so does one of any scale a table could carry,
// its metrics held to the edge of their range instead of overflowing it.
TEST_F(SpriteFrames, LargestScalesDraw)
{
    Load(Hall(false, false));
    sprite_shadows = 1;
    mobjinfo_t info{};
    for (fixed_t scale : {MAX_THING_SCALE, 32767 << 16, INT32_MAX})
    {
        for (int x : {136, 400})
        {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " at " << x);
            PutThing(THING_SPRITE_BLOK, x, 256, 0);
            info.scale = scale;
            thing.info = &info;
            Render(128, 256, 0);
            EXPECT_GE(num_vissprite, 1);
            EXPECT_GT(Count(BLOK_COLOUR) + Count(BLOK_EDGE), 0);
        }
    }
    sprite_shadows = 0;
}

// The same scene gives the same picture every time, also after the record
// pool has grown.
TEST_F(SpriteFrames, FramesAreStable)
{
    Load(Hall(true, false));
    PutThing(THING_SPRITE_BLOK, 528, 256, 0);
    Render(128, 200, ANG45 / 4);
    const uint32_t first = Checksum();
    for (int i = 0; i < 300; i++)
        R_NewVisSprite();
    Render(128, 200, ANG45 / 4);
    EXPECT_EQ(Checksum(), first);
    EXPECT_GT(Count(BLOK_COLOUR), 0);
}

// Depth limits: a thing 4 units ahead is projected, one at 8192 is, one a
// unit farther is not; snow flakes end at 1024.
TEST_F(SpriteFrames, DepthLimits)
{
    Load(Hall(false, false));
    PutThing(THING_SPRITE_BLOK, 528, 256, 0);
    viewx = 0;
    viewy = 256 << 16;
    viewz = 41 << 16;
    viewangle = 0;
    viewsin = 0;
    viewcos = FRACUNIT;
    const struct
    {
        fixed_t depth;
        uint32_t intflags;
        int projected;
    } cases[] = {
        {4 * FRACUNIT, 0, 1},     {4 * FRACUNIT - 1, 0, 0},        {8192 * FRACUNIT, 0, 1},
        {8192 * FRACUNIT + 1, 0, 0}, {1024 * FRACUNIT, 0x40000, 1}, {1024 * FRACUNIT + 1, 0x40000, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.depth);
        num_vissprite = 0;
        thing.x = c.depth;
        thing.intflags = c.intflags;
        R_ProjectSprite(&thing, 160);
        EXPECT_EQ(num_vissprite, c.projected);
    }
}

} // namespace
