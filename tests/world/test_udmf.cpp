// Text maps: a level of the map builder written as TEXTMAP loads to the same
// records as its binary form; keys by namespace; scrollers, rotation and
// translucency from their keys; the parser's skip rules; integers saturated
// to the int range; and every refused map with its message.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/p_mobj.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/udmf_builder.h"
#include "support/wad_builder.h"
#include "world/p_levelsvc.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"
#include "render/r_geom.h"

namespace test_udmf
{

namespace
{

using kvtest::Lump;
using kvtest::MapData;
using kvtest::UdmfExtras;

// One map unit as a fixed-point number, so expectations such as 3 * U / 2 (1.5 units) stay exact
// integer arithmetic.
constexpr fixed_t U = FRACUNIT;

// Fixture that writes a level to a temporary WAD, loads it through the text-map path and leaves
// the result in the game's globals (sectors, lines, sides, udmf.things), which the tests then
// read. Because those globals outlive a test, a test that loads more than once has to clear them
// between loads itself; TearDown runs just once, at the end.
class Udmf : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The version is a global that changes how a map loads (see the two-sided rows below), so
        // it is pinned here and put back in TearDown.
        saved_demo_version_ = demo_version;
        demo_version = 221;
        R_PointOnSide = R_PointOnSide_Precise;
    }
    void TearDown() override
    {
        // Drops the parsed text records, the lump directory and the level's zone memory, so that
        // the next test starts without them.
        UDMF_ClearMemory();
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        demo_version = saved_demo_version_;
    }
    // Runs one complete load. The level's lumps go last and stay together, with the map marker
    // first among them: its name, level.at(0).name, is what the directory lookup uses. Additional
    // lumps are placed before the marker so that they cannot split the level's own run.
    void Load(const std::vector<Lump> &level, std::vector<Lump> extra = {})
    {
        std::vector<Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal(1)}};
        lumps.insert(lumps.end(), extra.begin(), extra.end());
        lumps.insert(lumps.end(), level.begin(), level.end());
        kvtest::LoadWad(dir_.File("udmf.wad"), lumps);
        // Level memory and the thinker list are reset before each load. Scrollers counts what
        // hangs on that list, so thinkers left from an earlier load would spoil the counts in
        // tests that load in a loop.
        kvtest::ResetLevelMemory();
        P_InitThinkers();
        // UDMF_LoadMap takes no argument, so the map has to be picked by this call first; swapping
        // the two would leave the loader without the current marker.
        CheckMapFormat(W_GetNumForName(level.at(0).name.c_str()));
        UDMF_LoadMap();
    }
    // The map is used twice: once to write the TEXTMAP text with the extra keys, and once for the
    // lumps that go around that text.
    void LoadText(const MapData &map, const UdmfExtras &extras, std::vector<Lump> extra = {})
    {
        Load(kvtest::BuildUdmfLumps(map, kvtest::BuildTextMap(map, extras)), extra);
    }
    kvtest::TempDir dir_;

  private:
    int saved_demo_version_ = 0;
};

// Collects the thinkers that run the given function, in list order. The cast from thinker to
// scroller holds only as long as the thinker is the first member of scroller_t, and only because
// the function pointer has already shown what kind of thinker it is.
std::vector<scroller_t *> Scrollers(think_t function)
{
    std::vector<scroller_t *> out;
    // The list is a ring with thinkercap as its head, so coming back to the cap ends the walk; the
    // null test covers a list that was not linked up.
    for (thinker_t *t = thinkercap.next; t && t != &thinkercap; t = t->next)
    {
        if (t->function == function)
        {
            out.push_back((scroller_t *)t);
        }
    }
    return out;
}

// Loads one map twice, first in binary form and then as text, and compares the records index by
// index. Both loads fill the same globals, so the first result must be copied out before the
// second load starts.
TEST_F(Udmf, LoadsTheSameRecordsAsTheBinaryForm)
{
    const MapData map = kvtest::DoorRoomsMap();
    kvtest::LoadLevel(dir_.File("classic.wad"), map);
    // The copied lines and sides still hold pointers into the first sector array. Subtracting this
    // base turns them into sector indexes, which can be compared with indexes into the new array;
    // the pointers themselves cannot be compared across loads.
    const sector_t *classic_base = sectors;
    std::vector<sector_t> classic_sectors(sectors, sectors + numsectors);
    std::vector<line_t> classic_lines(lines, lines + numlines);
    std::vector<side_t> classic_sides(sides, sides + numsides);
    const int classic_vertices = numvertexes;
    W_ResetDirectory();

    LoadText(map, {});
    // The leading :: is needed because the local map hides the global of the same name.
    EXPECT_EQ(::map.format, MAPFORMAT_UDMF);
    EXPECT_EQ(::map.nodeformat, NODES_ZNOD);
    EXPECT_EQ(numvertexes, classic_vertices);
    ASSERT_EQ(numsectors, (int)classic_sectors.size());
    for (int i = 0; i < numsectors; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sectors[i].floorheight, classic_sectors[i].floorheight);
        EXPECT_EQ(sectors[i].ceilingheight, classic_sectors[i].ceilingheight);
        EXPECT_EQ(sectors[i].lightlevel, classic_sectors[i].lightlevel);
        EXPECT_EQ(sectors[i].linecount, classic_sectors[i].linecount);
        // Compared with a constant and not with the binary record: a text map is expected to leave
        // this field at zero.
        EXPECT_EQ(sectors[i].oldspecial, 0);
    }
    ASSERT_EQ(numlines, (int)classic_lines.size());
    for (int i = 0; i < numlines; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].flags, classic_lines[i].flags);
        EXPECT_EQ(lines[i].special, classic_lines[i].special);
        EXPECT_EQ(lines[i].sidenum[0], classic_lines[i].sidenum[0]);
        EXPECT_EQ(lines[i].sidenum[1], classic_lines[i].sidenum[1]);
        EXPECT_EQ(lines[i].dx, classic_lines[i].dx);
        EXPECT_EQ(lines[i].frontsector - sectors, classic_lines[i].frontsector - classic_base);
    }
    for (int i = 0; i < numsides; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sides[i].sector - sectors, classic_sides[i].sector - classic_base);
        EXPECT_EQ(sides[i].textureoffset, classic_sides[i].textureoffset);
        EXPECT_EQ(sides[i].special, classic_sides[i].special);
    }
    // Finds a sector through the loaded node tree and not through the records, so a tree that was
    // read wrongly shows up here even when the arrays above match.
    EXPECT_EQ(R_PointInSubsector(400 * U, 20 * U)->sector - sectors, 2);
    ASSERT_EQ(array_size(udmf.things), (int)map.things.size());
    EXPECT_EQ(udmf.things[0].options, 0x70);
}

// Keys that only the quib namespace admits: the same text in both.
TEST_F(Udmf, NamespaceDecidesWhichKeysCount)
{
    const MapData map = kvtest::SquareRoomMap();
    UdmfExtras extras;
    // passuse counts in both namespaces, while alpha and blockplayers count under quib alone. The
    // shared key shows that the other two are passed over one by one and that the line is not
    // dropped as a whole.
    extras.line[0] = "alpha = 0.5; passuse = true; blockplayers = true;";
    extras.sector[0] = "rotationfloor = 90.0; xpanningfloor = 1.5; lightfloor = 40; colormap = \"COLORMAP\";";
    extras.side[0] = "xscroll = 2; light = 7; offsetx_mid = 0.25;";
    extras.thing[0] = "friend = true; id = 12; arg2 = 5; skill3 = true; single = true;";

    struct Row
    {
        const char *ns;
        bool quib;
    };
    // The second name is in capitals while other tests write it in lower case, so this row also
    // checks that namespace names match in any case.
    for (const Row &row : {Row{"vark", false}, Row{"QUIB", true}})
    {
        SCOPED_TRACE(row.ns);
        extras.namespace_name = row.ns;
        LoadText(map, extras);
        EXPECT_EQ(lines[0].flags & ML_PASSUSE, ML_PASSUSE);
        EXPECT_EQ(lines[0].flags & ML_BLOCKPLAYERS, row.quib ? ML_BLOCKPLAYERS : 0);
        EXPECT_EQ(lines[0].tranmap != nullptr, row.quib);
        // Degrees are multiplied by 0xB60B60, the whole part of 2^32 / 360. For 90 that gives 90 *
        // 11930464 = 1073741760 = 0x3FFFFFC0, which is 64 short of an exact quarter turn because
        // the fraction was cut off.
        EXPECT_EQ(sectors[0].floor_rotation, row.quib ? 0x3FFFFFC0u : 0u);
        EXPECT_EQ(sectors[0].floor_xoffs, row.quib ? 3 * U / 2 : 0);
        EXPECT_EQ(sectors[0].lightfloor, row.quib ? 40 : 0);
        // Zero is a real index here; a sector without a colormap holds -1.
        EXPECT_EQ(sectors[0].colormap, row.quib ? 0 : -1);
        EXPECT_EQ(sides[0].light, row.quib ? 7 : 0);
        EXPECT_EQ(sides[0].offsetx_mid, row.quib ? U / 4 : 0);
        // xscroll = 2 becomes one thinker acting on side 0 at two units, with -1 as its control
        // because no other sector drives it. Under vark the key is ignored and no thinker may
        // appear.
        std::vector<scroller_t *> walls = Scrollers(T_ScrollAdapter);
        ASSERT_EQ(walls.size(), row.quib ? 1u : 0u);
        if (row.quib)
        {
            EXPECT_EQ(walls[0]->dx, 2 * U);
            EXPECT_EQ(walls[0]->type, 0);
            EXPECT_EQ(walls[0]->affectee, 0);
            EXPECT_EQ(walls[0]->control, -1);
        }
        const udmf_thing_t &t = udmf.things[0];
        // The options come out the same in both namespaces, whereas id and the arguments fall back
        // to zero outside quib.
        EXPECT_EQ(t.options, 0x40000 | 0x60 | 0x80);
        EXPECT_EQ(t.id, row.quib ? 12 : 0);
        EXPECT_EQ(t.args[2], row.quib ? 5 : 0);
        UDMF_ClearMemory();
        W_ResetDirectory();
    }
}

// Checks that scroll, rotation, height and light keys reach the right records, with some keys in
// capitals to show that case does not matter, and that unknown keys and blocks are skipped without
// upsetting what follows.
TEST_F(Udmf, BlockKeysTurnIntoRecords)
{
    const MapData map = kvtest::DoorRoomsMap();
    UdmfExtras extras;
    extras.namespace_name = "quib";
    // Mode 0 switches the floor scroller off despite the speed given, which is why a single floor
    // thinker, the one of sector 1, is expected below.
    extras.sector[0] = "scrollfloormode = 0; xscrollfloor = 1.0;";
    extras.sector[1] = "SCROLLFLOORMODE = 6; YSCROLLFLOOR = -2.5; scrollceilingmode = 1; xscrollceiling = 1.0;";
    // The unknown key has two values in a row, so the parser has to skip up to the semicolon and
    // not just past one token.
    extras.side[1] = "xscrollbottom = 0.5; unknownkey = \"x\" 5;";
    extras.sector[2] = "rotationceiling = -90.0; HEIGHTFLOOR = 8; lightceilingabsolute = true;";
    // The unknown block holds a nested block and a closing brace inside a string. Skipping must
    // count braces by token: taking the quoted one as real would end the block too early.
    extras.tail = "unknownblock { a = 1; b { c = \"}\"; } }\nother = 5;\n";
    LoadText(map, extras);

    std::vector<scroller_t *> floors = Scrollers(T_ParamScrollFloorAdapter);
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0]->affectee, 1);
    EXPECT_EQ(floors[0]->type, 6);
    EXPECT_EQ(floors[0]->dy, -5 * U / 2);
    std::vector<scroller_t *> ceilings = Scrollers(T_ParamScrollCeilingAdapter);
    ASSERT_EQ(ceilings.size(), 1u);
    EXPECT_EQ(ceilings[0]->dx, U);
    std::vector<scroller_t *> parts = Scrollers(T_ScrollAdapter);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->type, 7);
    EXPECT_EQ(parts[0]->affectee, 1);
    EXPECT_EQ(parts[0]->dx, U / 2);
    // The product is negative, -1073741760, and wraps to 0xC0000040 as an unsigned angle. The
    // multiplication is done in 64 bits because 90 * 65536 * 0xB60B60 does not fit in 32.
    EXPECT_EQ(sectors[2].ceiling_rotation, (angle_t)(uint32_t)(((int64_t)-90 * 65536 * 0xB60B60) >> 16));
    EXPECT_EQ(sectors[2].floorheight, 8 * U);
    EXPECT_EQ(sectors[2].flags & 1024, 1024);
}

// Covers what the loader fills in when the text gives nothing: a sector block without keys, a line
// whose front side is -1, and a two-sided line that has no back side.
TEST_F(Udmf, SectorWithoutKeysAndLinesWithoutSides)
{
    MapData map = kvtest::SquareRoomMap();
    UdmfExtras extras;
    extras.line[0] = "sidefront = -1;";  // replaces the builder's own front: the last value counts
    extras.line[1] = "twosided = true;";
    // The empty block is appended after the builder's text, so it becomes the last sector and is
    // found at numsectors - 1.
    std::string text = kvtest::BuildTextMap(map, extras) + "sector { }\n";

    struct Row
    {
        int demo_version;
        bool keeps_twosided;
    };
    for (const Row &row : {Row{221, false}, Row{109, true}})
    {
        SCOPED_TRACE(row.demo_version);
        // Set before Load, since the loader looks at the version: at 221 the two-sided flag of a
        // line without a back side is removed, at 109 it is kept.
        demo_version = row.demo_version;
        Load(kvtest::BuildUdmfLumps(map, text));
        // A missing front side is replaced by side 0, so the line still has a side to refer to.
        EXPECT_EQ(lines[0].sidenum[0], 0);
        EXPECT_EQ((lines[1].flags & ML_TWOSIDED) != 0, row.keeps_twosided);
        const sector_t &bare = sectors[numsectors - 1];
        EXPECT_EQ(bare.floorheight, 0);
        EXPECT_EQ(bare.ceilingheight, 0);
        EXPECT_EQ(bare.lightlevel, 160);
        EXPECT_EQ(bare.floorpic, -1);
        EXPECT_EQ(bare.ceilingpic, -1);
        EXPECT_EQ(bare.colormap, -1);
        EXPECT_EQ(bare.tint, -1);
        EXPECT_EQ(bare.tintfloor, -1);
        EXPECT_EQ(bare.tintceiling, -1);
        UDMF_ClearMemory();
        W_ResetDirectory();
    }
}

// An integer beyond the int range saturates toward its sign, written in
// any base; the last angle given counts over the builder's own.
TEST_F(Udmf, IntegersSaturateToTheIntRange)
{
    const MapData map = kvtest::SquareRoomMap();
    struct Row
    {
        const char *text;
        int32_t angle;
    };
    // Several values are picked so that plain truncation would show: 4294967296 has zero in its
    // low 32 bits and -4294967297 would become -1. The values of 23 digits overflow 64 bits too,
    // so a wider intermediate is not enough. A leading zero means octal: -017 is -(8 + 7) = -15.
    const Row rows[] = {
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"4294967296", INT32_MAX},
        {"-4294967297", INT32_MIN},
        {"0x80000000", INT32_MAX},
        {"-0x100000000", INT32_MIN},
        {"-017", -15},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.text);
        UdmfExtras extras;
        extras.thing[0] = std::string("angle = ") + row.text + ";";
        LoadText(map, extras);
        EXPECT_EQ(udmf.things[0].angle, row.angle);
        UDMF_ClearMemory();
        W_ResetDirectory();
    }
}

// A map without a namespace statement reads base keys only, whatever the
// map before it said.
TEST_F(Udmf, NamespaceDoesNotCarryOverToTheNextMap)
{
    const MapData map = kvtest::SquareRoomMap();
    UdmfExtras extras;
    extras.namespace_name = "quib";
    extras.sector[0] = "lightfloor = 40;";
    LoadText(map, extras);
    // Asserted first, so that the zero expected after the second load cannot come from a key that
    // never worked.
    ASSERT_EQ(sectors[0].lightfloor, 40);
    UDMF_ClearMemory();
    W_ResetDirectory();
    // The sector key stays in the text; the namespace statement alone goes, so any difference
    // between the loads is due to it.
    extras.namespace_name.clear();
    LoadText(map, extras);
    EXPECT_EQ(sectors[0].lightfloor, 0);
}

// Each row builds the lumps of a level with one thing wrong and expects the load to end the
// program with a given message. The helpers start from the same good text, so the fault named in
// the label is the one that counts.
TEST_F(Udmf, RefusedMapsEndWithTheirMessage)
{
    const MapData map = kvtest::SquareRoomMap();
    const std::string good = kvtest::BuildTextMap(map);
    auto with_text = [&](const std::string &text) { return kvtest::BuildUdmfLumps(map, text); };
    auto without_things = [&] {
        MapData m = map;
        m.things.clear();
        return kvtest::BuildUdmfLumps(m, kvtest::BuildTextMap(m));
    };
    // Removes the first lump of that name. The loop stops right after the erase, because the later
    // elements have moved down by one.
    auto without = [&](const char *name) {
        std::vector<Lump> l = with_text(good);
        for (size_t i = 0; i < l.size(); ++i)
        {
            if (l[i].name == name)
            {
                l.erase(l.begin() + (long)i);
                break;
            }
        }
        return l;
    };
    auto bad_znodes = [&] {
        std::vector<Lump> l = with_text(good);
        kvtest::FindLump(l, "ZNODES")->data = {'N', 'O', 'P', 'E', 0, 0, 0, 0};
        return l;
    };
    // One subsector of one seg on line 0: a tree for another level.
    auto one_seg_tree = [&] {
        // Writes a small XNOD tree by hand, as 32-bit little-endian numbers: 4 map vertices, 0
        // added ones, 1 subsector, 1 seg in it, 1 seg in total, then the seg itself, then 0 nodes.
        std::vector<Lump> l = with_text(good);
        std::vector<uint8_t> b = {'X', 'N', 'O', 'D'};
        for (uint32_t v : {4u, 0u, 1u, 1u, 1u, 0u})
        {
            for (int i = 0; i < 4; ++i)
                b.push_back((uint8_t)(v >> (8 * i)));
            if (b.size() == 4 + 5 * 4) // after the seg count: the seg
            {
                b.insert(b.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
            }
        }
        kvtest::FindLump(l, "ZNODES")->data = b;
        return l;
    };
    struct Row
    {
        const char *label;
        std::vector<Lump> lumps;
        const char *message;
    };
    // The messages are regular expressions, so literal parentheses are escaped. The good text has
    // four lines and four sides, numbered from 0, so an appended one is reported as number 4.
    const std::vector<Row> rows = {
        {"tree that is not the level's", one_seg_tree(),
         "MAP01: ZNODES: the nodes miss 3 of the level's 4 lines \\(line 1 has no seg\\)"},
        {"no thing block", without_things(), "TEXTMAP\\([0-9]+:[0-9]+\\): Not enough UDMF data. Check your TEXTMAP."},
        {"unknown namespace", with_text("namespace = \"other\";\n" + good), "Unknown UDMF namespace: \"other\"."},
        {"no ZNODES", without("ZNODES"), "Could not find ZNODES lump for UDMF map: MAP01."},
        {"ZNODES of no known form", bad_znodes(), "Invalid format found on ZNODES lump for UDMF map: MAP01"},
        {"value of the wrong kind", with_text(good + "vertex { x = \"a\"; }\n"),
         "Expected 'Float Constant' but got 'String Constant' instead."},
        {"missing semicolon", with_text(good + "vertex { x = 1.0 }\n"), "Expected ';' but got '}' instead."},
        {"unclosed block", with_text(good + "vertex { x = 1.0;"), "Unexpected end of script."},
        {"line vertex beyond the vertices", with_text(good + "linedef { v1 = 0; v2 = 99; }\n"),
         "MAP01: TEXTMAP: linedef 4 references a non-existent vertex 99"},
        {"line side beyond the sides", with_text(good + "linedef { v1 = 0; v2 = 1; sideback = 40; }\n"),
         "MAP01: TEXTMAP: linedef 4 references a non-existent sidedef 40"},
        {"side sector beyond the sectors", with_text(good + "sidedef { sector = -3; }\n"),
         "MAP01: TEXTMAP: sidedef 4 references a non-existent sector -3"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // The load runs in a child process that must exit with 255 and print the message on
        // stderr. The globals of the test process stay untouched, so the rows need no clearing in
        // between.
        EXPECT_EXIT(Load(row.lumps), testing::ExitedWithCode(255), row.message);
    }
}

} // namespace

} // namespace test_udmf
