// The table of action definitions: one row per action number, pointing at
// the thing or the weapon form of the action.  Actions whose code is not
// built yet point at do-nothing stand-ins (see actors_standin.cpp).
#include "state/p_action.h"

#include <strings.h>

#include "actors/p_actions.h"

// Ties each action number to its name and to the function that carries it out, and turns a name
// back into its number. The row index is the action number, so the order here has to follow the
// ACT_ numbering; a row moved or inserted would make later numbers stand for other functions. Row
// 0 is the empty action and has no name. Each other row fills one of its two function columns, the
// first for things or the second for weapons, and leaves the other null. P_ActionByName searches
// this same table, so a new row can be found by name without further code.
const actiondef_t actiondefs[NUMACTIONS] = {
    {nullptr, nullptr, nullptr},
    {"A_Light0", nullptr, A_Light0}, // 1
    {"A_Light1", nullptr, A_Light1}, // 2
    {"A_Light2", nullptr, A_Light2}, // 3
    {"A_WeaponReady", nullptr, A_WeaponReady}, // 4
    {"A_Lower", nullptr, A_Lower}, // 5
    {"A_Raise", nullptr, A_Raise}, // 6
    {"A_Punch", nullptr, A_Punch}, // 7
    {"A_ReFire", nullptr, A_ReFire}, // 8
    {"A_FirePistol", nullptr, A_FirePistol}, // 9
    {"A_FireShotgun", nullptr, A_FireShotgun}, // 10
    {"A_FireShotgun2", nullptr, A_FireShotgun2}, // 11
    {"A_CheckReload", nullptr, A_CheckReload}, // 12
    {"A_OpenShotgun2", nullptr, A_OpenShotgun2}, // 13
    {"A_LoadShotgun2", nullptr, A_LoadShotgun2}, // 14
    {"A_CloseShotgun2", nullptr, A_CloseShotgun2}, // 15
    {"A_FireCGun", nullptr, A_FireCGun}, // 16
    {"A_GunFlash", nullptr, A_GunFlash}, // 17
    {"A_FireMissile", nullptr, A_FireMissile}, // 18
    {"A_Saw", nullptr, A_Saw}, // 19
    {"A_FirePlasma", nullptr, A_FirePlasma}, // 20
    {"A_BFGsound", nullptr, A_BFGsound}, // 21
    {"A_FireBFG", nullptr, A_FireBFG}, // 22
    {"A_BFGSpray", A_BFGSpray, nullptr}, // 23
    {"A_Explode", A_Explode, nullptr}, // 24
    {"A_Pain", A_Pain, nullptr}, // 25
    {"A_PlayerScream", A_PlayerScream, nullptr}, // 26
    {"A_Fall", A_Fall, nullptr}, // 27
    {"A_XScream", A_XScream, nullptr}, // 28
    {"A_Look", A_Look, nullptr}, // 29
    {"A_Chase", A_Chase, nullptr}, // 30
    {"A_FaceTarget", A_FaceTarget, nullptr}, // 31
    {"A_PosAttack", A_PosAttack, nullptr}, // 32
    {"A_Scream", A_Scream, nullptr}, // 33
    {"A_SPosAttack", A_SPosAttack, nullptr}, // 34
    {"A_VileChase", A_VileChase, nullptr}, // 35
    {"A_VileStart", A_VileStart, nullptr}, // 36
    {"A_VileTarget", A_VileTarget, nullptr}, // 37
    {"A_VileAttack", A_VileAttack, nullptr}, // 38
    {"A_StartFire", A_StartFire, nullptr}, // 39
    {"A_Fire", A_Fire, nullptr}, // 40
    {"A_FireCrackle", A_FireCrackle, nullptr}, // 41
    {"A_Tracer", A_Tracer, nullptr}, // 42
    {"A_SkelWhoosh", A_SkelWhoosh, nullptr}, // 43
    {"A_SkelFist", A_SkelFist, nullptr}, // 44
    {"A_SkelMissile", A_SkelMissile, nullptr}, // 45
    {"A_FatRaise", A_FatRaise, nullptr}, // 46
    {"A_FatAttack1", A_FatAttack1, nullptr}, // 47
    {"A_FatAttack2", A_FatAttack2, nullptr}, // 48
    {"A_FatAttack3", A_FatAttack3, nullptr}, // 49
    {"A_BossDeath", A_BossDeath, nullptr}, // 50
    {"A_CPosAttack", A_CPosAttack, nullptr}, // 51
    {"A_CPosRefire", A_CPosRefire, nullptr}, // 52
    {"A_TroopAttack", A_TroopAttack, nullptr}, // 53
    {"A_SargAttack", A_SargAttack, nullptr}, // 54
    {"A_HeadAttack", A_HeadAttack, nullptr}, // 55
    {"A_BruisAttack", A_BruisAttack, nullptr}, // 56
    {"A_SkullAttack", A_SkullAttack, nullptr}, // 57
    {"A_Metal", A_Metal, nullptr}, // 58
    {"A_SpidRefire", A_SpidRefire, nullptr}, // 59
    {"A_BabyMetal", A_BabyMetal, nullptr}, // 60
    {"A_BspiAttack", A_BspiAttack, nullptr}, // 61
    {"A_Hoof", A_Hoof, nullptr}, // 62
    {"A_CyberAttack", A_CyberAttack, nullptr}, // 63
    {"A_PainAttack", A_PainAttack, nullptr}, // 64
    {"A_PainDie", A_PainDie, nullptr}, // 65
    {"A_PiraDie", A_PiraDie, nullptr}, // 66
    {"A_BrainPain", A_BrainPain, nullptr}, // 67
    {"A_BrainScream", A_BrainScream, nullptr}, // 68
    {"A_BrainDie", A_BrainDie, nullptr}, // 69
    {"A_BrainAwake", A_BrainAwake, nullptr}, // 70
    {"A_BrainSpit", A_BrainSpit, nullptr}, // 71
    {"A_SpawnSound", A_SpawnSound, nullptr}, // 72
    {"A_SpawnFly", A_SpawnFly, nullptr}, // 73
    {"A_BrainExplode", A_BrainExplode, nullptr}, // 74
    {"A_Detonate", A_Detonate, nullptr}, // 75
    {"A_Mushroom", A_Mushroom, nullptr}, // 76
    {"A_Die", A_Die, nullptr}, // 77
    {"A_Spawn", A_Spawn, nullptr}, // 78
    {"A_Turn", A_Turn, nullptr}, // 79
    {"A_Face", A_Face, nullptr}, // 80
    {"A_Scratch", A_Scratch, nullptr}, // 81
    {"A_PlaySound", A_PlaySound, nullptr}, // 82
    {"A_RandomJump", A_RandomJump, nullptr}, // 83
    {"A_LineEffect", A_LineEffect, nullptr}, // 84
    {"A_FireOldBFG", nullptr, A_FireOldBFG}, // 85
    {"A_BetaSkullAttack", A_BetaSkullAttack, nullptr}, // 86
    {"A_Stop", A_Stop, nullptr}, // 87
    {"A_SpawnObject", A_SpawnObject, nullptr}, // 88
    {"A_MonsterProjectile", A_MonsterProjectile, nullptr}, // 89
    {"A_MonsterBulletAttack", A_MonsterBulletAttack, nullptr}, // 90
    {"A_MonsterMeleeAttack", A_MonsterMeleeAttack, nullptr}, // 91
    {"A_RadiusDamage", A_RadiusDamage, nullptr}, // 92
    {"A_NoiseAlert", A_NoiseAlert, nullptr}, // 93
    {"A_HealChase", A_HealChase, nullptr}, // 94
    {"A_SeekTracer", A_SeekTracer, nullptr}, // 95
    {"A_FindTracer", A_FindTracer, nullptr}, // 96
    {"A_ClearTracer", A_ClearTracer, nullptr}, // 97
    {"A_JumpIfHealthBelow", A_JumpIfHealthBelow, nullptr}, // 98
    {"A_JumpIfTargetInSight", A_JumpIfTargetInSight, nullptr}, // 99
    {"A_JumpIfTargetCloser", A_JumpIfTargetCloser, nullptr}, // 100
    {"A_JumpIfTracerInSight", A_JumpIfTracerInSight, nullptr}, // 101
    {"A_JumpIfTracerCloser", A_JumpIfTracerCloser, nullptr}, // 102
    {"A_JumpIfFlagsSet", A_JumpIfFlagsSet, nullptr}, // 103
    {"A_AddFlags", A_AddFlags, nullptr}, // 104
    {"A_RemoveFlags", A_RemoveFlags, nullptr}, // 105
    {"A_WeaponProjectile", nullptr, A_WeaponProjectile}, // 106
    {"A_WeaponBulletAttack", nullptr, A_WeaponBulletAttack}, // 107
    {"A_WeaponMeleeAttack", nullptr, A_WeaponMeleeAttack}, // 108
    {"A_WeaponSound", nullptr, A_WeaponSound}, // 109
    {"A_WeaponAlert", nullptr, A_WeaponAlert}, // 110
    {"A_WeaponJump", nullptr, A_WeaponJump}, // 111
    {"A_ConsumeAmmo", nullptr, A_ConsumeAmmo}, // 112
    {"A_CheckAmmo", nullptr, A_CheckAmmo}, // 113
    {"A_RefireTo", nullptr, A_RefireTo}, // 114
    {"A_GunFlashTo", nullptr, A_GunFlashTo}, // 115
};

// Gives the number of the action called name, or -1 when there is none. Case and a leading A_ make
// no difference: A_Punch, a_punch and Punch all give 7. The empty action 0 is never an answer, so
// the sign alone tells a caller whether the name was known. The search is linear and compares
// strings row by row.
int P_ActionByName(const char *name)
{
    // A null name counts as unknown, and strncasecmp must not be handed a null pointer.
    if (!name)
    {
        return -1;
    }
    // Takes off one A_ in either case, so that both spellings reach the loop in the same form:
    // a_light0 becomes light0, while Light0 stays as it is. strncasecmp stops at the end of a
    // shorter string, so a name of one letter is not read past its terminator.
    const char *bare = (strncasecmp(name, "A_", 2) == 0) ? name + 2 : name;
    // Starts at 1 because the name in row 0 is null and the step of two characters below would be
    // applied to it. For the same reason every later row needs a name.
    for (int i = 1; i < NUMACTIONS; ++i)
    {
        // Steps over the A_ of the table's name, which works only while each name begins with that
        // prefix. The whole remainder must match: Light finds nothing, and FireShotgun gives 10
        // without being taken for FireShotgun2 in row 11.
        if (strcasecmp(actiondefs[i].name + 2, bare) == 0)
        {
            return i;
        }
    }
    // Also reached by the text A_ alone, whose remainder is empty and equals no action's name.
    return -1;
}
