// The switch and animation tables built at start-up from SWITCHES and
// ANIMATED: records accepted and skipped by episode and name, the pairs in
// order, animation cycles of textures and flats, terrain classes of animated
// flats and the fatal cycles; and the resource package's own lumps read
// against the texture and flat names they were written for.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "world/p_init.h"

namespace
{

using kvtest::Lump;

// Pads a name with zero bytes to the nine-byte field of the lumps. Names of up to eight characters
// keep a terminator; a longer one would fill the field or be cut.
std::vector<uint8_t> Name9(const std::string &name)
{
    std::vector<uint8_t> out(name.begin(), name.end());
    out.resize(9, 0);
    return out;
}

struct SwitchRow
{
    std::string off, on;
    int episode;
};

// Packs 20-byte records: the off name, the on name, and the episode as two bytes, low byte first.
// No end mark is added, so a list that needs one must include a row with episode 0.
std::vector<uint8_t> Switches(const std::vector<SwitchRow> &rows)
{
    std::vector<uint8_t> out;
    for (const SwitchRow &r : rows)
    {
        std::vector<uint8_t> a = Name9(r.off), b = Name9(r.on);
        out.insert(out.end(), a.begin(), a.end());
        out.insert(out.end(), b.begin(), b.end());
        out.push_back((uint8_t)r.episode);
        out.push_back((uint8_t)(r.episode >> 8));
    }
    return out;
}

struct AnimRow
{
    int type;
    std::string first, last;
    int speed;
};

// Packs 23-byte records: type, two names and a four-byte speed, low byte first, so 65536 becomes
// 0, 0, 1, 0. The last name comes before the first, the reverse of the order in AnimRow. The end
// mark is a single byte, not a whole record.
std::vector<uint8_t> Animated(const std::vector<AnimRow> &rows, bool end = true)
{
    std::vector<uint8_t> out;
    for (const AnimRow &r : rows)
    {
        out.push_back((uint8_t)r.type);
        std::vector<uint8_t> last = Name9(r.last), first = Name9(r.first);
        out.insert(out.end(), last.begin(), last.end());
        out.insert(out.end(), first.begin(), first.end());
        for (int i = 0; i < 4; ++i)
        {
            out.push_back((uint8_t)((uint32_t)r.speed >> (8 * i)));
        }
    }
    if (end)
    {
        out.push_back(255);
    }
    return out;
}

// Order matters in both lists: a cycle runs over consecutive numbers from its first name to its
// last, so GLOW1 to GLOW3 must stay together, as must the GOO flats and the MUDBLOOD pair.
const std::vector<std::string> kTextures = {"WALL", "SW1RED", "SW2RED", "SW1BLU", "SW2BLU", "GLOW1", "GLOW2",
                                            "GLOW3", "SW1OLD", "SW2OLD"};
const std::vector<std::string> kFlats = {"FLOOR", "GOO1", "GOO2", "GOO3", "MUDBLOOD", "MUD2", "F_SKY1"};

// Builds a small WAD around a given pair of lumps and runs the start-up calls on it, then lets the
// tests read the global tables. The directory and the game mode are global as well and are put
// back after each test.
class SwitchAnim : public testing::Test
{
  protected:
    void TearDown() override
    {
        W_ResetDirectory();
        gamemode = saved_gamemode_;
    }
    // Loads textures, flats and the two lumps, sets the tables up and gives
    // the console output.
    std::string Init(const std::vector<uint8_t> &switches, const std::vector<uint8_t> &animated,
                     bool capture = true)
    {
        std::vector<Lump> lumps = kvtest::MakeTextureLumps(kTextures);
        lumps.push_back({"F_START", {}});
        for (size_t i = 0; i < kFlats.size(); ++i)
        {
            lumps.push_back({kFlats[i], kvtest::MakeFlat((uint8_t)i)});
        }
        lumps.push_back({"F_END", {}});
        lumps.push_back({"SWITCHES", switches});
        lumps.push_back({"ANIMATED", animated});
        kvtest::LoadWad(dir_.File("anim.wad"), lumps);
        // Without capture, messages reach the real stderr. The fatal cases need that, because the
        // death test matches its text against the child's stderr.
        if (capture)
        {
            testing::internal::CaptureStderr();
        }
        // Flats and textures come first, since the two table set-ups look up names and store their
        // numbers.
        R_InitFlats();
        R_InitTextures();
        P_InitSwitchList();
        P_InitPicAnims();
        return capture ? testing::internal::GetCapturedStderr() : std::string();
    }
    static int Tex(const char *name)
    {
        return R_CheckTextureNumForName(name);
    }
    // Gives the number relative to the first flat, the form in which anims and flatterrain count
    // flats, not the lump number.
    static int Flat(const char *name)
    {
        return W_CheckNumForName(name, LUMPNS_FLATS) - firstflat;
    }
    kvtest::TempDir dir_;
    // Read when the fixture is constructed, before a test body can change the mode.
    gamemode_t saved_gamemode_ = gamemode;
};

TEST_F(SwitchAnim, SwitchPairsByEpisodeAndName)
{
    // The fifth row shows that "-" is accepted as a pair of its own, whereas an unknown name drops
    // its record. The empty row with episode 0 ends the list, so the second SW1OLD record must not
    // appear in any mode.
    const std::vector<SwitchRow> rows = {
        {"SW1RED", "SW2RED", 1},  {"SW1OLD", "SW2OLD", 2}, {"SW1MISS", "-", 1},
        {"SW1MISS", "SW2MISS", 1}, {"-", "-", 1},           {"SW1BLU", "SW2BLU", 3},
        {"", "", 0},               {"SW1OLD", "SW2OLD", 1},
    };
    struct Case
    {
        gamemode_t mode;
        std::vector<std::pair<const char *, const char *>> pairs;
    };
    // The mode sets the highest episode accepted: 1 for shareware, 2 for registered, 3 for
    // commercial. Accepted pairs keep the order of the records, which is why "-" comes before
    // SW1BLU.
    const std::vector<Case> cases = {
        {GAMEMODE_SHAREWARE, {{"SW1RED", "SW2RED"}, {"-", "-"}}},
        {GAMEMODE_REGISTERED, {{"SW1RED", "SW2RED"}, {"SW1OLD", "SW2OLD"}, {"-", "-"}}},
        {GAMEMODE_COMMERCIAL, {{"SW1RED", "SW2RED"}, {"SW1OLD", "SW2OLD"}, {"-", "-"}, {"SW1BLU", "SW2BLU"}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        gamemode = c.mode;
        const std::string log = Init(Switches(rows), Animated({}));
        ASSERT_EQ(numswitches, (int)c.pairs.size());
        for (size_t i = 0; i < c.pairs.size(); ++i)
        {
            EXPECT_EQ(switchlist[2 * i], Tex(c.pairs[i].first)) << i;
            EXPECT_EQ(switchlist[2 * i + 1], Tex(c.pairs[i].second)) << i;
        }
        // The list holds two entries per pair and then -1, so with two pairs the end is at index
        // 4.
        EXPECT_EQ(switchlist[2 * c.pairs.size()], -1);
        // One warning for the unknown off name before "-", two for the pair
        // of unknown names; the record after the end mark is never read.
        size_t count = 0;
        for (size_t at = log.find("P_InitSwitchList: unknown texture"); at != std::string::npos;
             at = log.find("P_InitSwitchList: unknown texture", at + 1))
        {
            ++count;
        }
        EXPECT_EQ(count, 3u) << log;
        EXPECT_NE(log.find("unknown texture SW2MISS"), std::string::npos);
        W_ResetDirectory();
    }
}

TEST_F(SwitchAnim, CyclesAndTerrain)
{
    const std::string log = Init(Switches({{"", "", 0}}), Animated({
                                                             {1, "GLOW1", "GLOW3", 8},
                                                             {1, "NOSUCH", "GLOW3", 8},
                                                             {0, "GOO1", "GOO3", 4},
                                                             {0, "MUDBLOOD", "MUD2", 6},
                                                             {0, "NOFLAT", "GOO2", 8},
                                                             {0, "GOO2", "GOO2", 8},
                                                             {0, "MUD2", "GOO1", 65536},
                                                         }));
    // Seven records give five cycles: those whose first name is unknown, NOSUCH and NOFLAT, are
    // dropped without a message, and the later ones move up in the table.
    ASSERT_EQ(lastanim - anims, 5);
    EXPECT_EQ(anims[0].is_texture, 1);
    EXPECT_EQ(anims[0].first_pic, Tex("GLOW1"));
    EXPECT_EQ(anims[0].num_pics, 3);
    EXPECT_EQ(anims[0].speed, 8);
    EXPECT_EQ(anims[1].first_pic, Flat("GOO1"));
    EXPECT_EQ(anims[1].num_pics, 3);
    EXPECT_EQ(anims[2].num_pics, 2);
    EXPECT_EQ(anims[3].num_pics, 1);   // one picture: swirls in play
    // The cycle runs backwards, from flat 5 to flat 1, so last - first + 1 is not positive. At any
    // ordinary speed that is fatal, as BadCyclesAreFatal shows.
    EXPECT_LE(anims[4].num_pics, 0);   // swirl speed: no cycle check
    EXPECT_EQ(flatterrain[Flat("GOO1")], TERRAIN_SOLID);
    // "MUDBLOOD" names blood: both flats of its cycle are water...
    EXPECT_EQ(flatterrain[Flat("MUDBLOOD")], TERRAIN_WATER);
    EXPECT_EQ(flatterrain[Flat("MUD2")], TERRAIN_WATER);
    EXPECT_EQ(flatterrain[Flat("FLOOR")], TERRAIN_SOLID);
    EXPECT_EQ(log.find("NOSUCH"), std::string::npos) << log;

    // ...and a later cycle over the same flats with another name resets them.
    W_ResetDirectory();
    // The second cycle covers flats 3 to 5, GOO3 to MUD2, and so includes both flats that the
    // first one had made water.
    Init(Switches({{"", "", 0}}), Animated({{0, "MUDBLOOD", "MUD2", 6}, {0, "GOO3", "MUD2", 6}}));
    EXPECT_EQ(flatterrain[Flat("MUDBLOOD")], TERRAIN_SOLID);
    EXPECT_EQ(flatterrain[Flat("MUD2")], TERRAIN_SOLID);
}

TEST_F(SwitchAnim, EmptyAndUnterminatedLumps)
{
    Init(Switches({}), std::vector<uint8_t>{255});
    EXPECT_EQ(lastanim, anims);
    EXPECT_EQ(numswitches, 0);
    EXPECT_EQ(switchlist[0], -1);
    W_ResetDirectory();
    // Lists without their end marks end with the lump; a cut record is not read.
    std::vector<uint8_t> animated = Animated({{1, "GLOW1", "GLOW2", 8}, {1, "GLOW1", "GLOW3", 8}}, false);
    // Two records take 46 bytes. Cutting 3 leaves 20 after the first record, fewer than the 23 a
    // record needs.
    animated.resize(animated.size() - 3);
    std::vector<uint8_t> switches = Switches({{"SW1RED", "SW2RED", 1}});
    Init(switches, animated);
    EXPECT_EQ(lastanim - anims, 1);
    EXPECT_EQ(numswitches, 1);
}

TEST_F(SwitchAnim, BadCyclesAreFatal)
{
    struct Case
    {
        AnimRow row;
        const char *message;
    };
    // An unknown last name is fatal, while an unknown first name just skips the record.
    const std::vector<Case> cases = {
        {{1, "GLOW3", "GLOW1", 8}, "bad cycle from GLOW3 to GLOW1"},
        {{0, "GOO3", "GOO1", 8}, "bad cycle from GOO3 to GOO1"},
        {{0, "GOO1", "NOFLAT", 8}, "bad cycle from GOO1 to NOFLAT"},
        {{1, "GLOW1", "GLOW3", 0}, "GLOW1 to GLOW3 animation cannot have speed 0"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.message);
        // Init runs in a child process, which must exit with code 255; the tables of the parent
        // stay untouched.
        EXPECT_EXIT(Init(Switches({}), Animated({c.row}), false), testing::ExitedWithCode(255), c.message);
    }
}

// The package's lumps, read against data that defines the names they use.
TEST_F(SwitchAnim, PackageLumpsMatchTheirNames)
{
    const char *source = getenv("KV_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string root = std::string(source) + "/resources/files/all-all/";
    const std::vector<uint8_t> switches = kvtest::ReadFile(root + "switches.lmp");
    const std::vector<uint8_t> animated = kvtest::ReadFile(root + "animated.lmp");
    ASSERT_EQ(switches.size() % 20, 0u);
    ASSERT_EQ(animated.size() % 23, 0u);
    std::vector<std::string> textures = {"WALL"};
    // Collects the names up to the end mark, whose episode is 0; testing the low byte at offset 18
    // is enough while episodes stay below 256.
    for (size_t at = 0; at + 20 <= switches.size() && switches[at + 18]; at += 20)
    {
        textures.push_back(std::string((const char *)&switches[at]));
        textures.push_back(std::string((const char *)&switches[at + 9]));
    }
    std::vector<std::string> flats;
    // Nothing but the 255 mark stops this loop, so the lump must contain one at the start of a
    // record.
    for (size_t at = 0; animated[at] != 255; at += 23)
    {
        std::string last((const char *)&animated[at + 1]), first((const char *)&animated[at + 10]);
        // Splits a name into a stem and a number so that the pictures between first and last can
        // be made up. Both names must share the stem and have digits after it, or std::stoi
        // throws.
        std::string stem = first.substr(0, first.find_first_of("0123456789"));
        int from = std::stoi(first.substr(stem.size())), to = std::stoi(last.substr(stem.size()));
        int width = (int)(first.size() - stem.size());
        for (int n = from; n <= to; ++n)
        {
            std::string number = std::to_string(n);
            // Keeps leading zeros: a cycle from GOO08 to GOO11 has width 2 and gives GOO08, GOO09,
            // GOO10 and GOO11.
            number.insert(0, (size_t)std::max(0, width - (int)number.size()), '0');
            (animated[at] ? textures : flats).push_back(stem + number);
        }
    }
    gamemode = GAMEMODE_SHAREWARE;
    std::vector<Lump> lumps = kvtest::MakeTextureLumps(textures);
    lumps.push_back({"F_START", {}});
    for (const std::string &f : flats)
    {
        lumps.push_back({f, kvtest::MakeFlat(1)});
    }
    lumps.push_back({"F_END", {}});
    lumps.push_back({"SWITCHES", switches});
    lumps.push_back({"ANIMATED", animated});
    kvtest::LoadWad(dir_.File("package.wad"), lumps);
    testing::internal::CaptureStderr();
    R_InitFlats();
    R_InitTextures();
    P_InitSwitchList();
    P_InitPicAnims();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("unknown texture"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    // These totals belong to the package's lumps read in shareware mode, so adding records that
    // this mode accepts means changing them here too.
    EXPECT_EQ(numswitches, 43);
    EXPECT_EQ(lastanim - anims, 20);
    EXPECT_EQ(flatterrain[W_CheckNumForName("NUKAGE2", LUMPNS_FLATS) - firstflat], TERRAIN_SLIME);
    EXPECT_EQ(flatterrain[W_CheckNumForName("LAVA3", LUMPNS_FLATS) - firstflat], TERRAIN_LAVA);
    EXPECT_EQ(flatterrain[W_CheckNumForName("FWATER4", LUMPNS_FLATS) - firstflat], TERRAIN_WATER);
}

} // namespace
