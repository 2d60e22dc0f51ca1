// The binary map loader over the fixture levels: records as written, line
// geometry, sector grouping, reject loading and padding, seg and node rules,
// side-texture specials and the node builder's side test.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "render/r_colormap.h"

namespace test_map_load
{

namespace
{

using kvtest::Lump;
using kvtest::MapData;

// One map unit in fixed point, so 64 * U is 64 units and a bare 1024 in the tables below is 1/64
// of a unit.
constexpr fixed_t U = FRACUNIT;

// Loading a level reads and writes global state, so this fixture saves the globals that tests
// change, gives each test the same starting values and puts the saved ones back afterwards. Tests
// that load several times in one body must reset what they depend on themselves.
class MapLoad : public testing::Test
{
  protected:
    // Saving comes first, before any global is overwritten. Tests that need another demo version
    // or an emulated overflow set it after this has run and before they call Load.
    void SetUp() override
    {
        saved_demo_version_ = demo_version;
        saved_demorecording_ = demorecording;
        memcpy(saved_overflow_, overflow, sizeof(overflow));
        memcpy(saved_comp_, comp, sizeof(comp));
        demo_version = 221;
        demorecording = 0;
        for (overflow_t &o : overflow)
        {
            // Every emulation starts switched off and untriggered, so a test that expects one must
            // enable it and can then trust that triggered was set by its own load.
            o.enabled = o.triggered = 0;
        }
        // The blockmap of every fixture level starts at the origin.
        bmaporgx = bmaporgy = 0;
        // Large enough not to limit the block boxes of the small fixture levels;
        // SectorsGroupTheirLines lowers both values before its load to check the upper bounds.
        bmapwidth = bmapheight = 64;
    }
    // The lump directory is reset and the level's zone memory freed before the members are
    // destroyed, so dir_ still exists at this point. Level pointers such as sectors and lines must
    // not be used after this.
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        demo_version = saved_demo_version_;
        demorecording = saved_demorecording_;
        memcpy(overflow, saved_overflow_, sizeof(overflow));
        memcpy(comp, saved_comp_, sizeof(comp));
    }
    // Builds the lumps from the level description. Both overloads write the same file name, so a
    // second Load within a test replaces the first level, and pointers into the old one must not
    // be kept across it.
    void Load(const MapData &level, const kvtest::MapLumpOptions &options = {})
    {
        kvtest::LoadLevel(dir_.File("level.wad"), level, options);
    }
    // For tests that damage, replace or add lumps after building them, which a MapData cannot
    // express.
    void Load(const std::vector<Lump> &lumps)
    {
        kvtest::LoadLevelLumps(dir_.File("level.wad"), lumps);
    }

    kvtest::TempDir dir_;

  private:
    int saved_demo_version_ = 0;
    int saved_demorecording_ = 0;
    // The copies are sized by the global arrays in both directions, so these two arrays must have
    // the same extents as overflow and comp.
    overflow_t saved_overflow_[EMU_TOTAL];
    int saved_comp_[COMP_TOTAL];
};

// The door rooms with distinct values in every field the loader copies.
MapData MarkedDoorRooms()
{
    // The negative values matter as much as the distinct ones: a floor of -16, an x offset of -5
    // and a tag of -3 come back right only if the loader reads those 16-bit fields as signed.
    MapData level = kvtest::DoorRoomsMap();
    level.sectors[2].light = 200;
    level.sectors[2].special = 9;
    level.sectors[2].tag = 7;
    level.sectors[2].floor = -16;
    level.sides[3].xoffset = -5;
    level.sides[3].yoffset = 12;
    level.lines[4].tag = -3;
    level.lines[4].special = 97;
    level.lines[4].flags = 1 | 16;
    return level;
}

// Everything is widened to 64 bits so that heights, indices, pointer differences and truth values
// can share one table.
struct FieldCheck
{
    const char *label;
    int64_t actual;
    int64_t expected;
};

// Uses a non-fatal expectation, so a single run reports every field that differs, each by its
// label.
void ExpectFields(const std::vector<FieldCheck> &checks)
{
    for (const FieldCheck &c : checks)
    {
        EXPECT_EQ(c.actual, c.expected) << c.label;
    }
}

TEST_F(MapLoad, RecordsMatchWhatWasWritten)
{
    const MapData level = MarkedDoorRooms();
    Load(level);
    // The expected counts come from the same BSP that the lumps are built from. The vertex count
    // is taken from here and not from the level, because splitting lines for the nodes can add
    // vertices.
    const kvtest::MapBsp bsp = kvtest::BuildMapBsp(level);

    const sector_t &s = sectors[2];
    const side_t &sd = sides[3];
    const line_t &ld = lines[4];
    const line_t &face = lines[3];  // two-sided: room A in front, the door behind
    // Heights and offsets are expected in fixed point, so the floor of -16 becomes -16 * U, or
    // -1048576. Fields that the sector record has no room for, such as friction, heightsec and the
    // interpolation fields, must be filled in by the loader; -1 there stands apart from sector or
    // time 0. The line's tag also appears in args[0], and its special is copied to its front side.
    ExpectFields({
        {"numvertexes", numvertexes, (int64_t)bsp.vertices.size()},
        {"numsectors", numsectors, 3},
        {"numsides", numsides, (int64_t)level.sides.size()},
        {"numlines", numlines, (int64_t)level.lines.size()},
        {"numsegs", numsegs, (int64_t)bsp.segs.size()},
        {"numsubsectors", numsubsectors, (int64_t)bsp.subsectors.size()},
        {"numnodes", numnodes, (int64_t)bsp.nodes.size()},
        {"vertex x", vertexes[1].x, level.vertices[1].x * U},
        {"vertex r_y", vertexes[1].r_y, level.vertices[1].y * U},
        {"floorheight", s.floorheight, -16 * U},
        {"ceilingheight", s.ceilingheight, 128 * U},
        {"lightlevel", s.lightlevel, 200},
        {"special", s.special, 9},
        {"oldspecial", s.oldspecial, 9},
        {"tag", s.tag, 7},
        {"friction", s.friction, 0xE800},
        {"movefactor", s.movefactor, 0x800},
        {"heightsec", s.heightsec, -1},
        {"floorlightsec", s.floorlightsec, -1},
        {"ceilinglightsec", s.ceilinglightsec, -1},
        {"tint", s.tint, -1},
        {"tintfloor", s.tintfloor, -1},
        {"tintceiling", s.tintceiling, -1},
        {"prevsec", s.prevsec, -1},
        {"nextsec", s.nextsec, -1},
        {"stairlock", s.stairlock, 0},
        {"oldfloorgametic", s.oldfloorgametic, -1},
        {"oldceiloffsgametic", s.oldceiloffsgametic, -1},
        {"oldfloorheight", s.oldfloorheight, -16 * U},
        {"interpceilingheight", s.interpceilingheight, 128 * U},
        {"flags", s.flags, 0},
        {"side textureoffset", sd.textureoffset, -5 * U},
        {"side rowoffset", sd.rowoffset, 12 * U},
        {"side interprowoffset", sd.interprowoffset, 12 * U},
        {"side sector", sd.sector - sectors, level.sides[3].sector},
        {"side tint", sd.tint, -1},
        {"side oldgametic", sd.oldgametic, -1},
        {"line v1", ld.v1 - vertexes, level.lines[4].v1},
        {"line v2", ld.v2 - vertexes, level.lines[4].v2},
        {"line flags", ld.flags, 1 | 16},
        {"line special", ld.special, 97},
        {"line tag", ld.tag, -3},
        {"line args[0]", ld.args[0], -3},
        {"line front side", ld.sidenum[0], level.lines[4].front},
        {"one-sided line back side", ld.sidenum[1], -1},
        {"one-sided line back sector", ld.backsector != nullptr, 0},
        {"front side special", sides[ld.sidenum[0]].special, 97},
        {"line frontsector", ld.frontsector - sectors, 0},
        {"two-sided back side", face.sidenum[1], level.lines[3].back},
        {"two-sided frontsector", face.frontsector - sectors, 0},
        {"two-sided backsector", face.backsector - sectors, 1},
        {"two-sided keeps its flag", face.flags & ML_TWOSIDED, ML_TWOSIDED},
        {"door face special on its side", sides[face.sidenum[0]].special, 1},
    });
}

// The four box values are listed in the order of the bbox indices 0 to 3: top, bottom, left,
// right.
struct GeometryCase
{
    const char *label;
    fixed_t x1, y1, x2, y2;
    int slopetype;
    fixed_t top, bottom, left, right;
    fixed_t sound_x, sound_y;
};

// Needs no loaded level: P_LinedefInit is given a line with just its two vertices set, and derives
// the deltas, slope type, bounding box and sound origin from them.
TEST(MapLoadGeometry, LinedefInit)
{
    // The zero-length row shows that a dx of 0 decides before dy is looked at. In the row that
    // rounds to 0, dy is 1 and dx is 0x20000, so the fixed-point quotient is 65536 / 131072, which
    // truncates to 0; not being above 0, it counts as negative although both deltas are positive.
    // In the last row each corner is halved before adding, -1073741824 + 1073741823, giving -1,
    // where halving the sum would give 0.
    const std::vector<GeometryCase> cases = {
        {"vertical", 0, 0, 0, 64 * U, ST_VERTICAL, 64 * U, 0, 0, 0, 0, 32 * U},
        {"zero length", 5 * U, 5 * U, 5 * U, 5 * U, ST_VERTICAL, 5 * U, 5 * U, 5 * U, 5 * U, 5 * U, 5 * U},
        {"horizontal, leftwards", 64 * U, 8 * U, -64 * U, 8 * U, ST_HORIZONTAL, 8 * U, 8 * U, -64 * U, 64 * U, 0,
         8 * U},
        {"positive", 0, 0, 32 * U, 16 * U, ST_POSITIVE, 16 * U, 0, 0, 32 * U, 16 * U, 8 * U},
        {"negative", 0, 16 * U, 32 * U, 0, ST_NEGATIVE, 16 * U, 0, 0, 32 * U, 16 * U, 8 * U},
        {"both negative deltas", 32 * U, 16 * U, 0, 0, ST_POSITIVE, 16 * U, 0, 0, 32 * U, 16 * U, 8 * U},
        {"steep: signs decide", 0, 0, -1, 0x40000, ST_NEGATIVE, 0x40000, 0, -1, 0, 0, 0x20000},
        {"quotient rounds to 0", 0, 0, 0x20000, 1, ST_NEGATIVE, 1, 0, 0, 0x20000, 0x10000, 0},
        {"halves truncate", -3, -3, 5, 5, ST_POSITIVE, 5, -3, -3, 5, 1, 1},
        {"extreme corners wrap", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, ST_POSITIVE, INT32_MAX, INT32_MIN,
         INT32_MIN, INT32_MAX, -1 + 0, -1 + 0},
    };
    for (const GeometryCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        // The second pair of coordinates in each vertex repeats the first, as it does for a vertex
        // read from the plain lump.
        vertex_t v1{c.x1, c.y1, c.x1, c.y1}, v2{c.x2, c.y2, c.x2, c.y2};
        line_t ld{};
        ld.v1 = &v1;
        ld.v2 = &v2;
        // Any non-null pointer will do; it is never followed, and only makes the later null check
        // prove that the field was cleared and not simply left at zero.
        ld.tranmap = (byte *)&ld;
        P_LinedefInit(&ld);
        // Subtracts as unsigned because the extreme corners would overflow a signed subtraction,
        // which is undefined. There the result wraps to 0xFFFFFFFF, that is -1, and the same for
        // dy gives a positive slope.
        EXPECT_EQ(ld.dx, (fixed_t)((uint32_t)c.x2 - (uint32_t)c.x1));
        EXPECT_EQ(ld.dy, (fixed_t)((uint32_t)c.y2 - (uint32_t)c.y1));
        EXPECT_EQ(ld.slopetype, c.slopetype);
        EXPECT_EQ(ld.bbox[0], c.top);
        EXPECT_EQ(ld.bbox[1], c.bottom);
        EXPECT_EQ(ld.bbox[2], c.left);
        EXPECT_EQ(ld.bbox[3], c.right);
        EXPECT_EQ(ld.soundorg.x, c.sound_x);
        EXPECT_EQ(ld.soundorg.y, c.sound_y);
        EXPECT_EQ(ld.tranmap, nullptr);
        EXPECT_EQ(ld.soundorg.thinker.function, P_DegenMobjThinker);
    }
}

// Checks the line lists, sound origins and block boxes that are derived for each sector after the
// records are read, and the sector given to each subsector.
TEST_F(MapLoad, SectorsGroupTheirLines)
{
    MapData level = kvtest::DoorRoomsMap();
    // A two-sided line inside room A with the room on both sides.
    level.AddWall(64, 64, 64, 128, 0, 0);
    // Cells are numbered from 0, so this allows at most column 4 and row 2, the highest values in
    // the table below.
    bmapwidth = 5;
    bmapheight = 3;
    Load(level);

    int total = 0;
    for (int i = 0; i < numsectors; ++i)
    {
        total += sectors[i].linecount;
    }
    // Each line is listed once by its front sector and again by its back sector only if that is a
    // different one. The inner line therefore adds 1 and each door face adds 2. The table agrees:
    // 7 + 4 + 6 = 17 entries for 15 lines.
    EXPECT_EQ(total, (int)level.lines.size() + 2);  // the two door faces count twice

    struct SectorCase
    {
        const char *label;
        int sector;
        int linecount;
        fixed_t sound_x, sound_y;
        int32_t top, bottom, left, right;  // blockmap cells
    };
    const std::vector<SectorCase> cases = {
        {"room A, with the inner line once", 0, 7, 128 * U, 128 * U, 2, 0, 0, 2},
        {"door", 1, 4, 288 * U, 128 * U, 1, 0, 1, 2},
        {"room B, clipped to the blockmap", 2, 6, 448 * U, 128 * U, 2, 0, 2, 4},
    };
    for (const SectorCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        const sector_t &s = sectors[c.sector];
        // Fatal on purpose, since the loop below uses the count to index the sector's line list.
        ASSERT_EQ(s.linecount, c.linecount);
        for (int i = 0; i < s.linecount; ++i)
        {
            const line_t *ld = s.lines[i];
            EXPECT_TRUE(ld->frontsector == &s || ld->backsector == &s);
            if (i > 0)
            {
                // Both pointers lead into the one lines array, so strictly rising addresses mean
                // rising line numbers and also rule out a line listed twice.
                EXPECT_LT(s.lines[i - 1], ld) << "lines in order";
            }
        }
        EXPECT_EQ(s.soundorg.x, c.sound_x);
        EXPECT_EQ(s.soundorg.y, c.sound_y);
        EXPECT_EQ(s.soundorg.thinker.function, P_DegenMobjThinker);
        EXPECT_EQ(s.blockbox[0], c.top);
        EXPECT_EQ(s.blockbox[1], c.bottom);
        EXPECT_EQ(s.blockbox[2], c.left);
        EXPECT_EQ(s.blockbox[3], c.right);
    }
    for (int i = 0; i < numsubsectors; ++i)
    {
        // A subsector has no sector number of its own in the lump; it takes the sector of the side
        // that its first seg lies on.
        const seg_t &first = segs[subsectors[i].firstline];
        EXPECT_EQ(subsectors[i].sector, first.sidedef->sector) << "subsector " << i;
    }
}

// The reject matrix holds one bit for each pair of sectors. Ten sectors need 100 bits, which round
// up to 13 bytes, so a lump of 10 bytes is 3 short and those 3 are what the test examines.
TEST_F(MapLoad, RejectLoadedOrPadded)
{
    const MapData stair = kvtest::StairMap("MAP01", 10);
    std::vector<uint8_t> ten(10);
    for (int i = 0; i < 10; ++i)
    {
        // Gives 0x11, 0x22 and so on up to 0xAA, so no byte of the lump can be mistaken for either
        // padding value, 0 or 0xFF, and a shifted copy would be noticed.
        ten[i] = (uint8_t)(0x11 * (i + 1));
    }
    struct RejectCase
    {
        const char *label;
        std::vector<uint8_t> lump;
        std::vector<std::string> args;
        bool emulate;
        int padded;
        std::vector<uint8_t> tail;  // the bytes from 10 on
    };
    // map.reject_padded is expected to be 0 as soon as the lump has all 13 bytes, and a longer
    // lump is no different. The emulation row leaves its tail empty because the expected bytes
    // depend on the loaded level and are computed in the loop.
    const std::vector<RejectCase> cases = {
        {"full matrix used as is", std::vector<uint8_t>(13, 0x5A), {}, false, 0, {0x5A, 0x5A, 0x5A}},
        {"longer lump used as is", std::vector<uint8_t>(20, 0x01), {}, false, 0, {1, 1, 1}},
        {"short lump padded with 0", ten, {}, false, 1, {0, 0, 0}},
        {"short lump padded with 0xFF", ten, {"-reject_pad_with_ff"}, false, 1, {0xFF, 0xFF, 0xFF}},
        {"empty lump padded", {}, {}, false, 1, {0, 0, 0}},
        {"overflow emulation", ten, {}, true, 1, {}},
    };
    for (const RejectCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::CommandLine args(c.args);
        // The emulation row needs both the older demo version and the enabled flag. All three
        // globals are set anew for each row, since SetUp runs only once for the whole loop.
        demo_version = c.emulate ? 109 : 221;
        overflow[emu_reject].enabled = c.emulate;
        overflow[emu_reject].triggered = 0;
        kvtest::MapLumpOptions options;
        options.reject_data = c.lump;
        Load(stair, options);
        EXPECT_EQ(map.reject_padded, c.padded);
        ASSERT_NE(rejectmatrix, nullptr);
        // These three bytes exist for every row because the matrix must be at least 13 bytes long,
        // whether it came from the lump or was padded.
        std::vector<uint8_t> tail(rejectmatrix + 10, rejectmatrix + 13);
        if (c.emulate)
        {
            int total = 0;
            for (int i = 0; i < numsectors; ++i)
            {
                total += sectors[i].linecount;
            }
            // The emulated padding starts with a number computed from the total of all sector line
            // counts, stored low byte first. A total of 40 would give 40 * 4 + 24 = 184, so the
            // three bytes would be B8 00 00. The fourth byte of the number falls outside the
            // 13-byte matrix.
            const uint32_t value = (uint32_t)total * 4 + 24;
            EXPECT_EQ(tail, (std::vector<uint8_t>{(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16)}));
            EXPECT_EQ(overflow[emu_reject].triggered, 1);
        }
        else
        {
            EXPECT_EQ(tail, c.tail);
        }
        // The empty lump is left out because there are no original bytes to compare.
        if (!c.lump.empty() && c.padded)
        {
            EXPECT_EQ(0, memcmp(rejectmatrix, c.lump.data(), 10)) << "lump bytes kept";
        }
    }
}

// Compares every loaded seg with the BSP it was written from, on a grid that has both one-sided
// and two-sided lines.
TEST_F(MapLoad, SegsFromTheLump)
{
    const MapData level = kvtest::GridMap("MAP01", 3, 2, 128, true);
    Load(level);
    const kvtest::MapBsp bsp = kvtest::BuildMapBsp(level);
    ASSERT_EQ(numsegs, (int)bsp.segs.size());
    for (int i = 0; i < numsegs; ++i)
    {
        SCOPED_TRACE(testing::Message() << "seg " << i);
        const seg_t &seg = segs[i];
        const kvtest::MapBsp::Seg &written = bsp.segs[i];
        const line_t *ld = &lines[written.line];
        EXPECT_EQ(seg.linedef, ld);
        EXPECT_EQ(seg.v1, &vertexes[written.v1]);
        EXPECT_EQ(seg.v2, &vertexes[written.v2]);
        // The lump stores only the upper 16 bits of the angle. Going through uint16_t first
        // removes any sign, so 0xC000 becomes 0xC0000000.
        EXPECT_EQ(seg.angle, (angle_t)(uint16_t)written.angle << 16);
        EXPECT_EQ(seg.sidedef, &sides[ld->sidenum[written.side]]);
        EXPECT_EQ(seg.frontsector, seg.sidedef->sector);
        // The missing back side has to be tested first, because looking up side 1 of a one-sided
        // line would index sides with -1. For a seg on side 1, the sector behind it is that of
        // side 0.
        EXPECT_EQ(seg.backsector, ld->sidenum[1] == -1 ? nullptr : sides[ld->sidenum[written.side ^ 1]].sector);
        // The offset is measured again from the line's start on this side.
        const vertex_t *from = written.side ? ld->v2 : ld->v1;
        // The tolerance is in fixed point: 64 is 1/1024 of a map unit, enough for rounding but not
        // for an offset that is wrong by a whole unit.
        EXPECT_NEAR(seg.offset, std::hypot((double)seg.v1->x - from->x, (double)seg.v1->y - from->y), 64.0);
    }
}

// One unusable vertex number is enough for both ends of the seg to be taken from its line.
TEST_F(MapLoad, SegWithABadVertexIsRebuiltFromItsLine)
{
    std::vector<Lump> lumps = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
    std::vector<uint8_t> &seg_lump = kvtest::FindLump(lumps, "SEGS")->data;
    // A seg record has its end vertex in bytes 2 and 3, low byte first, so these two writes make
    // it 0x7FF0, or 32752, far more vertices than the square room has.
    seg_lump[2] = 0xF0;  // end vertex of seg 0
    seg_lump[3] = 0x7F;
    // Bytes 6 and 7 hold the line number, which stays intact and tells the loader where to take
    // the replacement vertices from. Read before Load so the expectation does not depend on what
    // was loaded.
    const int line = seg_lump[6] | (seg_lump[7] << 8);
    Load(lumps);
    EXPECT_EQ(segs[0].v1, lines[line].v1);
    EXPECT_EQ(segs[0].v2, lines[line].v2);
}

TEST_F(MapLoad, MissedBackSide)
{
    MapData level = kvtest::SquareRoomMap();
    // The line claims to be two-sided but has no back side, which is the contradiction the loader
    // must settle.
    level.lines[0].flags |= ML_TWOSIDED;
    struct Case
    {
        const char *label;
        int demo_version;
        bool keeps_flag;
    };
    // The emulation is enabled in both rows, so only the demo version decides. At 109 the flag
    // stays and the seg gets the shared null_sector behind it; at 202 the flag is cleared and the
    // back sector is null.
    for (const Case &c : {Case{"emulated at 109", 109, true}, Case{"cleared at 202", 202, false}})
    {
        SCOPED_TRACE(c.label);
        demo_version = c.demo_version;
        overflow[emu_missedbackside].enabled = 1;
        overflow[emu_missedbackside].triggered = 0;
        Load(level);
        EXPECT_EQ((lines[0].flags & ML_TWOSIDED) != 0, c.keeps_flag);
        const seg_t *seg = nullptr;
        for (int i = 0; i < numsegs; ++i)
        {
            seg = segs[i].linedef == &lines[0] ? &segs[i] : seg;
        }
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->backsector, c.keeps_flag ? &null_sector : nullptr);
        EXPECT_EQ(overflow[emu_missedbackside].triggered, c.keeps_flag ? 1 : 0);
    }
}

TEST_F(MapLoad, LineWithoutFrontSideGetsSideZero)
{
    MapData level = kvtest::StairMap("MAP01", 2);
    // 0xFFFF in a line record means that there is no side.
    level.lines[1].front = 0xFFFF;
    kvtest::MapLumpOptions no_nodes;
    no_nodes.nodes = false;
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level, no_nodes);
    // One subsector over every seg but those of line 1.
    std::vector<uint8_t> segs_lump, ssectors_lump;
    // Map lumps store 16-bit values with the low byte first.
    auto put16 = [](std::vector<uint8_t> &out, int v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    int count = 0;
    for (size_t i = 0; i < level.lines.size(); ++i)
    {
        if (i == 1)
        {
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            if ((side ? level.lines[i].back : level.lines[i].front) == 0xFFFF)
            {
                continue;
            }
            // A seg runs with its own side on the right, so the seg for the back side goes from
            // the line's second vertex to its first.
            const int v1 = side ? level.lines[i].v2 : level.lines[i].v1;
            const int v2 = side ? level.lines[i].v1 : level.lines[i].v2;
            // One 12-byte seg record: start vertex, end vertex, angle, line, side, offset. Angle
            // and offset can stay 0 because the checks below do not look at them.
            for (int v : {v1, v2, 0, (int)i, side, 0})
            {
                put16(segs_lump, v);
            }
            ++count;
        }
    }
    // A subsector record is the number of segs followed by the first one, here all of them
    // starting from seg 0.
    put16(ssectors_lump, count);
    put16(ssectors_lump, 0);
    kvtest::FindLump(lumps, "SEGS")->data = segs_lump;
    kvtest::FindLump(lumps, "SSECTORS")->data = ssectors_lump;
    Load(lumps);
    // Confirms that the handwritten segs were used. A single subsector needs no nodes, so this
    // still counts as the vanilla format and the node builder is not called in.
    EXPECT_EQ(map.nodeformat, NODES_VANILLA);
    EXPECT_EQ(lines[1].sidenum[0], 0);
    EXPECT_EQ(lines[1].frontsector, sides[0].sector);
}

// Overwrites both children of the root node to check the two special cases in widening a 16-bit
// child number to 32 bits.
TEST_F(MapLoad, VanillaNodeChildren)
{
    const MapData level = kvtest::DoorRoomsMap();
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level);
    std::vector<uint8_t> &node_lump = kvtest::FindLump(lumps, "NODES")->data;
    // Node records are 28 bytes long and the root is the last one; its two child numbers sit at
    // offsets 24 and 26.
    const size_t root = node_lump.size() - 28;
    const int subsector_count = (int)kvtest::FindLump(lumps, "SSECTORS")->data.size() / 4;
    // The top bit marks a subsector and the rest is its number. With 10 subsectors, numbered 0 to
    // 9, this would be 0x800C, subsector 12, which does not exist.
    const int beyond = 0x8000 | (subsector_count + 2);
    node_lump[root + 24] = (uint8_t)beyond;
    node_lump[root + 25] = (uint8_t)(beyond >> 8);
    node_lump[root + 26] = 0xFF;
    node_lump[root + 27] = 0xFF;
    Load(lumps);
    // Bit 31 takes over the role of the 16-bit marker, so 0x80000000 is a subsector reference with
    // number 0. The value 0xFFFF is not treated as an out-of-range subsector but becomes -1.
    EXPECT_EQ(nodes[numnodes - 1].children[0], (int32_t)0x80000000u) << "beyond the subsectors: subsector 0";
    EXPECT_EQ(nodes[numnodes - 1].children[1], -1) << "0xFFFF";
}

TEST_F(MapLoad, TranslucentLines)
{
    MapData level = kvtest::DoorRoomsMap();
    level.lines[0].special = 260;
    level.sides[level.lines[0].front].mid = "GLASS";
    level.lines[1].special = 260;
    level.lines[1].tag = 5;
    level.sides[level.lines[1].front].mid = "GLASS";
    level.lines[2].tag = 5;
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level);
    // 65536 bytes is one entry for each pair of 8-bit colours. The size is checked by the loader:
    // SideTextureSpecials gives the same special a 3-byte lump and expects it to be ignored.
    lumps.push_back({"GLASS", std::vector<uint8_t>(65536, 3)});
    Load(lumps);
    const int glass = W_CheckNumForName("GLASS", LUMPNS_GLOBAL);
    // The lump number is stored plus one, so that 0 can mean that no table was named. Code that
    // reads the field must subtract the one again.
    EXPECT_EQ(sides[lines[0].sidenum[0]].special_tranmap, glass + 1);
    // The name was used up as a table, so the side must not also look for a wall texture called
    // GLASS.
    EXPECT_EQ(sides[lines[0].sidenum[0]].midtexture, 0);
    ASSERT_NE(lines[0].tranmap, nullptr) << "tag 0: the line itself";
    EXPECT_EQ(lines[0].tranmap[1000], 3);
    // Compares the pointers, not the contents: all three lines share one copy of the table.
    EXPECT_EQ(lines[1].tranmap, lines[0].tranmap) << "tag 5: its own tag matches";
    EXPECT_EQ(lines[2].tranmap, lines[0].tranmap) << "tagged 5";
    EXPECT_EQ(lines[3].tranmap, nullptr);
}

// For some line specials the texture names on the front side are really names of colormaps, music
// or translucency lumps. Each special is given one name that can be resolved and others that must
// fall back to 0.
TEST_F(MapLoad, SideTextureSpecials)
{
    MapData level = kvtest::StairMap("MAP01", 3);
    // Returns a reference into level, so assignments through it change the description itself and
    // must all come before the lumps are built.
    auto front = [&level](int line) -> kvtest::MapSide & { return level.sides[level.lines[line].front]; };
    level.lines[1].special = 242;
    front(1).top = "COLORMAP";
    front(1).mid = "BLUEMAP";
    front(1).bottom = "WALL";
    level.lines[2].special = 2057;
    front(2).top = "D_SONG";
    front(2).bottom = "NOSONG";
    level.lines[3].special = 2076;
    front(3).top = "BLUEMAP";
    front(3).bottom = "COLORMAP";
    level.lines[4].special = 260;
    front(4).mid = "TRANMAP";
    level.lines[5].special = 260;
    front(5).mid = "SMALL";
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level);
    lumps.push_back({"D_SONG", {1, 2, 3}});
    lumps.push_back({"SMALL", {1, 2, 3}});
    // The markers put the two maps between them into the colormap namespace, which the lookup of
    // BLUEMAP below depends on.
    lumps.push_back({"C_START", {}});
    // Stands before BLUEMAP so that the index of BLUEMAP cannot be the first one; it is not used
    // otherwise.
    lumps.push_back({"REDMAP", std::vector<uint8_t>(256 * 34)});
    lumps.push_back({"BLUEMAP", std::vector<uint8_t>(256 * 34)});
    lumps.push_back({"C_END", {}});
    // Loaded once just to learn the lump numbers. The level load below uses the same list, so the
    // numbers found here still hold then, and firstcolormaplump must already be set when the sides
    // are read.
    kvtest::LoadWad(dir_.File("level.wad"), lumps);
    const int saved_first = firstcolormaplump;
    firstcolormaplump = W_CheckNumForName("C_START", LUMPNS_GLOBAL);
    const int bluemap = W_CheckNumForName("BLUEMAP", LUMPNS_COLORMAPS) - firstcolormaplump;
    kvtest::LoadLevelLumps(dir_.File("level.wad"), lumps);
    // Restored at once, since the fixture does not save this global and the checks below use only
    // the local bluemap.
    firstcolormaplump = saved_first;

    const side_t &s242 = sides[lines[1].sidenum[0]];
    const side_t &s2057 = sides[lines[2].sidenum[0]];
    const side_t &s2076 = sides[lines[3].sidenum[0]];
    // An index of 0 would look the same as the fallback value, and the checks for BLUEMAP would
    // then prove nothing.
    ASSERT_GT(bluemap, 0);
    ExpectFields({
        {"242 COLORMAP upper", s242.sector->topmap, 0},
        {"242 colormap middle", s242.sector->midmap, bluemap},
        {"242 plain lower", s242.sector->bottommap, 0},
        {"2057 music lump", s2057.special_top, W_CheckNumForName("D_SONG", LUMPNS_GLOBAL)},
        {"2057 missing lump", s2057.special_bottom, 0},
        {"2076 upper colormap", s2076.special_top, bluemap},
        {"2076 lower COLORMAP", s2076.special_bottom, 0},
        {"260 TRANMAP", sides[lines[4].sidenum[0]].special_tranmap, 0},
        {"260 lump of another size", sides[lines[5].sidenum[0]].special_tranmap, 0},
    });
}

// The result is 1 for a point to the right of the partition's direction, -1 to its left and 0 on
// it or close enough to count as on it.
TEST(MapLoadBuilderSide, PointOnSide)
{
    struct Case
    {
        const char *label;
        fixed_t x1, y1, x2, y2;  // partition
        fixed_t x, y;
        int side;
    };
    // Reversing the partition flips the sign, as the two horizontal rows show. In the steep row
    // the line is at x = 2 when y is 8, so the point at x = 16 lies to the right. In the shallow
    // row the line is at y = 2 when x is 8, so the point at y = 16 lies to the left. In the last
    // row the fixed-point slope is 65536 / 262144, which truncates to 0, so the line is treated as
    // vertical at x = 0.
    const std::vector<Case> cases = {
        {"vertical up, point right", 0, 0, 0, 64 * U, 8 * U, 8 * U, 1},
        {"vertical up, point left", 0, 0, 0, 64 * U, -8 * U, 8 * U, -1},
        {"vertical down, point right of it", 0, 64 * U, 0, 0, -8 * U, 8 * U, 1},
        {"within 1/64 unit", 0, 0, 0, 64 * U, 1024, 5 * U, 0},
        {"just beyond 1/64 unit", 0, 0, 0, 64 * U, 1025, 5 * U, 1},
        {"horizontal right, point below", 0, 0, 64 * U, 0, 5 * U, -8 * U, 1},
        {"horizontal left, point below", 64 * U, 0, 0, 0, 5 * U, -8 * U, -1},
        {"steep", 0, 0, 16 * U, 64 * U, 16 * U, 8 * U, 1},
        {"shallow", 0, 0, 64 * U, 16 * U, 8 * U, 16 * U, -1},
        {"diagonal, on it", 0, 0, 32 * U, 32 * U, 7 * U, 7 * U, 0},
        {"steep with a tiny dx: no slope left", 0, 0, 1, 0x40000, 0, 0x20000, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        vertex_t a{c.x1, c.y1, c.x1, c.y1}, b{c.x2, c.y2, c.x2, c.y2};
        EXPECT_EQ(BSP_PointOnSide(&a, &b, c.x, c.y), c.side);
    }
}

} // namespace

namespace
{

// The sector at (x, y) (map units) by the classic walk of the loaded nodes.
const sector_t *LoadedSectorAt(int x, int y)
{
    // The root is the last node. A level without nodes has a single subsector, so the walk starts
    // with a finished reference to subsector 0.
    int32_t child = numnodes ? numnodes - 1 : (int32_t)0x80000000u;
    while (child != -1 && !((uint32_t)child & 0x80000000u))
    {
        const node_t &n = nodes[child];
        // Works in whole map units with 64-bit products. A negative result means the point is to
        // the right of the partition, which is child 0; a point exactly on it goes to child 1. For
        // a partition going up by 64 and a point 8 to its right, the value is -(64 * 8) = -512.
        const int64_t cross = (int64_t)(n.dx >> FRACBITS) * (y - (n.y >> FRACBITS)) -
                              (int64_t)(n.dy >> FRACBITS) * (x - (n.x >> FRACBITS));
        child = n.children[cross < 0 ? 0 : 1];
    }
    // The value -1 also has bit 31 set, so it has to be singled out before masking, which would
    // otherwise give subsector 0x7FFFFFFF.
    return subsectors[child == -1 ? 0 : (child & 0x7FFFFFFF)].sector;
}

// Loads the same level twice, once with the nodes from its lump and once with -bsp, and looks up
// the same points in both. The two trees may be divided differently; only the sector found for
// each point has to agree.
TEST_F(MapLoad, BuiltNodesLocateLikeTheLumpNodes)
{
    const int cols = 6, rows = 5;
    const MapData level = kvtest::GridMap("MAP01", cols, rows, 128, true);
    // Points of every cell away from its lines and its pillar (48 to 80).
    std::vector<std::pair<int, int>> points;
    for (int j = 0; j < rows; ++j)
    {
        for (int i = 0; i < cols; ++i)
        {
            // Five points in each cell. The last, at (64, 20), is straight below the pillar, so it
            // is found correctly only if the space around the pillar is divided properly.
            for (auto [dx, dy] : {std::pair{10, 10}, {100, 30}, {30, 110}, {118, 118}, {64, 20}})
            {
                points.push_back({i * 128 + dx, j * 128 + dy});
            }
        }
    }
    Load(level);
    ASSERT_EQ(map.nodeformat, NODES_VANILLA);
    // Holds sector numbers instead of pointers, because the second load replaces the sectors
    // array.
    std::vector<int> from_lump;
    for (auto [x, y] : points)
    {
        from_lump.push_back((int)(LoadedSectorAt(x, y) - sectors));
    }
    {
        // The option applies only within this block, to the second load.
        kvtest::CommandLine bsp({"-bsp"});
        Load(level);
    }
    ASSERT_EQ(map.nodeformat, NODES_BUILD);
    ASSERT_GT(numnodes, 0);
    for (size_t p = 0; p < points.size(); ++p)
    {
        const auto [x, y] = points[p];
        SCOPED_TRACE(testing::Message() << "point " << x << "," << y);
        EXPECT_EQ(LoadedSectorAt(x, y) - sectors, from_lump[p]);
        // Checks against the grid itself, so that two trees with the same mistake do not pass.
        // Sectors are numbered row by row: the point (138, 266) is in column 1 of row 2, which is
        // sector 2 * 6 + 1 = 13.
        EXPECT_EQ(from_lump[p], (y / 128) * cols + x / 128);
    }
}

// Each cell's lines, as a sorted list, from the blockmap in memory.
std::vector<std::vector<int32_t>> CellLines()
{
    std::vector<std::vector<int32_t>> cells((size_t)bmapwidth * bmapheight);
    for (size_t c = 0; c < cells.size(); ++c)
    {
        // Each blockmap entry is an index into blockmaplump. The first value of a list is a
        // leading entry and not a line, hence the + 1, and -1 ends the list.
        for (int32_t i = blockmap[c] + 1; blockmaplump[i] != -1; ++i)
        {
            cells[c].push_back(blockmaplump[i]);
        }
        // The order within a cell may depend on who made the blockmap, so only the contents are
        // compared. A line listed twice would still show up as a difference.
        std::sort(cells[c].begin(), cells[c].end());
    }
    return cells;
}

// Loads each level with its own BLOCKMAP and again with -blockmap, and expects the same origin,
// size and lines in each cell.
TEST_F(MapLoad, BuiltBlockmapEqualsTheLump)
{
    struct Case
    {
        const char *label;
        MapData level;
    };
    for (const Case &c : {Case{"door rooms", kvtest::DoorRoomsMap()}, Case{"stair", kvtest::StairMap("MAP01", 7)},
                          Case{"grid", kvtest::GridMap("MAP01", 7, 4, 128, true)}})
    {
        SCOPED_TRACE(c.label);
        Load(c.level);
        // 0 shows that the lump was used and 2, after the second load, that the blockmap was
        // built. Without these two checks the test could compare one blockmap with itself.
        ASSERT_EQ(map.blockmap_state, 0);
        // Copied by value, since the second load overwrites these globals and the lists behind
        // them.
        const fixed_t orgx = bmaporgx, orgy = bmaporgy;
        const int width = bmapwidth, height = bmapheight;
        const auto from_lump = CellLines();
        {
            kvtest::CommandLine build({"-blockmap"});
            Load(c.level);
        }
        ASSERT_EQ(map.blockmap_state, 2);
        EXPECT_EQ(bmaporgx, orgx);
        EXPECT_EQ(bmaporgy, orgy);
        EXPECT_EQ(bmapwidth, width);
        EXPECT_EQ(bmapheight, height);
        EXPECT_EQ(CellLines(), from_lump);
    }
}

} // namespace

namespace
{

// Converting a double that does not fit is undefined in C++, so the result has to be fixed by
// P_TruncToInt32 itself. INT32_MIN is what x86 processors return for such a conversion.
TEST(MapLoadGeometry, LengthsBeyondTheRangeGiveTheProcessorValue)
{
    struct Case
    {
        const char *label;
        double value;
        int32_t expected;
    };
    // The value 2147483647.5 still fits, because the fraction is dropped before the range matters.
    // A length of 46341 units is 3037003776 in fixed point, above the largest 32-bit value, and
    // gives INT32_MIN, not INT32_MAX; too small a value and a NaN give the same.
    const std::vector<Case> cases = {
        {"truncates", 5.9, 5},
        {"toward zero", -5.9, -5},
        {"largest", 2147483647.5, INT32_MAX},
        {"a line of 46341 units", 46341.0 * 65536.0, INT32_MIN},
        {"below the range", -3e9, INT32_MIN},
        {"not a number", std::nan(""), INT32_MIN},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(P_TruncToInt32(c.value), c.expected);
    }
}

} // namespace

namespace
{

// The caller must make sure that at + 1 is still inside the data.
uint32_t Le16(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] | ((uint32_t)d[at + 1] << 8);
}

// Appends the lowest bytes of v, low byte first; bytes is 2 or 4 here, and higher bits are dropped
// without notice.
void PutLe(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out.push_back((uint8_t)(v >> (8 * i)));
    }
}

// The same BSP in the DeePBSP V4 layout.
void ToDeepNodes(std::vector<Lump> &lumps)
{
    // These are references to the lumps being converted, so the new data is collected in separate
    // vectors and stored only after all three have been read.
    const std::vector<uint8_t> &vn = kvtest::FindLump(lumps, "NODES")->data;
    const std::vector<uint8_t> &vs = kvtest::FindLump(lumps, "SSECTORS")->data;
    const std::vector<uint8_t> &vg = kvtest::FindLump(lumps, "SEGS")->data;
    std::vector<uint8_t> dn = {'x', 'N', 'd', '4', 0, 0, 0, 0}, ds, dg;
    for (size_t at = 0; at + 28 <= vn.size(); at += 28)
    {
        // The first 24 bytes of a node, its partition line and boxes, are the same in both
        // layouts. Only the children grow, which makes the record 32 bytes instead of 28.
        dn.insert(dn.end(), vn.begin() + (long)at, vn.begin() + (long)at + 24);
        for (int c = 0; c < 2; ++c)
        {
            const uint32_t child = Le16(vn, at + 24 + 2 * c);
            // Moves the subsector mark from bit 15 to bit 31 and keeps the number: 0x8003 becomes
            // 0x80000003, while a child node 5 stays 5.
            PutLe(dn, child & 0x8000 ? 0x80000000u | (child & 0x7FFF) : child, 4);
        }
    }
    for (size_t at = 0; at + 4 <= vs.size(); at += 4)
    {
        // The seg count stays at 16 bits and the first seg grows to 32, so a subsector takes 6
        // bytes instead of 4.
        PutLe(ds, Le16(vs, at), 2);
        PutLe(ds, Le16(vs, at + 2), 4);
    }
    for (size_t at = 0; at + 12 <= vg.size(); at += 12)
    {
        // Both vertex numbers grow to 32 bits; angle, line, side and offset are copied as they
        // are, so a seg takes 16 bytes instead of 12.
        PutLe(dg, Le16(vg, at), 4);
        PutLe(dg, Le16(vg, at + 2), 4);
        for (int f = 4; f < 12; f += 2)
        {
            PutLe(dg, Le16(vg, at + f), 2);
        }
    }
    kvtest::FindLump(lumps, "NODES")->data = dn;
    kvtest::FindLump(lumps, "SSECTORS")->data = ds;
    kvtest::FindLump(lumps, "SEGS")->data = dg;
}

// Since both sets of lumps describe the same BSP, whatever differs after loading must come from
// the way the loader reads the DeePBSP records.
TEST_F(MapLoad, DeepNodesLoadLikeVanillaNodes)
{
    const MapData level = kvtest::GridMap("MAP01", 4, 3, 128, true);
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level);
    Load(lumps);
    ASSERT_EQ(map.nodeformat, NODES_VANILLA);
    // Copies of the arrays, because the second load replaces nodes and subsectors.
    const std::vector<node_t> vanilla_nodes(nodes, nodes + numnodes);
    const std::vector<subsector_t> vanilla_subsectors(subsectors, subsectors + numsubsectors);
    std::vector<std::array<int64_t, 6>> vanilla_segs;
    for (int i = 0; i < numsegs; ++i)
    {
        // Pointers into the level arrays are turned into indices, since the arrays of the second
        // load may lie at other addresses.
        vanilla_segs.push_back({segs[i].v1 - vertexes, segs[i].v2 - vertexes, segs[i].linedef - lines,
                                segs[i].sidedef - sides, (int64_t)segs[i].angle, segs[i].offset});
    }

    // Converts the list in place, so all the other lumps are the very same for the second load.
    ToDeepNodes(lumps);
    Load(lumps);
    ASSERT_EQ(map.nodeformat, NODES_DEEPBSPV4);
    ASSERT_EQ(numnodes, (int)vanilla_nodes.size());
    for (int i = 0; i < numnodes; ++i)
    {
        SCOPED_TRACE(testing::Message() << "node " << i);
        // Compares whole records, so the partition, boxes and widened children are all covered at
        // once.
        EXPECT_EQ(0, memcmp(&nodes[i], &vanilla_nodes[i], sizeof(node_t)));
    }
    ASSERT_EQ(numsubsectors, (int)vanilla_subsectors.size());
    for (int i = 0; i < numsubsectors; ++i)
    {
        // The fields are compared one by one because a subsector also holds a sector pointer,
        // which belongs to its own load.
        EXPECT_EQ(subsectors[i].firstline, vanilla_subsectors[i].firstline) << i;
        EXPECT_EQ(subsectors[i].numlines, vanilla_subsectors[i].numlines) << i;
    }
    ASSERT_EQ(numsegs, (int)vanilla_segs.size());
    for (int i = 0; i < numsegs; ++i)
    {
        const std::array<int64_t, 6> deep = {segs[i].v1 - vertexes, segs[i].v2 - vertexes, segs[i].linedef - lines,
                                             segs[i].sidedef - sides, (int64_t)segs[i].angle, segs[i].offset};
        EXPECT_EQ(deep, vanilla_segs[i]) << "seg " << i;
    }
}

} // namespace

} // namespace test_map_load
