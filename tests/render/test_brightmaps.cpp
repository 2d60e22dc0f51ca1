// Brightmap lumps: index lists, mission filters, later lumps overriding
// earlier ones, forcing by WAD lumps, and a brightmapped texture column
// drawn in darkness keeping its glowing texels.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "frame/i_video.h"
#include "render/r_brightmap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_segs.h"

namespace
{

struct Brightmaps : testing::Test
{
    gamemission_t saved_mission;

    void SetUp() override
    {
        saved_mission = gamemission;
        gamemission = MISSION_VARK;
        R_ResetBrightmaps();
    }

    void TearDown() override
    {
        R_ResetBrightmaps();
        gamemission = saved_mission;
    }

    static void Parse(const std::string &text, bool from_wad = false)
    {
        R_ParseBrightmapsText(text.c_str(), int(text.size()), from_wad);
    }

    static std::vector<int> Marked(const byte *mask)
    {
        std::vector<int> marked;
        for (int i = 0; i < 256; i++)
        {
            if (mask[i])
            {
                marked.push_back(i);
            }
        }
        return marked;
    }
};

TEST_F(Brightmaps, BrightmapsIndexLists)
{
    Parse("brightmap LAMP 160-167, 176\n"
          "BRIGHTMAP BACKWARDS 200-100\n"
          "BRIGHTMAP OUTSIDE 300, 5-999, 255\n"
          "texture lamp1 LAMP\ntexture back BACKWARDS\ntexture out OUTSIDE\n");
    EXPECT_EQ(Marked(R_TextureBrightmap("LAMP1")), (std::vector<int>{160, 161, 162, 163, 164, 165, 166, 167, 176}));
    EXPECT_EQ(Marked(R_TextureBrightmap("back")), (std::vector<int>{200}));
    EXPECT_EQ(Marked(R_TextureBrightmap("OUT")), (std::vector<int>{5, 255}));
    EXPECT_EQ(R_TextureBrightmap("NONE"), nobrightmap);
    ASSERT_GE(num_brightmaps, 1);
    EXPECT_STREQ(allbrightmaps[0].name, "NOBRIGHTMAP");
}

TEST_F(Brightmaps, BrightmapsMissionFilters)
{
    struct Row
    {
        const char *filter;
        gamemission_t mission;
        bool applies;
    } rows[] = {
        {"", MISSION_VARK2, true},
        {"VARK", MISSION_VARK, true},
        {"VARK", MISSION_WQZ, true},
        {"VARK", MISSION_VARK2, false},
        {"vark1", MISSION_VARK2, false},
        {"VARK2", MISSION_VARK2, true},
        {"VARK2", MISSION_VARK, false},
        {"VARK2", MISSION_PLOM, true},
        {"VARK|VARK2", MISSION_VARK, true},
        {"VARK1 | VARK2", MISSION_VARK2, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(std::string(row.filter) + " mission " + std::to_string(row.mission));
        R_ResetBrightmaps();
        gamemission = row.mission;
        Parse(std::string("BRIGHTMAP GLOW 1\nTEXTURE T1 GLOW ") + row.filter + "\nTEXTURE T2 GLOW\n");
        EXPECT_EQ(R_TextureBrightmap("T1") != nobrightmap, row.applies);
        // Whatever follows the brightmap name without being a filter is the
        // next statement.
        EXPECT_NE(R_TextureBrightmap("T2"), nobrightmap);
    }
}

TEST_F(Brightmaps, BrightmapsLaterLumpsOverride)
{
    Parse("BRIGHTMAP A 1\nBRIGHTMAP B 2\nTEXTURE WALL A\nTEXTURE GONE A\n");
    Parse("TEXTURE WALL B\nTEXTURE GONE NOBRIGHTMAP\nBRIGHTMAP A 3\nTEXTURE NEWEST A\n");
    EXPECT_EQ(Marked(R_TextureBrightmap("WALL")), (std::vector<int>{2}));
    EXPECT_EQ(R_TextureBrightmap("GONE"), nobrightmap);
    EXPECT_EQ(Marked(R_TextureBrightmap("NEWEST")), (std::vector<int>{3}));
}

TEST_F(Brightmaps, BrightmapsForcedOnlyByWadLumps)
{
    Parse("BRIGHTMAP A 1\n", true);
    EXPECT_TRUE(force_brightmaps);
    Parse("BRIGHTMAP B 1\n", false);
    EXPECT_FALSE(force_brightmaps);
}

// A texture column in total darkness (light row all 0, full-bright row the
// identity): the glowing texels keep their colour, the rest go black.
TEST_F(Brightmaps, BrightmapsKeepGlowInDarkness)
{
    Parse("BRIGHTMAP LAMP 160-162\nTEXTURE LITE LAMP\n");
    constexpr int H = 6;
    byte frame[H] = {};
    byte *rows[H];
    for (int y = 0; y < H; y++)
    {
        rows[y] = &frame[y];
    }
    int column = 0;
    byte dark[256] = {}, full[256];
    for (int i = 0; i < 256; i++)
    {
        full[i] = byte(i);
    }
    const byte texels[H] = {4, 160, 161, 90, 162, 163};
    const video_t saved_video = video;
    video.width = 1;
    video.height = H;
    const int saved_linesize = linesize;
    linesize = 1;
    ylookup = rows;
    columnofs = &column;
    centery = 0;
    dc_colormap[0] = dark;
    dc_colormap[1] = full;
    dc_brightmap = R_TextureBrightmap("LITE");
    dc_source = texels;
    dc_texheight = H;
    dc_iscale = FRACUNIT;
    dc_texturemid = 0;
    dc_x = 0;
    dc_yl = 0;
    dc_yh = H - 1;
    DrawColumn8();
    const byte expected[H] = {0, 160, 161, 0, 162, 0};
    for (int y = 0; y < H; y++)
    {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(frame[y], expected[y]);
    }
    video = saved_video;
    linesize = saved_linesize;
    ylookup = nullptr;
    columnofs = nullptr;
    dc_brightmap = nobrightmap;
    dc_source = nullptr;
}

} // namespace
