// The tables patches and DECLARE lumps name things by: the code pointers
// (action mnemonics with their argument counts, default arguments and the
// range of each argument) and the thing flag mnemonics.
#include <cstdint>

#include "actors/p_deh.h"

namespace
{

// The ranges of the arguments.  Each keeps the work of one run bounded and
// its arithmetic inside the types the action computes in; within them every
// value is a mod's own choice.
// Angles, pitches, offsets, speeds, distances compared, chances and
// switches: any 32-bit value (the actions compute in 64 bits or wrap on
// purpose, as angles do).
constexpr qzx_arg_range_t ANY = {INT32_MIN, INT32_MAX};
// A word of thing flags: the range of a patch's flags fields, so that a
// number names the same bits in both (2147483648 is bit 31 alone).
constexpr qzx_arg_range_t FLAGS = DEH_FLAGS_RANGE;
// A 1-based thing number (0 none), a state or a sound number: the numbers a
// patch may name (a new one appends a row).
constexpr qzx_arg_range_t THING = {0, DEH_NUMBER_LIMIT};
constexpr qzx_arg_range_t STATE = {0, DEH_NUMBER_LIMIT - 1};
constexpr qzx_arg_range_t SOUND = {0, DEH_NUMBER_LIMIT - 1};
// Shots of one volley: each traces a line and may leave a puff, so the
// count bounds a tic's work and the things it spawns.
constexpr qzx_arg_range_t BULLETS = {0, 256};
// Damage base times a roll of 1 to the dice: a draw is below 256, so more
// sides roll alike, and the product stays far inside 32 bits.
constexpr qzx_arg_range_t DAMAGE = {0, 1000000};
constexpr qzx_arg_range_t DICE = {0, 256};
// A melee reach (16.16 units; 0 is the thing type's own).
constexpr qzx_arg_range_t REACH = {0, INT32_MAX};
// A blast radius in whole units: the blocks it visits are bounded by the map.
constexpr qzx_arg_range_t RADIUS = {0, 32767};
// Blocks searched around a thing: more than a map is across change nothing.
constexpr qzx_arg_range_t BLOCKS = {0, 512};
// A 16.16 damage factor, up to a hundredfold.
constexpr qzx_arg_range_t FACTOR = {0, 100 * 65536};

} // namespace

constexpr qzx_pointer_t qzx_pointer_table[NUM_QZX_POINTERS] = {
    /*   0 */ {"Light0", ACT_Light0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   1 */ {"WeaponReady", ACT_WeaponReady, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   2 */ {"Lower", ACT_Lower, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   3 */ {"Raise", ACT_Raise, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   4 */ {"Punch", ACT_Punch, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   5 */ {"ReFire", ACT_ReFire, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   6 */ {"FirePistol", ACT_FirePistol, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   7 */ {"Light1", ACT_Light1, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   8 */ {"FireShotgun", ACT_FireShotgun, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*   9 */ {"Light2", ACT_Light2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  10 */ {"FireShotgun2", ACT_FireShotgun2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  11 */ {"CheckReload", ACT_CheckReload, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  12 */ {"OpenShotgun2", ACT_OpenShotgun2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  13 */ {"LoadShotgun2", ACT_LoadShotgun2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  14 */ {"CloseShotgun2", ACT_CloseShotgun2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  15 */ {"FireCGun", ACT_FireCGun, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  16 */ {"GunFlash", ACT_GunFlash, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  17 */ {"FireMissile", ACT_FireMissile, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  18 */ {"Saw", ACT_Saw, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  19 */ {"FirePlasma", ACT_FirePlasma, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  20 */ {"BFGsound", ACT_BFGsound, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  21 */ {"FireBFG", ACT_FireBFG, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  22 */ {"BFGSpray", ACT_BFGSpray, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  23 */ {"Explode", ACT_Explode, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  24 */ {"Pain", ACT_Pain, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  25 */ {"PlayerScream", ACT_PlayerScream, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  26 */ {"Fall", ACT_Fall, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  27 */ {"XScream", ACT_XScream, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  28 */ {"Look", ACT_Look, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  29 */ {"Chase", ACT_Chase, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  30 */ {"FaceTarget", ACT_FaceTarget, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  31 */ {"PosAttack", ACT_PosAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  32 */ {"Scream", ACT_Scream, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  33 */ {"SPosAttack", ACT_SPosAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  34 */ {"VileChase", ACT_VileChase, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  35 */ {"VileStart", ACT_VileStart, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  36 */ {"VileTarget", ACT_VileTarget, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  37 */ {"VileAttack", ACT_VileAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  38 */ {"StartFire", ACT_StartFire, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  39 */ {"Fire", ACT_Fire, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  40 */ {"FireCrackle", ACT_FireCrackle, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  41 */ {"Tracer", ACT_Tracer, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  42 */ {"SkelWhoosh", ACT_SkelWhoosh, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  43 */ {"SkelFist", ACT_SkelFist, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  44 */ {"SkelMissile", ACT_SkelMissile, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  45 */ {"FatRaise", ACT_FatRaise, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  46 */ {"FatAttack1", ACT_FatAttack1, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  47 */ {"FatAttack2", ACT_FatAttack2, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  48 */ {"FatAttack3", ACT_FatAttack3, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  49 */ {"BossDeath", ACT_BossDeath, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  50 */ {"CPosAttack", ACT_CPosAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  51 */ {"CPosRefire", ACT_CPosRefire, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  52 */ {"TroopAttack", ACT_TroopAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  53 */ {"SargAttack", ACT_SargAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  54 */ {"HeadAttack", ACT_HeadAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  55 */ {"BruisAttack", ACT_BruisAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  56 */ {"SkullAttack", ACT_SkullAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  57 */ {"Metal", ACT_Metal, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  58 */ {"SpidRefire", ACT_SpidRefire, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  59 */ {"BabyMetal", ACT_BabyMetal, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  60 */ {"BspiAttack", ACT_BspiAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  61 */ {"Hoof", ACT_Hoof, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  62 */ {"CyberAttack", ACT_CyberAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  63 */ {"PainAttack", ACT_PainAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  64 */ {"PainDie", ACT_PainDie, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  65 */ {"PiraDie", ACT_PiraDie, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  66 */ {"BrainPain", ACT_BrainPain, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  67 */ {"BrainScream", ACT_BrainScream, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  68 */ {"BrainDie", ACT_BrainDie, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  69 */ {"BrainAwake", ACT_BrainAwake, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  70 */ {"BrainSpit", ACT_BrainSpit, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  71 */ {"SpawnSound", ACT_SpawnSound, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  72 */ {"SpawnFly", ACT_SpawnFly, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  73 */ {"BrainExplode", ACT_BrainExplode, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  74 */ {"Detonate", ACT_Detonate, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  75 */ {"Mushroom", ACT_Mushroom, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  76 */ {"Die", ACT_Die, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  77 */ {"Spawn", ACT_Spawn, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  78 */ {"Turn", ACT_Turn, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  79 */ {"Face", ACT_Face, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  80 */ {"Scratch", ACT_Scratch, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  81 */ {"PlaySound", ACT_PlaySound, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  82 */ {"RandomJump", ACT_RandomJump, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  83 */ {"LineEffect", ACT_LineEffect, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  84 */ {"FireOldBFG", ACT_FireOldBFG, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  85 */ {"BetaSkullAttack", ACT_BetaSkullAttack, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  86 */ {"Stop", ACT_Stop, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  87 */ {"SpawnObject", ACT_SpawnObject, 8, {0, 0, 0, 0, 0, 0, 0, 0},
              {THING, ANY, ANY, ANY, ANY, ANY, ANY, ANY}},
    /*  88 */ {"MonsterProjectile", ACT_MonsterProjectile, 5, {0, 0, 0, 0, 0, 0, 0, 0},
              {THING, ANY, ANY, ANY, ANY}},
    /*  89 */ {"MonsterBulletAttack", ACT_MonsterBulletAttack, 5, {0, 0, 1, 3, 5, 0, 0, 0},
              {ANY, ANY, BULLETS, DAMAGE, DICE}},
    /*  90 */ {"MonsterMeleeAttack", ACT_MonsterMeleeAttack, 4, {3, 8, 0, 0, 0, 0, 0, 0},
              {DAMAGE, DICE, SOUND, REACH}},
    /*  91 */ {"RadiusDamage", ACT_RadiusDamage, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {DAMAGE, RADIUS}},
    /*  92 */ {"NoiseAlert", ACT_NoiseAlert, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  93 */ {"HealChase", ACT_HealChase, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, SOUND}},
    /*  94 */ {"SeekTracer", ACT_SeekTracer, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {ANY, ANY}},
    /*  95 */ {"FindTracer", ACT_FindTracer, 2, {0, 10, 0, 0, 0, 0, 0, 0},
              {ANY, BLOCKS}},
    /*  96 */ {"ClearTracer", ACT_ClearTracer, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /*  97 */ {"JumpIfHealthBelow", ACT_JumpIfHealthBelow, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /*  98 */ {"JumpIfTargetInSight", ACT_JumpIfTargetInSight, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /*  99 */ {"JumpIfTargetCloser", ACT_JumpIfTargetCloser, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 100 */ {"JumpIfTracerInSight", ACT_JumpIfTracerInSight, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 101 */ {"JumpIfTracerCloser", ACT_JumpIfTracerCloser, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 102 */ {"JumpIfFlagsSet", ACT_JumpIfFlagsSet, 3, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, FLAGS, FLAGS}},
    /* 103 */ {"AddFlags", ACT_AddFlags, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {FLAGS, FLAGS}},
    /* 104 */ {"RemoveFlags", ACT_RemoveFlags, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {FLAGS, FLAGS}},
    /* 105 */ {"WeaponProjectile", ACT_WeaponProjectile, 5, {0, 0, 0, 0, 0, 0, 0, 0},
              {THING, ANY, ANY, ANY, ANY}},
    /* 106 */ {"WeaponBulletAttack", ACT_WeaponBulletAttack, 5, {0, 0, 1, 5, 3, 0, 0, 0},
              {ANY, ANY, BULLETS, DAMAGE, DICE}},
    /* 107 */ {"WeaponMeleeAttack", ACT_WeaponMeleeAttack, 5, {2, 10, 65536, 0, 0, 0, 0, 0},
              {DAMAGE, DICE, FACTOR, SOUND, REACH}},
    /* 108 */ {"WeaponSound", ACT_WeaponSound, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {SOUND, ANY}},
    /* 109 */ {"WeaponAlert", ACT_WeaponAlert, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    /* 110 */ {"WeaponJump", ACT_WeaponJump, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 111 */ {"ConsumeAmmo", ACT_ConsumeAmmo, 1, {0, 0, 0, 0, 0, 0, 0, 0},
              {ANY}},
    /* 112 */ {"CheckAmmo", ACT_CheckAmmo, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 113 */ {"RefireTo", ACT_RefireTo, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 114 */ {"GunFlashTo", ACT_GunFlashTo, 2, {0, 0, 0, 0, 0, 0, 0, 0},
              {STATE, ANY}},
    /* 115 */ {"NULL", ACT_NULL, 0, {}, {}},
};

const qzx_pointer_t qzx_pointer_null = {"(NULL)", ACT_NULL, 0, {}, {}};

namespace
{

// Every argument an action takes has a range of its own, inside what a
// state's 32-bit argument stores: a signed value, or the bit pattern of one
// of 32 unsigned bits.
constexpr bool EveryArgumentRanged()
{
    for (const qzx_pointer_t &row : qzx_pointer_table)
    {
        for (int k = 0; k < row.argcount; ++k)
        {
            const qzx_arg_range_t &range = row.ranges[k];
            if (range.low >= range.high || range.low < INT32_MIN || range.high > UINT32_MAX ||
                row.default_args[k] < range.low || row.default_args[k] > range.high)
            {
                return false;
            }
        }
    }
    return true;
}
static_assert(EveryArgumentRanged());

} // namespace

const qzx_flag_t mobj_flags_vanilla[NUM_MOBJ_FLAGS_VANILLA] = {
    {"SPECIAL", 0x1},
    {"SOLID", 0x2},
    {"SHOOTABLE", 0x4},
    {"NOSECTOR", 0x8},
    {"NOBLOCKMAP", 0x10},
    {"AMBUSH", 0x20},
    {"JUSTHIT", 0x40},
    {"JUSTATTACKED", 0x80},
    {"SPAWNCEILING", 0x100},
    {"NOGRAVITY", 0x200},
    {"DROPOFF", 0x400},
    {"PICKUP", 0x800},
    {"NOCLIP", 0x1000},
    {"SLIDE", 0x2000},
    {"FLOAT", 0x4000},
    {"TELEPORT", 0x8000},
    {"MISSILE", 0x10000},
    {"DROPPED", 0x20000},
    {"SHADOW", 0x40000},
    {"NOBLOOD", 0x80000},
    {"CORPSE", 0x100000},
    {"INFLOAT", 0x200000},
    {"COUNTKILL", 0x400000},
    {"COUNTITEM", 0x800000},
    {"SKULLFLY", 0x1000000},
    {"NOTDMATCH", 0x2000000},
    {"TRANSLATION1", 0x4000000},
    {"TRANSLATION2", 0x8000000},
    {"TOUCHY", 0x10000000},
    {"BOUNCES", 0x20000000},
    {"FRIEND", 0x40000000},
    {"TRANSLUCENT", 0x80000000},
    {"TRANSLATION", 0x4000000},
    {"UNUSED1", 0x8000000},
    {"UNUSED2", 0x10000000},
    {"UNUSED3", 0x20000000},
    {"UNUSED4", 0x40000000},
};

const qzx_flag_t mobj_flags_tvq21[NUM_MOBJ_FLAGS_TVQ21] = {
    {"LOGRAV", 0x1},
    {"SHORTMRANGE", 0x2},
    {"DMGIGNORED", 0x4},
    {"NORADIUSDMG", 0x8},
    {"FORCERADIUSDMG", 0x10},
    {"HIGHERMPROB", 0x20},
    {"RANGEHALF", 0x40},
    {"NOTHRESHOLD", 0x80},
    {"LONGMELEE", 0x100},
    {"BOSS", 0x200},
    {"MAP07BOSS1", 0x400},
    {"MAP07BOSS2", 0x800},
    {"E1M8BOSS", 0x1000},
    {"E2M8BOSS", 0x2000},
    {"E3M8BOSS", 0x4000},
    {"E4M6BOSS", 0x8000},
    {"E4M8BOSS", 0x10000},
    {"RIP", 0x20000},
    {"FULLVOLSOUNDS", 0x40000},
};
