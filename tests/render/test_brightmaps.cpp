// Brightmap lumps: index lists, mission filters, later lumps overriding
// earlier ones, forcing by WAD lumps, a brightmapped texture column drawn
// in darkness keeping its glowing texels, and the resource package's lump
// naming only pictures of the base data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "state/p_info.h"
#include "core/w_wad.h"
#include "render/r_things.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

#include "core/d_mode.h"
#include "frame/i_video.h"
#include "render/r_brightmap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_segs.h"

namespace
{

// Brightmaps live in global tables that outlast a test, so they are emptied before and after each
// one, and the mission that the filters are judged by is put back.
struct Brightmaps : testing::Test
{
    gamemission_t saved_mission;

    void SetUp() override
    {
        saved_mission = gamemission;
        // A fixed mission to start from; the filter test sets its own for each row.
        gamemission = MISSION_VARK;
        R_ResetBrightmaps();
    }

    void TearDown() override
    {
        R_ResetBrightmaps();
        gamemission = saved_mission;
    }

    // Feeds a text to the parser as if it were one lump. Calling it twice acts as two lumps read
    // in that order, and from_wad tells whether the lump came from a WAD.
    static void Parse(const std::string &text, bool from_wad = false)
    {
        R_ParseBrightmapsText(text.c_str(), int(text.size()), from_wad);
    }

    // Turns a mask of 256 flags, one per palette index, into the ascending list of marked indices,
    // which is easier to compare and to read when a test fails.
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
    // Keywords may be in either case and ranges include both ends. A backward range keeps just its
    // first index, 300 is out of range and ignored, and 5-999 shrinks to 5 because its end is out
    // of range. 255 is the last index that counts.
    Parse("brightmap LAMP 160-167, 176\n"
          "BRIGHTMAP BACKWARDS 200-100\n"
          "BRIGHTMAP OUTSIDE 300, 5-999, 255\n"
          "texture lamp1 LAMP\ntexture back BACKWARDS\ntexture out OUTSIDE\n");
    // The text says lamp1 and the lookup LAMP1: texture names match without regard to case.
    // 160-167 gives eight indices and 176 the ninth.
    EXPECT_EQ(Marked(R_TextureBrightmap("LAMP1")), (std::vector<int>{160, 161, 162, 163, 164, 165, 166, 167, 176}));
    EXPECT_EQ(Marked(R_TextureBrightmap("back")), (std::vector<int>{200}));
    EXPECT_EQ(Marked(R_TextureBrightmap("OUT")), (std::vector<int>{5, 255}));
    // A texture without an assignment yields the shared nobrightmap pointer, not null, so
    // comparing with that pointer tells whether a brightmap applies.
    EXPECT_EQ(R_TextureBrightmap("NONE"), nobrightmap);
    ASSERT_GE(num_brightmaps, 1);
    // The first entry is built in, and its name can be used in a lump to take a brightmap away.
    EXPECT_STREQ(allbrightmaps[0].name, "NOBRIGHTMAP");
}

TEST_F(Brightmaps, BrightmapsMissionFilters)
{
    struct Row
    {
        // Placed after the brightmap name of T1. Empty means no filter; several names are joined
        // by a bar, with or without spaces around it, and case does not matter.
        const char *filter;
        gamemission_t mission;
        // Whether T1 should get its brightmap under this mission. VARK also covers MISSION_WQZ,
        // and VARK2 also covers MISSION_PLOM.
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
        // Without the reset, T1 would keep the brightmap of an earlier row and a filter that
        // should reject it would seem to let it through.
        R_ResetBrightmaps();
        gamemission = row.mission;
        // For the filter VARK2 the second line reads "TEXTURE T1 GLOW VARK2". T2 has no filter and
        // follows at once, so a parser that read too far for a filter would swallow its statement.
        Parse(std::string("BRIGHTMAP GLOW 1\nTEXTURE T1 GLOW ") + row.filter + "\nTEXTURE T2 GLOW\n");
        EXPECT_EQ(R_TextureBrightmap("T1") != nobrightmap, row.applies);
        // Whatever follows the brightmap name without being a filter is the
        // next statement.
        EXPECT_NE(R_TextureBrightmap("T2"), nobrightmap);
    }
}

TEST_F(Brightmaps, BrightmapsLaterLumpsOverride)
{
    // WALL and GONE both start out with mask A, which marks index 1. B is defined here but not
    // used until the second lump.
    Parse("BRIGHTMAP A 1\nBRIGHTMAP B 2\nTEXTURE WALL A\nTEXTURE GONE A\n");
    // WALL moves to B, defined in the earlier lump, and so marks 2. GONE loses its mask through
    // NOBRIGHTMAP. A is defined anew, and NEWEST, assigned after that, gets index 3 and not 1.
    Parse("TEXTURE WALL B\nTEXTURE GONE NOBRIGHTMAP\nBRIGHTMAP A 3\nTEXTURE NEWEST A\n");
    EXPECT_EQ(Marked(R_TextureBrightmap("WALL")), (std::vector<int>{2}));
    EXPECT_EQ(R_TextureBrightmap("GONE"), nobrightmap);
    EXPECT_EQ(Marked(R_TextureBrightmap("NEWEST")), (std::vector<int>{3}));
}

TEST_F(Brightmaps, BrightmapsForcedOnlyByWadLumps)
{
    Parse("BRIGHTMAP A 1\n", true);
    EXPECT_TRUE(force_brightmaps);
    // The flag follows the lump read last: a lump from elsewhere clears what the WAD lump had set.
    Parse("BRIGHTMAP B 1\n", false);
    EXPECT_FALSE(force_brightmaps);
}

// A texture column in total darkness (light row all 0, full-bright row the
// identity): the glowing texels keep their colour, the rest go black.
TEST_F(Brightmaps, BrightmapsKeepGlowInDarkness)
{
    Parse("BRIGHTMAP LAMP 160-162\nTEXTURE LITE LAMP\n");
    constexpr int H = 6;
    // The screen is one pixel wide and six high, so a single array serves as the whole frame and a
    // row is one byte of it.
    byte frame[H] = {};
    byte *rows[H];
    for (int y = 0; y < H; y++)
    {
        rows[y] = &frame[y];
    }
    int column = 0;
    // dark maps each colour to 0 and full maps it to itself, so a pixel shows directly which of
    // the two tables it went through.
    byte dark[256] = {}, full[256];
    for (int i = 0; i < 256; i++)
    {
        full[i] = byte(i);
    }
    // 162 is the last index of the mask and 163 the first beyond it, which tests the upper edge of
    // the range; 4 and 90 lie well outside.
    const byte texels[H] = {4, 160, 161, 90, 162, 163};
    const video_t saved_video = video;
    video.width = 1;
    video.height = H;
    const int saved_linesize = linesize;
    // The step from one row to the next in the frame, one byte here to match the one-pixel width.
    linesize = 1;
    ylookup = rows;
    columnofs = &column;
    centery = 0;
    // Table 0 serves the unmarked texels and table 1 the marked ones; the brightmap chooses
    // between them for each texel.
    dc_colormap[0] = dark;
    dc_colormap[1] = full;
    dc_brightmap = R_TextureBrightmap("LITE");
    dc_source = texels;
    dc_texheight = H;
    // A step of one texel per pixel, with the texture's origin and centery both at 0, makes row y
    // show texel y. The expected values can then be read off against texels.
    dc_iscale = FRACUNIT;
    dc_texturemid = 0;
    dc_x = 0;
    dc_yl = 0;
    // The last row is included, so H - 1 draws all six rows.
    dc_yh = H - 1;
    DrawColumn8();
    // 160, 161 and 162 are marked and pass through full unchanged; 4, 90 and 163 go through dark
    // and come out as 0.
    const byte expected[H] = {0, 160, 161, 0, 162, 0};
    for (int y = 0; y < H; y++)
    {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(frame[y], expected[y]);
    }
    video = saved_video;
    linesize = saved_linesize;
    // rows, column and texels are locals of this test, so the drawing globals must not go on
    // pointing at them once it returns.
    ylookup = nullptr;
    columnofs = nullptr;
    dc_brightmap = nobrightmap;
    dc_source = nullptr;
}

// Names of the base game's data: the sprites that have pictures, the flats
// and the wall textures.
const char *const base_sprites = R"(
TROO SHTG PUNG PISG PISF SHTF SHT2 CHGG CHGF MISG MISF SAWG PLSG PLSF BFGG BFGF BLUD PUFF BAL1 BAL2 PLSS PLSE
MISL BFS1 BFE1 BFE2 TFOG IFOG PLAY POSS SPOS VILE FIRE FATB FBXP SKEL MANF FATT CPOS SARG HEAD BAL7 BOSS BOS2
SKUL SPID BSPI APLS APBX CYBR PAIN SSWV PIRA BBRN BOSF ARM1 ARM2 BAR1 BEXP FCAN BON1 BON2 BKEY RKEY YKEY BSKU
RSKU YSKU STIM MEDI SOUL PINV PSTR PINS MEGA SUIT PMAP PVIS CLIP AMMO ROCK BROK CELL CELP SHEL SBOX BPAK BFUG
MGUN CSAW LAUN PLAS SHOT SGN2 COLU SMT2 GOR1 POL2 POL5 POL4 POL3 POL1 POL6 GOR2 GOR3 GOR4 GOR5 SMIT COL1 COL2
COL3 COL4 CAND CBRA COL6 TRE1 TRE2 ELEC CEYE FSKU COL5 TBLU TGRN TRED SMBT SMGT SMRT HDB1 HDB2 HDB3 HDB4 HDB5
HDB6 POB1 POB2 BRS1 TLMP TLP2
)";
// Line breaks and spaces both separate names, as Words reads them. The package test checks the
// number of names, so a change to this list has to change the 233 there too.
const char *const base_flats = R"(
AQF001 AQF002 AQF003 AQF004 AQF005 AQF006 AQF007 AQF008 AQF009 AQF010 AQF011 AQF012 AQF013 AQF014 AQF015
AQF016 AQF017 AQF018 AQF019 AQF020 AQF021 AQF022 AQF023 AQF024 AQF025 AQF026 AQF027 AQF028 AQF029 AQF030
AQF031 AQF032 AQF033 AQF034 AQF035 AQF036 AQF037 AQF038 AQF039 AQF040 AQF041 AQF042 AQF043 AQF044 AQF045
AQF046 AQF047 AQF048 AQF049 AQF050 AQF051 AQF052 AQF053 AQF054 AQF055 AQF056 AQF057 AQF058 AQF059 AQF060
AQF061 AQF062 AQF063 AQF064 AQF065 AQF066 AQF067 AQF068 AQF069 AQF070 AQF071 AQF072 AQF073 AQF074 AQF075
AQF076 BLOOD1 BLOOD2 BLOOD3 CEIL1_1 CEIL1_2 CEIL1_3 CEIL3_1 CEIL3_2 CEIL3_3 CEIL3_4 CEIL3_5 CEIL3_6 CEIL4_1
CEIL4_2 CEIL4_3 CEIL5_1 CEIL5_2 COMP01 CONS1_1 CONS1_5 CONS1_7 CONS1_9 CRATOP1 CRATOP2 DEM1_1 DEM1_2 DEM1_3
DEM1_4 DEM1_5 DEM1_6 DUMMY1 DUMMY2 DUMMY3 FCGRATE1 FCGRATE2 FLAT1 FLAT10 FLAT14 FLAT17 FLAT18 FLAT19 FLAT1_1
FLAT1_2 FLAT1_3 FLAT2 FLAT20 FLAT22 FLAT23 FLAT3 FLAT4 FLAT5 FLAT5_1 FLAT5_2 FLAT5_3 FLAT5_4 FLAT5_5 FLAT5_6
FLAT5_7 FLAT5_8 FLAT8 FLAT9 FLOOR0_1 FLOOR0_2 FLOOR0_3 FLOOR0_5 FLOOR0_6 FLOOR0_7 FLOOR1_1 FLOOR1_6 FLOOR1_7
FLOOR3_3 FLOOR4_1 FLOOR4_5 FLOOR4_6 FLOOR4_8 FLOOR5_1 FLOOR5_2 FLOOR5_3 FLOOR5_4 FLOOR6_1 FLOOR6_2 FLOOR7_1
FLOOR7_2 FWATER1 FWATER2 FWATER3 FWATER4 F_SKY1 GATE1 GATE2 GATE3 GATE4 GRASS1 GRASS2 GRNLITE1 GRNROCK LAVA1
LAVA2 LAVA3 LAVA4 MFLR8_1 MFLR8_2 MFLR8_3 MFLR8_4 NUKAGE1 NUKAGE2 NUKAGE3 RROCK01 RROCK02 RROCK03 RROCK04
RROCK05 RROCK06 RROCK07 RROCK08 RROCK09 RROCK10 RROCK11 RROCK12 RROCK13 RROCK14 RROCK15 RROCK16 RROCK17
RROCK18 RROCK19 RROCK20 SFLR6_1 SFLR6_4 SFLR7_1 SFLR7_4 SLIME01 SLIME02 SLIME03 SLIME04 SLIME05 SLIME06
SLIME07 SLIME08 SLIME09 SLIME10 SLIME11 SLIME12 SLIME13 SLIME14 SLIME15 SLIME16 STEP1 STEP2 SWATER1 SWATER2
SWATER3 SWATER4 TLITE6_1 TLITE6_4 TLITE6_5 TLITE6_6
)";
// Read in the same way as the flats. The package test expects 903 different names, so adding or
// dropping one means changing that number.
const char *const base_textures = R"(
A-ASKIN1 A-ASKIN2 A-ASKIN3 A-ASKIN4 A-ASKIN5 A-BRBK28 A-BRBK8 A-BRBRK A-BRBRK2 A-BRICK1 A-BRICK2 A-BRICK3
A-BROCK2 A-BROK28 A-BROWN1 A-BROWN2 A-BROWN3 A-BROWN4 A-BROWN5 A-CAMO1 A-CAMO2 A-CAMO3 A-CAMO4 A-CAMO5
A-CONCTE A-DBRI1 A-DBRI18 A-DBRI2 A-DBRI28 A-DROCK1 A-DROCK2 A-GRATE A-MARBLE A-MOSBK8 A-MOSBRI A-MOSRK2
A-MOSROK A-MOULD A-MUD A-MYWOOD A-PBRIK8 A-PBRK18 A-PBRK28 A-POIS A-RAIL1 A-REDROK A-ROCK A-TILE A-VINE1
A-VINE2 A-VINE3 A-VINE4 A-VINES A-WOOD1 A-YELLOW AASHITTY AASTINKY ALTAQUA AMOD1 AQBRIK01 AQBRIK02 AQBRIK03
AQCOMP01 AQCONC01 AQCONC02 AQCONC03 AQCONC04 AQCONC05 AQCONC06 AQCONC07 AQCONC08 AQCONC09 AQCONC10 AQCONC11
AQCONC12 AQCONC13 AQCONC14 AQCONC15 AQCONC16 AQCONC17 AQCONC18 AQDIRT01 AQDIRT02 AQDIRT03 AQDOOR01 AQDOOR02
AQLITE01 AQLITE02 AQLITE03 AQLITE04 AQLITE05 AQLITE06 AQLITE07 AQLITE08 AQLITE09 AQLITE10 AQLITE11 AQLITE12
AQLITE13 AQLITE14 AQLITE15 AQLITE16 AQLITE17 AQLITE18 AQLITE19 AQLITE20 AQLITE21 AQLITE22 AQLITE23 AQLITE24
AQLITE25 AQMETL01 AQMETL02 AQMETL03 AQMETL04 AQMETL05 AQMETL06 AQMETL07 AQMETL08 AQMETL09 AQMETL10 AQMETL11
AQMETL12 AQMETL13 AQMETL14 AQMETL15 AQMETL16 AQMETL17 AQMETL18 AQMETL19 AQMETL20 AQMETL21 AQMETL22 AQMETL23
AQMETL24 AQMETL25 AQMETL26 AQMETL27 AQMETL28 AQMETL29 AQMETL30 AQMETL31 AQMETL32 AQMETL33 AQPANL01 AQPANL02
AQPANL03 AQPANL04 AQPANL05 AQPANL06 AQPANL07 AQPANL08 AQPANL09 AQPANL10 AQPIPE01 AQPIPE02 AQPIPE03 AQPIPE04
AQPIPE05 AQPIPE08 AQPIPE09 AQPIPE10 AQPIPE11 AQPIPE12 AQPIPE13 AQPIPE14 AQRUST01 AQRUST02 AQRUST03 AQRUST04
AQRUST05 AQRUST06 AQRUST07 AQRUST08 AQRUST09 AQRUST10 AQSECT01 AQSECT02 AQSECT03 AQSECT04 AQSECT05 AQSECT06
AQSECT07 AQSECT08 AQSECT09 AQSECT10 AQSECT11 AQSECT12 AQSECT13 AQSECT14 AQSECT15 AQSECT16 AQSUPP01 AQSUPP02
AQSUPP03 AQSUPP04 AQSUPP05 AQSUPP06 AQSUPP07 AQSUPP08 AQSUPP09 AQSUPP10 AQSUPP11 AQSUPP12 AQSUPP13 AQTILE01
AQTILE02 AQTILE03 AQTRIM01 AQTRIM02 AQTRIM03 AQTRIM04 AQTRIM05 AQTRIM06 AQTRIM07 AQTRIM08 AROCK2 AROCK3 AROCK4
AROCK5 ASHWALL ASHWALL2 ASHWALL3 ASHWALL4 ASHWALL6 ASHWALL7 ASPHALT BASE BASE2 BASE3 BFALL1 BFALL2 BFALL3
BFALL4 BIGBRIK1 BIGBRIK2 BIGBRIK3 BIGDOOR1 BIGDOOR2 BIGDOOR3 BIGDOOR4 BIGDOOR5 BIGDOOR6 BIGDOOR7 BIGMURAL
BIGWALL BLAKWAL1 BLAKWAL2 BLOD3 BLODGR1 BLODGR2 BLODGR3 BLODGR4 BLODRIP1 BLODRIP2 BLODRIP3 BLODRIP4 BRICK1
BRICK10 BRICK11 BRICK12 BRICK2 BRICK3 BRICK4 BRICK5 BRICK6 BRICK7 BRICK8 BRICK9 BRICKLIT BRNBIGC BRNBIGL
BRNBIGR BRNOPEN BRNPOIS BRNPOIS2 BRNSMAL1 BRNSMAL2 BRNSMALC BRNSMALL BRNSMALR BRONZE1 BRONZE2 BRONZE3 BRONZE4
BROVINE BROVINE2 BROWN1 BROWN144 BROWN96 BROWNGRN BROWNHUG BROWNPIP BROWNWEL BRWINDOW BSTONE1 BSTONE2 BSTONE3
BTNTMETL BTNTSLVR CARLLF1 CARLLF2 CARLRT1 CARLRT2 CAVERN1 CAVERN4 CAVERN5 CAVERN6 CAVERN7 CEILVINE CEMENT1
CEMENT2 CEMENT3 CEMENT4 CEMENT5 CEMENT6 CEMENT7 CEMENT8 CEMENT9 CEMPOIS CGRATE1 COMP2 COMPBLUE COMPOHSO
COMPSPAN COMPSTA1 COMPSTA2 COMPTALL COMPTILE COMPUTE1 COMPUTE2 COMPUTE3 COMPWERD CR128HGB CR128LB CR128LG
CR64HBB CR64HBBP CR64HBG CR64HBRM CR64HGB CR64HGBP CR64HGG CR64LB CR64LG CR64SLGB CRACKLE2 CRACKLE4 CRATE1
CRATE2 CRATE3 CRATELIT CRATINY CRATWIDE CRAWHBP CRAWLBP CRBLWDH6 CRBWDH64 CRBWDL12 CRBWHBP CRBWLBP CRLWDH6
CRLWDH6B CRLWDL12 CRLWDL6 CRLWDL6B CRLWDL6C CRLWDL6D CRLWDL6E CRLWDS6 CRLWDT3 CRLWDVS CRSMB CRTINYB CRWDH64
CRWDH64B CRWDL128 CRWDL64A CRWDL64B CRWDL64C CRWDS64 CRWDT32 CUBICLE DBRAIN1 DBRAIN2 DBRAIN3 DBRAIN4 DEXAL
DISASTER DLEVSIGN DOBWIRE DOBWIRE2 DOC1 DOGLDIR DOGLPANL DOGRID DOGRMSC DOKGRIR DOKODO1B DOKODO2B DOOR1 DOOR3
DOORBLU DOORBLU2 DOORHI DOORRED DOORRED2 DOORSTOP DOORTRAK DOORYEL DOORYEL2 DOPUNK4 DORED DOWINDOW DRFRONT
DRSIDE1 DRSIDE2 DRTOPFR DRTOPSID EGGREENI EGREDI EGSUPRT3 EXITDOOR EXITSGN2 EXITSIGN EXITSTON FALL3 FIREBLU1
FIREBLU2 FIRELAV2 FIRELAV3 FIRELAVA FIREMAG1 FIREMAG2 FIREMAG3 FIREWALA FIREWALB FIREWALL GLASS1 GLASS1B
GLASS2 GLASS2B GRAY1 GRAY2 GRAY4 GRAY5 GRAY7 GRAYBIG GRAYDANG GRAYPOIS GRAYTALL GRAYVINE GRNMEN GRNOPEN
GSTFONT1 GSTFONT2 GSTFONT3 GSTGARG GSTLION GSTONE1 GSTONE2 GSTSATYR GSTVINE1 GSTVINE2 ICKDOOR1 ICKWALL1
ICKWALL2 ICKWALL3 ICKWALL4 ICKWALL5 ICKWALL6 ICKWALL7 LITE2 LITE3 LITE4 LITE5 LITE96 LITEBLU1 LITEBLU2
LITEBLU3 LITEBLU4 LITEGRN1 LITEMET LITERED LITERED1 LITERED2 LITESTON LITEYEL1 LITEYEL2 LITEYEL3 LONGWALL
MARBFAC2 MARBFAC3 MARBFAC4 MARBFACE MARBGRAY MARBLE1 MARBLE2 MARBLE3 MARBLOD1 MC10 MC11 MC12 MC13 MC14 MC15
MC16 MC17 MC18 MC19 MC2 MC3 MC4 MC5 MC6 MC7 MC8 METAL METAL-BD METAL-RM METAL1 METAL2 METAL2BD METAL3 METAL4
METAL5 METAL6 METAL7 METALDR MIDBARS1 MIDBARS3 MIDBRN1 MIDBRONZ MIDGRATE MIDSPACE MIDVINE1 MIDVINE2 MOD1 MOD2
MOD3 MOD4 MOD5 MODWALL1 MODWALL2 MODWALL3 MODWALL4 MTNT1 MURAL1 MURAL2 M_RDOOR M_TEC M_YDOOR NUKE24 NUKEDGE1
NUKEPOIS NUKESLAD P-DBRAN1 P-DBRAN4 P-FRBLU1 P-FRBLU2 P-SKY1 P-SKY2 P-SKY3 PANBLACK PANBLUE PANBOOK PANBORD1
PANBORD2 PANCASE1 PANCASE2 PANEL1 PANEL2 PANEL3 PANEL4 PANEL5 PANEL6 PANEL7 PANEL8 PANEL9 PANRED PBLUE PDUMMY
PGREEN PILLAR PIPE1 PIPE2 PIPE4 PIPE6 PIPES PIPEWAL1 PIPEWAL2 PLANET1 PLAT1 PNK4EXIT PORAN PRED PWHITE REDOPEN
REDWALL REDWALL1 ROCK1 ROCK2 ROCK3 ROCK4 ROCK5 ROCKRED1 ROCKRED2 ROCKRED3 SFALL1 SFALL2 SFALL3 SFALL4 SHAWN01
SHAWN02 SHAWN03 SHAWN1 SHAWN2 SHAWN3 SILVER1 SILVER2 SILVER3 SKIN2 SKINBORD SKINCUT SKINEDGE SKINFACE SKINLOW
SKINMET1 SKINMET2 SKINSCAB SKINSYMB SKINTEK1 SKINTEK2 SKIRTING SKSNAKE1 SKSNAKE2 SKSPINE1 SKSPINE2 SKULWAL3
SKULWALL SKY1 SKY2 SKY3 SKY4 SK_LEFT SK_RIGHT SLAD10 SLAD11 SLAD2 SLAD3 SLAD4 SLAD5 SLAD6 SLAD7 SLAD8 SLAD9
SLADPOIS SLADRIP1 SLADRIP2 SLADRIP3 SLADSKUL SLADWALL SLIME1 SLIME2 SLIME3 SLIME4 SLIME5 SLIME8 SLOPPY1
SLOPPY2 SMGLASS1 SMSTONE6 SPACEW2 SPACEW3 SPACEW4 SPCDOOR1 SPCDOOR2 SPCDOOR3 SPCDOOR4 SP_DUDE1 SP_DUDE2
SP_DUDE3 SP_DUDE4 SP_DUDE5 SP_DUDE6 SP_DUDE7 SP_DUDE8 SP_FACE1 SP_FACE2 SP_HOT1 SP_ROCK1 SP_ROCK2 STARBR2
STARG1 STARG2 STARG3 STARGR1 STARGR2 STARTAN1 STARTAN2 STARTAN3 STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEPLAD1
STEPTOP STONE STONE2 STONE3 STONE4 STONE5 STONE6 STONE7 STONEW1 STONEW5 STONGARG STONPOIS STUCCO STUCCO1
STUCCO2 STUCCO3 STWALL SUPPORT2 SUPPORT3 SW1BLUE SW1BRCOM SW1BRIK SW1BRN1 SW1BRN2 SW1BRNGN SW1BROWN SW1CMT
SW1COMM SW1COMP SW1DIRT SW1EXIT SW1GARG SW1GRAY SW1GRAY1 SW1GSTON SW1HOT SW1LION SW1MARB SW1MET2 SW1METAL
SW1MOD1 SW1PANEL SW1PIPE SW1PSKUL SW1ROCK SW1SATYR SW1SKIN SW1SKULL SW1SLAD SW1STARG SW1STON1 SW1STON2
SW1STON6 SW1STONE SW1STRTN SW1TEK SW1TSKUL SW1TSTON SW1VINE SW1WDMET SW1WOOD SW1ZIM SW2BLUE SW2BRCOM SW2BRIK
SW2BRN1 SW2BRN2 SW2BRNGN SW2BROWN SW2CMT SW2COMM SW2COMP SW2DIRT SW2EXIT SW2GARG SW2GRAY SW2GRAY1 SW2GSTON
SW2HOT SW2LION SW2MARB SW2MET2 SW2METAL SW2MOD1 SW2PANEL SW2PIPE SW2PSKUL SW2ROCK SW2SATYR SW2SKIN SW2SKULL
SW2SLAD SW2STARG SW2STON1 SW2STON2 SW2STON6 SW2STONE SW2STRTN SW2TEK SW2TSKUL SW2TSTON SW2VINE SW2WDMET
SW2WOOD SW2ZIM T-BLODG1 T-BLODG4 T-SKY1 T-SKY2 T-SKY3 T-SLDRP1 T-SLDRP3 T-WFALL1 T-WFALL4 TANROCK2 TANROCK3
TANROCK4 TANROCK5 TANROCK7 TANROCK8 TEKBRON1 TEKBRON2 TEKGREN1 TEKGREN2 TEKGREN3 TEKGREN4 TEKGREN5 TEKLITE
TEKLITE2 TEKWALL1 TEKWALL2 TEKWALL3 TEKWALL4 TEKWALL5 TEKWALL6 TNTDOOR TYIRONLG TYIRONSM TYUNDER1 TYWHEEL1
WEBL WEBR WFALL1 WFALL2 WFALL3 WFALL4 WOOD1 WOOD10 WOOD12 WOOD3 WOOD4 WOOD5 WOOD6 WOOD7 WOOD8 WOOD9 WOODGARG
WOODMET1 WOODMET2 WOODMET3 WOODMET4 WOODSKUL WOODVERT YELMETAL ZDOORB1 ZDOORF1 ZELDOOR ZIMMER1 ZIMMER2 ZIMMER3
ZIMMER4 ZIMMER5 ZIMMER7 ZIMMER8 ZZWOLF1 ZZWOLF10 ZZWOLF11 ZZWOLF12 ZZWOLF13 ZZWOLF2 ZZWOLF3 ZZWOLF4 ZZWOLF5
ZZWOLF6 ZZWOLF7 ZZWOLF9 ZZZFACE1 ZZZFACE2 ZZZFACE3 ZZZFACE4 ZZZFACE5 ZZZFACE6 ZZZFACE7 ZZZFACE8 ZZZFACE9
)";

// Splits at white space, line breaks included, so the newline after the opening of a raw string
// does no harm. The set sorts the names and drops repeats, which is why the size checks also
// notice a name listed twice.
std::set<std::string> Words(const char *text)
{
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

// The assignments of a BRGHTMPS text, one statement per line: keyword and
// picture name.
std::vector<std::pair<std::string, std::string>> Assignments(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // Cuts off a trailing remark. When there is none, find gives npos and substr keeps the
        // whole line.
        std::istringstream words(line.substr(0, line.find("//")));
        std::string keyword, name;
        // An empty line or one holding just a remark has no two words to read and is passed over.
        // BRIGHTMAP lines define masks and name no picture. The comparison is exact, so a keyword
        // in lower case would be handed on and fail later as an unexpected statement.
        if (words >> keyword >> name && keyword != "BRIGHTMAP")
            out.emplace_back(keyword, name);
    }
    return out;
}

// The test below points the sprite and flat globals at its own data, so this fixture also saves
// those and puts them back.
struct BrightmapsPackage : Brightmaps
{
    // Holds the WAD built by the test. As a member it outlives the test body and is still there
    // while TearDown runs.
    kvtest::TempDir dir;
    char **saved_names = nullptr;
    int saved_count = 0, saved_numflats = 0, saved_firstflat = 0;

    void SetUp() override
    {
        Brightmaps::SetUp();
        saved_names = sprnames;
        saved_count = num_sprites;
        saved_numflats = numflats;
        saved_firstflat = firstflat;
    }
    void TearDown() override
    {
        Brightmaps::TearDown();
        // By now the test's own name table is gone, since it was local to the test body, so
        // sprnames has to go back to the saved one before other code reads it.
        sprnames = saved_names;
        num_sprites = saved_count;
        numflats = saved_numflats;
        firstflat = saved_firstflat;
        // Forgets the lumps of flats.wad, so that later tests do not find its flats by name.
        W_ResetDirectory();
    }
};

// The resource package's lump, read by the parser against the base data's
// names: every texture, flat and sprite it names is one of the base data's
// and receives its mask.
TEST_F(BrightmapsPackage, BrightmapsPackageLumpNamesBaseData)
{
    const char *source = getenv("KV_TEST_SOURCE_DIR");
    // Checked before use, because a std::string cannot be built from a null pointer. The variable
    // has to be set by whatever runs the tests.
    ASSERT_NE(source, nullptr);
    const std::vector<uint8_t> lump =
        kvtest::ReadFile(std::string(source) + "/resources/files/all-all/brghtmps.txt");
    ASSERT_FALSE(lump.empty());
    const std::string text(lump.begin(), lump.end());

    const std::set<std::string> textures = Words(base_textures), flats = Words(base_flats),
                                sprite_names = Words(base_sprites);
    // Guards the lists themselves: a name lost or doubled in editing would otherwise weaken the
    // checks below without a sign.
    ASSERT_EQ(textures.size(), 903u);
    ASSERT_EQ(flats.size(), 233u);

    // The base data's flats and sprite names.
    std::vector<kvtest::Lump> lumps = {{"F_START", {}}};
    // The flats stand between the F_START and F_END markers, which is what puts them into the
    // flats namespace that the lookup further down asks for.
    for (const std::string &f : flats)
        lumps.push_back({f, kvtest::MakeFlat(1)});
    lumps.push_back({"F_END", {}});
    kvtest::LoadWad(dir.File("flats.wad"), lumps);
    // Has to follow the loading of the WAD, as the flats are counted from the lump directory.
    // firstflat and numflats then describe this WAD.
    R_InitFlats();
    std::vector<std::string> names(sprite_names.begin(), sprite_names.end());
    std::vector<char *> table;
    // The table points into the strings of names, so that vector must not grow or change from here
    // on.
    for (std::string &n : names)
        table.push_back(n.data());
    // Ends the list with a null, which num_sprites below does not count.
    table.push_back(nullptr);
    sprnames = table.data();
    num_sprites = int(names.size());

    // The parser reports a name it cannot find on stderr, so the output is caught around this one
    // call and searched for "not found".
    testing::internal::CaptureStderr();
    R_ParseBrightmapsText(text.c_str(), int(text.size()), false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    // The lump is passed as not coming from a WAD, so it must not force brightmaps on.
    EXPECT_FALSE(force_brightmaps);

    // Assignments seen for textures, flats and sprites, in that order. They show at the end that
    // the loop had something to check of every kind.
    int counts[3] = {};
    for (const auto &[keyword, name] : Assignments(text))
    {
        SCOPED_TRACE(keyword + " " + name);
        if (keyword == "TEXTURE")
        {
            counts[0]++;
            EXPECT_TRUE(textures.count(name));
            EXPECT_NE(R_TextureBrightmap(name.c_str()), nobrightmap);
        }
        else if (keyword == "FLAT")
        {
            counts[1]++;
            EXPECT_TRUE(flats.count(name));
            // Lump number to index among the flats. A name that is not found gives -1, which ends
            // up below zero here and is caught by the next check.
            const int flat = W_CheckNumForName(name.c_str(), LUMPNS_FLATS) - firstflat;
            // An assertion and not an expectation, since the index is used right after it.
            ASSERT_TRUE(flats_bm != nullptr && flat >= 0 && flat < numflats);
            EXPECT_NE(flats_bm[flat], nullptr);
        }
        else if (keyword == "SPRITE")
        {
            counts[2]++;
            EXPECT_TRUE(sprite_names.count(name));
            // Stays -1 when no sprite has the name. The comparison is between a std::string and a
            // char pointer, so it goes by the characters and not by address.
            int sprite = -1;
            for (int i = 0; i < num_sprites; ++i)
                if (name == sprnames[i])
                    sprite = i;
            ASSERT_TRUE(sprites_bm != nullptr && sprite >= 0);
            EXPECT_NE(sprites_bm[sprite], nullptr);
        }
        else
        {
            // The text splitter and the parser read the lump separately. A keyword this loop does
            // not know means a statement that went unchecked, so it counts as a failure.
            ADD_FAILURE() << "unexpected statement";
        }
    }
    // Walls, flats and sprites all have brightmaps out of the box.
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);

    // Every mask marks some colours and leaves most dark; the lamps' mask
    // holds the palette's near-white greys 80 and 82.
    ASSERT_GT(num_brightmaps, 1);
    // Entry 0 is the built-in NOBRIGHTMAP, so the masks defined by the lump start at 1.
    for (int i = 1; i < num_brightmaps; ++i)
    {
        SCOPED_TRACE(allbrightmaps[i].name);
        const size_t marked = Marked(allbrightmaps[i].mask).size();
        EXPECT_GT(marked, 0u);
        // Fewer than half of the 256 colours: a mask that marked more would light up most of a
        // picture in the dark.
        EXPECT_LT(marked, 128u);
    }
    // LITE3 stands for the lamp textures here; its mask is looked up by texture name, the same way
    // as in the loop above.
    const byte *lamps = R_TextureBrightmap("LITE3");
    EXPECT_TRUE(lamps[80] && lamps[82]);
}

} // namespace
