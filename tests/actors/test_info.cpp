// The built-in definition tables against the base game's data facts and the
// rows the game fixes by number, and every cross-reference inside them:
// next states, sprites and frames, sounds, actions in the right form, and
// state chains that end where they must.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_deh.h"

namespace
{

// Facts of the base game's data: the frames each sprite has (engine
// additions have none listed) and the placed things' numbers and stats.
struct SpriteFacts
{
    const char *name;
    const char *frames; // null: not in the base data
};

// The position in this array is the sprite number: the tests index it with state_t::sprite and
// compare entry i with original_sprnames[i]. Inserting or moving a row shifts the facts of every
// sprite after it. The last seven entries, from TNT1 on, have a null frame list and get a looser
// frame check.
constexpr SpriteFacts kSpriteFacts[145] = {
    {"TROO", "ABCDEFGHIJKLMNOPQRSTU"}, // 0
    {"SHTG", "ABCD"}, // 1
    {"PUNG", "ABCD"}, // 2
    {"PISG", "ABCDE"}, // 3
    {"PISF", "A"}, // 4
    {"SHTF", "AB"}, // 5
    {"SHT2", "ABCDEFGHIJ"}, // 6
    {"CHGG", "AB"}, // 7
    {"CHGF", "AB"}, // 8
    {"MISG", "AB"}, // 9
    {"MISF", "ABCD"}, // 10
    {"SAWG", "ABCD"}, // 11
    {"PLSG", "AB"}, // 12
    {"PLSF", "AB"}, // 13
    {"BFGG", "ABC"}, // 14
    {"BFGF", "AB"}, // 15
    {"BLUD", "ABC"}, // 16
    {"PUFF", "ABCD"}, // 17
    {"BAL1", "ABCDE"}, // 18
    {"BAL2", "ABCDE"}, // 19
    {"PLSS", "AB"}, // 20
    {"PLSE", "ABCDE"}, // 21
    {"MISL", "ABCD"}, // 22
    {"BFS1", "AB"}, // 23
    {"BFE1", "ABCDEF"}, // 24
    {"BFE2", "ABCD"}, // 25
    {"TFOG", "ABCDEFGHIJ"}, // 26
    {"IFOG", "ABCDE"}, // 27
    {"PLAY", "ABCDEFGHIJKLMNOPQRSTUVW"}, // 28
    {"POSS", "ABCDEFGHIJKLMNOPQRSTU"}, // 29
    {"SPOS", "ABCDEFGHIJKLMNOPQRSTU"}, // 30
    {"VILE", "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]"}, // 31
    {"FIRE", "ABCDEFGH"}, // 32
    {"FATB", "AB"}, // 33
    {"FBXP", "ABC"}, // 34
    {"SKEL", "ABCDEFGHIJKLMNOPQ"}, // 35
    {"MANF", "AB"}, // 36
    {"FATT", "ABCDEFGHIJKLMNOPQRST"}, // 37
    {"CPOS", "ABCDEFGHIJKLMNOPQRST"}, // 38
    {"SARG", "ABCDEFGHIJKLMN"}, // 39
    {"HEAD", "ABCDEFGHIJKL"}, // 40
    {"BAL7", "ABCDE"}, // 41
    {"BOSS", "ABCDEFGHIJKLMNO"}, // 42
    {"BOS2", "ABCDEFGHIJKLMNO"}, // 43
    {"SKUL", "ABCDEFGHIJK"}, // 44
    {"SPID", "ABCDEFGHIJKLMNOPQRS"}, // 45
    {"BSPI", "ABCDEFGHIJKLMNOP"}, // 46
    {"APLS", "AB"}, // 47
    {"APBX", "ABCDE"}, // 48
    {"CYBR", "ABCDEFGHIJKLMNOP"}, // 49
    {"PAIN", "ABCDEFGHIJKLM"}, // 50
    {"SSWV", "ABCDEFGHIJKLMNOPQRSTUV"}, // 51
    {"PIRA", "ABCDEFGHIJKLM"}, // 52
    {"BBRN", "AB"}, // 53
    {"BOSF", "ABCD"}, // 54
    {"ARM1", "AB"}, // 55
    {"ARM2", "AB"}, // 56
    {"BAR1", "AB"}, // 57
    {"BEXP", "ABCDE"}, // 58
    {"FCAN", "ABC"}, // 59
    {"BON1", "ABCD"}, // 60
    {"BON2", "ABCD"}, // 61
    {"BKEY", "AB"}, // 62
    {"RKEY", "AB"}, // 63
    {"YKEY", "AB"}, // 64
    {"BSKU", "AB"}, // 65
    {"RSKU", "AB"}, // 66
    {"YSKU", "AB"}, // 67
    {"STIM", "A"}, // 68
    {"MEDI", "A"}, // 69
    {"SOUL", "ABCD"}, // 70
    {"PINV", "ABCD"}, // 71
    {"PSTR", "A"}, // 72
    {"PINS", "ABCD"}, // 73
    {"MEGA", "ABCD"}, // 74
    {"SUIT", "A"}, // 75
    {"PMAP", "ABCD"}, // 76
    {"PVIS", "AB"}, // 77
    {"CLIP", "A"}, // 78
    {"AMMO", "A"}, // 79
    {"ROCK", "A"}, // 80
    {"BROK", "A"}, // 81
    {"CELL", "A"}, // 82
    {"CELP", "A"}, // 83
    {"SHEL", "A"}, // 84
    {"SBOX", "A"}, // 85
    {"BPAK", "A"}, // 86
    {"BFUG", "A"}, // 87
    {"MGUN", "A"}, // 88
    {"CSAW", "A"}, // 89
    {"LAUN", "A"}, // 90
    {"PLAS", "A"}, // 91
    {"SHOT", "A"}, // 92
    {"SGN2", "A"}, // 93
    {"COLU", "A"}, // 94
    {"SMT2", "A"}, // 95
    {"GOR1", "ABC"}, // 96
    {"POL2", "A"}, // 97
    {"POL5", "A"}, // 98
    {"POL4", "A"}, // 99
    {"POL3", "AB"}, // 100
    {"POL1", "A"}, // 101
    {"POL6", "AB"}, // 102
    {"GOR2", "A"}, // 103
    {"GOR3", "A"}, // 104
    {"GOR4", "A"}, // 105
    {"GOR5", "A"}, // 106
    {"SMIT", "A"}, // 107
    {"COL1", "A"}, // 108
    {"COL2", "A"}, // 109
    {"COL3", "A"}, // 110
    {"COL4", "A"}, // 111
    {"CAND", "A"}, // 112
    {"CBRA", "A"}, // 113
    {"COL6", "A"}, // 114
    {"TRE1", "A"}, // 115
    {"TRE2", "A"}, // 116
    {"ELEC", "A"}, // 117
    {"CEYE", "ABC"}, // 118
    {"FSKU", "ABC"}, // 119
    {"COL5", "AB"}, // 120
    {"TBLU", "ABCD"}, // 121
    {"TGRN", "ABCD"}, // 122
    {"TRED", "ABCD"}, // 123
    {"SMBT", "ABCD"}, // 124
    {"SMGT", "ABCD"}, // 125
    {"SMRT", "ABCD"}, // 126
    {"HDB1", "A"}, // 127
    {"HDB2", "A"}, // 128
    {"HDB3", "A"}, // 129
    {"HDB4", "A"}, // 130
    {"HDB5", "A"}, // 131
    {"HDB6", "A"}, // 132
    {"POB1", "A"}, // 133
    {"POB2", "A"}, // 134
    {"BRS1", "A"}, // 135
    {"TLMP", "ABCD"}, // 136
    {"TLP2", "ABCD"}, // 137
    {"TNT1", nullptr}, // 138
    {"DOGS", nullptr}, // 139
    {"PLS1", nullptr}, // 140
    {"PLS2", nullptr}, // 141
    {"BON3", nullptr}, // 142
    {"BON4", nullptr}, // 143
    {"BLD2", nullptr}, // 144
};

// The smallest int, written as a subtraction because 2147483648 does not fit an int before the
// minus sign is applied. It must differ from real facts such as speed 0 or editornum -1, which are
// compared like any other value.
constexpr int NA = -2147483647 - 1; // not given

struct ThingFacts
{
    const char *name;
    // Compared for every thing type, so -1 is itself a fact: the table row must hold -1 too.
    int editornum;
    const char *sprite; // null: none given
    // Radius and height are in whole map units and are multiplied by FRACUNIT before the
    // comparison. Speed is scaled for missiles alone, and the other numbers are compared as they
    // stand. The order of the names matters, since the rows below fill them by position.
    int health, radius, height, speed, mass, painchance, reactiontime, damage;
};

// Indexed by thing type, so the order must be that of original_mobjinfo, and there must be a row
// for each type below NUM_ORIGINAL_MOBJTYPES. An NA leaves that one stat unchecked for the type;
// the editor number and the sprite of the spawn state are checked in any case.
constexpr ThingFacts kThingFacts[145] = {
    {"VarkPlayer", -1, "PLAY", 100, 16, 56, 0, 100, 255, 0, NA}, // 0
    {"ZombieMan", 3004, "POSS", 20, 20, 56, 8, 100, 200, 8, NA}, // 1
    {"ShotgunGuy", 9, "SPOS", 30, 20, 56, 8, 100, 170, 8, NA}, // 2
    {"Archvile", 64, "VILE", 700, 20, 56, 15, 500, 10, 8, NA}, // 3
    {"ArchvileFire", -1, "FIRE", NA, NA, NA, NA, NA, NA, NA, NA}, // 4
    {"Revenant", 66, "SKEL", 300, 20, 56, 10, 500, 100, 8, NA}, // 5
    {"RevenantTracer", -1, "FATB", NA, 11, 8, 10, NA, NA, NA, 10}, // 6
    {"RevenantTracerSmoke", -1, "PUFF", NA, NA, NA, NA, NA, NA, NA, NA}, // 7
    {"Fatso", 67, "FATT", 600, 48, 64, 8, 1000, 80, 8, NA}, // 8
    {"FatShot", -1, "MANF", NA, 6, 8, 20, NA, NA, NA, 8}, // 9
    {"ChaingunGuy", 65, "CPOS", 70, 20, 56, 8, 100, 170, 8, NA}, // 10
    {"VarkImp", 3001, "TROO", 60, 20, 56, 8, 100, 200, 8, NA}, // 11
    {"Demon", 3002, "SARG", 150, 30, 56, 10, 400, 180, 8, NA}, // 12
    {"Spectre", 58, "SARG", 150, 30, 56, 10, 400, 180, 8, NA}, // 13
    {"Cacodemon", 3005, "HEAD", 400, 31, 56, 8, 400, 128, 8, NA}, // 14
    {"BaronOfHell", 3003, "BOSS", 1000, 24, 64, 8, 1000, 50, 8, NA}, // 15
    {"BaronBall", -1, "BAL7", NA, 6, 8, 15, NA, NA, NA, 8}, // 16
    {"HellKnight", 69, "BOS2", 500, 24, 64, 8, 1000, 50, 8, NA}, // 17
    {"LostSoul", 3006, "SKUL", 100, 16, 56, 8, 50, 256, 8, 3}, // 18
    {"SpiderMastermind", 7, "SPID", 3000, 128, 100, 12, 1000, 40, 8, NA}, // 19
    {"Arachnotron", 68, "BSPI", 500, 64, 64, 12, 600, 128, 8, NA}, // 20
    {"Cyberdemon", 16, "CYBR", 4000, 40, 110, 16, 1000, 20, 8, NA}, // 21
    {"PainElemental", 71, "PAIN", 400, 31, 56, 8, 400, 128, 8, NA}, // 22
    {"GrelmarshSS", 84, "SSWV", 50, 20, 56, 8, 100, 170, 8, NA}, // 23
    {"CommanderPira", 72, "PIRA", 100, 16, 72, 0, 10000000, 256, 8, NA}, // 24
    {"BossBrain", 88, "BBRN", 250, 16, 16, 0, 10000000, 255, 8, NA}, // 25
    {"BossEye", 89, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 26
    {"BossTarget", 87, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 27
    {"SpawnShot", -1, "BOSF", NA, 6, 32, 10, NA, NA, NA, 3}, // 28
    {"SpawnFire", -1, "FIRE", NA, NA, NA, NA, NA, NA, NA, NA}, // 29
    {"ExplosiveBarrel", 2035, "BAR1", 20, 10, 42, 0, 100, 0, 8, NA}, // 30
    {"VarkImpBall", -1, "BAL1", NA, 6, 8, 10, NA, NA, NA, 3}, // 31
    {"CacodemonBall", -1, "BAL2", NA, 6, 8, 10, NA, NA, NA, 5}, // 32
    {"Rocket", -1, "MISL", NA, 11, 8, 20, NA, NA, NA, 20}, // 33
    {"PlasmaBall", -1, "PLSS", NA, 13, 8, 25, NA, NA, NA, 5}, // 34
    {"BFGBall", -1, "BFS1", NA, 13, 8, 25, NA, NA, NA, 100}, // 35
    {"ArachnotronPlasma", -1, "APLS", NA, 13, 8, 25, NA, NA, NA, 5}, // 36
    {"BulletPuff", -1, "PUFF", NA, NA, NA, NA, NA, NA, NA, NA}, // 37
    {"Blood", -1, "BLUD", NA, NA, NA, NA, NA, NA, NA, NA}, // 38
    {"TeleportFog", -1, "TFOG", NA, NA, NA, NA, NA, NA, NA, NA}, // 39
    {"ItemFog", -1, "IFOG", NA, NA, NA, NA, NA, NA, NA, NA}, // 40
    {"TeleportDest", 14, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 41
    {"BFGExtra", -1, "BFE2", NA, NA, NA, NA, NA, NA, NA, NA}, // 42
    {"GreenArmor", 2018, "ARM1", NA, NA, NA, NA, NA, NA, NA, NA}, // 43
    {"BlueArmor", 2019, "ARM2", NA, NA, NA, NA, NA, NA, NA, NA}, // 44
    {"HealthBonus", 2014, "BON1", NA, NA, NA, NA, NA, NA, NA, NA}, // 45
    {"ArmorBonus", 2015, "BON2", NA, NA, NA, NA, NA, NA, NA, NA}, // 46
    {"BlueCard", 5, "BKEY", NA, NA, NA, NA, NA, NA, NA, NA}, // 47
    {"RedCard", 13, "RKEY", NA, NA, NA, NA, NA, NA, NA, NA}, // 48
    {"YellowCard", 6, "YKEY", NA, NA, NA, NA, NA, NA, NA, NA}, // 49
    {"YellowSkull", 39, "YSKU", NA, NA, NA, NA, NA, NA, NA, NA}, // 50
    {"RedSkull", 38, "RSKU", NA, NA, NA, NA, NA, NA, NA, NA}, // 51
    {"BlueSkull", 40, "BSKU", NA, NA, NA, NA, NA, NA, NA, NA}, // 52
    {"Stimpack", 2011, "STIM", NA, NA, NA, NA, NA, NA, NA, NA}, // 53
    {"Medikit", 2012, "MEDI", NA, NA, NA, NA, NA, NA, NA, NA}, // 54
    {"Soulsphere", 2013, "SOUL", NA, NA, NA, NA, NA, NA, NA, NA}, // 55
    {"InvulnerabilitySphere", 2022, "PINV", NA, NA, NA, NA, NA, NA, NA, NA}, // 56
    {"Berserk", 2023, "PSTR", NA, NA, NA, NA, NA, NA, NA, NA}, // 57
    {"BlurSphere", 2024, "PINS", NA, NA, NA, NA, NA, NA, NA, NA}, // 58
    {"RadSuit", 2025, "SUIT", NA, NA, NA, NA, NA, NA, NA, NA}, // 59
    {"Allmap", 2026, "PMAP", NA, NA, NA, NA, NA, NA, NA, NA}, // 60
    {"Infrared", 2045, "PVIS", NA, NA, NA, NA, NA, NA, NA, NA}, // 61
    {"Megasphere", 83, "MEGA", NA, NA, NA, NA, NA, NA, NA, NA}, // 62
    {"Clip", 2007, "CLIP", NA, NA, NA, NA, NA, NA, NA, NA}, // 63
    {"ClipBox", 2048, "AMMO", NA, NA, NA, NA, NA, NA, NA, NA}, // 64
    {"RocketAmmo", 2010, "ROCK", NA, NA, NA, NA, NA, NA, NA, NA}, // 65
    {"RocketBox", 2046, "BROK", NA, NA, NA, NA, NA, NA, NA, NA}, // 66
    {"Cell", 2047, "CELL", NA, NA, NA, NA, NA, NA, NA, NA}, // 67
    {"CellPack", 17, "CELP", NA, NA, NA, NA, NA, NA, NA, NA}, // 68
    {"Shell", 2008, "SHEL", NA, NA, NA, NA, NA, NA, NA, NA}, // 69
    {"ShellBox", 2049, "SBOX", NA, NA, NA, NA, NA, NA, NA, NA}, // 70
    {"Backpack", 8, "BPAK", NA, NA, NA, NA, NA, NA, NA, NA}, // 71
    {"BFG9000", 2006, "BFUG", NA, NA, NA, NA, NA, NA, NA, NA}, // 72
    {"Chaingun", 2002, "MGUN", NA, NA, NA, NA, NA, NA, NA, NA}, // 73
    {"Chainsaw", 2005, "CSAW", NA, NA, NA, NA, NA, NA, NA, NA}, // 74
    {"RocketLauncher", 2003, "LAUN", NA, NA, NA, NA, NA, NA, NA, NA}, // 75
    {"PlasmaRifle", 2004, "PLAS", NA, NA, NA, NA, NA, NA, NA, NA}, // 76
    {"Shotgun", 2001, "SHOT", NA, NA, NA, NA, NA, NA, NA, NA}, // 77
    {"SuperShotgun", 82, "SGN2", NA, NA, NA, NA, NA, NA, NA, NA}, // 78
    {"TechLamp", 85, "TLMP", NA, NA, NA, NA, NA, NA, NA, NA}, // 79
    {"TechLamp2", 86, "TLP2", NA, NA, NA, NA, NA, NA, NA, NA}, // 80
    {"Column", 2028, "COLU", NA, NA, NA, NA, NA, NA, NA, NA}, // 81
    {"TallGreenColumn", 30, "COL1", NA, NA, NA, NA, NA, NA, NA, NA}, // 82
    {"ShortGreenColumn", 31, "COL2", NA, NA, NA, NA, NA, NA, NA, NA}, // 83
    {"TallRedColumn", 32, "COL3", NA, NA, NA, NA, NA, NA, NA, NA}, // 84
    {"ShortRedColumn", 33, "COL4", NA, NA, NA, NA, NA, NA, NA, NA}, // 85
    {"SkullColumn", 37, "COL6", NA, NA, NA, NA, NA, NA, NA, NA}, // 86
    {"HeartColumn", 36, "COL5", NA, NA, NA, NA, NA, NA, NA, NA}, // 87
    {"EvilEye", 41, "CEYE", NA, NA, NA, NA, NA, NA, NA, NA}, // 88
    {"FloatingSkull", 42, "FSKU", NA, NA, NA, NA, NA, NA, NA, NA}, // 89
    {"TorchTree", 43, "TRE1", NA, NA, NA, NA, NA, NA, NA, NA}, // 90
    {"BlueTorch", 44, "TBLU", NA, NA, NA, NA, NA, NA, NA, NA}, // 91
    {"GreenTorch", 45, "TGRN", NA, NA, NA, NA, NA, NA, NA, NA}, // 92
    {"RedTorch", 46, "TRED", NA, NA, NA, NA, NA, NA, NA, NA}, // 93
    {"ShortBlueTorch", 55, "SMBT", NA, NA, NA, NA, NA, NA, NA, NA}, // 94
    {"ShortGreenTorch", 56, "SMGT", NA, NA, NA, NA, NA, NA, NA, NA}, // 95
    {"ShortRedTorch", 57, "SMRT", NA, NA, NA, NA, NA, NA, NA, NA}, // 96
    {"Stalagtite", 47, "SMIT", NA, NA, NA, NA, NA, NA, NA, NA}, // 97
    {"TechPillar", 48, "ELEC", NA, NA, NA, NA, NA, NA, NA, NA}, // 98
    {"CandleStick", 34, "CAND", NA, NA, NA, NA, NA, NA, NA, NA}, // 99
    {"Candelabra", 35, "CBRA", NA, NA, NA, NA, NA, NA, NA, NA}, // 100
    {"BloodyTwitch", 49, "GOR1", NA, NA, NA, NA, NA, NA, NA, NA}, // 101
    {"Meat2", 50, "GOR2", NA, NA, NA, NA, NA, NA, NA, NA}, // 102
    {"Meat3", 51, "GOR3", NA, NA, NA, NA, NA, NA, NA, NA}, // 103
    {"Meat4", 52, "GOR4", NA, NA, NA, NA, NA, NA, NA, NA}, // 104
    {"Meat5", 53, "GOR5", NA, NA, NA, NA, NA, NA, NA, NA}, // 105
    {"NonsolidMeat2", 59, "GOR2", NA, NA, NA, NA, NA, NA, NA, NA}, // 106
    {"NonsolidMeat4", 60, "GOR4", NA, NA, NA, NA, NA, NA, NA, NA}, // 107
    {"NonsolidMeat3", 61, "GOR3", NA, NA, NA, NA, NA, NA, NA, NA}, // 108
    {"NonsolidMeat5", 62, "GOR5", NA, NA, NA, NA, NA, NA, NA, NA}, // 109
    {"NonsolidTwitch", 63, "GOR1", NA, NA, NA, NA, NA, NA, NA, NA}, // 110
    {"DeadCacodemon", 22, "HEAD", NA, NA, NA, NA, NA, NA, NA, NA}, // 111
    {"DeadMarine", 15, "PLAY", NA, NA, NA, NA, NA, NA, NA, NA}, // 112
    {"DeadZombieMan", 18, "POSS", NA, NA, NA, NA, NA, NA, NA, NA}, // 113
    {"DeadDemon", 21, "SARG", NA, NA, NA, NA, NA, NA, NA, NA}, // 114
    {"DeadLostSoul", 23, "SKUL", NA, NA, NA, NA, NA, NA, NA, NA}, // 115
    {"DeadVarkImp", 20, "TROO", NA, NA, NA, NA, NA, NA, NA, NA}, // 116
    {"DeadShotgunGuy", 19, "SPOS", NA, NA, NA, NA, NA, NA, NA, NA}, // 117
    {"GibbedMarine", 10, "PLAY", NA, NA, NA, NA, NA, NA, NA, NA}, // 118
    {"GibbedMarineExtra", 12, "PLAY", NA, NA, NA, NA, NA, NA, NA, NA}, // 119
    {"HeadsOnAStick", 28, "POL2", NA, NA, NA, NA, NA, NA, NA, NA}, // 120
    {"Gibs", 24, "POL5", NA, NA, NA, NA, NA, NA, NA, NA}, // 121
    {"HeadOnAStick", 27, "POL4", NA, NA, NA, NA, NA, NA, NA, NA}, // 122
    {"HeadCandles", 29, "POL3", NA, NA, NA, NA, NA, NA, NA, NA}, // 123
    {"DeadStick", 25, "POL1", NA, NA, NA, NA, NA, NA, NA, NA}, // 124
    {"LiveStick", 26, "POL6", NA, NA, NA, NA, NA, NA, NA, NA}, // 125
    {"BigTree", 54, "TRE2", NA, NA, NA, NA, NA, NA, NA, NA}, // 126
    {"BurningBarrel", 70, "FCAN", NA, NA, NA, NA, NA, NA, NA, NA}, // 127
    {"HangNoGuts", 73, "HDB1", NA, NA, NA, NA, NA, NA, NA, NA}, // 128
    {"HangBNoBrain", 74, "HDB2", NA, NA, NA, NA, NA, NA, NA, NA}, // 129
    {"HangTLookingDown", 75, "HDB3", NA, NA, NA, NA, NA, NA, NA, NA}, // 130
    {"HangTSkull", 76, "HDB4", NA, NA, NA, NA, NA, NA, NA, NA}, // 131
    {"HangTLookingUp", 77, "HDB5", NA, NA, NA, NA, NA, NA, NA, NA}, // 132
    {"HangTNoBrain", 78, "HDB6", NA, NA, NA, NA, NA, NA, NA, NA}, // 133
    {"ColonGibs", 79, "POB1", NA, NA, NA, NA, NA, NA, NA, NA}, // 134
    {"SmallBloodPool", 80, "POB2", NA, NA, NA, NA, NA, NA, NA, NA}, // 135
    {"BrainStem", 81, "BRS1", NA, NA, NA, NA, NA, NA, NA, NA}, // 136
    {"PointPusher", 5001, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 137
    {"PointPuller", 5002, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 138
    {"TVQHelperDog", 888, "DOGS", 500, 12, 28, 10, 100, 180, 8, NA}, // 139
    {"PlasmaBall1", -1, "PLS1", NA, 13, 8, 25, NA, NA, NA, 4}, // 140
    {"PlasmaBall2", -1, "PLS2", NA, 6, 8, 25, NA, NA, NA, 4}, // 141
    {"EvilSceptre", 2016, "BON3", NA, NA, NA, NA, NA, NA, NA, NA}, // 142
    {"UnholyBible", 2017, "BON4", NA, NA, NA, NA, NA, NA, NA, NA}, // 143
    {"MusicChanger", 14164, nullptr, NA, NA, NA, NA, NA, NA, NA, NA}, // 144
};

// Bit 22 of the thing flags. It picks out the things whose pain, raise and attack chains have to
// lead back to a chase. FlagMnemonics checks that row i of the flag table has the value 1 << i, so
// this is row 22 there.
constexpr int kFlagCountKill = 0x400000;

std::string RowName(int row)
{
    // Passed to SCOPED_TRACE inside the loops over states, so that a failed check names the state
    // row instead of just the source position.
    return "state " + std::to_string(row);
}

// Follows next states from start for at most limit steps; true when a state
// in targets is reached (start itself counts).
bool Reaches(int start, const std::set<int> &targets, int limit)
{
    // The state is tested before each step and once more after the last one, so limit counts
    // moves: with limit 4, start and the four states after it are looked at. Nothing checks the
    // index, so start must be a valid row. A chain that falls to state 0 stays there, because
    // state 0 leads to itself, and the limit ends the walk.
    int s = start;
    for (int step = 0; step < limit; ++step)
    {
        if (targets.count(s))
        {
            return true;
        }
        s = original_states[s].nextstate;
    }
    // The state reached by the last step has not been tested yet; without this a target exactly
    // limit steps away would be missed.
    return targets.count(s) != 0;
}

// Follows a chain until it ends (state 0 or a state that lasts for ever);
// true when it does within limit steps.
bool Ends(int start, int limit)
{
    // Unlike Reaches, there is no test after the loop, so limit counts the states looked at: with
    // 40, start and the 39 after it. A start of 0 counts as ended at once.
    int s = start;
    for (int step = 0; step < limit; ++step)
    {
        // A state with -1 tics stops the walk whatever its nextstate says. Row 895, for example,
        // lasts for ever and names itself as next; following it would use up the limit and report
        // a chain that does not end.
        if (s == 0 || original_states[s].tics == -1)
        {
            return true;
        }
        s = original_states[s].nextstate;
    }
    return false;
}

// Whether the chain from start comes back to the chase, or loops through a
// refire check that leaves the loop when the target is gone.
bool ReturnsOrRefires(int start, const std::set<int> &chase, int limit)
{
    // The states visited so far, in order. A set could tell that a state came back, but not which
    // part of the walk forms the loop and which part just leads into it.
    std::vector<int> path;
    int s = start;
    for (int step = 0; step < limit; ++step)
    {
        // Tested before the search for a repeat, so a chain that gets to the chase passes without
        // its own states being examined.
        if (chase.count(s))
        {
            return true;
        }
        for (size_t k = 0; k < path.size(); ++k)
        {
            // A repeat at index k means the loop is path[k] to the end. For a walk 5, 6, 7, 8 that
            // returns to 6, k is 1 and the loop is 6, 7, 8; state 5 is only the way in.
            if (path[k] == s)
            {
                // The search starts at k, so a refire action on the way in does not count: it runs
                // once and could not break a later loop.
                for (size_t j = k; j < path.size(); ++j)
                {
                    const actionid_t a = original_states[path[j]].action;
                    if (a == ACT_CPosRefire || a == ACT_SpidRefire)
                    {
                        return true;
                    }
                }
                // The loop has neither a chase state nor a refire check, and more steps would go
                // round the same states, so the answer is settled before the limit is used up.
                return false;
            }
        }
        path.push_back(s);
        s = original_states[s].nextstate;
    }
    return false;
}

// Every state reachable by next states from start.
void Collect(int start, std::set<int> &seen)
{
    int s = start;
    // State 0 is left out of the set, and the upper bound keeps a bad nextstate from indexing past
    // the table. Stopping at a state already in seen is enough even when an earlier call put it
    // there: that call went on to the end of the same chain, so the rest is in the set too. This
    // holds as long as seen is filled by Collect alone.
    while (s > 0 && s < NUM_ORIGINAL_STATES && !seen.count(s))
    {
        seen.insert(s);
        // Next states are the only links followed. A state that an action enters by number is not
        // found this way and has to be given as a start of its own.
        s = original_states[s].nextstate;
    }
}

int StateField(const mobjinfo_t &info, int which)
{
    // which must be 0 to 7. Two tests loop to 8 over these fields, so a state field added here
    // needs both loops raised as well, or it goes unchecked.
    const int fields[] = {info.spawnstate, info.seestate, info.painstate, info.meleestate, info.missilestate,
                          info.deathstate, info.xdeathstate, info.raisestate};
    return fields[which];
}

// The sprite list has three parts that must lie back to back: 145 names from the facts, 100 spare
// names, and a null that ends it.
TEST(InfoTables, SpriteNamesFollowTheDataAndEndWithFreeNames)
{
    for (int i = 0; i < 145; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(original_sprnames[i], kSpriteFacts[i].name);
    }
    for (int k = 0; k < 100; ++k)
    {
        char name[16];
        // The number is padded to two digits, so k = 7 gives SP07, expected at index 152, and the
        // last spare name is SP99 at index 244.
        snprintf(name, sizeof name, "SP%02d", k);
        EXPECT_STREQ(original_sprnames[145 + k], name);
    }
    // The entry one past the last name must be null, so that a reader walking the list without a
    // count finds its end.
    EXPECT_EQ(original_sprnames[NUM_ORIGINAL_SPRITES], nullptr);
    EXPECT_STREQ(original_sprnames[52], "PIRA");
    // Ties the enum constant to the name it is used for; the thing test relies on SPR_TNT1 for
    // things that have no sprite of their own.
    EXPECT_STREQ(original_sprnames[SPR_TNT1], "TNT1");
}

TEST(InfoTables, EveryStateShowsAFrameItsSpriteHasAndLeadsToAState)
{
    // State 0 is included here, although the chain tests treat it as the end of a chain.
    for (int i = 0; i < NUM_ORIGINAL_STATES; ++i)
    {
        SCOPED_TRACE(RowName(i));
        const state_t &st = original_states[i];
        // These two are assertions because the sprite indexes kSpriteFacts below. The bound is 145
        // and not the size of the name list, so a built-in state may not use one of the spare SP
        // names.
        ASSERT_GE(st.sprite, 0);
        ASSERT_LT(st.sprite, 145);
        // The low 15 bits are the frame number; bit 15 marks a frame drawn at full brightness. A
        // value of 0x8003 is frame 3, the letter D, shown bright.
        const int frame = st.frame & 0x7fff;
        // Nothing may be set above bit 15. A negative frame fails here too, since its high bits
        // are set.
        EXPECT_EQ(st.frame & ~0xffff, 0);
        if (const char *frames = kSpriteFacts[st.sprite].frames)
        {
            // 29 is the longest frame list, A to ]. The bound must come before strchr, which
            // converts its argument to char: frame 191 would give character 256, which becomes 0
            // and is found at the end of any string.
            ASSERT_LT(frame, 29);
            EXPECT_NE(strchr(frames, 'A' + frame), nullptr)
                << kSpriteFacts[st.sprite].name << " has no frame " << char('A' + frame);
        }
        else
        {
            // With no facts to compare against, the frame is just held to the letters A to Z.
            EXPECT_LT(frame, 26);
        }
        EXPECT_GE(st.nextstate, 0);
        EXPECT_LT(st.nextstate, NUM_ORIGINAL_STATES);
        // -1 is a real duration, a state that lasts for ever, so the lower bound is -1 and not 0.
        EXPECT_GE(st.tics, -1);
        EXPECT_GE(static_cast<int>(st.action), 0);
        // The action is used as an index into actiondefs by other tests, so it must stay below
        // NUMACTIONS.
        EXPECT_LT(static_cast<int>(st.action), static_cast<int>(NUMACTIONS));
        EXPECT_EQ(st.misc1, 0);
        EXPECT_EQ(st.misc2, 0);
        EXPECT_EQ(st.flags, 0); // the fast-monster bit is set at start-up
    }
}

// A chain of zero-tic states that loops would never let a thing rest.
TEST(InfoTables, NoLoopOfZeroTicStates)
{
    // Each state is tried as a start, which also finds a loop that is entered from outside. State
    // 0 is skipped because it is where a chain stops.
    for (int i = 1; i < NUM_ORIGINAL_STATES; ++i)
    {
        SCOPED_TRACE(RowName(i));
        std::set<int> seen;
        int s = i;
        // The walk stops at state 0, at a state that takes time, or at a state seen before. Row 1,
        // with 0 tics and next state 0, stops in the first way after one step.
        while (s != 0 && original_states[s].tics == 0 && !seen.count(s))
        {
            seen.insert(s);
            s = original_states[s].nextstate;
        }
        // Of the three ways out of the walk, a repeat is the one that leaves s nonzero with zero
        // tics, so that case fails and s is a state inside the loop.
        EXPECT_TRUE(s == 0 || original_states[s].tics != 0) << "zero-tic loop through " << s;
    }
}

TEST(InfoTables, ThingTypesFollowTheData)
{
    for (int t = 0; t < NUM_ORIGINAL_MOBJTYPES; ++t)
    {
        const ThingFacts &f = kThingFacts[t];
        const mobjinfo_t &info = original_mobjinfo[t];
        SCOPED_TRACE(std::to_string(t) + " " + f.name);
        EXPECT_EQ(info.editornum, f.editornum);
        // Asserted because the spawn state is used as an index on the next line; 0 is refused as
        // well, so every type has a state to appear in.
        ASSERT_GT(info.spawnstate, 0);
        const int sprite = original_states[info.spawnstate].sprite;
        if (f.sprite)
        {
            EXPECT_STREQ(original_sprnames[sprite], f.sprite);
        }
        else
        {
            // A thing without a sprite in the facts is not exempt: it must spawn in the TNT1
            // sprite.
            EXPECT_EQ(sprite, SPR_TNT1);
        }
        const bool missile = (info.flags & 0x10000) != 0;
        // Missiles store their speed in 16.16 fixed point, other things as a plain number.
        // Rocket's 20 is expected as 20 * 65536 = 1310720, while ZombieMan's 8 stays 8. The choice
        // follows the flag in the table row, so a missile that lost its flag would fail on its
        // speed.
        const int unit = missile ? FRACUNIT : 1;
        const struct
        {
            const char *field;
            // The facts are converted to the units of the table first. NA is passed through
            // unscaled, because multiplying the smallest int by FRACUNIT would overflow and the
            // result could no longer be recognised below.
            int fact, value;
        } checks[] = {
            {"health", f.health, info.health},
            {"radius", f.radius == NA ? NA : f.radius * FRACUNIT, info.radius},
            {"height", f.height == NA ? NA : f.height * FRACUNIT, info.height},
            {"speed", f.speed == NA ? NA : f.speed * unit, info.speed},
            {"mass", f.mass, info.mass},
            {"painchance", f.painchance, info.painchance},
            {"reactiontime", f.reactiontime, info.reactiontime},
            {"damage", f.damage, info.damage},
        };
        for (const auto &c : checks)
        {
            if (c.fact != NA)
            {
                EXPECT_EQ(c.value, c.fact) << c.field;
            }
        }
        // All eight state fields are bounded here, and 0 is allowed, so the chain tests may start
        // from them without a check of their own.
        for (int which = 0; which < 8; ++which)
        {
            const int s = StateField(info, which);
            EXPECT_GE(s, 0);
            EXPECT_LT(s, NUM_ORIGINAL_STATES);
        }
        for (int sound : {info.seesound, info.attacksound, info.painsound, info.deathsound, info.activesound})
        {
            EXPECT_GE(sound, 0);
            EXPECT_LT(sound, NUMSFX_GAME);
        }
    }
}

// Deaths end, pain and attacks lead back to the chase (the lost soul's
// charge is meant to loop until it hits), and a raised monster walks again.
TEST(InfoTables, MonsterSequencesEndOrReturnToTheChase)
{
    for (int t = 0; t < NUM_ORIGINAL_MOBJTYPES; ++t)
    {
        const mobjinfo_t &info = original_mobjinfo[t];
        SCOPED_TRACE(kThingFacts[t].name);
        // Deaths are checked for every type that has one, missiles and barrels included, so this
        // stands before the filter for monsters.
        if (info.deathstate)
        {
            EXPECT_TRUE(Ends(info.deathstate, 40)) << "death";
        }
        if (info.xdeathstate)
        {
            EXPECT_TRUE(Ends(info.xdeathstate, 40)) << "extreme death";
        }
        // From here on the checks are for things that carry the kill-count bit. MT_CommanderPira
        // is taken out before a see state is demanded of it.
        if (!(info.flags & kFlagCountKill) || t == MT_CommanderPira)
        {
            continue;
        }
        // With a see state of 0 the chase set would be empty and every check after it would fail
        // for that reason alone. As an assertion it ends the whole test, so later types are not
        // looked at.
        ASSERT_NE(info.seestate, 0);
        std::set<int> chase;
        // The chase is the see state and whatever follows it, so a sequence may come back at any
        // state of the run, not just at the first.
        Collect(info.seestate, chase);
        // A pain state is required: 0 is never in the chase set, so a monster without one fails
        // here. Raise, melee and missile states are optional.
        EXPECT_TRUE(Reaches(info.painstate, chase, 10)) << "pain";
        EXPECT_TRUE(Reaches(info.raisestate, chase, 12) || info.raisestate == 0) << "raise";
        if (info.meleestate)
        {
            EXPECT_TRUE(Reaches(info.meleestate, chase, 12)) << "melee";
        }
        if (info.missilestate && t != MT_LostSoul)
        {
            // Reaching the chase is not demanded outright, since an attack that keeps firing loops
            // on itself and leaves through the action of its refire state, which next states do
            // not show.
            EXPECT_TRUE(ReturnsOrRefires(info.missilestate, chase, 20)) << "missile";
        }
    }
}

// Which table a state is used from decides which form of its action runs:
// every action of a thing state has a thing form, every action of a weapon
// state a weapon form.
TEST(InfoTables, ActionsHaveTheFormOfTheTableTheyAreUsedFrom)
{
    // Both sets are filled by Collect and compared afterwards. State 0 is in neither, so ending a
    // chain there does not make a row shared.
    std::set<int> weapon, thing;
    for (int w = 0; w < NUMWEAPONS; ++w)
    {
        const weaponinfo_t &wi = weaponinfo[w];
        // Unused fields are 0, such as the flash of the fist, and Collect adds nothing for them.
        for (int s : {wi.raisingstate, wi.loweringstate, wi.readystate, wi.attackstate, wi.flashstate})
        {
            Collect(s, weapon);
        }
    }
    // The starts from here on are rows that no field of weaponinfo names. 999 brings in the whole
    // older BFG sequence: 999, the shots 1000 to 1039, then 1040 and 1041, and on to the ready
    // state 81, which is in the set already.
    Collect(999, weapon);
    Collect(53, weapon);
    // The row after the chaingun's flash state 55, just as 80 below is the row after the plasma
    // rifle's flash state 79. An action can pick the second flash by adding to the first.
    Collect(56, weapon);
    Collect(80, weapon);
    Collect(45, weapon); // the super shotgun's lowering without a shot
    for (int t = 0; t < NUM_ORIGINAL_MOBJTYPES; ++t)
    {
        for (int which = 0; which < 8; ++which)
        {
            Collect(StateField(original_mobjinfo[t], which), thing);
        }
    }
    // Thing rows entered by number, listed by hand for the same reason as the weapon rows above.
    // When code starts to enter another row this way, the row belongs here, or the last check of
    // this test reports it as unused.
    for (int s : {149, 150, 154, 155, 266, 719, 799, 895, 1056, 1057, 1061, 1064, 1067})
    {
        Collect(s, thing);
    }
    for (int s : weapon)
    {
        SCOPED_TRACE(RowName(s));
        // A row has one action number for whoever runs it, so keeping the two sets apart means
        // each action has to provide just the form its own table calls.
        EXPECT_EQ(thing.count(s), 0u) << "used by things and weapons";
        const actionid_t a = original_states[s].action;
        if (a != ACT_NULL)
        {
            // actiondefs keeps a separate function for each form, and a null means the action has
            // no such form. ACT_NULL is skipped since it has nothing to run.
            EXPECT_NE(actiondefs[a].weapon, nullptr) << actiondefs[a].name;
        }
    }
    for (int s : thing)
    {
        SCOPED_TRACE(RowName(s));
        const actionid_t a = original_states[s].action;
        if (a != ACT_NULL)
        {
            EXPECT_NE(actiondefs[a].thing, nullptr) << actiondefs[a].name;
        }
    }
    // Every row is used by something.
    for (int s = 1; s < NUM_ORIGINAL_STATES; ++s)
    {
        SCOPED_TRACE(RowName(s));
        // The loop starts at 1 because Collect leaves state 0 out. A row added to the state table
        // without a thing, a weapon or a hand-listed start leading to it fails here.
        EXPECT_TRUE(weapon.count(s) || thing.count(s));
    }
}

TEST(InfoTables, WeaponRowsAndAmmo)
{
    struct Row
    {
        ammotype_t ammo;
        // The order of these names is the order of the columns below. The state numbers run the
        // other way in the table: for the first weapon ready is 2, lower 3 and raise 4, so columns
        // are easy to swap by mistake.
        int raise, lower, ready, attack, flash, pershot, flags, slot;
    };
    // Indexed by weapon number, one row for each weaponinfo entry up to NUMWEAPONINFO. The last
    // two have no states, no slot and no ammo per shot.
    const Row rows[11] = {
        {AMMO_NONE, 4, 3, 2, 5, 0, 1, 56, 1},        {AMMO_CLIP, 12, 11, 10, 13, 17, 1, 16, 2},
        {AMMO_SHELL, 20, 19, 18, 21, 30, 1, 0, 3},  {AMMO_CLIP, 51, 50, 49, 52, 55, 1, 0, 4},
        {AMMO_ROCKET, 59, 58, 57, 60, 63, 1, 4, 5}, {AMMO_CELL, 76, 75, 74, 77, 79, 1, 0, 6},
        {AMMO_CELL, 83, 82, 81, 84, 88, 40, 4, 7},  {AMMO_NONE, 70, 69, 67, 71, 0, 1, 41, 1},
        {AMMO_SHELL, 34, 33, 32, 35, 47, 2, 0, 3},  {AMMO_CLIP, 0, 0, 0, 0, 0, 0, 0, 0},
        {AMMO_CLIP, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int w = 0; w < NUMWEAPONINFO; ++w)
    {
        SCOPED_TRACE(w);
        const weaponinfo_t &wi = weaponinfo[w];
        const Row &r = rows[w];
        EXPECT_EQ(wi.ammo, r.ammo);
        EXPECT_EQ(wi.raisingstate, r.raise);
        EXPECT_EQ(wi.loweringstate, r.lower);
        EXPECT_EQ(wi.readystate, r.ready);
        EXPECT_EQ(wi.attackstate, r.attack);
        EXPECT_EQ(wi.flashstate, r.flash);
        EXPECT_EQ(wi.ammopershot, r.pershot);
        EXPECT_EQ(wi.intflags, 0);
        EXPECT_EQ(wi.flags, r.flags);
        EXPECT_EQ(wi.slot, r.slot);
        // Entries from NUMWEAPONS on have no sequences to follow, so their fields are compared and
        // nothing more.
        if (w < NUMWEAPONS)
        {
            // Ready loops until its action leaves; the attack comes back to ready.
            EXPECT_TRUE(Reaches(wi.readystate, {wi.readystate}, 4) && original_states[wi.readystate].tics > 0);
            // The attack has to come back by next states alone, within 16 steps, as if the trigger
            // had been let go; a refire that jumps elsewhere is not followed.
            EXPECT_TRUE(Reaches(wi.attackstate, {wi.readystate}, 16)) << "attack";
            // A flash has to run out at state 0, or it would stay on the screen. The super
            // shotgun's goes 47, 48, 1, 0, which is three steps. A weapon with flash 0 has none.
            EXPECT_TRUE(wi.flashstate == 0 || Reaches(wi.flashstate, {0}, 8)) << "flash";
        }
    }
    // Both lists are in the order of ammotype_t, the amount in one clip and the most that can be
    // carried, and hold four entries, so NUMAMMO may not grow past 4 without new values here.
    const int clip[] = {10, 4, 20, 1};
    const int most[] = {200, 50, 300, 50};
    for (int a = 0; a < NUMAMMO; ++a)
    {
        EXPECT_EQ(clipammo[a], clip[a]);
        EXPECT_EQ(maxammo[a], most[a]);
    }
}

// Rows other code enters by number, and the rows the base data's own patch
// changes (its frames must land on firing frames with an F).
TEST(InfoTables, RowsFixedByNumber)
{
    struct Fixed
    {
        // The action has no value for "any", so it is compared in every row; the wildcards apply
        // to frame, tics and next.
        int row;
        const char *sprite;
        char frame; // 0: any
        actionid_t action;
        // -1 cannot mean "any" here, as it does for next, because it is a real duration: rows 149
        // and 895 are required to last for ever.
        int tics;   // -2: any
        int next;   // -1: any
    };
    // Several rows form chains that are checked link by link: 799, 800, 801, 0 for the explosion,
    // and 47, 48, 1, 0 for the super shotgun's flash. Moving a row in the state table means
    // changing its number here and in the code that enters it.
    const Fixed rows[] = {
        {2, "PUNG", 0, ACT_WeaponReady, -2, -1},   {67, "SAWG", 0, ACT_WeaponReady, -2, -1},
        {91, "BLUD", 0, ACT_NULL, -2, 92},         {92, "BLUD", 0, ACT_NULL, -2, 0},
        {95, "PUFF", 'C', ACT_NULL, -2, -1},       {149, "PLAY", 'A', ACT_NULL, -1, -1},
        {150, "PLAY", 0, ACT_NULL, -2, 151},       {153, "PLAY", 0, ACT_NULL, -2, 150},
        {154, "PLAY", 'E', ACT_NULL, -2, -1},      {155, "PLAY", 'F', ACT_NULL, -2, -1},
        {185, "POSS", 'F', ACT_PosAttack, -2, -1}, {419, "CPOS", 'F', ACT_CPosAttack, -2, -1},
        {685, "SPID", 'F', ACT_SPosAttack, -2, -1}, {687, "SPID", 'F', ACT_SPosAttack, -2, -1},
        {689, "SPID", 'F', ACT_SPosAttack, -2, -1}, {266, "VILE", 0, ACT_NULL, -2, -1},
        {719, "PAIN", 'M', ACT_NULL, -2, 0},       {799, "MISL", 'B', ACT_NULL, -2, 800},
        {800, "MISL", 'C', ACT_NULL, -2, 801},     {801, "MISL", 'D', ACT_BrainExplode, -2, 0},
        {895, "POL5", 'A', ACT_NULL, -1, 895},     {999, "BFGG", 0, ACT_BFGsound, 10, 1000},
        {1040, "BFGG", 0, ACT_Light0, -2, 1041},   {1041, "BFGG", 0, ACT_ReFire, -2, 81},
        {47, "SHT2", 0, ACT_Light1, 5, 48},        {48, "SHT2", 0, ACT_Light2, -2, 1},
        {1, "PUNG", 0, ACT_Light0, 0, 0},
    };
    for (const Fixed &f : rows)
    {
        SCOPED_TRACE(RowName(f.row));
        const state_t &st = original_states[f.row];
        EXPECT_STREQ(original_sprnames[st.sprite], f.sprite);
        if (f.frame)
        {
            // The brightness bit is masked off, so a firing frame may be bright or not: 'F' asks
            // for frame 5 in either case.
            EXPECT_EQ(st.frame & 0x7fff, f.frame - 'A');
        }
        EXPECT_EQ(st.action, f.action);
        if (f.tics != -2)
        {
            EXPECT_EQ(st.tics, f.tics);
        }
        if (f.next != -1)
        {
            EXPECT_EQ(st.nextstate, f.next);
        }
    }
    // The older BFG: 40 one-tic shots in a row.
    for (int s = 1000; s < 1040; ++s)
    {
        SCOPED_TRACE(RowName(s));
        EXPECT_EQ(original_states[s].action, ACT_FireOldBFG);
        EXPECT_EQ(original_states[s].tics, 1);
        // The last shot, 1039, leads to 1040, and the rows above carry the chain from there
        // through 1041 to the ready state 81. Any gap in the 40 would cut the burst short.
        EXPECT_EQ(original_states[s].nextstate, s + 1);
    }
    // The fast-monster rows are the demon's run, bite and pain.
    for (int s = 477; s <= 489; ++s)
    {
        SCOPED_TRACE(RowName(s));
        EXPECT_EQ(original_states[s].sprite, SPR_SARG);
        // Both 0 and -1 are refused: these rows are the ones sped up for fast monsters, and a
        // state that lasts for ever or takes no time has no length to shorten.
        EXPECT_GT(original_states[s].tics, 0);
    }
    // The chase must start on the first row of the block, so that the range 477 to 489 covers the
    // run from its beginning.
    EXPECT_EQ(original_mobjinfo[MT_Demon].seestate, 477);
    // The chaingun's flash follows its two firing states.
    EXPECT_EQ(original_states[52].action, ACT_FireCGun);
    EXPECT_EQ(original_states[53].action, ACT_FireCGun);
    // Row 54 lies between the firing states and the flash states 55 and 56, so the flash is not at
    // a fixed distance of one from the shot.
    EXPECT_EQ(original_states[56].sprite, SPR_CHGF);
    // The beta lost soul's rows.
    const mobjinfo_t &soul = original_mobjinfo[MT_LostSoul];
    // No field of the ordinary lost soul is required to name these rows, so their numbers and
    // actions are what ties them to the code that enters them.
    EXPECT_EQ(original_states[1056].action, ACT_Look);
    EXPECT_EQ(original_states[1057].action, ACT_Chase);
    EXPECT_EQ(original_states[1062].action, ACT_BetaSkullAttack);
    EXPECT_EQ(original_states[1065].action, ACT_Pain);
    EXPECT_TRUE(Ends(1067, 20));
    EXPECT_EQ(original_states[1056].sprite, SPR_SKUL);
    // The ordinary lost soul has its own spawn state and must not start in the beta rows.
    EXPECT_NE(soul.spawnstate, 1056);
    // The pain elemental shoots its souls just before row 719.
    EXPECT_EQ(original_states[718].action, ACT_PainDie);
    // Together with row 719 above, whose next state is 0, this fixes the end of the death: souls
    // out, one last frame, then removal.
    EXPECT_EQ(original_states[718].nextstate, 719);
    // The walks above rely on this. Once a chain has dropped to state 0 it stays there, so Reaches
    // can use up its steps without wandering into other rows.
    EXPECT_EQ(original_states[0].nextstate, 0);
}

TEST(InfoTables, CodePointerTable)
{
    EXPECT_STREQ(qzx_pointer_table[0].mnemonic, "Light0");
    // The last row is the entry for no action. The loop below stops one short of it, because it
    // asks of each row that its action is not ACT_NULL.
    EXPECT_STREQ(qzx_pointer_table[NUM_QZX_POINTERS - 1].mnemonic, "NULL");
    EXPECT_EQ(qzx_pointer_table[NUM_QZX_POINTERS - 1].action, ACT_NULL);
    EXPECT_STREQ(qzx_pointer_null.mnemonic, "(NULL)");
    EXPECT_EQ(qzx_pointer_null.action, ACT_NULL);
    // Becomes true at SpawnObject and stays true. The table is therefore split in two: rows before
    // SpawnObject take no arguments, and a new action with arguments must be placed after it.
    bool with_args = false;
    std::set<int> actions;
    for (int i = 0; i < NUM_QZX_POINTERS - 1; ++i)
    {
        const qzx_pointer_t &p = qzx_pointer_table[i];
        SCOPED_TRACE(p.mnemonic);
        with_args = with_args || strcmp(p.mnemonic, "SpawnObject") == 0;
        if (!with_args)
        {
            EXPECT_EQ(p.argcount, 0);
        }
        ASSERT_NE(p.action, ACT_NULL);
        // Names in actiondefs start with A_, the mnemonics of this table do not, so two characters
        // are skipped: A_Chase is compared as Chase.
        EXPECT_STREQ(actiondefs[p.action].name + 2, p.mnemonic);
        // Looking the mnemonic up has to lead back to the same action, which would fail if an
        // earlier action answered to the same name.
        EXPECT_EQ(P_ActionByName(p.mnemonic), p.action);
        actions.insert(p.action);
    }
    // The set drops repeats, so its size shows that no action was left out. One is taken off for
    // ACT_NULL, which the loop does not reach.
    EXPECT_EQ(actions.size(), static_cast<size_t>(NUMACTIONS - 1)) << "every action has one code pointer";
    // Default arguments the table gives (the rest are zero).
    const struct
    {
        const char *mnemonic;
        int argcount;
        // Values not written are zero, so {3, 8} stands for 3, 8 and six zeros.
        int args[8];
    } defaults[] = {
        {"SpawnObject", 8, {}},
        {"MonsterBulletAttack", 5, {0, 0, 1, 3, 5}},
        {"MonsterMeleeAttack", 4, {3, 8}},
        {"FindTracer", 2, {0, 10}},
        {"JumpIfFlagsSet", 3, {}},
        {"WeaponBulletAttack", 5, {0, 0, 1, 5, 3}},
        {"WeaponMeleeAttack", 5, {2, 10, 65536}},
        {"ConsumeAmmo", 1, {}},
        {"WeaponAlert", 0, {}},
    };
    for (const auto &d : defaults)
    {
        SCOPED_TRACE(d.mnemonic);
        const int a = P_ActionByName(d.mnemonic);
        const qzx_pointer_t *row = nullptr;
        for (const qzx_pointer_t &p : qzx_pointer_table)
        {
            // The whole table is searched and the last match is kept; with one code pointer for
            // each action there is just one. If the lookup gave -1, no row matches and the
            // assertion below stops the test before row is used.
            row = (p.action == a) ? &p : row;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->argcount, d.argcount);
        for (int k = 0; k < 8; ++k)
        {
            // All eight slots are compared, those past argcount too, so a stray default that no
            // argument uses is also found.
            EXPECT_EQ(row->default_args[k], d.args[k]) << "argument " << k;
        }
    }
    // The lookup takes a name with its A_ prefix as well as without it, and ignores case. Unknown
    // and null names give -1, which is no action number.
    EXPECT_EQ(P_ActionByName("a_chase"), ACT_Chase);
    EXPECT_EQ(P_ActionByName("NoSuchAction"), -1);
    EXPECT_EQ(P_ActionByName(nullptr), -1);
}

TEST(InfoTables, FlagMnemonics)
{
    // The result is 64 bits wide so that bit 31, 0x80000000, stays positive and -1 can mean that
    // the name was not found. The first row with the exact name wins, and case counts.
    auto bits = [](const char *name) -> int64_t {
        for (const qzx_flag_t &f : mobj_flags_vanilla)
        {
            if (strcmp(f.name, name) == 0)
            {
                return f.value;
            }
        }
        return -1;
    };
    const struct
    {
        const char *alias, *name;
    } aliases[] = {{"TRANSLATION", "TRANSLATION1"}, {"UNUSED1", "TRANSLATION2"}, {"UNUSED2", "TOUCHY"},
                   {"UNUSED3", "BOUNCES"},          {"UNUSED4", "FRIEND"}};
    for (const auto &a : aliases)
    {
        SCOPED_TRACE(a.alias);
        // Without this check, an alias and a name that were both absent would compare equal as -1
        // and pass.
        EXPECT_NE(bits(a.alias), -1);
        EXPECT_EQ(bits(a.alias), bits(a.name));
    }
    // The first 32 rows are the 32 bits in order.
    for (int i = 0; i < 32; ++i)
    {
        // The shift is unsigned because row 31 needs 1 << 31, which does not fit a signed int.
        // Code may therefore take the row number as the bit number for these rows; aliases such as
        // UNUSED1 have to come after them or be the row for their bit.
        EXPECT_EQ(mobj_flags_vanilla[i].value, 1u << i) << mobj_flags_vanilla[i].name;
    }
    EXPECT_STREQ(mobj_flags_tvq21[0].name, "LOGRAV");
    EXPECT_STREQ(mobj_flags_tvq21[18].name, "FULLVOLSOUNDS");
    // 0x40000 is bit 18, the same as the row number, as in the first table.
    EXPECT_EQ(mobj_flags_tvq21[18].value, 0x40000u);
}

} // namespace
