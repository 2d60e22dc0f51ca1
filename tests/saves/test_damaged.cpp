// Damaged saves of the fixture level: every archived field set out of its
// range is refused with the file's name or loads and plays on; small
// damaged files of each kind of fault are refused before anything of the
// game changes; a game saved after gunfire (a puff removed through the
// null state) loads back to the state it was saved in; and a damaged save
// of another map is refused while the map in play stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "core/r_tables.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"
#include "world/p_hitscan.h"
#include "world/p_spec.h"
#include "world/p_maputl.h"
#include "support/binsave_builder.h"
#include "support/malloc_count.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/save_game.h"

namespace
{

using kvtest::JsonNode;
using kvtest::SaveGame;

// A path into the document: member keys and element indexes.
using Step = std::variant<std::string, size_t>;
using Path = std::vector<Step>;

JsonNode &At(JsonNode &root, const Path &path)
{
    JsonNode *node = &root;
    for (const Step &step : path)
    {
        node = std::holds_alternative<std::string>(step) ? &(*node)[std::get<std::string>(step)]
                                                        : &(*node)[std::get<size_t>(step)];
    }
    return *node;
}

std::string Text(const Path &path)
{
    std::string text;
    for (const Step &step : path)
    {
        text += std::holds_alternative<std::string>(step) ? "." + std::get<std::string>(step)
                                                          : "[" + std::to_string(std::get<size_t>(step)) + "]";
    }
    return text;
}

bool Empty(const JsonNode &node)
{
    return node.kind == JsonNode::OBJECT && node.members.empty();
}

std::string Key(const Path &path)
{
    return std::holds_alternative<std::string>(path.back()) ? std::get<std::string>(path.back()) : "";
}

bool Under(const Path &path, const char *key)
{
    for (const Step &step : path)
    {
        if (std::holds_alternative<std::string>(step) && std::get<std::string>(step) == key)
        {
            return true;
        }
    }
    return false;
}

// Every integer of the document once per field: the first record of each
// thinker class (of each thing type, for things), every element of a
// player's arrays and the first filled element of every other array.
void Fields(const JsonNode &node, Path &path, std::vector<Path> &out)
{
    if (node.kind == JsonNode::INT)
    {
        out.push_back(path);
        return;
    }
    if (node.kind == JsonNode::OBJECT)
    {
        for (const auto &[key, member] : node.members)
        {
            path.emplace_back(key);
            Fields(member, path, out);
            path.pop_back();
        }
        return;
    }
    if (node.kind != JsonNode::ARRAY)
    {
        return;
    }
    const bool thinkers = path.size() == 1 && std::get<std::string>(path[0]) == "thinkers";
    std::vector<int64_t> classes;
    for (size_t i = 0; i < node.elements.size(); ++i)
    {
        const JsonNode &e = node.elements[i];
        if (thinkers)
        {
            JsonNode &record = const_cast<JsonNode &>(e);
            const int64_t kind = record["class"].integer <= 1
                                     ? record["class"].integer + 2 * (record["thinker"]["type"].integer + 1000)
                                     : record["class"].integer;
            if (std::find(classes.begin(), classes.end(), kind) != classes.end())
            {
                continue;
            }
            classes.push_back(kind);
        }
        else if (Empty(e))
        {
            continue;
        }
        path.emplace_back(i);
        Fields(e, path, out);
        path.pop_back();
        if (!thinkers && !(Under(path, "players") && e.kind == JsonNode::INT))
        {
            break;
        }
    }
}

// The values out of a field's range: past an index's table or, for a
// reference, none and past every table; outside the range a value has in a
// game; past its stored width for the others.
std::vector<int64_t> OutOfRange(const JsonNode &root, const Path &path)
{
    static const char *const references[] = {
        "target", "tracer", "lastenemy", "above_thing", "below_thing", "soundtarget", "floordata", "ceilingdata",
        "mo", "attacker", "linetarget", "source", "origin", "m_thing", "prev", "next", "cnext", "cprev", "list",
        "touching_sectorlist", "touching_thinglist", "m_tprev", "m_tnext", "m_sprev", "m_snext", "headsecnode",
        "sector_list", "activeceilings", "activeplats", "subsector", "info", "state", "player", "altstate",
        "sector", "line", "side", "m_sector", "affectee", "control", "ceilingline", "floorline", "blockline", "class"};
    const std::string key = Key(path);
    const bool thing = Under(path, "thinkers") && path.size() > 3
                       && const_cast<JsonNode &>(root)["thinkers"][std::get<size_t>(path[1])]["class"].integer <= 1;
    for (const char *r : references)
    {
        if (key == r || (thing && key == "type" && path.size() == 4))
        {
            return {-1, -2, -8, 1 << 24};
        }
    }
    // Arrays of references: sector and blockmap chains, active lists.
    if (key.empty() && (Under(path, "thinglist") || Under(path, "blocklinks") || Under(path, "ceilinglist")
                        || Under(path, "platlist")))
    {
        return {-1, -2, 1 << 24};
    }
    // Besides: values of 32 bits a field of a game never holds, or holds
    // only briefly (a level played for 133 hours, a looking monster's 30001st
    // player).
    const std::vector<int64_t> extremes = {INT32_MIN, INT32_MAX, 30000, 16777215};
    struct Range
    {
        const char *key;
        int64_t low, high;
    };
    static const Range ranges[] = {
        {"playerstate", 0, 2},    {"movedir", 0, 8},         {"radius", 0, INT32_MAX},
        {"height", 0, INT32_MAX}, {"fixedcolormap", 0, 33},  {"dy", 0, 24 << 16},
        {"crouchoffset", 0, 128 << 16}, {"totalleveltimes", 0, 1 << 30},
        {"sarn_basetic", 0, 255}, {"gameskill", 0, 5},       {"compatibility", 0, 1},
        {"demo_version", 100, 255}, {"readyweapon", 0, 8},   {"lastweapon", 0, 8},
        {"nextweapon", 0, 8},     {"pendingweapon", 0, 10},  {"gentranmap_pct", -1, 100},
        {"sprite", 0, 7},         {"custom_skill_things", 0, 4}, {"initial_loadout_readyweapon", 0, 8},
        {"initial_loadout_lastweapon", 0, 8}, {"gameepisode", 1, 1}, {"gamemap", 1, 1},
        {"tid", 0, 0x7FFF},
    };
    for (const Range &r : ranges)
    {
        if (key == r.key && !(key == "dy" && !Under(path, "psprites")))
        {
            std::vector<int64_t> out;
            for (int64_t v : {r.low - 1, r.high + 1})
            {
                out.push_back(v);
            }
            for (int64_t v : extremes)
            {
                if ((v < r.low || v > r.high) && std::find(out.begin(), out.end(), v) == out.end())
                {
                    out.push_back(v);
                }
            }
            return out;
        }
    }
    if (Under(path, "playeringame"))
    {
        return {-1, 2};
    }
    static const char *const narrow[] = {"movecount", "strafecount", "reactiontime", "threshold", "pursuecount",
                                         "gear", "lastlook", "angleturn", "consistancy", "special", "tag",
                                         "lightlevel", "floorpic", "ceilingpic", "texture", "toptexture",
                                         "bottomtexture", "midtexture"};
    for (const char *n : narrow)
    {
        if (key == n)
        {
            return {-32769, 32768, int64_t(1) << 40, -1, 30000};
        }
    }
    std::vector<int64_t> out = extremes;
    out.push_back(int64_t(1) << 40);
    return out;
}

class Damaged : public testing::Test
{
  protected:
    void SetUp() override
    {
        game_ = std::make_unique<SaveGame>();
        game_->Save();
        game_->level->RunTics(10);
        played_ = kvtest::PlayDigest();
    }
    void TearDown() override
    {
        game_.reset();
    }

    std::unique_ptr<SaveGame> game_;
    uint64_t played_ = 0;
};

TEST_F(Damaged, EveryArchivedFieldOutOfRangeIsRefusedOrPlays)
{
    // The thumbnail is the load menu's; the loader does not read it.
    JsonNode root = game_->root;
    root.Erase("snapshot");
    std::vector<Path> fields;
    Path path;
    Fields(root, path, fields);
    ASSERT_GT(fields.size(), 300u);
    int refused = 0, loaded = 0;
    for (const Path &field : fields)
    {
        // Opening the automap needs its pictures, which the fixture has
        // not; "automapactive" is only ever tested as on or off.
        if (Key(field) == "automapactive")
        {
            continue;
        }
        for (int64_t value : OutOfRange(root, field))
        {
            SCOPED_TRACE(Text(field) + " = " + std::to_string(value));
            JsonNode damaged = root;
            At(damaged, field) = JsonNode::Int(value);
            const uint64_t before = kvtest::PlayDigest();
            if (game_->Load(game_->Uncompressed(kvtest::WriteJson(damaged))) == 0)
            {
                // Refused by name, or (another level's signature) asked.
                ++refused;
                const std::string prompt = SaveGame::Prompt();
                EXPECT_TRUE(prompt.find("load.dsg") != std::string::npos
                            || prompt.rfind("Incompatible Savegame!!!\n", 0) == 0)
                    << prompt;
                M_VerifyForcedLoadGame('n');
                EXPECT_EQ(kvtest::PlayDigest(), before) << "a refused load changes nothing";
            }
            else
            {
                ++loaded;
                game_->level->RunTics(4);
            }
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

using kvtest::FirstOfClass;

// A node on a sector's touching list.
size_t SectorNode(JsonNode &root)
{
    for (JsonNode &sector : root["sectors"].elements)
    {
        if (sector["touching_thinglist"].integer >= 0)
        {
            return static_cast<size_t>(sector["touching_thinglist"].integer);
        }
    }
    return 0;
}

JsonNode Many(const char *element, size_t count)
{
    JsonNode array;
    array.kind = JsonNode::ARRAY;
    array.elements.assign(count, kvtest::ParseJson(element));
    return array;
}

TEST_F(Damaged, SmallDamagedFilesAreRefusedByNameAndTheGameStays)
{
    struct Case
    {
        const char *what;
        void (*damage)(JsonNode &root);
        const char *reason;
    };
    static const Case cases[] = {
        {"player in the game without a thing", [](JsonNode &r) { r["players"][0]["mo"] = JsonNode::Int(-1); },
         "players[0].mo: the player in the game has no thing of its own (-1)"},
        {"player's thing naming no player",
         [](JsonNode &r) {
             r["thinkers"][static_cast<size_t>(r["players"][0]["mo"].integer)]["thinker"]["player"] = JsonNode::Int(-1);
         },
         "players[0].mo: the player in the game has no thing of its own"},
        {"player in the game without a record", [](JsonNode &r) { r["players"][0].members.clear(); },
         "players[0].mo: the player in the game has no thing of its own (missing)"},
        {"no player in the game",
         [](JsonNode &r) { r["playeringame"] = kvtest::ParseJson("[0,0,0,0]"); },
         "playeringame: player 1, who plays here, is not in the game"},
        {"nine players", [](JsonNode &r) { r["playeringame"] = kvtest::ParseJson("[1,0,0,0,0,0,0,0,0]"); },
         "playeringame: not the 4 players of a game"},
        {"no players", [](JsonNode &r) { r.Erase("players"); }, "players: missing"},
        {"no random state", [](JsonNode &r) { r.Erase("rng"); }, "rng: missing"},
        {"no lines", [](JsonNode &r) { r.Erase("lines"); }, "lines: missing"},
        {"no blockmap", [](JsonNode &r) { r.Erase("blocklinks"); }, "blocklinks: missing"},
        {"no game options", [](JsonNode &r) { r.Erase("gameoptions"); }, "gameoptions: missing"},
        {"skill 99", [](JsonNode &r) { r["gameskill"] = JsonNode::Int(99); }, "gameskill: 99 is not a value"},
        {"compatibility level 999", [](JsonNode &r) { r["demo_version"] = JsonNode::Int(999); },
         "demo_version: 999 is not a value"},
        {"compatibility level -5", [](JsonNode &r) { r["demo_version"] = JsonNode::Int(-5); },
         "demo_version: -5 is not a value"},
        {"compatibility flag 99", [](JsonNode &r) { r["compatibility"] = JsonNode::Int(99); },
         "compatibility: 99 is not a value"},
        {"thinker twice on the thinker list",
         [](JsonNode &r) {
             // The last thinker leads back to the first instead of the head.
             const int64_t last = r["thinkercap"]["prev"].integer;
             r["thinkers"][static_cast<size_t>(last)]["thinker"]["thinker"]["next"] = r["thinkercap"]["next"];
         },
         "next: Wrong index"},
        {"sector-thing node linked to itself",
         [](JsonNode &r) {
             const size_t node = SectorNode(r);
             r["msecnodes"][node]["m_snext"] = JsonNode::Int(static_cast<int64_t>(node));
         },
         "m_snext: Wrong index"},
        {"thing with sprite 99999",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["sprite"] = JsonNode::Int(99999); },
         "sprite: Wrong index: 99999"},
        {"thing with radius -1",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["radius"] = JsonNode::Int(-1); },
         "radius: -1 is not a value the game has"},
        {"thing in play with no state",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["state"] = JsonNode::Int(-1); },
         "state: Wrong index: -1"},
        {"removed thing in the tid chains",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 1)]["thinker"]["tid"] = JsonNode::Int(5); },
         "tid: Wrong index: 5"},
        {"negative level time", [](JsonNode &r) { r["leveltime"] = JsonNode::Int(-35); },
         "leveltime: -35 is not a value"},
        {"100000 sectors", [](JsonNode &r) { r["sectors"] = Many("{}", 100000); }, "sectors: 100000 for a level of 9"},
        {"a million and one marks", [](JsonNode &r) { r["automap"]["markpoints"] = Many("[]", (1 << 20) + 1); },
         "markpoints: more than 1048576 marks"},
        {"a 1 MB text for a number",
         [](JsonNode &r) { r["thinkers"][0]["thinker"]["thinker"]["references"] = JsonNode::String(std::string(1 << 20, '9')); },
         "thinkers[0]: more values than a thinker record holds"},
        {"floor picture past the flats", [](JsonNode &r) { r["sectors"][0]["floorpic"] = JsonNode::Int(30000); },
         "sectors[0].floorpic: Wrong index: 30000"},
        {"thing without the player it looks for",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"].Erase("lastlook"); }, "].thinker.lastlook: missing"},
        {"spawn point without its height",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["spawnpoint"].Erase("height"); },
         "].thinker.spawnpoint.height: missing"},
        {"door without its countdown",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 4)]["thinker"].Erase("topcountdown"); },
         "].thinker.topcountdown: missing"},
        {"thinker header without its reference count",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 11)]["thinker"]["thinker"].Erase("references"); },
         "].thinker.thinker.references: missing"},
    };
    // The fixture's flats and walls are numbered below these.
    const int flats = numflats, textures = numtextures;
    numflats = numtextures = 4096;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonNode damaged = game_->root;
        c.damage(damaged);
        EXPECT_EQ(game_->LoadTree(damaged), 0);
        const std::string prompt = SaveGame::Prompt();
        EXPECT_NE(prompt.find("Couldn't load load.dsg:\n"), std::string::npos) << prompt;
        EXPECT_NE(prompt.find(c.reason), std::string::npos) << prompt;
        EXPECT_EQ(kvtest::PlayDigest(), played_);
        EXPECT_EQ(game_->titles, 0);
    }
    numflats = flats;
    numtextures = textures;

    // More sector-thing nodes than their arena holds: refused before one
    // is made (the arena's room is cut for a while to keep the file small).
    const int32_t room = msecnodes_arena->reserved;
    msecnodes_arena->reserved = 1 << 20;
    JsonNode crowded = game_->root;
    crowded["msecnodes"] = Many("{}", 30000);
    EXPECT_EQ(game_->LoadTree(crowded), 0);
    EXPECT_NE(SaveGame::Prompt().find("msecnodes: 30000 records do not fit"), std::string::npos) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), played_);
    msecnodes_arena->reserved = room;

    // A copy of a thing off every list is a block the game no longer uses:
    // it loads and nothing runs it.
    JsonNode copied = game_->root;
    copied["thinkers"].elements.push_back(copied["thinkers"][FirstOfClass(copied, 0)]);
    copied["thinkers"].elements.back()["thinker"]["tid"] = JsonNode::Int(0);
    EXPECT_EQ(game_->LoadTree(copied), 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game_->saved);
}

// A save is parsed into no more than a save of its map can hold: a member
// the loader does not read is passed over, and a member larger than its
// map allows is refused before it is built.  The memory the load holds at
// its peak beyond the plain save's stays within a few times the text added.
TEST_F(Damaged, OversizedSavesAreRefusedBeforeTheirTextIsBuilt)
{
    if (!kvtest::HeapPeakAvailable())
    {
        GTEST_SKIP() << "the peak is measured through the address sanitizer";
    }
    const std::vector<uint8_t> plain = SaveGame::Uncompressed(kvtest::WriteJson(game_->root));
    kvtest::StartHeapPeak();
    ASSERT_EQ(game_->Load(plain), 1) << SaveGame::Prompt();
    const size_t plain_peak = kvtest::StopHeapPeak();

    // The sector-thing nodes' arena is cut for a while to keep the file small.
    const int32_t room = msecnodes_arena->reserved;
    msecnodes_arena->reserved = 1 << 20;
    struct Case
    {
        const char *what;
        void (*damage)(JsonNode &root);
        const char *refusal;   // null: the save loads
    } cases[] = {
        {"a member nobody reads, of 300000 zeros", [](JsonNode &r) { r["padding"] = Many("0", 300000); }, nullptr},
        {"more sector-thing nodes than their arena holds", [](JsonNode &r) { r["msecnodes"] = Many("{}", 200000); },
         "msecnodes: too large for a saved game of its map"},
        {"a player with 300000 visited levels",
         [](JsonNode &r) { r["players"][0]["visitedlevels"] = Many("{\"episode\":1,\"map\":1}", 300000); },
         "players: too large for a saved game of its map"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonNode damaged = game_->root;
        c.damage(damaged);
        const std::vector<uint8_t> file = SaveGame::Uncompressed(kvtest::WriteJson(damaged));
        kvtest::StartHeapPeak();
        const int loaded = game_->Load(file);
        const size_t peak = kvtest::StopHeapPeak();
        if (c.refusal)
        {
            EXPECT_EQ(loaded, 0);
            EXPECT_NE(SaveGame::Prompt().find(std::string("Couldn't load load.dsg:\n") + c.refusal), std::string::npos)
                << SaveGame::Prompt();
        }
        else
        {
            EXPECT_EQ(loaded, 1) << SaveGame::Prompt();
        }
        EXPECT_LT(peak, plain_peak + 4 * (file.size() - plain.size()))
            << peak << " bytes at the peak, " << plain_peak << " for the plain save";
    }
    msecnodes_arena->reserved = room;
}

// A game saved after gunfire: one bullet puff has run through the null
// state and been freed (its block stays in the arena with no state), a
// second has just been removed and waits on the thinker list for its
// removal.  The save loads back to the state it was saved in, and plays on.
TEST(ShotSave, PuffsRemovedThroughTheNullStateLoadBack)
{
    SaveGame game;
    constexpr int PUFF_STATE = 700;
    states[PUFF_STATE].tics = 4;
    states[PUFF_STATE].nextstate = 0;
    mobjinfo[MT_BulletPuff].spawnstate = PUFF_STATE;
    mobjinfo[MT_BulletPuff].flags = MF_NOBLOCKMAP | MF_NOGRAVITY;
    mobj_t *shooter = players[0].mo;
    ASSERT_NE(shooter, nullptr);

    // Fire north at the wall until a shot's puff is gone from the level.
    auto shoot = [&]() -> mobj_t * {
        P_LineAttack(shooter, ANG90, 1024 * FRACUNIT, 0, 0);
        for (thinker_t *th = thinkercap.prev; th != &thinkercap; th = th->prev)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == MT_BulletPuff)
            {
                return mo;
            }
        }
        return nullptr;
    };
    mobj_t *first = shoot();
    ASSERT_NE(first, nullptr) << "the shot leaves a puff on the wall";
    for (int t = 0; t < 10 && first->thinker.function == P_MobjThinker; ++t)
    {
        game.level->RunTics(1);
    }
    ASSERT_EQ(first->state, nullptr);
    game.level->RunTics(1);   // freed: off every list
    mobj_t *second = shoot();
    ASSERT_NE(second, nullptr);
    for (int t = 0; t < 10 && second->thinker.function == P_MobjThinker; ++t)
    {
        game.level->RunTics(1);
    }
    ASSERT_EQ(second->thinker.function, P_RemoveMobjThinkerDelayed) << "removed, still listed";
    ASSERT_EQ(second->state, nullptr);

    game.Save();
    ASSERT_FALSE(game.file.empty());
    game.level->RunTics(35);
    ASSERT_NE(kvtest::PlayDigest(), game.saved);
    EXPECT_EQ(game.Load(game.file), 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    game.level->RunTics(35);
}

// Two maps in the lump directory: MAP01, the saves' fixture level, and
// MAP02, one square room; a level of either is set up by the harness and
// the directory then holds both.
kvtest::MapData RoomMap()
{
    kvtest::MapData map;
    map.name = "MAP02";
    map.AddSector();
    map.AddRoom(0, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    map.AddThing(128, 128, 1);
    return map;
}

std::string two_maps_wad;
std::unique_ptr<kvtest::TicHarness> *two_maps_level;

std::unique_ptr<kvtest::TicHarness> LoadOfTwoMaps(int map, bool populate)
{
    // As the level set-up does: nothing of the last level stays listed.
    P_ClearActiveCeilings();
    P_ClearActivePlats();
    memset(buttonlist, 0, sizeof(buttonlist));
    for (void *list : {dirty_lines, dirty_sides})
    {
        if (list)
        {
            array_ptr(static_cast<byte *>(list))->length = 0;
        }
    }
    auto level = map == 2 ? std::make_unique<kvtest::TicHarness>(RoomMap()) : kvtest::LoadSaveLevel(populate);
    std::vector<kvtest::Lump> lumps = kvtest::BuildMapLumps(kvtest::SaveLevelMap());
    const std::vector<kvtest::Lump> room = kvtest::BuildMapLumps(RoomMap());
    lumps.insert(lumps.end(), room.begin(), room.end());
    kvtest::LoadWad(two_maps_wad, lumps);
    return level;
}

TEST(OtherMapSave, DamagedIsRefusedBeforeTheMapInPlayIsLeft)
{
    SaveGame game;
    const gamemode_t mode = gamemode;
    const int episode = gameepisode, map_in_play = gamemap;
    gameepisode = 1;
    gamemode = GAMEMODE_COMMERCIAL;
    two_maps_wad = game.dir.File("two.wad");
    two_maps_level = &game.level;
    frame_hooks.init_new = [](int, int, int map) {
        two_maps_level->reset();
        *two_maps_level = LoadOfTwoMaps(map, false);
        gamemap = map;
        playeringame[0] = 1;
    };

    // A save of MAP02 with its player in the room.
    gamemap = 2;
    game.level.reset();
    game.level = LoadOfTwoMaps(2, false);
    game.level->SpawnPlayer(128, 128, 1);
    game.Save();
    ASSERT_EQ(game.root["gamemap"].integer, 2);

    // Play on MAP01.
    gamemap = 1;
    game.level.reset();
    game.level = LoadOfTwoMaps(1, true);
    const uint64_t played = kvtest::PlayDigest();

    struct Case
    {
        const char *what;
        void (*damage)(JsonNode &root);
        const char *reason;
    };
    static const Case cases[] = {
        {"sectors of another level", [](JsonNode &r) { r["sectors"].elements.push_back(r["sectors"][0]); },
         "sectors: 2 for a level of 1"},
        {"changed line past the level", [](JsonNode &r) {
             JsonNode entry;
             entry.kind = JsonNode::OBJECT;
             entry["line"] = JsonNode::Int(4);
             entry["special"] = JsonNode::Int(0);
             r["dirty_lines"].elements.push_back(entry);
         },
         "line: Wrong index: 4"},
        {"player without a thing", [](JsonNode &r) { r["players"][0]["mo"] = JsonNode::Int(-1); },
         "players[0].mo: the player in the game has no thing of its own"},
        {"a map the data does not hold",
         [](JsonNode &r) {
             r["gamemap"] = JsonNode::Int(3);
             r["signature"] = JsonNode::Int(0);
         },
         "MAP03: the loaded data files do not hold this map"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonNode damaged = game.root;
        c.damage(damaged);
        EXPECT_EQ(game.LoadTree(damaged), 0);
        EXPECT_NE(SaveGame::Prompt().find(c.reason), std::string::npos) << SaveGame::Prompt();
        EXPECT_EQ(gamemap, 1) << "the map in play stays";
        EXPECT_EQ(kvtest::PlayDigest(), played);
    }
    // An older binary save laid out for MAP01 but naming MAP02 (the
    // fixture's sides use wall numbers up to a few hundred).
    const int textures = numtextures;
    numtextures = 4096;
    kvtest::BinSave binary;
    binary.map = 2;
    binary.signature = static_cast<uint64_t>(G_Signature(1, 2));
    binary.things.push_back({.x = 128 << 16, .y = 128 << 16, .type = 1, .player = 1});
    EXPECT_EQ(game.Load(kvtest::BuildBinarySave(binary)), 0);
    EXPECT_NE(SaveGame::Prompt().find("Couldn't load load.dsg:\n"), std::string::npos) << SaveGame::Prompt();
    numtextures = textures;
    EXPECT_EQ(gamemap, 1);
    EXPECT_EQ(kvtest::PlayDigest(), played);
    EXPECT_EQ(game.titles, 0);

    // The save itself loads: MAP02 is set up and the room's player plays.
    EXPECT_EQ(game.Load(game.file), 1) << SaveGame::Prompt();
    EXPECT_EQ(gamemap, 2);
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    gamemode = mode;
    gameepisode = episode;
    gamemap = map_in_play;
}

} // namespace
