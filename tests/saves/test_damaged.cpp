// Damaged saves of the fixture level: every archived field loads and plays
// at each end of the range the code's tables give it and is refused with
// its name one past it, the game left as it was (a game option is held to
// its values instead); small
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
#include <string_view>
#include <variant>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_settings.h"
#include "core/d_mode.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "core/r_tables.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "saves/p_archive_tables.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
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

// A place in the document: member keys and element indexes.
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

Path Then(Path path, Step step)
{
    path.push_back(std::move(step));
    return path;
}

// A field of the code's tables at one place of the saved document.
struct Bounded
{
    const archive_field_t *row;
    Path path;   // of the value (of an array's first element)
};

// The fields of a record's table at the record's place, and of the records
// inside it.
void Collect(JsonNode &root, archive_fields_t fields, const Path &at, std::vector<Bounded> &out)
{
    for (const archive_field_t &f : fields)
    {
        const Path path = Then(at, std::string(f.key));
        switch (f.kind)
        {
            case AF_OBJECT: Collect(root, P_SubFields(f), path, out); break;
            case AF_OBJECTS:
            case AF_VISITED:
                if (!At(root, path).elements.empty())
                {
                    Collect(root, P_SubFields(f), Then(path, size_t{0}), out);
                }
                break;
            case AF_INTS: out.push_back({&f, Then(path, size_t{0})}); break;
            default: out.push_back({&f, path}); break;
        }
    }
}

// Every field of the code's tables where the fixture's save holds it: the
// first record that plays of each thinker kind (of each thing type, for
// things, and player 1's thing), the first sector, line, side and
// touching-sector node, the running switch timer, player 1, and the values
// outside the records.  Each table must be met.
std::vector<Bounded> SavedFields(JsonNode &root)
{
    std::vector<Bounded> out;
    std::vector<std::pair<const archive_field_t *, int64_t>> met;
    const auto record = [&](archive_fields_t fields, const Path &at, int64_t type = 0) {
        if (std::find(met.begin(), met.end(), std::pair{fields.data(), type}) == met.end())
        {
            met.push_back({fields.data(), type});
            Collect(root, fields, at, out);
        }
    };
    JsonNode &thinkers = root["thinkers"];
    for (size_t i = 0; i < thinkers.elements.size(); ++i)
    {
        const int64_t kind = thinkers[i]["class"].integer;
        // A record that waits for its removal is read, not run.
        const bool removed = kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 9 || kind == 14;
        if (kind < ARCHIVE_KIND_BARE && !removed)
        {
            record(P_ArchiveKindFields(static_cast<int>(kind)), {std::string("thinkers"), i, std::string("thinker")},
                   kind == 0 ? thinkers[i]["thinker"]["type"].integer : 0);
        }
    }
    // Player 1's thing, whatever its type, and its thinker header.
    const size_t player_thing = static_cast<size_t>(root["players"][0]["mo"].integer);
    record(P_ArchiveKindFields(0), {std::string("thinkers"), player_thing, std::string("thinker")}, -1);
    record(archive_header_fields,
           {std::string("thinkers"), player_thing, std::string("thinker"), std::string("thinker")});
    record(archive_sector_fields, {std::string("sectors"), size_t{0}});
    record(archive_line_fields, {std::string("lines"), size_t{0}});
    record(archive_side_fields, {std::string("lines"), size_t{0}, std::string("sides"), size_t{0}});
    record(archive_msecnode_fields, {std::string("msecnodes"), size_t{0}});
    for (size_t j = 0; j < root["buttonlist"].elements.size(); ++j)
    {
        if (root["buttonlist"][j]["btimer"].integer > 0)
        {
            record(archive_button_fields, {std::string("buttonlist"), j});
            break;
        }
    }
    record(archive_player_fields, {std::string("players"), size_t{0}});
    for (const archive_field_t &f : archive_value_fields)
    {
        Path at;
        for (const char *object : {"rng", "automap", "customskilloptions"})
        {
            for (const auto &member : root[object].members)
            {
                at = member.first == f.key ? Path{std::string(object)} : at;
            }
        }
        out.push_back({&f, f.kind == AF_INTS ? Then(Then(at, std::string(f.key)), size_t{0})
                                             : Then(at, std::string(f.key))});
    }
    // The game options, each with the values of the options' own table.
    static const std::vector<archive_field_t> options = [] {
        std::vector<archive_field_t> rows;
        for (const game_option_t &row : game_options)
        {
            rows.push_back({row.key, 0, AF_I32, 0, 0, row.low, row.carried_high, nullptr, 0});
        }
        for (const char *name : comp_names)
        {
            rows.push_back({name, 0, AF_I32, 0, 0, COMP_LOW, COMP_HIGH, nullptr, 0});
        }
        return rows;
    }();
    for (const archive_field_t &f : options)
    {
        out.push_back({&f, {std::string("gameoptions"), std::string(f.key)}});
    }
    for (int kind = 0; kind < ARCHIVE_KIND_BARE; ++kind)
    {
        const archive_fields_t fields = P_ArchiveKindFields(kind);
        EXPECT_TRUE(std::any_of(met.begin(), met.end(), [&](const auto &m) { return m.first == fields.data(); }))
            << "no record of kind " << kind;
    }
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
        // The loads of the test leave the options (and the skill, the
        // compatibility level) as the last accepted file gave them: the
        // fixture's own save puts back those it was made with.
        EXPECT_EQ(game_->Load(game_->file), 1) << SaveGame::Prompt();
        game_.reset();
    }

    std::unique_ptr<SaveGame> game_;
    uint64_t played_ = 0;
};

// The value in effect of the game option of that key, found through the
// options' table (a compatibility switch through the switches'), after a
// load read a number for it: the number as the game plays it, one of the
// values a game carries.
void ExpectOptionTaken(const std::string &key, int64_t number)
{
    for (const game_option_t &row : game_options)
    {
        if (key == row.key)
        {
            EXPECT_EQ(*row.value, G_HeldCarriedOption(row, number));
            EXPECT_GE(*row.value, row.low);
            EXPECT_LE(*row.value, row.carried_high);
            if (number >= row.low && number <= row.carried_high)
            {
                EXPECT_EQ(*row.value, number);
            }
            return;
        }
    }
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
    {
        if (key == comp_names[i])
        {
            EXPECT_EQ(comp[i], G_HeldComp(number));
            EXPECT_EQ(comp[i] != 0, number != 0);
            return;
        }
    }
    ADD_FAILURE() << key << " is no game option";
}

TEST_F(Damaged, EveryFieldLoadsAtTheEndsOfItsRangeAndIsRefusedPastThem)
{
    // The ranges are the code's own tables; one past a range of 32 bits is
    // not a 32-bit number.  Some fields are judged by more than their row:
    // flats and textures by the level's tables, a thing's sprite and frame
    // by the sprite table, a door's light tag with its line (the fixture's
    // doors have none); the episode and the map choose the level (another
    // one is asked about), and an open automap needs pictures the fixture
    // has not.
    static const char *const judged_otherwise[] = {"sprite", "frame", "lighttag", "gameepisode", "gamemap",
                                                   "automapactive"};
    JsonNode root = game_->root;
    root.Erase("snapshot");
    const std::vector<Bounded> fields = SavedFields(root);
    ASSERT_GT(fields.size(), 250u);
    for (const Bounded &field : fields)
    {
        const archive_field_t &f = *field.row;
        const std::string key = f.key;
        if (!P_IsPlainKind(f.kind) || f.kind == AF_TEXTURE || f.kind == AF_FLAT
            || std::find(std::begin(judged_otherwise), std::end(judged_otherwise), key) != std::end(judged_otherwise))
        {
            continue;
        }
        for (int64_t value : {int64_t{f.low}, int64_t{f.high}, int64_t{f.low} - 1, int64_t{f.high} + 1})
        {
            // The game options are held to their values, not refused: a
            // save holds whatever number an older version wrote for one.
            const bool held = Text(field.path).rfind(".gameoptions.", 0) == 0;
            const bool inside = (value >= f.low && value <= f.high) || held;
            SCOPED_TRACE(Text(field.path) + " = " + std::to_string(value));
            JsonNode damaged = root;
            At(damaged, field.path) = JsonNode::Int(value);
            const uint64_t before = kvtest::PlayDigest();
            const int loaded = game_->LoadTree(damaged);
            if (inside)
            {
                EXPECT_EQ(loaded, 1) << SaveGame::Prompt();
                if (held)
                {
                    ExpectOptionTaken(key, value);
                }
                // The loaded game plays on: its clock runs, the player
                // walks and what moves in the level moves.
                const uint64_t loaded_state = kvtest::PlayDigest();
                int expected_time = leveltime;
                for (int t = 0; t < 4; ++t)
                {
                    expected_time = G_NextLevelTime(expected_time);
                }
                players[0].cmd.forwardmove = 25;
                game_->level->RunTics(4);
                players[0].cmd = {};
                EXPECT_EQ(leveltime, expected_time);
                EXPECT_NE(kvtest::PlayDigest(), loaded_state) << "the loaded game plays on";
            }
            else
            {
                EXPECT_EQ(loaded, 0);
                EXPECT_NE(SaveGame::Prompt().find(key + ": "), std::string::npos) << SaveGame::Prompt();
                EXPECT_EQ(kvtest::PlayDigest(), before) << "a refused load changes nothing";
            }
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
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
        {"brain's cycle past one and none", [](JsonNode &r) { r["brain_easy"] = JsonNode::Int(2); },
         "brain_easy: 2 is not a value"},
        {"brain's next target before the first", [](JsonNode &r) { r["brain_targeton"] = JsonNode::Int(-1); },
         "brain_targeton: -1 is not a value"},
        {"brain's list not a list", [](JsonNode &r) { r["braintargets"] = JsonNode::Int(3); },
         "braintargets: not an array"},
        {"brain's target not a number", [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[\"x\"]"); },
         "braintargets: not an integer"},
        {"brain's target none", [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[-1]"); },
         "braintargets: Wrong index: -1"},
        {"brain's target past the records", [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[99999]"); },
         "braintargets: Wrong index: 99999"},
        {"brain's target a light",
         [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[" + std::to_string(FirstOfClass(r, 11)) + "]"); },
         "braintargets: Wrong index"},
        {"brain's target a removed thing",
         [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[" + std::to_string(FirstOfClass(r, 1)) + "]"); },
         "braintargets: Wrong index"},
        {"brain's target no boss target",
         [](JsonNode &r) { r["braintargets"] = kvtest::ParseJson("[" + std::to_string(FirstOfClass(r, 0)) + "]"); },
         "is not a boss target"},
        {"brain's target listed twice",
         [](JsonNode &r) {
             const size_t thing = FirstOfClass(r, 0);
             r["thinkers"][thing]["thinker"]["type"] = JsonNode::Int(MT_BossTarget);
             r["thinkers"][thing]["thinker"]["info"] = JsonNode::Int(MT_BossTarget);
             r["braintargets"] = kvtest::ParseJson("[" + std::to_string(thing) + "," + std::to_string(thing) + "]");
         },
         "is listed before"},
        {"100000 sectors", [](JsonNode &r) { r["sectors"] = Many("{}", 100000); }, "sectors: 100000 for a level of 9"},
        {"a million and one marks", [](JsonNode &r) { r["automap"]["markpoints"] = Many("[]", (1 << 20) + 1); },
         "markpoints: more than 1048576 marks"},
        {"a 64 KB text for a number",
         [](JsonNode &r) { r["thinkers"][0]["thinker"]["thinker"]["references"] = JsonNode::String(std::string(1 << 16, '9')); },
         "thinkers[0]: more values than a thinker record holds"},
        {"a string longer than the thumbnail's, in a member nobody reads",
         [](JsonNode &r) { r["padding"] = JsonNode::String(std::string(G_SaveTokenLimits().string_bytes + 1, 'x')); },
         "padding: a string longer than any a saved game holds"},
        {"a key longer than the thumbnail's",
         [](JsonNode &r) { r[std::string(G_SaveTokenLimits().string_bytes + 1, 'k')] = JsonNode::Int(0); },
         "load.dsg:\na key longer than any a saved game holds"},
        {"a number of 23 characters",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["x"] = JsonNode::Real(1e300); },
         "thinkers: a number longer than any a saved game holds (more than 20 characters)"},
        // Above INT64_MAX: not -1 (no target), nor a mark taken off the map.
        {"an integer above any int64_t", [](JsonNode &r) { r["linetarget"] = JsonNode::UInt(UINT64_MAX); },
         "linetarget: not an integer"},
        {"a mark's x above any int64_t",
         [](JsonNode &r) { r["automap"]["markpoints"] = kvtest::ParseJson("[[18446744073709551615,0,0]]"); },
         "markpoints[0]: not an integer"},
        // Past 32 bits: not taken by its low bits, an x on the map.
        {"a mark's x past 32 bits",
         [](JsonNode &r) { r["automap"]["markpoints"] = kvtest::ParseJson("[[4295491584,524288,1]]"); },
         "automap.markpoints[0]: not a 32-bit integer"},
        {"a mark's colour past 32 bits",
         [](JsonNode &r) { r["automap"]["markpoints"] = kvtest::ParseJson("[[524288,524288,4294967297]]"); },
         "automap.markpoints[0]: not a 32-bit integer"},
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
