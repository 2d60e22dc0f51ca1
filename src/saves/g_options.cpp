// Writing and reading the options block.  Two layouts exist, chosen by the
// compatibility level: a 64-byte one for levels up to 220 and a shorter one
// with a counted list of switches above.  Reading a block written at the same
// level restores the same option values, which keeps demos and network games
// in step; switches a generation did not know get that generation's values.

#include "saves/g_options.h"

#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "frame/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_optbind.h"
#include "world/p_setup.h"

namespace
{

byte *PutByte(byte *p, int value)
{
    *p++ = static_cast<byte>(static_cast<unsigned>(value) & 0xffu);
    return p;
}

byte *PutInt32BE(byte *p, uint32_t value)
{
    *p++ = static_cast<byte>(value >> 24);
    *p++ = static_cast<byte>(value >> 16);
    *p++ = static_cast<byte>(value >> 8);
    *p++ = static_cast<byte>(value);
    return p;
}

uint32_t GetInt32BE(const byte *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int GetInt16BE(const byte *p)
{
    return (int(p[0]) << 8) | int(p[1]);
}

byte *WriteLayoutA(byte *p)
{
    byte *const start = p;
    p = PutByte(p, monsters_remember);
    p = PutByte(p, variable_friction);
    p = PutByte(p, weapon_recoil);
    p = PutByte(p, allow_pushers);
    p = PutByte(p, 0);
    p = PutByte(p, player_bobbing);
    p = PutByte(p, respawnparm);
    p = PutByte(p, fastparm);
    p = PutByte(p, nomonsters);
    p = PutByte(p, demo_insurance);
    p = PutInt32BE(p, static_cast<uint32_t>(rngseed));
    p = PutByte(p, monster_infighting);
    p = PutByte(p, dogs);
    p = PutByte(p, classic_bfg);
    p = PutByte(p, beta_emulation);
    p = PutByte(p, (distfriend >> 8) & 0xff);
    p = PutByte(p, distfriend & 0xff);
    p = PutByte(p, monster_backing);
    p = PutByte(p, monster_avoid_hazards);
    p = PutByte(p, monster_friction);
    p = PutByte(p, help_friends);
    p = PutByte(p, dog_jumping);
    p = PutByte(p, monkeys);
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        p = PutByte(p, comp[i] != 0);
    }
    while (p < start + GAME_OPTION_SIZE)
    {
        p = PutByte(p, 0);
    }
    return p;
}

byte *WriteLayoutB(byte *p)
{
    p = PutByte(p, monsters_remember);
    p = PutByte(p, weapon_recoil);
    p = PutByte(p, player_bobbing);
    p = PutByte(p, respawnparm);
    p = PutByte(p, fastparm);
    p = PutByte(p, nomonsters);
    p = PutInt32BE(p, static_cast<uint32_t>(rngseed));
    p = PutByte(p, monster_infighting);
    p = PutByte(p, dogs);
    p = PutByte(p, (distfriend >> 8) & 0xff);
    p = PutByte(p, distfriend & 0xff);
    p = PutByte(p, monster_backing);
    p = PutByte(p, monster_avoid_hazards);
    p = PutByte(p, monster_friction);
    p = PutByte(p, help_friends);
    p = PutByte(p, dog_jumping);
    p = PutByte(p, monkeys);
    p = PutByte(p, TVQ21_OPTION_COMPS);
    for (int i = 0; i < TVQ21_OPTION_COMPS; i++)
    {
        p = PutByte(p, comp[i] != 0);
    }
    return p;
}

} // namespace

byte *G_WriteOptions(byte *options)
{
    return demo_version > 220 ? WriteLayoutB(options) : WriteLayoutA(options);
}

const byte *G_ReadOptions(const byte *options)
{
    const byte *const p = options;

    monsters_remember = p[0];
    variable_friction = p[1];
    weapon_recoil = p[2];
    allow_pushers = p[3];
    player_bobbing = p[5];
    respawnparm = p[6];
    fastparm = p[7];
    nomonsters = p[8];
    demo_insurance = p[9];
    rngseed = GetInt32BE(p + 10);

    if (demo_version < 203)
    {
        // The oldest generation carried nothing more: its switches follow the
        // header's compatibility flag and the monster options are fixed.
        for (int i = 0; i < COMP_TOTAL; i++)
        {
            comp[i] = compatibility;
        }
        if (demo_version == 201 || demo_version == 202)
        {
            comp[comp_telefrag] = 1;
            comp[comp_dropoff] = 0;
            comp[comp_falloff] = 1;
            comp[comp_skymap] = 1;
            comp[comp_pursuit] = 1;
            comp[comp_staylift] = 1;
            comp[comp_zombie] = 1;
            comp[comp_infcheat] = 1;
            comp[comp_respawn] = 1;
            comp[comp_soul] = 1;
            comp[comp_ledgeblock] = 0;
            comp[comp_friendlyspawn] = 1;
            comp[comp_voodooscroller] = 0;
            comp[comp_reservedlineflag] = 0;
        }
        monster_infighting = 1;
        monster_backing = 0;
        monster_avoid_hazards = 0;
        monster_friction = 0;
        help_friends = 0;
        classic_bfg = 0;
        beta_emulation = 0;
        dogs = 0;
        dog_jumping = 0;
        monkeys = 0;
        return options + GAME_OPTION_SIZE;
    }

    monster_infighting = p[14];
    dogs = p[15];
    classic_bfg = p[16];
    beta_emulation = p[17];
    if (beta_emulation && !M_CheckParm("-beta"))
    {
        I_Error("The -beta option is required to play back beta emulation demos");
    }
    distfriend = GetInt16BE(p + 18);
    monster_backing = p[20];
    monster_avoid_hazards = p[21];
    monster_friction = p[22];
    help_friends = p[23];
    dog_jumping = p[24];
    monkeys = p[25];
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        comp[i] = p[26 + i];
    }
    // Switches that came after this generation.
    comp[comp_respawn] = 1;
    comp[comp_soul] = 1;
    comp[comp_ledgeblock] = 0;
    comp[comp_friendlyspawn] = 1;
    comp[comp_voodooscroller] = 1;
    comp[comp_reservedlineflag] = 0;
    return options + GAME_OPTION_SIZE;
}

const byte *G_ReadOptionsTVQ21(const byte *options)
{
    const byte *const p = options;

    // Not carried by this layout.
    variable_friction = 1;
    allow_pushers = 1;
    demo_insurance = 0;
    classic_bfg = 0;
    beta_emulation = 0;

    monsters_remember = p[0];
    weapon_recoil = p[1];
    player_bobbing = p[2];
    respawnparm = p[3];
    fastparm = p[4];
    nomonsters = p[5];
    rngseed = GetInt32BE(p + 6);
    monster_infighting = p[10];
    dogs = p[11];
    distfriend = GetInt16BE(p + 12);
    monster_backing = p[14];
    monster_avoid_hazards = p[15];
    monster_friction = p[16];
    help_friends = p[17];
    dog_jumping = p[18];
    monkeys = p[19];

    const int count = p[20];
    if (count > TVQ21_OPTION_COMPS)
    {
        I_Error("Encountered unknown tvq21 compatibility options!");
    }
    for (int i = 0; i < count; i++)
    {
        comp[i] = p[TVQ21_OPTION_HEADER + i];
    }
    // Switches the writer did not know yet.
    if (count <= comp_friendlyspawn)
    {
        comp[comp_voodooscroller] = 1;
        comp[comp_reservedlineflag] = 0;
    }
    else if (count == comp_voodooscroller)
    {
        comp[comp_reservedlineflag] = 0;
    }
    return options + TVQ21_OPTION_HEADER + count;
}
