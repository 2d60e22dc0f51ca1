// Definition tables of the actors: states, thing types and weapons.
// Records as the play simulation defines them; the tables themselves and
// the code that fills them belong to the actors module (stand-in until it
// is built: see actors_standin.cpp).
#pragma once

#include "core/kv_types.h"

struct mobj_s;
struct player_s;
struct pspdef_s;

#include "state/p_action.h"
#include "state/p_wanl.h"

// The game's sprites (rows of sprnames); rows 145-244 are free names.
typedef enum spritenum_e : int
{
    SPR_TROO, // 0
    SPR_SHTG, // 1
    SPR_PUNG, // 2
    SPR_PISG, // 3
    SPR_PISF, // 4
    SPR_SHTF, // 5
    SPR_SHT2, // 6
    SPR_CHGG, // 7
    SPR_CHGF, // 8
    SPR_MISG, // 9
    SPR_MISF, // 10
    SPR_SAWG, // 11
    SPR_PLSG, // 12
    SPR_PLSF, // 13
    SPR_BFGG, // 14
    SPR_BFGF, // 15
    SPR_BLUD, // 16
    SPR_PUFF, // 17
    SPR_BAL1, // 18
    SPR_BAL2, // 19
    SPR_PLSS, // 20
    SPR_PLSE, // 21
    SPR_MISL, // 22
    SPR_BFS1, // 23
    SPR_BFE1, // 24
    SPR_BFE2, // 25
    SPR_TFOG, // 26
    SPR_IFOG, // 27
    SPR_PLAY, // 28
    SPR_POSS, // 29
    SPR_SPOS, // 30
    SPR_VILE, // 31
    SPR_FIRE, // 32
    SPR_FATB, // 33
    SPR_FBXP, // 34
    SPR_SKEL, // 35
    SPR_MANF, // 36
    SPR_FATT, // 37
    SPR_CPOS, // 38
    SPR_SARG, // 39
    SPR_HEAD, // 40
    SPR_BAL7, // 41
    SPR_BOSS, // 42
    SPR_BOS2, // 43
    SPR_SKUL, // 44
    SPR_SPID, // 45
    SPR_BSPI, // 46
    SPR_APLS, // 47
    SPR_APBX, // 48
    SPR_CYBR, // 49
    SPR_PAIN, // 50
    SPR_SSWV, // 51
    SPR_PIRA, // 52
    SPR_BBRN, // 53
    SPR_BOSF, // 54
    SPR_ARM1, // 55
    SPR_ARM2, // 56
    SPR_BAR1, // 57
    SPR_BEXP, // 58
    SPR_FCAN, // 59
    SPR_BON1, // 60
    SPR_BON2, // 61
    SPR_BKEY, // 62
    SPR_RKEY, // 63
    SPR_YKEY, // 64
    SPR_BSKU, // 65
    SPR_RSKU, // 66
    SPR_YSKU, // 67
    SPR_STIM, // 68
    SPR_MEDI, // 69
    SPR_SOUL, // 70
    SPR_PINV, // 71
    SPR_PSTR, // 72
    SPR_PINS, // 73
    SPR_MEGA, // 74
    SPR_SUIT, // 75
    SPR_PMAP, // 76
    SPR_PVIS, // 77
    SPR_CLIP, // 78
    SPR_AMMO, // 79
    SPR_ROCK, // 80
    SPR_BROK, // 81
    SPR_CELL, // 82
    SPR_CELP, // 83
    SPR_SHEL, // 84
    SPR_SBOX, // 85
    SPR_BPAK, // 86
    SPR_BFUG, // 87
    SPR_MGUN, // 88
    SPR_CSAW, // 89
    SPR_LAUN, // 90
    SPR_PLAS, // 91
    SPR_SHOT, // 92
    SPR_SGN2, // 93
    SPR_COLU, // 94
    SPR_SMT2, // 95
    SPR_GOR1, // 96
    SPR_POL2, // 97
    SPR_POL5, // 98
    SPR_POL4, // 99
    SPR_POL3, // 100
    SPR_POL1, // 101
    SPR_POL6, // 102
    SPR_GOR2, // 103
    SPR_GOR3, // 104
    SPR_GOR4, // 105
    SPR_GOR5, // 106
    SPR_SMIT, // 107
    SPR_COL1, // 108
    SPR_COL2, // 109
    SPR_COL3, // 110
    SPR_COL4, // 111
    SPR_CAND, // 112
    SPR_CBRA, // 113
    SPR_COL6, // 114
    SPR_TRE1, // 115
    SPR_TRE2, // 116
    SPR_ELEC, // 117
    SPR_CEYE, // 118
    SPR_FSKU, // 119
    SPR_COL5, // 120
    SPR_TBLU, // 121
    SPR_TGRN, // 122
    SPR_TRED, // 123
    SPR_SMBT, // 124
    SPR_SMGT, // 125
    SPR_SMRT, // 126
    SPR_HDB1, // 127
    SPR_HDB2, // 128
    SPR_HDB3, // 129
    SPR_HDB4, // 130
    SPR_HDB5, // 131
    SPR_HDB6, // 132
    SPR_POB1, // 133
    SPR_POB2, // 134
    SPR_BRS1, // 135
    SPR_TLMP, // 136
    SPR_TLP2, // 137
    SPR_TNT1, // 138
    SPR_DOGS, // 139
    SPR_PLS1, // 140
    SPR_PLS2, // 141
    SPR_BON3, // 142
    SPR_BON4, // 143
    SPR_BLD2, // 144
    NUMSPRITES_GAME, // 145
} spritenum_t;

// The built-in thing types (rows of mobjinfo).
typedef enum thingtype_e : int
{
    MT_VarkPlayer, // 0
    MT_ZombieMan, // 1
    MT_ShotgunGuy, // 2
    MT_Archvile, // 3
    MT_ArchvileFire, // 4
    MT_Revenant, // 5
    MT_RevenantTracer, // 6
    MT_RevenantTracerSmoke, // 7
    MT_Fatso, // 8
    MT_FatShot, // 9
    MT_ChaingunGuy, // 10
    MT_VarkImp, // 11
    MT_Demon, // 12
    MT_Spectre, // 13
    MT_Cacodemon, // 14
    MT_BaronOfHell, // 15
    MT_BaronBall, // 16
    MT_HellKnight, // 17
    MT_LostSoul, // 18
    MT_SpiderMastermind, // 19
    MT_Arachnotron, // 20
    MT_Cyberdemon, // 21
    MT_PainElemental, // 22
    MT_GrelmarshSS, // 23
    MT_CommanderPira, // 24
    MT_BossBrain, // 25
    MT_BossEye, // 26
    MT_BossTarget, // 27
    MT_SpawnShot, // 28
    MT_SpawnFire, // 29
    MT_ExplosiveBarrel, // 30
    MT_VarkImpBall, // 31
    MT_CacodemonBall, // 32
    MT_Rocket, // 33
    MT_PlasmaBall, // 34
    MT_BFGBall, // 35
    MT_ArachnotronPlasma, // 36
    MT_BulletPuff, // 37
    MT_Blood, // 38
    MT_TeleportFog, // 39
    MT_ItemFog, // 40
    MT_TeleportDest, // 41
    MT_BFGExtra, // 42
    MT_GreenArmor, // 43
    MT_BlueArmor, // 44
    MT_HealthBonus, // 45
    MT_ArmorBonus, // 46
    MT_BlueCard, // 47
    MT_RedCard, // 48
    MT_YellowCard, // 49
    MT_YellowSkull, // 50
    MT_RedSkull, // 51
    MT_BlueSkull, // 52
    MT_Stimpack, // 53
    MT_Medikit, // 54
    MT_Soulsphere, // 55
    MT_InvulnerabilitySphere, // 56
    MT_Berserk, // 57
    MT_BlurSphere, // 58
    MT_RadSuit, // 59
    MT_Allmap, // 60
    MT_Infrared, // 61
    MT_Megasphere, // 62
    MT_Clip, // 63
    MT_ClipBox, // 64
    MT_RocketAmmo, // 65
    MT_RocketBox, // 66
    MT_Cell, // 67
    MT_CellPack, // 68
    MT_Shell, // 69
    MT_ShellBox, // 70
    MT_Backpack, // 71
    MT_BFG9000, // 72
    MT_Chaingun, // 73
    MT_Chainsaw, // 74
    MT_RocketLauncher, // 75
    MT_PlasmaRifle, // 76
    MT_Shotgun, // 77
    MT_SuperShotgun, // 78
    MT_TechLamp, // 79
    MT_TechLamp2, // 80
    MT_Column, // 81
    MT_TallGreenColumn, // 82
    MT_ShortGreenColumn, // 83
    MT_TallRedColumn, // 84
    MT_ShortRedColumn, // 85
    MT_SkullColumn, // 86
    MT_HeartColumn, // 87
    MT_EvilEye, // 88
    MT_FloatingSkull, // 89
    MT_TorchTree, // 90
    MT_BlueTorch, // 91
    MT_GreenTorch, // 92
    MT_RedTorch, // 93
    MT_ShortBlueTorch, // 94
    MT_ShortGreenTorch, // 95
    MT_ShortRedTorch, // 96
    MT_Stalagtite, // 97
    MT_TechPillar, // 98
    MT_CandleStick, // 99
    MT_Candelabra, // 100
    MT_BloodyTwitch, // 101
    MT_Meat2, // 102
    MT_Meat3, // 103
    MT_Meat4, // 104
    MT_Meat5, // 105
    MT_NonsolidMeat2, // 106
    MT_NonsolidMeat4, // 107
    MT_NonsolidMeat3, // 108
    MT_NonsolidMeat5, // 109
    MT_NonsolidTwitch, // 110
    MT_DeadCacodemon, // 111
    MT_DeadMarine, // 112
    MT_DeadZombieMan, // 113
    MT_DeadDemon, // 114
    MT_DeadLostSoul, // 115
    MT_DeadVarkImp, // 116
    MT_DeadShotgunGuy, // 117
    MT_GibbedMarine, // 118
    MT_GibbedMarineExtra, // 119
    MT_HeadsOnAStick, // 120
    MT_Gibs, // 121
    MT_HeadOnAStick, // 122
    MT_HeadCandles, // 123
    MT_DeadStick, // 124
    MT_LiveStick, // 125
    MT_BigTree, // 126
    MT_BurningBarrel, // 127
    MT_HangNoGuts, // 128
    MT_HangBNoBrain, // 129
    MT_HangTLookingDown, // 130
    MT_HangTSkull, // 131
    MT_HangTLookingUp, // 132
    MT_HangTNoBrain, // 133
    MT_ColonGibs, // 134
    MT_SmallBloodPool, // 135
    MT_BrainStem, // 136
    MT_PointPusher, // 137
    MT_PointPuller, // 138
    MT_TVQHelperDog, // 139
    MT_PlasmaBall1, // 140
    MT_PlasmaBall2, // 141
    MT_EvilSceptre, // 142
    MT_UnholyBible, // 143
    MT_MusicChanger, // 144
    NUMMOBJTYPES_GAME, // 145
} thingtype_t;

typedef struct state_s
{
    int sprite;      // index into sprnames
    int frame;       // frame in the low 15 bits; 0x8000 full bright
    int tics;        // -1 = for ever
    actionid_t action; // ACT_NULL = none
    int nextstate;
    int misc1, misc2;
    int args[8];
    byte *tranmap;
    int flags;       // STATEF_SKILL5FAST
} state_t;

constexpr int STATEF_SKILL5FAST = 1;

typedef struct
{
    int editornum;
    int spawnstate;
    int health;
    int seestate;
    int seesound;
    int reactiontime;
    int attacksound;
    int painstate;
    int painchance;
    int painsound;
    int meleestate;
    int missilestate;
    int deathstate;
    int xdeathstate;
    int deathsound;
    int speed;
    fixed_t radius;
    fixed_t height;
    int mass;
    int damage;
    int activesound;
    uint32_t flags;
    int raisestate;
    int dropitem;
    uint32_t flags2;
    int infightinggroup;
    int projectilegroup;
    int splashgroup;
    int ripsound;
    int altspeed;
    fixed_t meleerange;
    char *obituary;
    char *hitobituary;
    char *selfobituary;
    uint32_t flags_extra;
    int bloodcolor;
    fixed_t scale;
} mobjinfo_t;

// The largest radius and height a thing type can have: the box a thing
// takes stays within half the 32-bit map, so that the sum of two sizes and
// the width of a box are 32-bit numbers the blockmap and collision code
// can compare.  Readers of thing definitions hold their sizes to it.
constexpr fixed_t MAX_THING_SIZE = (1 << 30) - 1;
// A radius or height read for a thing type, held to 0 .. MAX_THING_SIZE.
constexpr fixed_t P_HeldThingSize(int64_t size)
{
    return size < 0 ? 0 : size > MAX_THING_SIZE ? MAX_THING_SIZE : static_cast<fixed_t>(size);
}

// A state's frame: the picture's number in its 15 low bits and the
// full-bright bit above them; what a thing's frame holds in play and in a
// save.
constexpr int MAX_STATE_FRAME = 0xFFFF;

typedef enum
{
    AMMO_CLIP = 0,
    AMMO_SHELL = 1,
    AMMO_CELL = 2,
    AMMO_ROCKET = 3,
    NUMAMMO = 4,
    AMMO_NONE = 5,
} ammotype_t;

typedef enum
{
    WP_FIST = 0,
    WP_PISTOL,
    WP_SHOTGUN,
    WP_CHAINGUN,
    WP_MISSILE,
    WP_PLASMA,
    WP_BFG,
    WP_CHAINSAW,
    WP_SUPERSHOTGUN,
    NUMWEAPONS,
    WP_NOCHANGE = 10,
} weapontype_t;

// Bits of weaponinfo_t::flags.
constexpr int WEAPON_NOTHRUST = 1;
constexpr int WEAPON_SILENT = 2;
constexpr int WEAPON_NOAUTOFIRE = 4;
constexpr int WEAPON_FLEEMELEE = 8;
constexpr int WEAPON_AUTOSWITCHFROM = 16;
constexpr int WEAPON_NOAUTOSWITCHTO = 32;

typedef struct weaponinfo_s
{
    ammotype_t ammo;
    int raisingstate;
    int loweringstate;
    int readystate;
    int attackstate;
    int flashstate;
    int ammopershot;
    int intflags;    // 1: ammopershot set by a patch
    int flags;       // WEAPON_*
    int slot;
    char *carouselicon;
    weapon_analysis_t analysis = {}; // filled at start-up by WANL_AnalyzeWeapons
} weaponinfo_t;

// The growable definition tables and their counts.
extern state_t *states;
extern int num_states;
extern mobjinfo_t *mobjinfo;
extern int num_mobj_types;
extern char **sprnames;
extern int num_sprites;
// Rows 0-8 are the weapons; rows 9 and 10 are empty, so that any weapon
// number up to WP_NOCHANGE indexes a row.
constexpr int NUMWEAPONINFO = 11;
extern weaponinfo_t weaponinfo[NUMWEAPONINFO];
extern int maxammo[NUMAMMO];
extern int clipammo[NUMAMMO];

// Type number of the ambient sound emitter (appended at start-up).
extern int zmt_ambientsound;

// The state numbers the code names (rows of the state table).
constexpr int S_SAW = 67;
constexpr int S_BFG1 = 84;
constexpr int S_BLOOD2 = 91;
constexpr int S_BLOOD3 = 92;
constexpr int S_PUFF3 = 95;
constexpr int S_PLAY = 149;
constexpr int S_PLAY_RUN1 = 150;
constexpr int S_PLAY_RUN4 = 153;
constexpr int S_PLAY_ATK1 = 154;
constexpr int S_PLAY_ATK2 = 155;
constexpr int S_VILE_HEAL1 = 266;
constexpr int S_BRAINEXPLODE1 = 799;
constexpr int S_OLDBFG1 = 999;

// The thing types the code names by their classic numbers (rows of the
// thing table, as thingtype_t numbers them).
constexpr int MT_PLAYER = 0;
constexpr int MT_SKULL = 18;
constexpr int MT_PAIN = 22;
constexpr int MT_DOGS = 139;
