// Things and weapons whose sprite has no picture in the loaded files: the
// view is drawn without them, with one warning naming each such sprite, and
// a game saved with them in it loads and plays on.  A save is checked
// against what a game can hold, not against the pictures of the files
// loaded now.  A save made while frames are not drawn has no picture of
// its own: nothing is drawn for it, and it loads and is listed without one;
// while frames are drawn its picture is the view, even before the first
// frame has made the renderer ready, and the view from the player's eye
// even before the level's first tic has placed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/d_mode.h"
#include "core/m_base64.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "frame/g_game.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/p_info.h"
#include "state/p_playerrec.h"
#include "state/v_screen.h"
#include "support/game_flags.h"
#include "support/json_tree.h"
#include "support/kept_ints.h"
#include "support/map_loader.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "support/yard_game.h"
#include "world/p_setup.h"

namespace
{

using kvtest::JsonNode;

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The warnings a call prints.
template <typename F>
std::string Printed(F call)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

// The yard, with the game's own definitions, and its files carrying the
// pictures of its monsters, its barrels and the pistol, but none of the
// dog's or the chainsaw's.
class PicturelessYard : public testing::Test
{
  protected:
    void SetUp() override
    {
        verbosity_ = verbosity;
        player_ = players[0];
        for (int i = 0; i < MAXPLAYERS; ++i)
            ingame_[i] = playeringame[i];
        sprites_ = sprites;
        crouch_ = have_crouch_sprites;
        textures_ = numtextures;
        flats_ = numflats;
        skill_ = gameskill;
        episode_ = gameepisode;
        map_ = gamemap;
        gametic_ = gametic;
        verbosity = PRINT_WARNING;
        drawn_thumbnail_ = save_thumbnail;
        hooks_ = std::make_unique<kvtest::SaveHooks>(dir_.path);
        // Starting the saved level loads it afresh with player 1 in it.
        kvtest::StartYardGame(dir_);
    }
    void TearDown() override
    {
        hooks_.reset();
        verbosity = verbosity_;
        players[0] = player_;
        for (int i = 0; i < MAXPLAYERS; ++i)
            playeringame[i] = ingame_[i];
        sprites = sprites_;
        have_crouch_sprites = crouch_;
        numtextures = textures_;
        numflats = flats_;
        gameskill = skill_;
        gameepisode = episode_;
        gamemap = map_;
        // The play of the tests after this one follows the game clock (a
        // tracer's smoke), which the test ran on.
        gametic = gametic_;
        messageString = nullptr;
        W_ResetDirectory();
        kvtest::ResetLevelMemory();
    }

    // The view of player 1, drawn over a screen of one value; true when
    // the view changed it.
    static bool Draw()
    {
        const size_t n = size_t(video.pitch) * size_t(video.height);
        std::fill_n(I_VideoBuffer, n, byte(0x11));
        players[0].viewz = players[0].mo->z + (41 << 16);
        R_RenderPlayerView(&players[0]);
        return std::count(I_VideoBuffer, I_VideoBuffer + n, byte(0x11)) < std::ptrdiff_t(n / 2);
    }

    static mobj_t *FindType(int type)
    {
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
                return reinterpret_cast<mobj_t *>(th);
        }
        return nullptr;
    }

    kvtest::TempDir dir_;
    // The game's own thumbnail, which draws the view.
    void (*drawn_thumbnail_)(byte *) = nullptr;

  private:
    std::unique_ptr<kvtest::SaveHooks> hooks_;
    print_level_t verbosity_ = PRINT_ALWAYS;
    player_t player_{};
    int ingame_[MAXPLAYERS] = {};
    spritedef_t *sprites_ = nullptr;
    int crouch_ = 0, textures_ = 0, flats_ = 0, episode_ = 0, map_ = 0, gametic_ = 0;
    kvtest::SavedGameFlags flags_; // mode, state, action, menu and players
    skill_t skill_{};
};

TEST_F(PicturelessYard, ThingAndWeaponInViewAreLeftOutAndTheSaveLoads)
{
    ASSERT_NE(players[0].mo, nullptr);
    ASSERT_EQ(sprites[SPR_DOGS].numframes, 0);
    // The yard's monsters have pictures for their standing frames only:
    // they leave, so that the game can play on.  A dog in front of the
    // player, who holds the chainsaw.
    std::vector<mobj_t *> monsters;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && (mo->flags & MF_COUNTKILL))
            monsters.push_back(mo);
    }
    ASSERT_FALSE(monsters.empty());
    for (mobj_t *mo : monsters)
        P_RemoveMobj(mo);
    mobj_t *dog = P_SpawnMobj(250 << 16, 512 << 16, SPAWN_ON_FLOOR, MT_DOGS);
    ASSERT_EQ(dog->sprite, SPR_DOGS);
    player_t &player = players[0];
    player.weaponowned[WP_CHAINSAW] = 1;
    player.readyweapon = WP_CHAINSAW;
    player.pendingweapon = WP_NOCHANGE;
    P_SetPspritePtr(&player, PSPRITE_WEAPON, S_SAW);
    const char *const saw = sprnames[states[S_SAW].sprite];
    ASSERT_EQ(sprites[states[S_SAW].sprite].numframes, 0) << saw;

    bool drawn = false;
    std::string printed = Printed([&] {
        drawn = Draw();
        drawn = Draw() && drawn;
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(Count(printed, "sprite DOGS"), 1u) << printed;
    EXPECT_EQ(Count(printed, std::string("sprite ") + saw), 1u) << printed;

    // Saved there, the game loads and plays on, the dog and the weapon
    // still left out of the view without a further warning.
    const std::string path = dir_.File("kestsav0.dsg");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    DoSaveGame(name.data());
    messageString = nullptr;
    G_LoadGame(path.c_str(), 0, 0);
    ASSERT_EQ(DoLoadGame(0), 1) << (messageString ? messageString : "");
    ASSERT_NE(FindType(MT_DOGS), nullptr);
    EXPECT_EQ(players[0].psprites[PSPRITE_WEAPON].state, &states[S_SAW]);
    printed = Printed([&] {
        for (int tic = 0; tic < 35; ++tic)
        {
            P_Ticker();
            gametic++;
        }
        drawn = Draw();
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(Count(printed, "sprite DOGS"), 0u) << printed;
    EXPECT_NE(FindType(MT_DOGS), nullptr);
}

// The light tables as a program that has drawn no frame has them (-nodraw):
// none, and to be made before a view is drawn.  Those of the scope before
// are put back unless a view made new ones.
struct LightTablesUnmade
{
    LightTablesUnmade()
    {
        zlightoffset = scalelightoffset = nullptr;
        zlight_nextcolormap = scalelight_nextcolormap = nullptr;
        zlight_ditherlevel = scalelight_ditherlevel = nullptr;
        init_light_tables = 1;
    }
    ~LightTablesUnmade()
    {
        if (scalelightoffset == nullptr)
        {
            zlightoffset = z_;
            scalelightoffset = scale_;
            zlight_nextcolormap = z_next_;
            scalelight_nextcolormap = scale_next_;
            zlight_ditherlevel = z_dither_;
            scalelight_ditherlevel = scale_dither_;
            init_light_tables = init_;
        }
    }
    LightTablesUnmade(const LightTablesUnmade &) = delete;
    LightTablesUnmade &operator=(const LightTablesUnmade &) = delete;

  private:
    int **z_ = zlightoffset, **scale_ = scalelightoffset;
    int **z_next_ = zlight_nextcolormap, **scale_next_ = scalelight_nextcolormap;
    byte **z_dither_ = zlight_ditherlevel, **scale_dither_ = scalelight_ditherlevel;
    int init_ = init_light_tables;
};

// The picture a save holds, decoded; empty when it holds none.
std::vector<byte> SavedPicture(const std::string &path)
{
    const std::vector<uint8_t> file = kvtest::ReadFile(path);
    size_t length = 0;
    byte *text = G_UnwrapSave(file.data(), file.size(), &length);
    EXPECT_NE(text, nullptr) << path;
    const JsonNode root = kvtest::ParseJson(text ? std::string(reinterpret_cast<char *>(text), length) : "");
    free(text);
    for (const auto &member : root.members)
    {
        if (member.first == "snapshot")
        {
            size_t size = 0;
            byte *pixels = base64_decode(member.second.text.data(), member.second.text.size(), &size);
            std::vector<byte> picture(pixels, pixels + (pixels ? size : 0));
            free(pixels);
            EXPECT_EQ(picture.size(), SNAPSHOT_SIZE);
            return picture;
        }
    }
    return {};
}

// A save's picture is the view, drawn as a frame draws it, also before any
// frame has made the renderer ready.  While frames are not drawn (-nodraw,
// whose renderer is never made ready; a demo skipping ahead) nothing is
// drawn for a save: it has no picture, loads, and the load menu lists it
// by its description without one.
TEST_F(PicturelessYard, SaveHasAPictureOnlyWhileFramesAreDrawn)
{
    save_thumbnail = drawn_thumbnail_;
    const std::string path = dir_.File("kestsav0.dsg");
    struct Case
    {
        const char *label;
        bool nodraw, skipping, no_frame_yet;
        bool picture;
    };
    const Case cases[] = {
        {"frames drawn", false, false, false, true},
        {"before the first frame", false, false, true, true},
        {"-nodraw", true, false, true, false},
        {"a demo skipping ahead", false, true, false, false},
    };
    kvtest::KeptInts kept({&nodrawers, &nomusicparm, &nosfxparm});
    const std::string listed = savegamestrings[0], listed_time = savegametimes[0];
    const int16_t listed_status = LoadMenu[0].status;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        {
            std::optional<LightTablesUnmade> unmade;
            if (c.no_frame_yet)
                unmade.emplace();
            nodrawers = c.nodraw;
            if (c.skipping)
                G_EnableWarp(1);
            snprintf(savedescription, sizeof(savedescription), "%s", c.label);
            std::vector<char> name(path.begin(), path.end());
            name.push_back('\0');
            DoSaveGame(name.data());
            G_WaitForSaves();
            if (c.skipping)
                G_EnableWarp(0);
            // Made for a picture, never for a save without one.
            EXPECT_EQ(scalelightoffset != nullptr, !c.no_frame_yet || c.picture);
        }
        nodrawers = 0;

        const std::vector<byte> picture = SavedPicture(path);
        EXPECT_EQ(!picture.empty(), c.picture);
        if (c.picture)
        {
            // The view of the yard (sky, walls, floor and things, not a
            // fill), as it is drawn once the renderer is ready: the same but
            // for the shimmer of the partly invisible thing, which moves
            // from one drawing to the next.
            std::vector<byte> values = picture;
            std::sort(values.begin(), values.end());
            EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 16);
            std::vector<byte> ready(SNAPSHOT_SIZE);
            drawn_thumbnail_(ready.data());
            size_t differ = 0;
            for (size_t i = 0; i < SNAPSHOT_SIZE; ++i)
                differ += picture[i] != ready[i];
            EXPECT_LT(differ, SNAPSHOT_SIZE / 100);
        }

        M_ReadSaveString(M_StringDuplicate(path.c_str()), 0, 0, false);
        EXPECT_STREQ(savegamestrings[0], c.label);
        EXPECT_EQ(LoadMenu[0].status, 1);
        ASSERT_EQ(snapshots[0] != nullptr, c.picture);
        if (c.picture)
        {
            EXPECT_TRUE(std::equal(picture.begin(), picture.end(), snapshots[0]));
        }
        messageString = nullptr;
        G_LoadGame(path.c_str(), 0, 0);
        EXPECT_EQ(DoLoadGame(0), 1) << (messageString ? messageString : "");
    }
    snprintf(savegamestrings[0], sizeof(savegamestrings[0]), "%s", listed.c_str());
    snprintf(savegametimes[0], sizeof(savegametimes[0]), "%s", listed_time.c_str());
    LoadMenu[0].status = listed_status;
}

// A save made in a level's first tic, before the level's clock has run and
// placed the player's eye (the game keeps its mark of a level not yet
// played there), pictures the view the player has: the view from the west
// yard into the east one, as it is drawn once the first tic has set the
// eye up, the player standing still.  The partly invisible thing, whose
// shimmer moves from tic to tic, is taken away first.
TEST_F(PicturelessYard, SaveInTheLevelsFirstTicPicturesThePlayersView)
{
    save_thumbnail = drawn_thumbnail_;
    ASSERT_EQ(leveltime, 0);
    std::vector<mobj_t *> shimmering;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && (mo->flags & MF_SHADOW))
            shimmering.push_back(mo);
    }
    ASSERT_FALSE(shimmering.empty());
    for (mobj_t *mo : shimmering)
        P_RemoveMobj(mo);
    const std::string path = dir_.File("kestsav0.dsg");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    snprintf(savedescription, sizeof(savedescription), "first tic");
    DoSaveGame(name.data());
    G_WaitForSaves();
    const std::vector<byte> picture = SavedPicture(path);
    ASSERT_EQ(picture.size(), SNAPSHOT_SIZE);

    const fixed_t x = players[0].mo->x, y = players[0].mo->y, z = players[0].mo->z;
    const angle_t angle = players[0].mo->angle;
    P_Ticker();
    gametic++;
    ASSERT_EQ(leveltime, 1);
    ASSERT_TRUE(players[0].mo->x == x && players[0].mo->y == y && players[0].mo->z == z && players[0].mo->angle == angle);
    std::vector<byte> set_up(SNAPSHOT_SIZE);
    drawn_thumbnail_(set_up.data());
    size_t differ = 0;
    for (size_t i = 0; i < SNAPSHOT_SIZE; ++i)
        differ += picture[i] != set_up[i];
    EXPECT_EQ(differ, 0u);
}

// A save the game writes of a level whose things show a sprite without
// pictures in the files loaded now loads back to the saved play; a sprite
// or frame no game can hold is still refused.
TEST(PicturelessSave, ThingsOfASpriteWithoutPicturesLoad)
{
    kvtest::SaveGame game;
    spritedef_t *const saved_sprites = sprites;
    // Every sprite of the fixture's tables has a picture but the one its
    // things show.
    std::vector<spriteframe_t> frame(1);
    std::vector<spritedef_t> defs(size_t(num_sprites + NUM_ALT_SPRITES), spritedef_t{1, frame.data(), 0});
    int shown = -1;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker)
            shown = reinterpret_cast<mobj_t *>(th)->sprite;
    }
    ASSERT_GE(shown, 0);
    defs[size_t(shown)] = spritedef_t{0, nullptr, 0};
    sprites = defs.data();

    game.Save();
    game.level->RunTics(10);
    EXPECT_EQ(game.Load(game.file), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    game.level->RunTics(10);

    // The first thing record of the save.
    size_t first = 0;
    while (game.root["thinkers"][first]["class"].integer != 0)
        ++first;
    struct Row
    {
        const char *label;
        const char *key;
        int64_t value;
        bool loads;
        const char *refusal; // after the key's name and the value
    };
    // A frame outside the frame bits is outside the range of its row, which
    // the writer holds to as well.
    const Row rows[] = {
        {"a frame past the frames of any sprite", "frame", 28, true, ""},
        {"a full-bright frame", "frame", 0x8000 | 3, true, ""},
        {"a frame with bits beyond the frame bits", "frame", 0x10000, false, " is not a value the game has"},
        {"a negative frame", "frame", -1, false, " is not a value the game has"},
        {"a sprite past the sprite table", "sprite", num_sprites, false, ""},
        {"a negative sprite", "sprite", -1, false, ""},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        JsonNode root = game.root;
        root["thinkers"][first]["thinker"][row.key] = JsonNode::Int(row.value);
        if (row.loads)
        {
            EXPECT_EQ(game.LoadTree(root), 1) << kvtest::SaveGame::Prompt();
        }
        else
        {
            EXPECT_EQ(game.LoadTree(root), 0);
            const std::string value = std::to_string(row.value);
            const std::string refusal = std::string(row.key) + ": "
                                        + (*row.refusal ? value + row.refusal : "Wrong index: " + value);
            EXPECT_NE(kvtest::SaveGame::Prompt().find(refusal), std::string::npos)
                << kvtest::SaveGame::Prompt();
        }
    }
    sprites = saved_sprites;
}

} // namespace
