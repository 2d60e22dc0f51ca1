// Number translation, and the start-up copy of the built-in tables that it
// extends: numbers inside the built-in range pass unchanged, a new number
// gets the next row on first sight and the same row ever after, and the
// appended rows carry their defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/s_sound.h"
#include "state/info_sounds.h"
#include "actors/p_deh.h"
#include "core/m_array.h"
#include "frame/d_main.h"
#include "support/command_line.h"
#include "support/definition_tables.h"

namespace
{

constexpr uint32_t kMirroredCorpse = 2; // flags_extra: corpse may be drawn mirrored

// The tables as start-up leaves them before any patch, with a sound table
// of the built-in size standing in for the audio module's.
class NumTrans : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        D_FreeDefinitionTables();
        QSPH_Reset();
        beta_emulation = 0;
    }
};

TEST_F(NumTrans, StartUpCopiesTheTablesWithTheirDefaults)
{
    EXPECT_EQ(num_states, NUM_ORIGINAL_STATES);
    EXPECT_EQ(num_mobj_types, NUM_ORIGINAL_MOBJTYPES);
    EXPECT_EQ(num_sprites, NUM_ORIGINAL_SPRITES);
    EXPECT_EQ(array_size(states), num_states);
    EXPECT_EQ(max_frame_number, 1075);
    EXPECT_EQ(max_thing_number, 144);
    EXPECT_EQ(max_sprite_number, 244);
    EXPECT_EQ(memcmp(&states[185], &original_states[185], sizeof(state_t)), 0);
    EXPECT_STREQ(sprnames[SPR_TNT1], "TNT1");
    EXPECT_STREQ(sprnames[244], "SP99");
    for (int s = 476; s <= 490; ++s)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ((states[s].flags & STATEF_SKILL5FAST) != 0, s >= 477 && s <= 489);
    }
    const struct
    {
        int type, dropitem;
        uint32_t flags2;
        int altspeed, projectilegroup;
    } rows[] = {
        {MT_ZombieMan, MT_Clip, 0, -1, 0},          {MT_ShotgunGuy, MT_Shotgun, 0, -1, 0},
        {MT_ChaingunGuy, MT_Chaingun, 0, -1, 0},    {MT_GrelmarshSS, MT_Clip, 0, -1, 0},
        {MT_Archvile, -1, 0x86, -1, 0},             {MT_Cyberdemon, -1, 0x4A068, -1, 0},
        {MT_BaronOfHell, -1, 0x1000, -1, 1},        {MT_HellKnight, -1, 0, -1, 1},
        {MT_VarkImpBall, -1, 0, 20 * FRACUNIT, 0},  {MT_Candelabra, -1, 0, -1, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.type);
        const mobjinfo_t &info = mobjinfo[r.type];
        EXPECT_EQ(info.dropitem, r.dropitem);
        EXPECT_EQ(info.flags2, r.flags2);
        EXPECT_EQ(info.altspeed, r.altspeed);
        EXPECT_EQ(info.projectilegroup, r.projectilegroup);
        EXPECT_EQ(info.meleerange, 64 * FRACUNIT);
        EXPECT_EQ(info.scale, FRACUNIT);
    }
    EXPECT_EQ(mobjinfo[MT_Demon].flags_extra & kMirroredCorpse, kMirroredCorpse);
    EXPECT_EQ(mobjinfo[MT_Cyberdemon].flags_extra & kMirroredCorpse, 0u);
    EXPECT_EQ(mobjinfo[MT_TVQHelperDog].flags_extra & kMirroredCorpse, kMirroredCorpse);
}

TEST_F(NumTrans, BetaLostSoulTakesTheBetaStates)
{
    kvtest::CommandLine args{"-beta"};
    D_FreeDefinitionTables();
    D_InitDefinitionTables();
    const mobjinfo_t &soul = mobjinfo[MT_LostSoul];
    EXPECT_EQ(soul.spawnstate, 1056);
    EXPECT_EQ(soul.seestate, 1057);
    EXPECT_EQ(soul.missilestate, 1061);
    EXPECT_EQ(soul.painstate, 1064);
    EXPECT_EQ(soul.deathstate, 1067);
    EXPECT_EQ(soul.damage, 1);
}

TEST_F(NumTrans, NumbersInsideTheBuiltInRangePassUnchanged)
{
    const struct
    {
        const char *label;
        int (*translate)(int);
        int number;
    } cases[] = {
        {"last state", QSPH_StateTranslate, 1075},   {"last thing", QSPH_ThingTranslate, 144},
        {"last sound", QSPH_SoundTranslate, 699},    {"last sprite", QSPH_SpriteTranslate, 244},
        {"state 0", QSPH_StateTranslate, 0},         {"thing 0 of a patch", QSPH_ThingTranslate, -1},
        {"negative sound", QSPH_SoundTranslate, -5}, {"negative sprite", QSPH_SpriteTranslate, -1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.translate(c.number), c.number);
    }
    EXPECT_EQ(num_states, NUM_ORIGINAL_STATES);
    EXPECT_EQ(num_mobj_types, NUM_ORIGINAL_MOBJTYPES);
    EXPECT_EQ(num_sfx, NUM_ORIGINAL_SFX);
    EXPECT_EQ(num_sprites, NUM_ORIGINAL_SPRITES);
    EXPECT_EQ(max_frame_number, 1075);
}

// The row a new number gets depends only on the order numbers are first
// seen; each number keeps its row, and the row names that number back.
TEST_F(NumTrans, NewNumbersGetTheNextRowsInOrderOfFirstSight)
{
    const struct
    {
        const char *label;
        int (*translate)(int);
        int (*number)(int);
        int *count;
        int *tracker;
        int base;
    } kinds[] = {
        {"states", QSPH_StateTranslate, QSPH_StateNumber, &num_states, &max_frame_number, NUM_ORIGINAL_STATES},
        {"things", QSPH_ThingTranslate, QSPH_ThingNumber, &num_mobj_types, &max_thing_number,
         NUM_ORIGINAL_MOBJTYPES},
        {"sounds", QSPH_SoundTranslate, QSPH_SoundNumber, &num_sfx, &max_sfx_number, NUM_ORIGINAL_SFX},
        {"sprites", QSPH_SpriteTranslate, QSPH_SpriteNumber, &num_sprites, &max_sprite_number,
         NUM_ORIGINAL_SPRITES},
    };
    for (const auto &k : kinds)
    {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(k.translate(9000), k.base);
        EXPECT_EQ(k.translate(2000), k.base + 1);
        EXPECT_EQ(k.translate(9000), k.base);
        EXPECT_EQ(k.translate(k.base), k.base + 2);
        EXPECT_EQ(*k.count, k.base + 3);
        EXPECT_EQ(*k.tracker, 9000);
        EXPECT_EQ(k.number(k.base), 9000);
        EXPECT_EQ(k.number(k.base + 1), 2000);
        EXPECT_EQ(k.number(k.base + 2), k.base);
        EXPECT_EQ(k.number(k.base - 1), k.base - 1) << "a built-in row names itself";
        EXPECT_EQ(k.number(k.base + 3), k.base + 3) << "as does a row no number took";
    }
    EXPECT_EQ(array_size(states), num_states);
    EXPECT_EQ(array_size(mobjinfo), num_mobj_types);
    EXPECT_EQ(array_size(S_sfx), num_sfx);
    EXPECT_EQ(array_size(sprnames), num_sprites);
}

// Closed tables grow no more: a number named before finds its row, a new
// one gives the kind's none; a reset opens them again.
TEST_F(NumTrans, ClosedTablesOnlyFindRows)
{
    const struct
    {
        const char *label;
        int (*translate)(int);
        int *count;
        int none;
    } kinds[] = {
        {"states", QSPH_StateTranslate, &num_states, 0},
        {"things", QSPH_ThingTranslate, &num_mobj_types, -1},
        {"sounds", QSPH_SoundTranslate, &num_sfx, 0},
        {"sprites", QSPH_SpriteTranslate, &num_sprites, SPR_TNT1},
    };
    for (const auto &k : kinds)
    {
        SCOPED_TRACE(k.label);
        QSPH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        const int named = k.translate(9000);
        const int count = *k.count;
        QSPH_CloseTables();
        EXPECT_EQ(k.translate(9000), named);
        EXPECT_EQ(k.translate(9001), k.none);
        EXPECT_EQ(k.translate(5), 5);
        EXPECT_EQ(*k.count, count);
        QSPH_Reset();
        EXPECT_EQ(k.translate(9001), count) << "open again";
    }
}

TEST_F(NumTrans, AppendedRowsCarryTheirDefaults)
{
    const int s = QSPH_StateTranslate(5000);
    EXPECT_EQ(states[s].sprite, SPR_TNT1);
    EXPECT_EQ(states[s].frame, 0);
    EXPECT_EQ(states[s].tics, -1);
    EXPECT_EQ(states[s].nextstate, s);
    EXPECT_EQ(states[s].action, ACT_NULL);
    EXPECT_EQ(states[s].flags, 0);

    const int t = QSPH_ThingTranslate(300);
    EXPECT_EQ(mobjinfo[t].dropitem, -1);
    EXPECT_EQ(mobjinfo[t].altspeed, -1);
    EXPECT_EQ(mobjinfo[t].meleerange, 64 * FRACUNIT);
    EXPECT_EQ(mobjinfo[t].scale, FRACUNIT);
    EXPECT_EQ(mobjinfo[t].spawnstate, 0);
    EXPECT_EQ(mobjinfo[t].editornum, 0);
    EXPECT_EQ(mobjinfo[t].flags, 0u);

    const int snd = QSPH_SoundTranslate(800);
    EXPECT_EQ(S_sfx[snd].name, nullptr);
    EXPECT_EQ(S_sfx[snd].lumpnum, -1);

    const int spr = QSPH_SpriteTranslate(300);
    EXPECT_EQ(sprnames[spr], nullptr);
}

// The tail forms skip the range test and the tracker: the caller has
// already decided the number is new.
TEST_F(NumTrans, TailFormsAppendWithoutRaisingTheTracker)
{
    EXPECT_EQ(QSPH_ThingTranslateTail(145), NUM_ORIGINAL_MOBJTYPES);
    EXPECT_EQ(max_thing_number, 144);
    EXPECT_EQ(QSPH_ThingTranslate(145), NUM_ORIGINAL_MOBJTYPES);
    EXPECT_EQ(max_thing_number, 145);
    EXPECT_EQ(num_mobj_types, NUM_ORIGINAL_MOBJTYPES + 1);
}

// A table that starts empty grows to room for 8 rows, then doubles; rows
// already given keep their contents across the moves.
TEST_F(NumTrans, TablesGrowByDoubling)
{
    array_free(S_sfx);
    num_sfx = 0;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(QSPH_SoundTranslateTail(1000 + i), i);
        S_sfx[i].lumpnum = i;
        const int want = i < 8 ? 8 : i < 16 ? 16 : 32;
        EXPECT_EQ(array_capacity(S_sfx), want) << "after " << i + 1 << " rows";
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(S_sfx[i].lumpnum, i);
    }
}

} // namespace
