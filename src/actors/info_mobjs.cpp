// The built-in thing types, one row each in type order.  Fields in order:
// editor number, spawn state, health, see state, see sound, reaction time,
// attack sound, pain state, pain chance, pain sound, melee state, missile
// state, death state, extreme death state, death sound, speed, radius,
// height, mass, damage, active sound, flags, raise state.  The fields after
// those get their defaults at start-up.
#include "state/info_sounds.h"
#include "actors/p_deh.h"

// Rows give the leading fields; start-up sets the rest to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace
{
// These masks repeat by hand the values that mobj_flags_vanilla in info_pointers.cpp gives the
// same mnemonics, so a bit changed here must change there too, or a patch naming the flag would
// set a different bit from the one the built-in rows use. Each mask is one bit, so rows join them
// with | and the order does not matter. SPECIAL itself marks rows 43 to 78 and rows 142 and 143.
// None of those rows is also SOLID or SHOOTABLE, and each keeps the filler size of 20 by 16 units.
constexpr uint32_t SPECIAL = 0x1;
// Carried by the player, the monsters, the barrel and most of the scenery. Rows 106 to 110 show it
// as the deciding bit: they reuse the spawn states of rows 101 to 105 (926 serves both row 102 and
// row 106) but leave SOLID out and have editor numbers of their own. Row 99 is the one standing
// decoration in the run from 79 to 105 that does without it.
constexpr uint32_t SOLID = 0x2;
// Every row with this bit is also SOLID and names a death state, so keep the three together when
// adding a type that can be killed. Rows without it all hold 1000 health as filler. That number
// alone proves nothing, since row 15 is SHOOTABLE and has 1000 health as well. Mass matters in
// these rows too: rows 24 and 25 use 10000000, which needs a 32-bit field.
constexpr uint32_t SHOOTABLE = 0x4;
// Set in rows 26, 27, 41 and 144, each time together with NOBLOCKMAP. Three of them spawn in state
// 836; row 26 starts in 784 and also has a see state, 785. Rows 137 and 138 share state 836 but
// carry NOBLOCKMAP alone, so the spawn state does not tell which of the two bits a row has.
constexpr uint32_t NOSECTOR = 0x8;
// Goes to missiles, puffs, fogs, markers and the small floor remains in rows 134 to 136. No row
// joins it with SOLID, SHOOTABLE or SPECIAL. A new type that other things must bump into, hit or
// collect should follow the same split and leave this bit out.
constexpr uint32_t NOBLOCKMAP = 0x10;
constexpr uint32_t AMBUSH = 0x20;
constexpr uint32_t JUSTHIT = 0x40;
constexpr uint32_t JUSTATTACKED = 0x80;
// Always paired with NOGRAVITY in the table: row 24, rows 101 to 110 and rows 128 to 133. Height
// counts for these types, so they give real values from 52 to 88 units instead of the 16 that most
// scenery uses. Rows 103 and 108 share spawn state 927 yet have heights of 84 and 52 units, so do
// not assume that rows with one picture also share a size.
constexpr uint32_t SPAWNCEILING = 0x100;
// Appears in three kinds of row: flying monsters, where it goes with FLOAT; hanging things, where
// it goes with SPAWNCEILING; and missiles, puffs and fogs, where it goes with NOBLOCKMAP. Rows 37
// and 38 differ here on purpose of the data: the puff has both NOBLOCKMAP and NOGRAVITY, while the
// blood has NOBLOCKMAP alone.
constexpr uint32_t NOGRAVITY = 0x200;
// Given to the player in row 0 and to every MISSILE row. No COUNTKILL row has it, so copying a
// monster's flags into a missile or player type, or the other way round, changes this bit as well
// as the obvious ones.
constexpr uint32_t DROPOFF = 0x400;
// Only row 0 has it. It is the counterpart of SPECIAL, which sits on the things lying on the map,
// and no row has both.
constexpr uint32_t PICKUP = 0x800;
// Only row 28 has it, and that row is also the one MISSILE row whose death state is 0. The other
// missiles all name a state to enter when they end, such as 99 for row 31, so a copy of row 28
// without this bit would need a death state as well.
constexpr uint32_t NOCLIP = 0x1000;
constexpr uint32_t SLIDE = 0x2000;
// Used by rows 14, 18 and 22, each time with NOGRAVITY. The two bits are separate: the hanging
// things and the missiles have NOGRAVITY without FLOAT.
constexpr uint32_t FLOAT = 0x4000;
constexpr uint32_t TELEPORT = 0x8000;
// A row with this bit gives its speed in fixed point, from 10 * U to 25 * U, while monsters give
// theirs as a plain number such as 8 or 10. Leaving out the U in a missile row would make its
// speed 65536 times too small. Missile rows also all have a damage value above 0 and carry
// NOBLOCKMAP, DROPOFF and NOGRAVITY. The only other row with damage is row 18, which holds 3.
constexpr uint32_t MISSILE = 0x10000;
constexpr uint32_t DROPPED = 0x20000;
// The whole difference between rows 12 and 13, apart from the editor number (3002 against 58).
// Their states, sounds, size and health are the same, so an edit to one row's numbers has to be
// made in the other to keep the pair alike.
constexpr uint32_t SHADOW = 0x40000;
// Only the barrel in row 30 has it. That row is SHOOTABLE without COUNTKILL, has 20 health, and
// names death state 804 but no see, pain or attack states.
constexpr uint32_t NOBLOOD = 0x80000;
constexpr uint32_t CORPSE = 0x100000;
constexpr uint32_t INFLOAT = 0x200000;
// Set on the SHOOTABLE rows except 0, 18, 25 and 30, so being SHOOTABLE does not imply it. It does
// not promise a raise state either: rows 3, 19, 21 and 24 have it and still end in 0. Attack
// states vary in the same way. Rows 11, 15 and 17 use one state for both melee and missile, while
// rows 12, 13 and 139 have a melee state and 0 for the missile one.
constexpr uint32_t COUNTKILL = 0x400000;
// Always joined with SPECIAL, but only on part of the pickups: rows 45, 46, 55 to 58, 60 to 62,
// 142 and 143. Row 59 sits in the middle of that run without it, so check each row and do not
// treat the run as one block.
constexpr uint32_t COUNTITEM = 0x800000;
constexpr uint32_t SKULLFLY = 0x1000000;
// Shared by the player in row 0 and the six key rows 47 to 52. The keys are not in matching order:
// the cards run blue, red, yellow, but the skulls run yellow, red, blue, with spawn states 863,
// 861 and 859. Row position is the type number, so sorting them would renumber the types.
constexpr uint32_t NOTDMATCH = 0x2000000;
// The mnemonic table gives this bit a second name, TRANSLATION, which covers only 0x4000000 and
// not the bit of TRANSLATION2. A patch that wants both bits has to name both, giving 0xC000000.
constexpr uint32_t TRANSLATION1 = 0x4000000;
// From here to FRIEND each bit also has an older-style mnemonic in mobj_flags_vanilla: UNUSED1 is
// 0x8000000, UNUSED2 is 0x10000000, UNUSED3 is 0x20000000 and UNUSED4 is 0x40000000. Whichever
// name a patch uses, it reaches the same bit.
constexpr uint32_t TRANSLATION2 = 0x8000000;
constexpr uint32_t TOUCHY = 0x10000000;
constexpr uint32_t BOUNCES = 0x20000000;
constexpr uint32_t FRIEND = 0x40000000;
// Bit 31, or 2147483648, is one more than a signed 32-bit integer can hold, which is why these
// masks are uint32_t. With a signed type this value could not be written in braces or compared as
// a positive number.
constexpr uint32_t TRANSLUCENT = 0x80000000;
// In 16.16 fixed point FRACUNIT is 65536, so a radius of 16 * U is stored as 1048576. The largest
// factor in the table is 128, which gives 8388608. A factor must stay at 32767 or below, since
// 32768 * U no longer fits in a signed 32-bit value. Radius and height use it in every row, speed
// only in missile rows, and mass never.
constexpr fixed_t U = FRACUNIT; // one map unit
} // namespace

// A row's position is its type number; the number in the leading comment is only a label, so
// inserting or moving a row renumbers every later type. Patches count from 1, so row 33 is their
// thing 34. Values are matched to fields by position, and dropping one shifts the rest. Too many
// rows fail to compile, but too few leave zeroed rows at the end. An editor number of -1 means
// none, and a state of 0 means no such state. Body rows lean on state order: row 113 spawns in
// 193, just before row 1's extreme death at 194.
mobjinfo_t original_mobjinfo[NUM_ORIGINAL_MOBJTYPES] = {
    /*   0 VarkPlayer */ {-1, 149, 100, 150, sfx_None, 0, sfx_None, 156, 255, sfx_plpain, 0, 154, 158, 165, sfx_pldeth, 0, 16 * U, 56 * U, 100, 0, sfx_None, SOLID | SHOOTABLE | DROPOFF | PICKUP | NOTDMATCH, 0},
    /*   1 ZombieMan */ {3004, 174, 20, 176, sfx_posit1, 8, sfx_pistol, 187, 200, sfx_popain, 0, 184, 189, 194, sfx_podth1, 8, 20 * U, 56 * U, 100, 0, sfx_posact, SOLID | SHOOTABLE | COUNTKILL, 203},
    /*   2 ShotgunGuy */ {9, 502, 30, 504, sfx_posit2, 8, sfx_None, 515, 170, sfx_popain, 0, 512, 517, 522, sfx_podth2, 8, 20 * U, 56 * U, 100, 0, sfx_posact, SOLID | SHOOTABLE | COUNTKILL, 531},
    /*   3 Archvile */ {64, 240, 700, 242, sfx_vilsit, 8, sfx_None, 264, 10, sfx_vipain, 0, 254, 269, 0, sfx_vildth, 15, 20 * U, 56 * U, 500, 0, sfx_vilact, SOLID | SHOOTABLE | COUNTKILL, 0},
    /*   4 ArchvileFire */ {-1, 278, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*   5 Revenant */ {66, 318, 300, 320, sfx_skesit, 8, sfx_None, 340, 100, sfx_popain, 332, 336, 342, 0, sfx_skedth, 10, 20 * U, 56 * U, 500, 0, sfx_skeact, SOLID | SHOOTABLE | COUNTKILL, 348},
    /*   6 RevenantTracer */ {-1, 313, 1000, 0, sfx_skeatk, 8, sfx_None, 0, 0, sfx_None, 0, 0, 315, 0, sfx_barexp, 10 * U, 11 * U, 8 * U, 100, 10, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*   7 RevenantTracerSmoke */ {-1, 308, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*   8 Fatso */ {67, 359, 600, 361, sfx_mansit, 8, sfx_None, 383, 80, sfx_mnpain, 0, 373, 385, 0, sfx_mandth, 8, 48 * U, 64 * U, 1000, 0, sfx_posact, SOLID | SHOOTABLE | COUNTKILL, 395},
    /*   9 FatShot */ {-1, 354, 1000, 0, sfx_firsht, 8, sfx_None, 0, 0, sfx_None, 0, 0, 356, 0, sfx_firxpl, 20 * U, 6 * U, 8 * U, 100, 8, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  10 ChaingunGuy */ {65, 408, 70, 410, sfx_posit2, 8, sfx_None, 422, 170, sfx_popain, 0, 418, 424, 431, sfx_podth2, 8, 20 * U, 56 * U, 100, 0, sfx_posact, SOLID | SHOOTABLE | COUNTKILL, 437},
    /*  11 VarkImp */ {3001, 207, 60, 209, sfx_bgsit1, 8, sfx_None, 220, 200, sfx_popain, 217, 217, 222, 227, sfx_bgdth1, 8, 20 * U, 56 * U, 100, 0, sfx_bgact, SOLID | SHOOTABLE | COUNTKILL, 235},
    /*  12 Demon */ {3002, 475, 150, 477, sfx_sgtsit, 8, sfx_sgtatk, 488, 180, sfx_dmpain, 485, 0, 490, 0, sfx_sgtdth, 10, 30 * U, 56 * U, 400, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 496},
    /*  13 Spectre */ {58, 475, 150, 477, sfx_sgtsit, 8, sfx_sgtatk, 488, 180, sfx_dmpain, 485, 0, 490, 0, sfx_sgtdth, 10, 30 * U, 56 * U, 400, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL | SHADOW, 496},
    /*  14 Cacodemon */ {3005, 536, 400, 537, sfx_cacsit, 8, sfx_None, 541, 128, sfx_dmpain, 0, 538, 544, 0, sfx_cacdth, 8, 31 * U, 56 * U, 400, 0, sfx_dmact, SOLID | SHOOTABLE | FLOAT | NOGRAVITY | COUNTKILL, 550},
    /*  15 BaronOfHell */ {3003, 556, 1000, 558, sfx_brssit, 8, sfx_None, 569, 50, sfx_dmpain, 566, 566, 571, 0, sfx_brsdth, 8, 24 * U, 64 * U, 1000, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 578},
    /*  16 BaronBall */ {-1, 403, 1000, 0, sfx_firsht, 8, sfx_None, 0, 0, sfx_None, 0, 0, 405, 0, sfx_firxpl, 15 * U, 6 * U, 8 * U, 100, 8, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  17 HellKnight */ {69, 728, 500, 730, sfx_kntsit, 8, sfx_None, 741, 50, sfx_dmpain, 738, 738, 743, 0, sfx_kntdth, 8, 24 * U, 64 * U, 1000, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 750},
    /*  18 LostSoul */ {3006, 444, 100, 446, sfx_None, 8, sfx_sklatk, 452, 256, sfx_dmpain, 0, 448, 454, 0, sfx_firxpl, 8, 16 * U, 56 * U, 50, 3, sfx_dmact, SOLID | SHOOTABLE | FLOAT | NOGRAVITY, 0},
    /*  19 SpiderMastermind */ {7, 670, 3000, 672, sfx_spisit, 8, sfx_shotgn, 691, 40, sfx_dmpain, 0, 684, 693, 0, sfx_spidth, 12, 128 * U, 100 * U, 1000, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 0},
    /*  20 Arachnotron */ {68, 585, 500, 587, sfx_bspsit, 8, sfx_None, 604, 128, sfx_dmpain, 0, 600, 606, 0, sfx_bspdth, 12, 64 * U, 64 * U, 600, 0, sfx_bspact, SOLID | SHOOTABLE | COUNTKILL, 613},
    /*  21 Cyberdemon */ {16, 757, 4000, 759, sfx_cybsit, 8, sfx_None, 773, 20, sfx_dmpain, 0, 767, 774, 0, sfx_cybdth, 16, 40 * U, 110 * U, 1000, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 0},
    /*  22 PainElemental */ {71, 703, 400, 704, sfx_pesit, 8, sfx_None, 720, 128, sfx_pepain, 0, 710, 714, 0, sfx_pedth, 8, 31 * U, 56 * U, 400, 0, sfx_dmact, SOLID | SHOOTABLE | FLOAT | NOGRAVITY | COUNTKILL, 722},
    /*  23 GrelmarshSS */ {84, 627, 50, 629, sfx_sssit, 8, sfx_None, 643, 170, sfx_popain, 0, 637, 645, 650, sfx_ssdth, 8, 20 * U, 56 * U, 100, 0, sfx_posact, SOLID | SHOOTABLE | COUNTKILL, 659},
    /*  24 CommanderPira */ {72, 460, 100, 0, sfx_None, 8, sfx_None, 473, 256, sfx_pirapn, 0, 0, 461, 0, sfx_piradt, 0, 16 * U, 72 * U, 10000000, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY | SHOOTABLE | COUNTKILL, 0},
    /*  25 BossBrain */ {88, 664, 250, 0, sfx_None, 8, sfx_None, 665, 255, sfx_bospn, 0, 0, 666, 0, sfx_bosdth, 0, 16 * U, 16 * U, 10000000, 0, sfx_None, SOLID | SHOOTABLE, 0},
    /*  26 BossEye */ {89, 784, 1000, 785, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 32 * U, 100, 0, sfx_None, NOBLOCKMAP | NOSECTOR, 0},
    /*  27 BossTarget */ {87, 836, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 32 * U, 100, 0, sfx_None, NOBLOCKMAP | NOSECTOR, 0},
    /*  28 SpawnShot */ {-1, 787, 1000, 0, sfx_bospit, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 10 * U, 6 * U, 32 * U, 100, 3, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY | NOCLIP, 0},
    /*  29 SpawnFire */ {-1, 791, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*  30 ExplosiveBarrel */ {2035, 802, 20, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 804, 0, sfx_barexp, 0, 10 * U, 42 * U, 100, 0, sfx_None, SOLID | SHOOTABLE | NOBLOOD, 0},
    /*  31 VarkImpBall */ {-1, 97, 1000, 0, sfx_firsht, 8, sfx_None, 0, 0, sfx_None, 0, 0, 99, 0, sfx_firxpl, 10 * U, 6 * U, 8 * U, 100, 3, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  32 CacodemonBall */ {-1, 102, 1000, 0, sfx_firsht, 8, sfx_None, 0, 0, sfx_None, 0, 0, 104, 0, sfx_firxpl, 10 * U, 6 * U, 8 * U, 100, 5, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  33 Rocket */ {-1, 114, 1000, 0, sfx_rlaunc, 8, sfx_None, 0, 0, sfx_None, 0, 0, 115, 0, sfx_barexp, 20 * U, 11 * U, 8 * U, 100, 20, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  34 PlasmaBall */ {-1, 107, 1000, 0, sfx_plasma, 8, sfx_None, 0, 0, sfx_None, 0, 0, 109, 0, sfx_firxpl, 25 * U, 13 * U, 8 * U, 100, 5, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  35 BFGBall */ {-1, 118, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 120, 0, sfx_rxplod, 25 * U, 13 * U, 8 * U, 100, 100, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  36 ArachnotronPlasma */ {-1, 620, 1000, 0, sfx_plasma, 8, sfx_None, 0, 0, sfx_None, 0, 0, 622, 0, sfx_firxpl, 25 * U, 13 * U, 8 * U, 100, 5, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /*  37 BulletPuff */ {-1, 93, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*  38 Blood */ {-1, 90, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /*  39 TeleportFog */ {-1, 130, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*  40 ItemFog */ {-1, 142, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*  41 TeleportDest */ {14, 836, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOSECTOR, 0},
    /*  42 BFGExtra */ {-1, 126, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOGRAVITY, 0},
    /*  43 GreenArmor */ {2018, 837, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  44 BlueArmor */ {2019, 839, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  45 HealthBonus */ {2014, 841, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  46 ArmorBonus */ {2015, 847, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  47 BlueCard */ {5, 853, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  48 RedCard */ {13, 855, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  49 YellowCard */ {6, 857, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  50 YellowSkull */ {39, 863, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  51 RedSkull */ {38, 861, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  52 BlueSkull */ {40, 859, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | NOTDMATCH, 0},
    /*  53 Stimpack */ {2011, 896, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  54 Medikit */ {2012, 897, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  55 Soulsphere */ {2013, 865, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  56 InvulnerabilitySphere */ {2022, 871, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  57 Berserk */ {2023, 898, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  58 BlurSphere */ {2024, 877, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  59 RadSuit */ {2025, 899, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  60 Allmap */ {2026, 889, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  61 Infrared */ {2045, 900, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  62 Megasphere */ {83, 883, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /*  63 Clip */ {2007, 902, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  64 ClipBox */ {2048, 903, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  65 RocketAmmo */ {2010, 904, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  66 RocketBox */ {2046, 905, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  67 Cell */ {2047, 906, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  68 CellPack */ {17, 907, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  69 Shell */ {2008, 908, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  70 ShellBox */ {2049, 909, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  71 Backpack */ {8, 910, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  72 BFG9000 */ {2006, 911, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  73 Chaingun */ {2002, 912, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  74 Chainsaw */ {2005, 913, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  75 RocketLauncher */ {2003, 914, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  76 PlasmaRifle */ {2004, 915, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  77 Shotgun */ {2001, 916, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  78 SuperShotgun */ {82, 917, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL, 0},
    /*  79 TechLamp */ {85, 987, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  80 TechLamp2 */ {86, 991, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  81 Column */ {2028, 918, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  82 TallGreenColumn */ {30, 931, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  83 ShortGreenColumn */ {31, 932, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  84 TallRedColumn */ {32, 933, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  85 ShortRedColumn */ {33, 934, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  86 SkullColumn */ {37, 935, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  87 HeartColumn */ {36, 961, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  88 EvilEye */ {41, 954, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  89 FloatingSkull */ {42, 958, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  90 TorchTree */ {43, 936, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  91 BlueTorch */ {44, 963, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  92 GreenTorch */ {45, 967, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  93 RedTorch */ {46, 971, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  94 ShortBlueTorch */ {55, 975, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  95 ShortGreenTorch */ {56, 979, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  96 ShortRedTorch */ {57, 983, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  97 Stalagtite */ {47, 930, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  98 TechPillar */ {48, 953, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /*  99 CandleStick */ {34, 951, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 100 Candelabra */ {35, 952, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 101 BloodyTwitch */ {49, 919, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 68 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 102 Meat2 */ {50, 926, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 84 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 103 Meat3 */ {51, 927, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 84 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 104 Meat4 */ {52, 928, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 68 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 105 Meat5 */ {53, 929, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 52 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 106 NonsolidMeat2 */ {59, 926, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 84 * U, 100, 0, sfx_None, SPAWNCEILING | NOGRAVITY, 0},
    /* 107 NonsolidMeat4 */ {60, 928, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 68 * U, 100, 0, sfx_None, SPAWNCEILING | NOGRAVITY, 0},
    /* 108 NonsolidMeat3 */ {61, 927, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 52 * U, 100, 0, sfx_None, SPAWNCEILING | NOGRAVITY, 0},
    /* 109 NonsolidMeat5 */ {62, 929, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 52 * U, 100, 0, sfx_None, SPAWNCEILING | NOGRAVITY, 0},
    /* 110 NonsolidTwitch */ {63, 919, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 68 * U, 100, 0, sfx_None, SPAWNCEILING | NOGRAVITY, 0},
    /* 111 DeadCacodemon */ {22, 549, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 112 DeadMarine */ {15, 164, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 113 DeadZombieMan */ {18, 193, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 114 DeadDemon */ {21, 495, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 115 DeadLostSoul */ {23, 459, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 116 DeadVarkImp */ {20, 226, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 117 DeadShotgunGuy */ {19, 521, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 118 GibbedMarine */ {10, 173, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 119 GibbedMarineExtra */ {12, 173, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 120 HeadsOnAStick */ {28, 923, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 121 Gibs */ {24, 895, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, 0, 0},
    /* 122 HeadOnAStick */ {27, 924, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 123 HeadCandles */ {29, 947, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 124 DeadStick */ {25, 925, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 125 LiveStick */ {26, 949, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 126 BigTree */ {54, 937, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 32 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 127 BurningBarrel */ {70, 995, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 16 * U, 100, 0, sfx_None, SOLID, 0},
    /* 128 HangNoGuts */ {73, 938, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 88 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 129 HangBNoBrain */ {74, 939, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 88 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 130 HangTLookingDown */ {75, 940, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 64 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 131 HangTSkull */ {76, 941, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 64 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 132 HangTLookingUp */ {77, 942, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 64 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 133 HangTNoBrain */ {78, 943, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 16 * U, 64 * U, 100, 0, sfx_None, SOLID | SPAWNCEILING | NOGRAVITY, 0},
    /* 134 ColonGibs */ {79, 944, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /* 135 SmallBloodPool */ {80, 945, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /* 136 BrainStem */ {81, 946, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /* 137 PointPusher */ {5001, 836, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 8 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /* 138 PointPuller */ {5002, 836, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 8 * U, 100, 0, sfx_None, NOBLOCKMAP, 0},
    /* 139 TVQHelperDog */ {888, 809, 500, 811, sfx_sgtsit, 8, sfx_sgtatk, 822, 180, sfx_dmpain, 819, 0, 824, 0, sfx_sgtdth, 10, 12 * U, 28 * U, 100, 0, sfx_dmact, SOLID | SHOOTABLE | COUNTKILL, 830},
    /* 140 PlasmaBall1 */ {-1, 1042, 1000, 0, sfx_plasma, 8, sfx_None, 0, 0, sfx_None, 0, 0, 1044, 0, sfx_firxpl, 25 * U, 13 * U, 8 * U, 100, 4, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /* 141 PlasmaBall2 */ {-1, 1049, 1000, 0, sfx_plasma, 8, sfx_None, 0, 0, sfx_None, 0, 0, 1051, 0, sfx_firxpl, 25 * U, 6 * U, 8 * U, 100, 4, sfx_None, NOBLOCKMAP | MISSILE | DROPOFF | NOGRAVITY, 0},
    /* 142 EvilSceptre */ {2016, 1054, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /* 143 UnholyBible */ {2017, 1055, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, SPECIAL | COUNTITEM, 0},
    /* 144 MusicChanger */ {14164, 836, 1000, 0, sfx_None, 8, sfx_None, 0, 0, sfx_None, 0, 0, 0, 0, sfx_None, 0, 20 * U, 16 * U, 100, 0, sfx_None, NOBLOCKMAP | NOSECTOR, 0},
};
