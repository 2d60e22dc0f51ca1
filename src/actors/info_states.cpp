// The built-in states: the animation and behaviour steps of every thing and
// weapon sprite.  Row 0 is the null state.  Each row: sprite, frame (0x8000
// = full bright), tics (-1 = for ever), action, next state; the comment
// names the sequence the row belongs to.  Start-up copies the table into the
// growable states.
#include "actors/p_deh.h"

// Rows give the leading fields; the rest start at zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace
{
constexpr int BRIGHT = 0x8000; // frame bit: drawn full bright
} // namespace

state_t original_states[NUM_ORIGINAL_STATES] = {
    /*    0 */ {SPR_TROO, 0, -1, ACT_NULL, 0}, // null NULL
    /*    1 */ {SPR_PUNG, 0, 0, ACT_Light0, 0}, // weapons LIGHTDONE
    /*    2 */ {SPR_PUNG, 0, 1, ACT_WeaponReady, 2}, // weapons PUNCH
    /*    3 */ {SPR_PUNG, 0, 1, ACT_Lower, 3}, // weapons PUNCHDOWN
    /*    4 */ {SPR_PUNG, 0, 1, ACT_Raise, 4}, // weapons PUNCHUP
    /*    5 */ {SPR_PUNG, 1, 4, ACT_NULL, 6}, // weapons PUNCH1
    /*    6 */ {SPR_PUNG, 2, 4, ACT_Punch, 7}, // weapons
    /*    7 */ {SPR_PUNG, 3, 5, ACT_NULL, 8}, // weapons
    /*    8 */ {SPR_PUNG, 2, 4, ACT_NULL, 9}, // weapons
    /*    9 */ {SPR_PUNG, 1, 5, ACT_ReFire, 2}, // weapons
    /*   10 */ {SPR_PISG, 0, 1, ACT_WeaponReady, 10}, // weapons PISTOL
    /*   11 */ {SPR_PISG, 0, 1, ACT_Lower, 11}, // weapons PISTOLDOWN
    /*   12 */ {SPR_PISG, 0, 1, ACT_Raise, 12}, // weapons PISTOLUP
    /*   13 */ {SPR_PISG, 0, 4, ACT_NULL, 14}, // weapons PISTOL1
    /*   14 */ {SPR_PISG, 1, 6, ACT_FirePistol, 15}, // weapons
    /*   15 */ {SPR_PISG, 2, 4, ACT_NULL, 16}, // weapons
    /*   16 */ {SPR_PISG, 1, 5, ACT_ReFire, 10}, // weapons
    /*   17 */ {SPR_PISF, BRIGHT | 0, 7, ACT_Light1, 1}, // weapons PISTOLFLASH
    /*   18 */ {SPR_SHTG, 0, 1, ACT_WeaponReady, 18}, // weapons SGUN
    /*   19 */ {SPR_SHTG, 0, 1, ACT_Lower, 19}, // weapons SGUNDOWN
    /*   20 */ {SPR_SHTG, 0, 1, ACT_Raise, 20}, // weapons SGUNUP
    /*   21 */ {SPR_SHTG, 0, 3, ACT_NULL, 22}, // weapons SGUN1
    /*   22 */ {SPR_SHTG, 0, 7, ACT_FireShotgun, 23}, // weapons
    /*   23 */ {SPR_SHTG, 1, 5, ACT_NULL, 24}, // weapons
    /*   24 */ {SPR_SHTG, 2, 5, ACT_NULL, 25}, // weapons
    /*   25 */ {SPR_SHTG, 3, 4, ACT_NULL, 26}, // weapons
    /*   26 */ {SPR_SHTG, 2, 5, ACT_NULL, 27}, // weapons
    /*   27 */ {SPR_SHTG, 1, 5, ACT_NULL, 28}, // weapons
    /*   28 */ {SPR_SHTG, 0, 3, ACT_NULL, 29}, // weapons
    /*   29 */ {SPR_SHTG, 0, 7, ACT_ReFire, 18}, // weapons
    /*   30 */ {SPR_SHTF, BRIGHT | 0, 4, ACT_Light1, 31}, // weapons SGUNFLASH1
    /*   31 */ {SPR_SHTF, BRIGHT | 1, 3, ACT_Light2, 1}, // weapons
    /*   32 */ {SPR_SHT2, 0, 1, ACT_WeaponReady, 32}, // weapons DSGUN
    /*   33 */ {SPR_SHT2, 0, 1, ACT_Lower, 33}, // weapons DSGUNDOWN
    /*   34 */ {SPR_SHT2, 0, 1, ACT_Raise, 34}, // weapons DSGUNUP
    /*   35 */ {SPR_SHT2, 0, 3, ACT_NULL, 36}, // weapons DSGUN1
    /*   36 */ {SPR_SHT2, 0, 7, ACT_FireShotgun2, 37}, // weapons
    /*   37 */ {SPR_SHT2, 1, 7, ACT_NULL, 38}, // weapons
    /*   38 */ {SPR_SHT2, 2, 7, ACT_CheckReload, 39}, // weapons
    /*   39 */ {SPR_SHT2, 3, 7, ACT_OpenShotgun2, 40}, // weapons
    /*   40 */ {SPR_SHT2, 4, 7, ACT_NULL, 41}, // weapons
    /*   41 */ {SPR_SHT2, 5, 7, ACT_LoadShotgun2, 42}, // weapons
    /*   42 */ {SPR_SHT2, 6, 6, ACT_NULL, 43}, // weapons
    /*   43 */ {SPR_SHT2, 7, 6, ACT_CloseShotgun2, 44}, // weapons
    /*   44 */ {SPR_SHT2, 0, 5, ACT_ReFire, 32}, // weapons
    /*   45 */ {SPR_SHT2, 1, 7, ACT_NULL, 46}, // weapons DSNR1
    /*   46 */ {SPR_SHT2, 0, 3, ACT_NULL, 33}, // weapons
    /*   47 */ {SPR_SHT2, BRIGHT | 8, 5, ACT_Light1, 48}, // weapons DSGUNFLASH1
    /*   48 */ {SPR_SHT2, BRIGHT | 9, 4, ACT_Light2, 1}, // weapons
    /*   49 */ {SPR_CHGG, 0, 1, ACT_WeaponReady, 49}, // weapons CHAIN
    /*   50 */ {SPR_CHGG, 0, 1, ACT_Lower, 50}, // weapons CHAINDOWN
    /*   51 */ {SPR_CHGG, 0, 1, ACT_Raise, 51}, // weapons CHAINUP
    /*   52 */ {SPR_CHGG, 0, 4, ACT_FireCGun, 53}, // weapons CHAIN1
    /*   53 */ {SPR_CHGG, 1, 4, ACT_FireCGun, 54}, // weapons
    /*   54 */ {SPR_CHGG, 1, 0, ACT_ReFire, 49}, // weapons
    /*   55 */ {SPR_CHGF, BRIGHT | 0, 5, ACT_Light1, 1}, // weapons CHAINFLASH1
    /*   56 */ {SPR_CHGF, BRIGHT | 1, 5, ACT_Light2, 1}, // weapons
    /*   57 */ {SPR_MISG, 0, 1, ACT_WeaponReady, 57}, // weapons MISSILE
    /*   58 */ {SPR_MISG, 0, 1, ACT_Lower, 58}, // weapons MISSILEDOWN
    /*   59 */ {SPR_MISG, 0, 1, ACT_Raise, 59}, // weapons MISSILEUP
    /*   60 */ {SPR_MISG, 1, 8, ACT_GunFlash, 61}, // weapons MISSILE1
    /*   61 */ {SPR_MISG, 1, 12, ACT_FireMissile, 62}, // weapons
    /*   62 */ {SPR_MISG, 1, 0, ACT_ReFire, 57}, // weapons
    /*   63 */ {SPR_MISF, BRIGHT | 0, 3, ACT_Light1, 64}, // weapons MISSILEFLASH1
    /*   64 */ {SPR_MISF, BRIGHT | 1, 4, ACT_NULL, 65}, // weapons
    /*   65 */ {SPR_MISF, BRIGHT | 2, 4, ACT_Light2, 66}, // weapons
    /*   66 */ {SPR_MISF, BRIGHT | 3, 4, ACT_Light2, 1}, // weapons
    /*   67 */ {SPR_SAWG, 2, 4, ACT_WeaponReady, 68}, // weapons SAW
    /*   68 */ {SPR_SAWG, 3, 4, ACT_WeaponReady, 67}, // weapons
    /*   69 */ {SPR_SAWG, 2, 1, ACT_Lower, 69}, // weapons SAWDOWN
    /*   70 */ {SPR_SAWG, 2, 1, ACT_Raise, 70}, // weapons SAWUP
    /*   71 */ {SPR_SAWG, 0, 4, ACT_Saw, 72}, // weapons SAW1
    /*   72 */ {SPR_SAWG, 1, 4, ACT_Saw, 73}, // weapons
    /*   73 */ {SPR_SAWG, 1, 0, ACT_ReFire, 67}, // weapons
    /*   74 */ {SPR_PLSG, 0, 1, ACT_WeaponReady, 74}, // weapons PLASMA
    /*   75 */ {SPR_PLSG, 0, 1, ACT_Lower, 75}, // weapons PLASMADOWN
    /*   76 */ {SPR_PLSG, 0, 1, ACT_Raise, 76}, // weapons PLASMAUP
    /*   77 */ {SPR_PLSG, 0, 3, ACT_FirePlasma, 78}, // weapons PLASMA1
    /*   78 */ {SPR_PLSG, 1, 20, ACT_ReFire, 74}, // weapons
    /*   79 */ {SPR_PLSF, BRIGHT | 0, 4, ACT_Light1, 1}, // weapons PLASMAFLASH1
    /*   80 */ {SPR_PLSF, BRIGHT | 1, 4, ACT_Light1, 1}, // weapons
    /*   81 */ {SPR_BFGG, 0, 1, ACT_WeaponReady, 81}, // weapons BFG
    /*   82 */ {SPR_BFGG, 0, 1, ACT_Lower, 82}, // weapons BFGDOWN
    /*   83 */ {SPR_BFGG, 0, 1, ACT_Raise, 83}, // weapons BFGUP
    /*   84 */ {SPR_BFGG, 0, 20, ACT_BFGsound, 85}, // weapons BFG1
    /*   85 */ {SPR_BFGG, 1, 10, ACT_GunFlash, 86}, // weapons
    /*   86 */ {SPR_BFGG, 1, 10, ACT_FireBFG, 87}, // weapons
    /*   87 */ {SPR_BFGG, 1, 20, ACT_ReFire, 81}, // weapons
    /*   88 */ {SPR_BFGF, BRIGHT | 0, 11, ACT_Light1, 89}, // weapons BFGFLASH1
    /*   89 */ {SPR_BFGF, BRIGHT | 1, 6, ACT_Light2, 1}, // weapons
    /*   90 */ {SPR_BLUD, 2, 8, ACT_NULL, 91}, // blood BLOOD
    /*   91 */ {SPR_BLUD, 1, 8, ACT_NULL, 92}, // blood
    /*   92 */ {SPR_BLUD, 0, 8, ACT_NULL, 0}, // blood
    /*   93 */ {SPR_PUFF, BRIGHT | 0, 4, ACT_NULL, 94}, // puff PUFF
    /*   94 */ {SPR_PUFF, 1, 4, ACT_NULL, 95}, // puff
    /*   95 */ {SPR_PUFF, 2, 4, ACT_NULL, 96}, // puff
    /*   96 */ {SPR_PUFF, 3, 4, ACT_NULL, 0}, // puff
    /*   97 */ {SPR_BAL1, BRIGHT | 0, 4, ACT_NULL, 98}, // troopshot TBALL
    /*   98 */ {SPR_BAL1, BRIGHT | 1, 4, ACT_NULL, 97}, // troopshot
    /*   99 */ {SPR_BAL1, BRIGHT | 2, 6, ACT_NULL, 100}, // troopshot TBALLX
    /*  100 */ {SPR_BAL1, BRIGHT | 3, 6, ACT_NULL, 101}, // troopshot
    /*  101 */ {SPR_BAL1, BRIGHT | 4, 6, ACT_NULL, 0}, // troopshot
    /*  102 */ {SPR_BAL2, BRIGHT | 0, 4, ACT_NULL, 103}, // headshot RBALL
    /*  103 */ {SPR_BAL2, BRIGHT | 1, 4, ACT_NULL, 102}, // headshot
    /*  104 */ {SPR_BAL2, BRIGHT | 2, 6, ACT_NULL, 105}, // headshot RBALLX
    /*  105 */ {SPR_BAL2, BRIGHT | 3, 6, ACT_NULL, 106}, // headshot
    /*  106 */ {SPR_BAL2, BRIGHT | 4, 6, ACT_NULL, 0}, // headshot
    /*  107 */ {SPR_PLSS, BRIGHT | 0, 6, ACT_NULL, 108}, // plasmaball PLASBALL
    /*  108 */ {SPR_PLSS, BRIGHT | 1, 6, ACT_NULL, 107}, // plasmaball
    /*  109 */ {SPR_PLSE, BRIGHT | 0, 4, ACT_NULL, 110}, // plasmaball PLASBALLX
    /*  110 */ {SPR_PLSE, BRIGHT | 1, 4, ACT_NULL, 111}, // plasmaball
    /*  111 */ {SPR_PLSE, BRIGHT | 2, 4, ACT_NULL, 112}, // plasmaball
    /*  112 */ {SPR_PLSE, BRIGHT | 3, 4, ACT_NULL, 113}, // plasmaball
    /*  113 */ {SPR_PLSE, BRIGHT | 4, 4, ACT_NULL, 0}, // plasmaball
    /*  114 */ {SPR_MISL, BRIGHT | 0, 1, ACT_NULL, 114}, // rocket ROCKET
    /*  115 */ {SPR_MISL, BRIGHT | 1, 8, ACT_Explode, 116}, // rocket EXPLODE1
    /*  116 */ {SPR_MISL, BRIGHT | 2, 6, ACT_NULL, 117}, // rocket
    /*  117 */ {SPR_MISL, BRIGHT | 3, 4, ACT_NULL, 0}, // rocket
    /*  118 */ {SPR_BFS1, BRIGHT | 0, 4, ACT_NULL, 119}, // bfgshot BFGSHOT
    /*  119 */ {SPR_BFS1, BRIGHT | 1, 4, ACT_NULL, 118}, // bfgshot
    /*  120 */ {SPR_BFE1, BRIGHT | 0, 8, ACT_NULL, 121}, // bfgshot BFGLAND
    /*  121 */ {SPR_BFE1, BRIGHT | 1, 8, ACT_NULL, 122}, // bfgshot
    /*  122 */ {SPR_BFE1, BRIGHT | 2, 8, ACT_BFGSpray, 123}, // bfgshot
    /*  123 */ {SPR_BFE1, BRIGHT | 3, 8, ACT_NULL, 124}, // bfgshot
    /*  124 */ {SPR_BFE1, BRIGHT | 4, 8, ACT_NULL, 125}, // bfgshot
    /*  125 */ {SPR_BFE1, BRIGHT | 5, 8, ACT_NULL, 0}, // bfgshot
    /*  126 */ {SPR_BFE2, BRIGHT | 0, 8, ACT_NULL, 127}, // bfgexp BFGEXP
    /*  127 */ {SPR_BFE2, BRIGHT | 1, 8, ACT_NULL, 128}, // bfgexp
    /*  128 */ {SPR_BFE2, BRIGHT | 2, 8, ACT_NULL, 129}, // bfgexp
    /*  129 */ {SPR_BFE2, BRIGHT | 3, 8, ACT_NULL, 0}, // bfgexp
    /*  130 */ {SPR_TFOG, BRIGHT | 0, 6, ACT_NULL, 131}, // tfog TFOG
    /*  131 */ {SPR_TFOG, BRIGHT | 1, 6, ACT_NULL, 132}, // tfog
    /*  132 */ {SPR_TFOG, BRIGHT | 0, 6, ACT_NULL, 133}, // tfog
    /*  133 */ {SPR_TFOG, BRIGHT | 1, 6, ACT_NULL, 134}, // tfog
    /*  134 */ {SPR_TFOG, BRIGHT | 2, 6, ACT_NULL, 135}, // tfog
    /*  135 */ {SPR_TFOG, BRIGHT | 3, 6, ACT_NULL, 136}, // tfog
    /*  136 */ {SPR_TFOG, BRIGHT | 4, 6, ACT_NULL, 137}, // tfog
    /*  137 */ {SPR_TFOG, BRIGHT | 5, 6, ACT_NULL, 138}, // tfog
    /*  138 */ {SPR_TFOG, BRIGHT | 6, 6, ACT_NULL, 139}, // tfog
    /*  139 */ {SPR_TFOG, BRIGHT | 7, 6, ACT_NULL, 140}, // tfog
    /*  140 */ {SPR_TFOG, BRIGHT | 8, 6, ACT_NULL, 141}, // tfog
    /*  141 */ {SPR_TFOG, BRIGHT | 9, 6, ACT_NULL, 0}, // tfog
    /*  142 */ {SPR_IFOG, BRIGHT | 0, 6, ACT_NULL, 143}, // ifog IFOG
    /*  143 */ {SPR_IFOG, BRIGHT | 1, 6, ACT_NULL, 144}, // ifog
    /*  144 */ {SPR_IFOG, BRIGHT | 0, 6, ACT_NULL, 145}, // ifog
    /*  145 */ {SPR_IFOG, BRIGHT | 1, 6, ACT_NULL, 146}, // ifog
    /*  146 */ {SPR_IFOG, BRIGHT | 2, 6, ACT_NULL, 147}, // ifog
    /*  147 */ {SPR_IFOG, BRIGHT | 3, 6, ACT_NULL, 148}, // ifog
    /*  148 */ {SPR_IFOG, BRIGHT | 4, 6, ACT_NULL, 0}, // ifog
    /*  149 */ {SPR_PLAY, 0, -1, ACT_NULL, 149}, // player PLAY
    /*  150 */ {SPR_PLAY, 0, 4, ACT_NULL, 151}, // player PLAY_RUN
    /*  151 */ {SPR_PLAY, 1, 4, ACT_NULL, 152}, // player
    /*  152 */ {SPR_PLAY, 2, 4, ACT_NULL, 153}, // player
    /*  153 */ {SPR_PLAY, 3, 4, ACT_NULL, 150}, // player
    /*  154 */ {SPR_PLAY, 4, 12, ACT_NULL, 149}, // player PLAY_ATK1
    /*  155 */ {SPR_PLAY, BRIGHT | 5, 6, ACT_NULL, 154}, // player PLAY_ATK2
    /*  156 */ {SPR_PLAY, 6, 4, ACT_NULL, 157}, // player PLAY_PAIN
    /*  157 */ {SPR_PLAY, 6, 4, ACT_Pain, 149}, // player
    /*  158 */ {SPR_PLAY, 7, 10, ACT_NULL, 159}, // player PLAY_DIE
    /*  159 */ {SPR_PLAY, 8, 10, ACT_PlayerScream, 160}, // player
    /*  160 */ {SPR_PLAY, 9, 10, ACT_Fall, 161}, // player
    /*  161 */ {SPR_PLAY, 10, 10, ACT_NULL, 162}, // player
    /*  162 */ {SPR_PLAY, 11, 10, ACT_NULL, 163}, // player
    /*  163 */ {SPR_PLAY, 12, 10, ACT_NULL, 164}, // player
    /*  164 */ {SPR_PLAY, 13, -1, ACT_NULL, 164}, // player
    /*  165 */ {SPR_PLAY, 14, 5, ACT_NULL, 166}, // player PLAY_XDIE
    /*  166 */ {SPR_PLAY, 15, 5, ACT_XScream, 167}, // player
    /*  167 */ {SPR_PLAY, 16, 5, ACT_Fall, 168}, // player
    /*  168 */ {SPR_PLAY, 17, 5, ACT_NULL, 169}, // player
    /*  169 */ {SPR_PLAY, 18, 5, ACT_NULL, 170}, // player
    /*  170 */ {SPR_PLAY, 19, 5, ACT_NULL, 171}, // player
    /*  171 */ {SPR_PLAY, 20, 5, ACT_NULL, 172}, // player
    /*  172 */ {SPR_PLAY, 21, 5, ACT_NULL, 173}, // player
    /*  173 */ {SPR_PLAY, 22, -1, ACT_NULL, 173}, // player
    /*  174 */ {SPR_POSS, 0, 10, ACT_Look, 175}, // zombie POSS_STND
    /*  175 */ {SPR_POSS, 1, 10, ACT_Look, 174}, // zombie
    /*  176 */ {SPR_POSS, 0, 4, ACT_Chase, 177}, // zombie POSS_RUN
    /*  177 */ {SPR_POSS, 0, 4, ACT_Chase, 178}, // zombie
    /*  178 */ {SPR_POSS, 1, 4, ACT_Chase, 179}, // zombie
    /*  179 */ {SPR_POSS, 1, 4, ACT_Chase, 180}, // zombie
    /*  180 */ {SPR_POSS, 2, 4, ACT_Chase, 181}, // zombie
    /*  181 */ {SPR_POSS, 2, 4, ACT_Chase, 182}, // zombie
    /*  182 */ {SPR_POSS, 3, 4, ACT_Chase, 183}, // zombie
    /*  183 */ {SPR_POSS, 3, 4, ACT_Chase, 176}, // zombie
    /*  184 */ {SPR_POSS, 4, 10, ACT_FaceTarget, 185}, // zombie POSS_ATK
    /*  185 */ {SPR_POSS, 5, 8, ACT_PosAttack, 186}, // zombie
    /*  186 */ {SPR_POSS, 4, 8, ACT_NULL, 176}, // zombie
    /*  187 */ {SPR_POSS, 6, 3, ACT_NULL, 188}, // zombie POSS_PAIN
    /*  188 */ {SPR_POSS, 6, 3, ACT_Pain, 176}, // zombie
    /*  189 */ {SPR_POSS, 7, 5, ACT_NULL, 190}, // zombie POSS_DIE
    /*  190 */ {SPR_POSS, 8, 5, ACT_Scream, 191}, // zombie
    /*  191 */ {SPR_POSS, 9, 5, ACT_Fall, 192}, // zombie
    /*  192 */ {SPR_POSS, 10, 5, ACT_NULL, 193}, // zombie
    /*  193 */ {SPR_POSS, 11, -1, ACT_NULL, 193}, // zombie
    /*  194 */ {SPR_POSS, 12, 5, ACT_NULL, 195}, // zombie POSS_XDIE
    /*  195 */ {SPR_POSS, 13, 5, ACT_XScream, 196}, // zombie
    /*  196 */ {SPR_POSS, 14, 5, ACT_Fall, 197}, // zombie
    /*  197 */ {SPR_POSS, 15, 5, ACT_NULL, 198}, // zombie
    /*  198 */ {SPR_POSS, 16, 5, ACT_NULL, 199}, // zombie
    /*  199 */ {SPR_POSS, 17, 5, ACT_NULL, 200}, // zombie
    /*  200 */ {SPR_POSS, 18, 5, ACT_NULL, 201}, // zombie
    /*  201 */ {SPR_POSS, 19, 5, ACT_NULL, 202}, // zombie
    /*  202 */ {SPR_POSS, 20, -1, ACT_NULL, 202}, // zombie
    /*  203 */ {SPR_POSS, 10, 5, ACT_NULL, 204}, // zombie POSS_RAISE
    /*  204 */ {SPR_POSS, 9, 5, ACT_NULL, 205}, // zombie
    /*  205 */ {SPR_POSS, 8, 5, ACT_NULL, 206}, // zombie
    /*  206 */ {SPR_POSS, 7, 5, ACT_NULL, 176}, // zombie
    /*  207 */ {SPR_TROO, 0, 10, ACT_Look, 208}, // troop TROO_STND
    /*  208 */ {SPR_TROO, 1, 10, ACT_Look, 207}, // troop
    /*  209 */ {SPR_TROO, 0, 3, ACT_Chase, 210}, // troop TROO_RUN
    /*  210 */ {SPR_TROO, 0, 3, ACT_Chase, 211}, // troop
    /*  211 */ {SPR_TROO, 1, 3, ACT_Chase, 212}, // troop
    /*  212 */ {SPR_TROO, 1, 3, ACT_Chase, 213}, // troop
    /*  213 */ {SPR_TROO, 2, 3, ACT_Chase, 214}, // troop
    /*  214 */ {SPR_TROO, 2, 3, ACT_Chase, 215}, // troop
    /*  215 */ {SPR_TROO, 3, 3, ACT_Chase, 216}, // troop
    /*  216 */ {SPR_TROO, 3, 3, ACT_Chase, 209}, // troop
    /*  217 */ {SPR_TROO, 4, 8, ACT_FaceTarget, 218}, // troop TROO_ATK
    /*  218 */ {SPR_TROO, 5, 8, ACT_FaceTarget, 219}, // troop
    /*  219 */ {SPR_TROO, 6, 6, ACT_TroopAttack, 209}, // troop
    /*  220 */ {SPR_TROO, 7, 2, ACT_NULL, 221}, // troop TROO_PAIN
    /*  221 */ {SPR_TROO, 7, 2, ACT_Pain, 209}, // troop
    /*  222 */ {SPR_TROO, 8, 8, ACT_NULL, 223}, // troop TROO_DIE
    /*  223 */ {SPR_TROO, 9, 8, ACT_Scream, 224}, // troop
    /*  224 */ {SPR_TROO, 10, 8, ACT_NULL, 225}, // troop
    /*  225 */ {SPR_TROO, 11, 8, ACT_Fall, 226}, // troop
    /*  226 */ {SPR_TROO, 12, -1, ACT_NULL, 226}, // troop
    /*  227 */ {SPR_TROO, 13, 5, ACT_NULL, 228}, // troop TROO_XDIE
    /*  228 */ {SPR_TROO, 14, 5, ACT_XScream, 229}, // troop
    /*  229 */ {SPR_TROO, 15, 5, ACT_NULL, 230}, // troop
    /*  230 */ {SPR_TROO, 16, 5, ACT_Fall, 231}, // troop
    /*  231 */ {SPR_TROO, 17, 5, ACT_NULL, 232}, // troop
    /*  232 */ {SPR_TROO, 18, 5, ACT_NULL, 233}, // troop
    /*  233 */ {SPR_TROO, 19, 5, ACT_NULL, 234}, // troop
    /*  234 */ {SPR_TROO, 20, -1, ACT_NULL, 234}, // troop
    /*  235 */ {SPR_TROO, 12, 8, ACT_NULL, 236}, // troop TROO_RAISE
    /*  236 */ {SPR_TROO, 11, 8, ACT_NULL, 237}, // troop
    /*  237 */ {SPR_TROO, 10, 8, ACT_NULL, 238}, // troop
    /*  238 */ {SPR_TROO, 9, 8, ACT_NULL, 239}, // troop
    /*  239 */ {SPR_TROO, 8, 8, ACT_NULL, 209}, // troop
    /*  240 */ {SPR_VILE, 0, 10, ACT_Look, 241}, // vile VILE_STND
    /*  241 */ {SPR_VILE, 1, 10, ACT_Look, 240}, // vile
    /*  242 */ {SPR_VILE, 0, 2, ACT_VileChase, 243}, // vile VILE_RUN
    /*  243 */ {SPR_VILE, 0, 2, ACT_VileChase, 244}, // vile
    /*  244 */ {SPR_VILE, 1, 2, ACT_VileChase, 245}, // vile
    /*  245 */ {SPR_VILE, 1, 2, ACT_VileChase, 246}, // vile
    /*  246 */ {SPR_VILE, 2, 2, ACT_VileChase, 247}, // vile
    /*  247 */ {SPR_VILE, 2, 2, ACT_VileChase, 248}, // vile
    /*  248 */ {SPR_VILE, 3, 2, ACT_VileChase, 249}, // vile
    /*  249 */ {SPR_VILE, 3, 2, ACT_VileChase, 250}, // vile
    /*  250 */ {SPR_VILE, 4, 2, ACT_VileChase, 251}, // vile
    /*  251 */ {SPR_VILE, 4, 2, ACT_VileChase, 252}, // vile
    /*  252 */ {SPR_VILE, 5, 2, ACT_VileChase, 253}, // vile
    /*  253 */ {SPR_VILE, 5, 2, ACT_VileChase, 242}, // vile
    /*  254 */ {SPR_VILE, BRIGHT | 6, 0, ACT_VileStart, 255}, // vile VILE_ATK
    /*  255 */ {SPR_VILE, BRIGHT | 6, 10, ACT_FaceTarget, 256}, // vile
    /*  256 */ {SPR_VILE, BRIGHT | 7, 8, ACT_VileTarget, 257}, // vile
    /*  257 */ {SPR_VILE, BRIGHT | 8, 8, ACT_FaceTarget, 258}, // vile
    /*  258 */ {SPR_VILE, BRIGHT | 9, 8, ACT_FaceTarget, 259}, // vile
    /*  259 */ {SPR_VILE, BRIGHT | 10, 8, ACT_FaceTarget, 260}, // vile
    /*  260 */ {SPR_VILE, BRIGHT | 11, 8, ACT_FaceTarget, 261}, // vile
    /*  261 */ {SPR_VILE, BRIGHT | 12, 8, ACT_FaceTarget, 262}, // vile
    /*  262 */ {SPR_VILE, BRIGHT | 13, 8, ACT_VileAttack, 263}, // vile
    /*  263 */ {SPR_VILE, BRIGHT | 14, 20, ACT_NULL, 242}, // vile
    /*  264 */ {SPR_VILE, 16, 5, ACT_NULL, 265}, // vile VILE_PAIN
    /*  265 */ {SPR_VILE, 16, 5, ACT_Pain, 242}, // vile
    /*  266 */ {SPR_VILE, BRIGHT | 26, 10, ACT_NULL, 267}, // vile VILE_HEAL
    /*  267 */ {SPR_VILE, BRIGHT | 27, 10, ACT_NULL, 268}, // vile
    /*  268 */ {SPR_VILE, BRIGHT | 28, 10, ACT_NULL, 242}, // vile
    /*  269 */ {SPR_VILE, 17, 7, ACT_NULL, 270}, // vile VILE_DIE
    /*  270 */ {SPR_VILE, 18, 7, ACT_Scream, 271}, // vile
    /*  271 */ {SPR_VILE, 19, 7, ACT_Fall, 272}, // vile
    /*  272 */ {SPR_VILE, 20, 7, ACT_NULL, 273}, // vile
    /*  273 */ {SPR_VILE, 21, 7, ACT_NULL, 274}, // vile
    /*  274 */ {SPR_VILE, 22, 7, ACT_NULL, 275}, // vile
    /*  275 */ {SPR_VILE, 23, 7, ACT_NULL, 276}, // vile
    /*  276 */ {SPR_VILE, 24, 7, ACT_NULL, 277}, // vile
    /*  277 */ {SPR_VILE, 25, -1, ACT_BossDeath, 277}, // vile
    /*  278 */ {SPR_FIRE, BRIGHT | 0, 2, ACT_StartFire, 279}, // fire FIRE
    /*  279 */ {SPR_FIRE, BRIGHT | 1, 2, ACT_Fire, 280}, // fire
    /*  280 */ {SPR_FIRE, BRIGHT | 0, 2, ACT_Fire, 281}, // fire
    /*  281 */ {SPR_FIRE, BRIGHT | 1, 2, ACT_Fire, 282}, // fire
    /*  282 */ {SPR_FIRE, BRIGHT | 2, 2, ACT_FireCrackle, 283}, // fire
    /*  283 */ {SPR_FIRE, BRIGHT | 1, 2, ACT_Fire, 284}, // fire
    /*  284 */ {SPR_FIRE, BRIGHT | 2, 2, ACT_Fire, 285}, // fire
    /*  285 */ {SPR_FIRE, BRIGHT | 1, 2, ACT_Fire, 286}, // fire
    /*  286 */ {SPR_FIRE, BRIGHT | 2, 2, ACT_Fire, 287}, // fire
    /*  287 */ {SPR_FIRE, BRIGHT | 3, 2, ACT_Fire, 288}, // fire
    /*  288 */ {SPR_FIRE, BRIGHT | 2, 2, ACT_Fire, 289}, // fire
    /*  289 */ {SPR_FIRE, BRIGHT | 3, 2, ACT_Fire, 290}, // fire
    /*  290 */ {SPR_FIRE, BRIGHT | 2, 2, ACT_FireCrackle, 291}, // fire
    /*  291 */ {SPR_FIRE, BRIGHT | 3, 2, ACT_Fire, 292}, // fire
    /*  292 */ {SPR_FIRE, BRIGHT | 4, 2, ACT_Fire, 293}, // fire
    /*  293 */ {SPR_FIRE, BRIGHT | 3, 2, ACT_Fire, 294}, // fire
    /*  294 */ {SPR_FIRE, BRIGHT | 4, 2, ACT_Fire, 295}, // fire
    /*  295 */ {SPR_FIRE, BRIGHT | 3, 2, ACT_Fire, 296}, // fire
    /*  296 */ {SPR_FIRE, BRIGHT | 4, 2, ACT_Fire, 297}, // fire
    /*  297 */ {SPR_FIRE, BRIGHT | 5, 2, ACT_Fire, 298}, // fire
    /*  298 */ {SPR_FIRE, BRIGHT | 4, 2, ACT_FireCrackle, 299}, // fire
    /*  299 */ {SPR_FIRE, BRIGHT | 5, 2, ACT_Fire, 300}, // fire
    /*  300 */ {SPR_FIRE, BRIGHT | 4, 2, ACT_Fire, 301}, // fire
    /*  301 */ {SPR_FIRE, BRIGHT | 5, 2, ACT_Fire, 302}, // fire
    /*  302 */ {SPR_FIRE, BRIGHT | 6, 2, ACT_Fire, 303}, // fire
    /*  303 */ {SPR_FIRE, BRIGHT | 7, 2, ACT_Fire, 304}, // fire
    /*  304 */ {SPR_FIRE, BRIGHT | 6, 2, ACT_Fire, 305}, // fire
    /*  305 */ {SPR_FIRE, BRIGHT | 7, 2, ACT_Fire, 306}, // fire
    /*  306 */ {SPR_FIRE, BRIGHT | 6, 2, ACT_FireCrackle, 307}, // fire
    /*  307 */ {SPR_FIRE, BRIGHT | 7, 2, ACT_Fire, 0}, // fire
    /*  308 */ {SPR_PUFF, 1, 4, ACT_NULL, 309}, // smoke SMOKE
    /*  309 */ {SPR_PUFF, 2, 4, ACT_NULL, 310}, // smoke
    /*  310 */ {SPR_PUFF, 1, 4, ACT_NULL, 311}, // smoke
    /*  311 */ {SPR_PUFF, 2, 4, ACT_NULL, 312}, // smoke
    /*  312 */ {SPR_PUFF, 3, 4, ACT_NULL, 0}, // smoke
    /*  313 */ {SPR_FATB, BRIGHT | 0, 2, ACT_Tracer, 314}, // tracer TRACER
    /*  314 */ {SPR_FATB, BRIGHT | 1, 2, ACT_Tracer, 313}, // tracer
    /*  315 */ {SPR_FBXP, BRIGHT | 0, 8, ACT_NULL, 316}, // tracer TRACEEXP
    /*  316 */ {SPR_FBXP, BRIGHT | 1, 6, ACT_NULL, 317}, // tracer
    /*  317 */ {SPR_FBXP, BRIGHT | 2, 4, ACT_NULL, 0}, // tracer
    /*  318 */ {SPR_SKEL, 0, 10, ACT_Look, 319}, // skel SKEL_STND
    /*  319 */ {SPR_SKEL, 1, 10, ACT_Look, 318}, // skel
    /*  320 */ {SPR_SKEL, 0, 2, ACT_Chase, 321}, // skel SKEL_RUN
    /*  321 */ {SPR_SKEL, 0, 2, ACT_Chase, 322}, // skel
    /*  322 */ {SPR_SKEL, 1, 2, ACT_Chase, 323}, // skel
    /*  323 */ {SPR_SKEL, 1, 2, ACT_Chase, 324}, // skel
    /*  324 */ {SPR_SKEL, 2, 2, ACT_Chase, 325}, // skel
    /*  325 */ {SPR_SKEL, 2, 2, ACT_Chase, 326}, // skel
    /*  326 */ {SPR_SKEL, 3, 2, ACT_Chase, 327}, // skel
    /*  327 */ {SPR_SKEL, 3, 2, ACT_Chase, 328}, // skel
    /*  328 */ {SPR_SKEL, 4, 2, ACT_Chase, 329}, // skel
    /*  329 */ {SPR_SKEL, 4, 2, ACT_Chase, 330}, // skel
    /*  330 */ {SPR_SKEL, 5, 2, ACT_Chase, 331}, // skel
    /*  331 */ {SPR_SKEL, 5, 2, ACT_Chase, 320}, // skel
    /*  332 */ {SPR_SKEL, 6, 0, ACT_FaceTarget, 333}, // skel SKEL_FIST
    /*  333 */ {SPR_SKEL, 6, 6, ACT_SkelWhoosh, 334}, // skel
    /*  334 */ {SPR_SKEL, 7, 6, ACT_FaceTarget, 335}, // skel
    /*  335 */ {SPR_SKEL, 8, 6, ACT_SkelFist, 320}, // skel
    /*  336 */ {SPR_SKEL, BRIGHT | 9, 0, ACT_FaceTarget, 337}, // skel SKEL_MISS
    /*  337 */ {SPR_SKEL, BRIGHT | 9, 10, ACT_FaceTarget, 338}, // skel
    /*  338 */ {SPR_SKEL, 10, 10, ACT_SkelMissile, 339}, // skel
    /*  339 */ {SPR_SKEL, 10, 10, ACT_FaceTarget, 320}, // skel
    /*  340 */ {SPR_SKEL, 11, 5, ACT_NULL, 341}, // skel SKEL_PAIN
    /*  341 */ {SPR_SKEL, 11, 5, ACT_Pain, 320}, // skel
    /*  342 */ {SPR_SKEL, 11, 7, ACT_NULL, 343}, // skel SKEL_DIE
    /*  343 */ {SPR_SKEL, 12, 7, ACT_NULL, 344}, // skel
    /*  344 */ {SPR_SKEL, 13, 7, ACT_Scream, 345}, // skel
    /*  345 */ {SPR_SKEL, 14, 7, ACT_Fall, 346}, // skel
    /*  346 */ {SPR_SKEL, 15, 7, ACT_NULL, 347}, // skel
    /*  347 */ {SPR_SKEL, 16, -1, ACT_NULL, 347}, // skel
    /*  348 */ {SPR_SKEL, 16, 5, ACT_NULL, 349}, // skel SKEL_RAISE
    /*  349 */ {SPR_SKEL, 15, 5, ACT_NULL, 350}, // skel
    /*  350 */ {SPR_SKEL, 14, 5, ACT_NULL, 351}, // skel
    /*  351 */ {SPR_SKEL, 13, 5, ACT_NULL, 352}, // skel
    /*  352 */ {SPR_SKEL, 12, 5, ACT_NULL, 353}, // skel
    /*  353 */ {SPR_SKEL, 11, 5, ACT_NULL, 320}, // skel
    /*  354 */ {SPR_MANF, BRIGHT | 0, 4, ACT_NULL, 355}, // fatshot FATSHOT
    /*  355 */ {SPR_MANF, BRIGHT | 1, 4, ACT_NULL, 354}, // fatshot
    /*  356 */ {SPR_MISL, BRIGHT | 1, 8, ACT_NULL, 357}, // fatshot FATSHOTX
    /*  357 */ {SPR_MISL, BRIGHT | 2, 6, ACT_NULL, 358}, // fatshot
    /*  358 */ {SPR_MISL, BRIGHT | 3, 4, ACT_NULL, 0}, // fatshot
    /*  359 */ {SPR_FATT, 0, 15, ACT_Look, 360}, // fatso FATT_STND
    /*  360 */ {SPR_FATT, 1, 15, ACT_Look, 359}, // fatso
    /*  361 */ {SPR_FATT, 0, 4, ACT_Chase, 362}, // fatso FATT_RUN
    /*  362 */ {SPR_FATT, 0, 4, ACT_Chase, 363}, // fatso
    /*  363 */ {SPR_FATT, 1, 4, ACT_Chase, 364}, // fatso
    /*  364 */ {SPR_FATT, 1, 4, ACT_Chase, 365}, // fatso
    /*  365 */ {SPR_FATT, 2, 4, ACT_Chase, 366}, // fatso
    /*  366 */ {SPR_FATT, 2, 4, ACT_Chase, 367}, // fatso
    /*  367 */ {SPR_FATT, 3, 4, ACT_Chase, 368}, // fatso
    /*  368 */ {SPR_FATT, 3, 4, ACT_Chase, 369}, // fatso
    /*  369 */ {SPR_FATT, 4, 4, ACT_Chase, 370}, // fatso
    /*  370 */ {SPR_FATT, 4, 4, ACT_Chase, 371}, // fatso
    /*  371 */ {SPR_FATT, 5, 4, ACT_Chase, 372}, // fatso
    /*  372 */ {SPR_FATT, 5, 4, ACT_Chase, 361}, // fatso
    /*  373 */ {SPR_FATT, 6, 20, ACT_FatRaise, 374}, // fatso FATT_ATK
    /*  374 */ {SPR_FATT, BRIGHT | 7, 10, ACT_FatAttack1, 375}, // fatso
    /*  375 */ {SPR_FATT, 8, 5, ACT_FaceTarget, 376}, // fatso
    /*  376 */ {SPR_FATT, 6, 5, ACT_FaceTarget, 377}, // fatso
    /*  377 */ {SPR_FATT, BRIGHT | 7, 10, ACT_FatAttack2, 378}, // fatso
    /*  378 */ {SPR_FATT, 8, 5, ACT_FaceTarget, 379}, // fatso
    /*  379 */ {SPR_FATT, 6, 5, ACT_FaceTarget, 380}, // fatso
    /*  380 */ {SPR_FATT, BRIGHT | 7, 10, ACT_FatAttack3, 381}, // fatso
    /*  381 */ {SPR_FATT, 8, 5, ACT_FaceTarget, 382}, // fatso
    /*  382 */ {SPR_FATT, 6, 5, ACT_FaceTarget, 361}, // fatso
    /*  383 */ {SPR_FATT, 9, 3, ACT_NULL, 384}, // fatso FATT_PAIN
    /*  384 */ {SPR_FATT, 9, 3, ACT_Pain, 361}, // fatso
    /*  385 */ {SPR_FATT, 10, 6, ACT_NULL, 386}, // fatso FATT_DIE
    /*  386 */ {SPR_FATT, 11, 6, ACT_Scream, 387}, // fatso
    /*  387 */ {SPR_FATT, 12, 6, ACT_Fall, 388}, // fatso
    /*  388 */ {SPR_FATT, 13, 6, ACT_NULL, 389}, // fatso
    /*  389 */ {SPR_FATT, 14, 6, ACT_NULL, 390}, // fatso
    /*  390 */ {SPR_FATT, 15, 6, ACT_NULL, 391}, // fatso
    /*  391 */ {SPR_FATT, 16, 6, ACT_NULL, 392}, // fatso
    /*  392 */ {SPR_FATT, 17, 6, ACT_NULL, 393}, // fatso
    /*  393 */ {SPR_FATT, 18, 6, ACT_NULL, 394}, // fatso
    /*  394 */ {SPR_FATT, 19, -1, ACT_BossDeath, 394}, // fatso
    /*  395 */ {SPR_FATT, 17, 5, ACT_NULL, 396}, // fatso FATT_RAISE
    /*  396 */ {SPR_FATT, 16, 5, ACT_NULL, 397}, // fatso
    /*  397 */ {SPR_FATT, 15, 5, ACT_NULL, 398}, // fatso
    /*  398 */ {SPR_FATT, 14, 5, ACT_NULL, 399}, // fatso
    /*  399 */ {SPR_FATT, 13, 5, ACT_NULL, 400}, // fatso
    /*  400 */ {SPR_FATT, 12, 5, ACT_NULL, 401}, // fatso
    /*  401 */ {SPR_FATT, 11, 5, ACT_NULL, 402}, // fatso
    /*  402 */ {SPR_FATT, 10, 5, ACT_NULL, 361}, // fatso
    /*  403 */ {SPR_BAL7, BRIGHT | 0, 4, ACT_NULL, 404}, // baronball BRBALL
    /*  404 */ {SPR_BAL7, BRIGHT | 1, 4, ACT_NULL, 403}, // baronball
    /*  405 */ {SPR_BAL7, BRIGHT | 2, 6, ACT_NULL, 406}, // baronball BRBALLX
    /*  406 */ {SPR_BAL7, BRIGHT | 3, 6, ACT_NULL, 407}, // baronball
    /*  407 */ {SPR_BAL7, BRIGHT | 4, 6, ACT_NULL, 0}, // baronball
    /*  408 */ {SPR_CPOS, 0, 10, ACT_Look, 409}, // cpos CPOS_STND
    /*  409 */ {SPR_CPOS, 1, 10, ACT_Look, 408}, // cpos
    /*  410 */ {SPR_CPOS, 0, 4, ACT_Chase, 411}, // cpos CPOS_RUN
    /*  411 */ {SPR_CPOS, 0, 4, ACT_Chase, 412}, // cpos
    /*  412 */ {SPR_CPOS, 1, 4, ACT_Chase, 413}, // cpos
    /*  413 */ {SPR_CPOS, 1, 4, ACT_Chase, 414}, // cpos
    /*  414 */ {SPR_CPOS, 2, 4, ACT_Chase, 415}, // cpos
    /*  415 */ {SPR_CPOS, 2, 4, ACT_Chase, 416}, // cpos
    /*  416 */ {SPR_CPOS, 3, 4, ACT_Chase, 417}, // cpos
    /*  417 */ {SPR_CPOS, 3, 4, ACT_Chase, 410}, // cpos
    /*  418 */ {SPR_CPOS, 4, 10, ACT_FaceTarget, 419}, // cpos CPOS_ATK
    /*  419 */ {SPR_CPOS, BRIGHT | 5, 4, ACT_CPosAttack, 420}, // cpos
    /*  420 */ {SPR_CPOS, BRIGHT | 4, 4, ACT_CPosAttack, 421}, // cpos
    /*  421 */ {SPR_CPOS, 5, 1, ACT_CPosRefire, 419}, // cpos
    /*  422 */ {SPR_CPOS, 6, 3, ACT_NULL, 423}, // cpos CPOS_PAIN
    /*  423 */ {SPR_CPOS, 6, 3, ACT_Pain, 410}, // cpos
    /*  424 */ {SPR_CPOS, 7, 5, ACT_NULL, 425}, // cpos CPOS_DIE
    /*  425 */ {SPR_CPOS, 8, 5, ACT_Scream, 426}, // cpos
    /*  426 */ {SPR_CPOS, 9, 5, ACT_Fall, 427}, // cpos
    /*  427 */ {SPR_CPOS, 10, 5, ACT_NULL, 428}, // cpos
    /*  428 */ {SPR_CPOS, 11, 5, ACT_NULL, 429}, // cpos
    /*  429 */ {SPR_CPOS, 12, 5, ACT_NULL, 430}, // cpos
    /*  430 */ {SPR_CPOS, 13, -1, ACT_NULL, 430}, // cpos
    /*  431 */ {SPR_CPOS, 14, 5, ACT_NULL, 432}, // cpos CPOS_XDIE
    /*  432 */ {SPR_CPOS, 15, 5, ACT_XScream, 433}, // cpos
    /*  433 */ {SPR_CPOS, 16, 5, ACT_Fall, 434}, // cpos
    /*  434 */ {SPR_CPOS, 17, 5, ACT_NULL, 435}, // cpos
    /*  435 */ {SPR_CPOS, 18, 5, ACT_NULL, 436}, // cpos
    /*  436 */ {SPR_CPOS, 19, -1, ACT_NULL, 436}, // cpos
    /*  437 */ {SPR_CPOS, 13, 5, ACT_NULL, 438}, // cpos CPOS_RAISE
    /*  438 */ {SPR_CPOS, 12, 5, ACT_NULL, 439}, // cpos
    /*  439 */ {SPR_CPOS, 11, 5, ACT_NULL, 440}, // cpos
    /*  440 */ {SPR_CPOS, 10, 5, ACT_NULL, 441}, // cpos
    /*  441 */ {SPR_CPOS, 9, 5, ACT_NULL, 442}, // cpos
    /*  442 */ {SPR_CPOS, 8, 5, ACT_NULL, 443}, // cpos
    /*  443 */ {SPR_CPOS, 7, 5, ACT_NULL, 410}, // cpos
    /*  444 */ {SPR_SKUL, BRIGHT | 0, 10, ACT_Look, 445}, // skull SKULL_STND
    /*  445 */ {SPR_SKUL, BRIGHT | 1, 10, ACT_Look, 444}, // skull
    /*  446 */ {SPR_SKUL, BRIGHT | 0, 6, ACT_Chase, 447}, // skull SKULL_RUN
    /*  447 */ {SPR_SKUL, BRIGHT | 1, 6, ACT_Chase, 446}, // skull
    /*  448 */ {SPR_SKUL, BRIGHT | 2, 10, ACT_FaceTarget, 449}, // skull SKULL_ATK
    /*  449 */ {SPR_SKUL, BRIGHT | 3, 4, ACT_SkullAttack, 450}, // skull
    /*  450 */ {SPR_SKUL, BRIGHT | 2, 4, ACT_NULL, 451}, // skull SKULL_ATK3
    /*  451 */ {SPR_SKUL, BRIGHT | 3, 4, ACT_NULL, 450}, // skull
    /*  452 */ {SPR_SKUL, BRIGHT | 4, 3, ACT_NULL, 453}, // skull SKULL_PAIN
    /*  453 */ {SPR_SKUL, BRIGHT | 4, 3, ACT_Pain, 446}, // skull
    /*  454 */ {SPR_SKUL, BRIGHT | 5, 6, ACT_NULL, 455}, // skull SKULL_DIE
    /*  455 */ {SPR_SKUL, BRIGHT | 6, 6, ACT_Scream, 456}, // skull
    /*  456 */ {SPR_SKUL, BRIGHT | 7, 6, ACT_NULL, 457}, // skull
    /*  457 */ {SPR_SKUL, BRIGHT | 8, 6, ACT_Fall, 458}, // skull
    /*  458 */ {SPR_SKUL, 9, 6, ACT_NULL, 459}, // skull
    /*  459 */ {SPR_SKUL, 10, 6, ACT_NULL, 0}, // skull
    /*  460 */ {SPR_PIRA, 0, -1, ACT_NULL, 460}, // pira PIRA_STND
    /*  461 */ {SPR_PIRA, 0, 6, ACT_NULL, 462}, // pira PIRA_DIE
    /*  462 */ {SPR_PIRA, 1, 6, ACT_NULL, 463}, // pira
    /*  463 */ {SPR_PIRA, 2, 6, ACT_Scream, 464}, // pira
    /*  464 */ {SPR_PIRA, 3, 6, ACT_NULL, 465}, // pira
    /*  465 */ {SPR_PIRA, 4, 6, ACT_NULL, 466}, // pira
    /*  466 */ {SPR_PIRA, 5, 6, ACT_NULL, 467}, // pira
    /*  467 */ {SPR_PIRA, 6, 6, ACT_NULL, 468}, // pira
    /*  468 */ {SPR_PIRA, 7, 6, ACT_NULL, 469}, // pira
    /*  469 */ {SPR_PIRA, 8, 6, ACT_NULL, 470}, // pira
    /*  470 */ {SPR_PIRA, 9, 6, ACT_NULL, 471}, // pira
    /*  471 */ {SPR_PIRA, 10, 6, ACT_PiraDie, 472}, // pira
    /*  472 */ {SPR_PIRA, 11, -1, ACT_NULL, 472}, // pira
    /*  473 */ {SPR_PIRA, 12, 4, ACT_NULL, 474}, // pira PIRA_PAIN
    /*  474 */ {SPR_PIRA, 12, 8, ACT_Pain, 460}, // pira
    /*  475 */ {SPR_SARG, 0, 10, ACT_Look, 476}, // sarg SARG_STND
    /*  476 */ {SPR_SARG, 1, 10, ACT_Look, 475}, // sarg
    /*  477 */ {SPR_SARG, 0, 2, ACT_Chase, 478}, // sarg SARG_RUN
    /*  478 */ {SPR_SARG, 0, 2, ACT_Chase, 479}, // sarg
    /*  479 */ {SPR_SARG, 1, 2, ACT_Chase, 480}, // sarg
    /*  480 */ {SPR_SARG, 1, 2, ACT_Chase, 481}, // sarg
    /*  481 */ {SPR_SARG, 2, 2, ACT_Chase, 482}, // sarg
    /*  482 */ {SPR_SARG, 2, 2, ACT_Chase, 483}, // sarg
    /*  483 */ {SPR_SARG, 3, 2, ACT_Chase, 484}, // sarg
    /*  484 */ {SPR_SARG, 3, 2, ACT_Chase, 477}, // sarg
    /*  485 */ {SPR_SARG, 4, 8, ACT_FaceTarget, 486}, // sarg SARG_ATK
    /*  486 */ {SPR_SARG, 5, 8, ACT_FaceTarget, 487}, // sarg
    /*  487 */ {SPR_SARG, 6, 8, ACT_SargAttack, 477}, // sarg
    /*  488 */ {SPR_SARG, 7, 2, ACT_NULL, 489}, // sarg SARG_PAIN
    /*  489 */ {SPR_SARG, 7, 2, ACT_Pain, 477}, // sarg
    /*  490 */ {SPR_SARG, 8, 8, ACT_NULL, 491}, // sarg SARG_DIE
    /*  491 */ {SPR_SARG, 9, 8, ACT_Scream, 492}, // sarg
    /*  492 */ {SPR_SARG, 10, 8, ACT_NULL, 493}, // sarg
    /*  493 */ {SPR_SARG, 11, 8, ACT_Fall, 494}, // sarg
    /*  494 */ {SPR_SARG, 12, 8, ACT_NULL, 495}, // sarg
    /*  495 */ {SPR_SARG, 13, -1, ACT_NULL, 495}, // sarg
    /*  496 */ {SPR_SARG, 13, 5, ACT_NULL, 497}, // sarg SARG_RAISE
    /*  497 */ {SPR_SARG, 12, 5, ACT_NULL, 498}, // sarg
    /*  498 */ {SPR_SARG, 11, 5, ACT_NULL, 499}, // sarg
    /*  499 */ {SPR_SARG, 10, 5, ACT_NULL, 500}, // sarg
    /*  500 */ {SPR_SARG, 9, 5, ACT_NULL, 501}, // sarg
    /*  501 */ {SPR_SARG, 8, 5, ACT_NULL, 477}, // sarg
    /*  502 */ {SPR_SPOS, 0, 10, ACT_Look, 503}, // shotguy SPOS_STND
    /*  503 */ {SPR_SPOS, 1, 10, ACT_Look, 502}, // shotguy
    /*  504 */ {SPR_SPOS, 0, 4, ACT_Chase, 505}, // shotguy SPOS_RUN
    /*  505 */ {SPR_SPOS, 0, 4, ACT_Chase, 506}, // shotguy
    /*  506 */ {SPR_SPOS, 1, 4, ACT_Chase, 507}, // shotguy
    /*  507 */ {SPR_SPOS, 1, 4, ACT_Chase, 508}, // shotguy
    /*  508 */ {SPR_SPOS, 2, 4, ACT_Chase, 509}, // shotguy
    /*  509 */ {SPR_SPOS, 2, 4, ACT_Chase, 510}, // shotguy
    /*  510 */ {SPR_SPOS, 3, 4, ACT_Chase, 511}, // shotguy
    /*  511 */ {SPR_SPOS, 3, 4, ACT_Chase, 504}, // shotguy
    /*  512 */ {SPR_SPOS, 4, 10, ACT_FaceTarget, 513}, // shotguy SPOS_ATK
    /*  513 */ {SPR_SPOS, BRIGHT | 5, 10, ACT_SPosAttack, 514}, // shotguy
    /*  514 */ {SPR_SPOS, 4, 10, ACT_NULL, 504}, // shotguy
    /*  515 */ {SPR_SPOS, 6, 3, ACT_NULL, 516}, // shotguy SPOS_PAIN
    /*  516 */ {SPR_SPOS, 6, 3, ACT_Pain, 504}, // shotguy
    /*  517 */ {SPR_SPOS, 7, 5, ACT_NULL, 518}, // shotguy SPOS_DIE
    /*  518 */ {SPR_SPOS, 8, 5, ACT_Scream, 519}, // shotguy
    /*  519 */ {SPR_SPOS, 9, 5, ACT_Fall, 520}, // shotguy
    /*  520 */ {SPR_SPOS, 10, 5, ACT_NULL, 521}, // shotguy
    /*  521 */ {SPR_SPOS, 11, -1, ACT_NULL, 521}, // shotguy
    /*  522 */ {SPR_SPOS, 12, 5, ACT_NULL, 523}, // shotguy SPOS_XDIE
    /*  523 */ {SPR_SPOS, 13, 5, ACT_XScream, 524}, // shotguy
    /*  524 */ {SPR_SPOS, 14, 5, ACT_Fall, 525}, // shotguy
    /*  525 */ {SPR_SPOS, 15, 5, ACT_NULL, 526}, // shotguy
    /*  526 */ {SPR_SPOS, 16, 5, ACT_NULL, 527}, // shotguy
    /*  527 */ {SPR_SPOS, 17, 5, ACT_NULL, 528}, // shotguy
    /*  528 */ {SPR_SPOS, 18, 5, ACT_NULL, 529}, // shotguy
    /*  529 */ {SPR_SPOS, 19, 5, ACT_NULL, 530}, // shotguy
    /*  530 */ {SPR_SPOS, 20, -1, ACT_NULL, 530}, // shotguy
    /*  531 */ {SPR_SPOS, 11, 5, ACT_NULL, 532}, // shotguy SPOS_RAISE
    /*  532 */ {SPR_SPOS, 10, 5, ACT_NULL, 533}, // shotguy
    /*  533 */ {SPR_SPOS, 9, 5, ACT_NULL, 534}, // shotguy
    /*  534 */ {SPR_SPOS, 8, 5, ACT_NULL, 535}, // shotguy
    /*  535 */ {SPR_SPOS, 7, 5, ACT_NULL, 504}, // shotguy
    /*  536 */ {SPR_HEAD, 0, 10, ACT_Look, 536}, // head HEAD_STND
    /*  537 */ {SPR_HEAD, 0, 3, ACT_Chase, 537}, // head HEAD_RUN
    /*  538 */ {SPR_HEAD, 1, 5, ACT_FaceTarget, 539}, // head HEAD_ATK
    /*  539 */ {SPR_HEAD, 2, 5, ACT_FaceTarget, 540}, // head
    /*  540 */ {SPR_HEAD, BRIGHT | 3, 5, ACT_HeadAttack, 537}, // head
    /*  541 */ {SPR_HEAD, 4, 3, ACT_NULL, 542}, // head HEAD_PAIN
    /*  542 */ {SPR_HEAD, 4, 3, ACT_Pain, 543}, // head
    /*  543 */ {SPR_HEAD, 5, 6, ACT_NULL, 537}, // head
    /*  544 */ {SPR_HEAD, 6, 8, ACT_NULL, 545}, // head HEAD_DIE
    /*  545 */ {SPR_HEAD, 7, 8, ACT_Scream, 546}, // head
    /*  546 */ {SPR_HEAD, 8, 8, ACT_NULL, 547}, // head
    /*  547 */ {SPR_HEAD, 9, 8, ACT_NULL, 548}, // head
    /*  548 */ {SPR_HEAD, 10, 8, ACT_Fall, 549}, // head
    /*  549 */ {SPR_HEAD, 11, -1, ACT_NULL, 549}, // head
    /*  550 */ {SPR_HEAD, 11, 8, ACT_NULL, 551}, // head HEAD_RAISE
    /*  551 */ {SPR_HEAD, 10, 8, ACT_NULL, 552}, // head
    /*  552 */ {SPR_HEAD, 9, 8, ACT_NULL, 553}, // head
    /*  553 */ {SPR_HEAD, 8, 8, ACT_NULL, 554}, // head
    /*  554 */ {SPR_HEAD, 7, 8, ACT_NULL, 555}, // head
    /*  555 */ {SPR_HEAD, 6, 8, ACT_NULL, 537}, // head
    /*  556 */ {SPR_BOSS, 0, 10, ACT_Look, 557}, // boss BOSS_STND
    /*  557 */ {SPR_BOSS, 1, 10, ACT_Look, 556}, // boss
    /*  558 */ {SPR_BOSS, 0, 3, ACT_Chase, 559}, // boss BOSS_RUN
    /*  559 */ {SPR_BOSS, 0, 3, ACT_Chase, 560}, // boss
    /*  560 */ {SPR_BOSS, 1, 3, ACT_Chase, 561}, // boss
    /*  561 */ {SPR_BOSS, 1, 3, ACT_Chase, 562}, // boss
    /*  562 */ {SPR_BOSS, 2, 3, ACT_Chase, 563}, // boss
    /*  563 */ {SPR_BOSS, 2, 3, ACT_Chase, 564}, // boss
    /*  564 */ {SPR_BOSS, 3, 3, ACT_Chase, 565}, // boss
    /*  565 */ {SPR_BOSS, 3, 3, ACT_Chase, 558}, // boss
    /*  566 */ {SPR_BOSS, 4, 8, ACT_FaceTarget, 567}, // boss BOSS_ATK
    /*  567 */ {SPR_BOSS, 5, 8, ACT_FaceTarget, 568}, // boss
    /*  568 */ {SPR_BOSS, 6, 8, ACT_BruisAttack, 558}, // boss
    /*  569 */ {SPR_BOSS, 7, 2, ACT_NULL, 570}, // boss BOSS_PAIN
    /*  570 */ {SPR_BOSS, 7, 2, ACT_Pain, 558}, // boss
    /*  571 */ {SPR_BOSS, 8, 8, ACT_NULL, 572}, // boss BOSS_DIE
    /*  572 */ {SPR_BOSS, 9, 8, ACT_Scream, 573}, // boss
    /*  573 */ {SPR_BOSS, 10, 8, ACT_NULL, 574}, // boss
    /*  574 */ {SPR_BOSS, 11, 8, ACT_Fall, 575}, // boss
    /*  575 */ {SPR_BOSS, 12, 8, ACT_NULL, 576}, // boss
    /*  576 */ {SPR_BOSS, 13, 8, ACT_NULL, 577}, // boss
    /*  577 */ {SPR_BOSS, 14, -1, ACT_BossDeath, 577}, // boss
    /*  578 */ {SPR_BOSS, 14, 8, ACT_NULL, 579}, // boss BOSS_RAISE
    /*  579 */ {SPR_BOSS, 13, 8, ACT_NULL, 580}, // boss
    /*  580 */ {SPR_BOSS, 12, 8, ACT_NULL, 581}, // boss
    /*  581 */ {SPR_BOSS, 11, 8, ACT_NULL, 582}, // boss
    /*  582 */ {SPR_BOSS, 10, 8, ACT_NULL, 583}, // boss
    /*  583 */ {SPR_BOSS, 9, 8, ACT_NULL, 584}, // boss
    /*  584 */ {SPR_BOSS, 8, 8, ACT_NULL, 558}, // boss
    /*  585 */ {SPR_BSPI, 0, 10, ACT_Look, 586}, // bspi BSPI_STND
    /*  586 */ {SPR_BSPI, 1, 10, ACT_Look, 585}, // bspi
    /*  587 */ {SPR_BSPI, 0, 20, ACT_NULL, 588}, // bspi BSPI_SIGHT
    /*  588 */ {SPR_BSPI, 0, 3, ACT_BabyMetal, 589}, // bspi BSPI_RUN
    /*  589 */ {SPR_BSPI, 0, 3, ACT_Chase, 590}, // bspi
    /*  590 */ {SPR_BSPI, 1, 3, ACT_Chase, 591}, // bspi
    /*  591 */ {SPR_BSPI, 1, 3, ACT_Chase, 592}, // bspi
    /*  592 */ {SPR_BSPI, 2, 3, ACT_Chase, 593}, // bspi
    /*  593 */ {SPR_BSPI, 2, 3, ACT_Chase, 594}, // bspi
    /*  594 */ {SPR_BSPI, 3, 3, ACT_BabyMetal, 595}, // bspi
    /*  595 */ {SPR_BSPI, 3, 3, ACT_Chase, 596}, // bspi
    /*  596 */ {SPR_BSPI, 4, 3, ACT_Chase, 597}, // bspi
    /*  597 */ {SPR_BSPI, 4, 3, ACT_Chase, 598}, // bspi
    /*  598 */ {SPR_BSPI, 5, 3, ACT_Chase, 599}, // bspi
    /*  599 */ {SPR_BSPI, 5, 3, ACT_Chase, 588}, // bspi
    /*  600 */ {SPR_BSPI, BRIGHT | 0, 20, ACT_FaceTarget, 601}, // bspi BSPI_ATK
    /*  601 */ {SPR_BSPI, BRIGHT | 6, 4, ACT_BspiAttack, 602}, // bspi BSPI_ATK2
    /*  602 */ {SPR_BSPI, BRIGHT | 7, 4, ACT_NULL, 603}, // bspi
    /*  603 */ {SPR_BSPI, BRIGHT | 7, 1, ACT_SpidRefire, 601}, // bspi
    /*  604 */ {SPR_BSPI, 8, 3, ACT_NULL, 605}, // bspi BSPI_PAIN
    /*  605 */ {SPR_BSPI, 8, 3, ACT_Pain, 588}, // bspi
    /*  606 */ {SPR_BSPI, 9, 7, ACT_Scream, 607}, // bspi BSPI_DIE
    /*  607 */ {SPR_BSPI, 10, 7, ACT_Fall, 608}, // bspi
    /*  608 */ {SPR_BSPI, 11, 7, ACT_NULL, 609}, // bspi
    /*  609 */ {SPR_BSPI, 12, 7, ACT_NULL, 610}, // bspi
    /*  610 */ {SPR_BSPI, 13, 7, ACT_NULL, 611}, // bspi
    /*  611 */ {SPR_BSPI, 14, 7, ACT_NULL, 612}, // bspi
    /*  612 */ {SPR_BSPI, 15, -1, ACT_BossDeath, 612}, // bspi
    /*  613 */ {SPR_BSPI, 15, 5, ACT_NULL, 614}, // bspi BSPI_RAISE
    /*  614 */ {SPR_BSPI, 14, 5, ACT_NULL, 615}, // bspi
    /*  615 */ {SPR_BSPI, 13, 5, ACT_NULL, 616}, // bspi
    /*  616 */ {SPR_BSPI, 12, 5, ACT_NULL, 617}, // bspi
    /*  617 */ {SPR_BSPI, 11, 5, ACT_NULL, 618}, // bspi
    /*  618 */ {SPR_BSPI, 10, 5, ACT_NULL, 619}, // bspi
    /*  619 */ {SPR_BSPI, 9, 5, ACT_NULL, 588}, // bspi
    /*  620 */ {SPR_APLS, BRIGHT | 0, 5, ACT_NULL, 621}, // arachplaz ARACH_PLAZ
    /*  621 */ {SPR_APLS, BRIGHT | 1, 5, ACT_NULL, 620}, // arachplaz
    /*  622 */ {SPR_APBX, BRIGHT | 0, 5, ACT_NULL, 623}, // arachplaz ARACH_PLEX
    /*  623 */ {SPR_APBX, BRIGHT | 1, 5, ACT_NULL, 624}, // arachplaz
    /*  624 */ {SPR_APBX, BRIGHT | 2, 5, ACT_NULL, 625}, // arachplaz
    /*  625 */ {SPR_APBX, BRIGHT | 3, 5, ACT_NULL, 626}, // arachplaz
    /*  626 */ {SPR_APBX, BRIGHT | 4, 5, ACT_NULL, 0}, // arachplaz
    /*  627 */ {SPR_SSWV, 0, 10, ACT_Look, 628}, // sswv SSWV_STND
    /*  628 */ {SPR_SSWV, 1, 10, ACT_Look, 627}, // sswv
    /*  629 */ {SPR_SSWV, 0, 4, ACT_Chase, 630}, // sswv SSWV_RUN
    /*  630 */ {SPR_SSWV, 0, 4, ACT_Chase, 631}, // sswv
    /*  631 */ {SPR_SSWV, 1, 4, ACT_Chase, 632}, // sswv
    /*  632 */ {SPR_SSWV, 1, 4, ACT_Chase, 633}, // sswv
    /*  633 */ {SPR_SSWV, 2, 4, ACT_Chase, 634}, // sswv
    /*  634 */ {SPR_SSWV, 2, 4, ACT_Chase, 635}, // sswv
    /*  635 */ {SPR_SSWV, 3, 4, ACT_Chase, 636}, // sswv
    /*  636 */ {SPR_SSWV, 3, 4, ACT_Chase, 629}, // sswv
    /*  637 */ {SPR_SSWV, 4, 10, ACT_FaceTarget, 638}, // sswv SSWV_ATK
    /*  638 */ {SPR_SSWV, 5, 10, ACT_FaceTarget, 639}, // sswv
    /*  639 */ {SPR_SSWV, BRIGHT | 6, 4, ACT_CPosAttack, 640}, // sswv
    /*  640 */ {SPR_SSWV, 5, 6, ACT_FaceTarget, 641}, // sswv
    /*  641 */ {SPR_SSWV, BRIGHT | 6, 4, ACT_CPosAttack, 642}, // sswv
    /*  642 */ {SPR_SSWV, 5, 1, ACT_CPosRefire, 638}, // sswv
    /*  643 */ {SPR_SSWV, 7, 3, ACT_NULL, 644}, // sswv SSWV_PAIN
    /*  644 */ {SPR_SSWV, 7, 3, ACT_Pain, 629}, // sswv
    /*  645 */ {SPR_SSWV, 8, 5, ACT_NULL, 646}, // sswv SSWV_DIE
    /*  646 */ {SPR_SSWV, 9, 5, ACT_Scream, 647}, // sswv
    /*  647 */ {SPR_SSWV, 10, 5, ACT_Fall, 648}, // sswv
    /*  648 */ {SPR_SSWV, 11, 5, ACT_NULL, 649}, // sswv
    /*  649 */ {SPR_SSWV, 12, -1, ACT_NULL, 649}, // sswv
    /*  650 */ {SPR_SSWV, 13, 5, ACT_NULL, 651}, // sswv SSWV_XDIE
    /*  651 */ {SPR_SSWV, 14, 5, ACT_XScream, 652}, // sswv
    /*  652 */ {SPR_SSWV, 15, 5, ACT_Fall, 653}, // sswv
    /*  653 */ {SPR_SSWV, 16, 5, ACT_NULL, 654}, // sswv
    /*  654 */ {SPR_SSWV, 17, 5, ACT_NULL, 655}, // sswv
    /*  655 */ {SPR_SSWV, 18, 5, ACT_NULL, 656}, // sswv
    /*  656 */ {SPR_SSWV, 19, 5, ACT_NULL, 657}, // sswv
    /*  657 */ {SPR_SSWV, 20, 5, ACT_NULL, 658}, // sswv
    /*  658 */ {SPR_SSWV, 21, -1, ACT_NULL, 658}, // sswv
    /*  659 */ {SPR_SSWV, 12, 5, ACT_NULL, 660}, // sswv SSWV_RAISE
    /*  660 */ {SPR_SSWV, 11, 5, ACT_NULL, 661}, // sswv
    /*  661 */ {SPR_SSWV, 10, 5, ACT_NULL, 662}, // sswv
    /*  662 */ {SPR_SSWV, 9, 5, ACT_NULL, 663}, // sswv
    /*  663 */ {SPR_SSWV, 8, 5, ACT_NULL, 629}, // sswv
    /*  664 */ {SPR_BBRN, 0, -1, ACT_NULL, 664}, // brain BRAIN
    /*  665 */ {SPR_BBRN, 1, 36, ACT_BrainPain, 664}, // brain BRAIN_PAIN
    /*  666 */ {SPR_BBRN, 0, 100, ACT_BrainScream, 667}, // brain BRAIN_DIE
    /*  667 */ {SPR_BBRN, 0, 10, ACT_NULL, 668}, // brain
    /*  668 */ {SPR_BBRN, 0, 10, ACT_NULL, 669}, // brain
    /*  669 */ {SPR_BBRN, 0, -1, ACT_BrainDie, 669}, // brain
    /*  670 */ {SPR_SPID, 0, 10, ACT_Look, 671}, // spid SPID_STND
    /*  671 */ {SPR_SPID, 1, 10, ACT_Look, 670}, // spid
    /*  672 */ {SPR_SPID, 0, 3, ACT_Metal, 673}, // spid SPID_RUN
    /*  673 */ {SPR_SPID, 0, 3, ACT_Chase, 674}, // spid
    /*  674 */ {SPR_SPID, 1, 3, ACT_Chase, 675}, // spid
    /*  675 */ {SPR_SPID, 1, 3, ACT_Chase, 676}, // spid
    /*  676 */ {SPR_SPID, 2, 3, ACT_Metal, 677}, // spid
    /*  677 */ {SPR_SPID, 2, 3, ACT_Chase, 678}, // spid
    /*  678 */ {SPR_SPID, 3, 3, ACT_Chase, 679}, // spid
    /*  679 */ {SPR_SPID, 3, 3, ACT_Chase, 680}, // spid
    /*  680 */ {SPR_SPID, 4, 3, ACT_Metal, 681}, // spid
    /*  681 */ {SPR_SPID, 4, 3, ACT_Chase, 682}, // spid
    /*  682 */ {SPR_SPID, 5, 3, ACT_Chase, 683}, // spid
    /*  683 */ {SPR_SPID, 5, 3, ACT_Chase, 672}, // spid
    /*  684 */ {SPR_SPID, BRIGHT | 0, 20, ACT_FaceTarget, 685}, // spid SPID_ATK
    /*  685 */ {SPR_SPID, BRIGHT | 5, 4, ACT_SPosAttack, 686}, // spid SPID_ATK2
    /*  686 */ {SPR_SPID, BRIGHT | 6, 4, ACT_NULL, 687}, // spid
    /*  687 */ {SPR_SPID, BRIGHT | 5, 4, ACT_SPosAttack, 688}, // spid
    /*  688 */ {SPR_SPID, BRIGHT | 6, 4, ACT_NULL, 689}, // spid
    /*  689 */ {SPR_SPID, BRIGHT | 5, 4, ACT_SPosAttack, 690}, // spid
    /*  690 */ {SPR_SPID, BRIGHT | 7, 1, ACT_SpidRefire, 685}, // spid
    /*  691 */ {SPR_SPID, 8, 3, ACT_NULL, 692}, // spid SPID_PAIN
    /*  692 */ {SPR_SPID, 8, 3, ACT_Pain, 672}, // spid
    /*  693 */ {SPR_SPID, 9, 20, ACT_Scream, 694}, // spid SPID_DIE
    /*  694 */ {SPR_SPID, 10, 10, ACT_Fall, 695}, // spid
    /*  695 */ {SPR_SPID, 11, 10, ACT_NULL, 696}, // spid
    /*  696 */ {SPR_SPID, 12, 10, ACT_NULL, 697}, // spid
    /*  697 */ {SPR_SPID, 13, 10, ACT_NULL, 698}, // spid
    /*  698 */ {SPR_SPID, 14, 10, ACT_NULL, 699}, // spid
    /*  699 */ {SPR_SPID, 15, 10, ACT_NULL, 700}, // spid
    /*  700 */ {SPR_SPID, 16, 10, ACT_NULL, 701}, // spid
    /*  701 */ {SPR_SPID, 17, 10, ACT_NULL, 702}, // spid
    /*  702 */ {SPR_SPID, 18, -1, ACT_BossDeath, 702}, // spid
    /*  703 */ {SPR_PAIN, 0, 10, ACT_Look, 703}, // pain PAIN_STND
    /*  704 */ {SPR_PAIN, 0, 3, ACT_Chase, 705}, // pain PAIN_RUN
    /*  705 */ {SPR_PAIN, 0, 3, ACT_Chase, 706}, // pain
    /*  706 */ {SPR_PAIN, 1, 3, ACT_Chase, 707}, // pain
    /*  707 */ {SPR_PAIN, 1, 3, ACT_Chase, 708}, // pain
    /*  708 */ {SPR_PAIN, 2, 3, ACT_Chase, 709}, // pain
    /*  709 */ {SPR_PAIN, 2, 3, ACT_Chase, 704}, // pain
    /*  710 */ {SPR_PAIN, 3, 5, ACT_FaceTarget, 711}, // pain PAIN_ATK
    /*  711 */ {SPR_PAIN, 4, 5, ACT_FaceTarget, 712}, // pain
    /*  712 */ {SPR_PAIN, BRIGHT | 5, 5, ACT_FaceTarget, 713}, // pain
    /*  713 */ {SPR_PAIN, BRIGHT | 5, 0, ACT_PainAttack, 704}, // pain
    /*  714 */ {SPR_PAIN, BRIGHT | 7, 8, ACT_NULL, 715}, // pain PAIN_DIE
    /*  715 */ {SPR_PAIN, BRIGHT | 8, 8, ACT_Scream, 716}, // pain
    /*  716 */ {SPR_PAIN, BRIGHT | 9, 8, ACT_NULL, 717}, // pain
    /*  717 */ {SPR_PAIN, BRIGHT | 10, 8, ACT_NULL, 718}, // pain
    /*  718 */ {SPR_PAIN, BRIGHT | 11, 8, ACT_PainDie, 719}, // pain
    /*  719 */ {SPR_PAIN, BRIGHT | 12, 8, ACT_NULL, 0}, // pain
    /*  720 */ {SPR_PAIN, 6, 6, ACT_NULL, 721}, // pain PAIN_PAIN
    /*  721 */ {SPR_PAIN, 6, 6, ACT_Pain, 704}, // pain
    /*  722 */ {SPR_PAIN, 12, 8, ACT_NULL, 723}, // pain PAIN_RAISE
    /*  723 */ {SPR_PAIN, 11, 8, ACT_NULL, 724}, // pain
    /*  724 */ {SPR_PAIN, 10, 8, ACT_NULL, 725}, // pain
    /*  725 */ {SPR_PAIN, 9, 8, ACT_NULL, 726}, // pain
    /*  726 */ {SPR_PAIN, 8, 8, ACT_NULL, 727}, // pain
    /*  727 */ {SPR_PAIN, 7, 8, ACT_NULL, 704}, // pain
    /*  728 */ {SPR_BOS2, 0, 10, ACT_Look, 729}, // bos2 BOS2_STND
    /*  729 */ {SPR_BOS2, 1, 10, ACT_Look, 728}, // bos2
    /*  730 */ {SPR_BOS2, 0, 3, ACT_Chase, 731}, // bos2 BOS2_RUN
    /*  731 */ {SPR_BOS2, 0, 3, ACT_Chase, 732}, // bos2
    /*  732 */ {SPR_BOS2, 1, 3, ACT_Chase, 733}, // bos2
    /*  733 */ {SPR_BOS2, 1, 3, ACT_Chase, 734}, // bos2
    /*  734 */ {SPR_BOS2, 2, 3, ACT_Chase, 735}, // bos2
    /*  735 */ {SPR_BOS2, 2, 3, ACT_Chase, 736}, // bos2
    /*  736 */ {SPR_BOS2, 3, 3, ACT_Chase, 737}, // bos2
    /*  737 */ {SPR_BOS2, 3, 3, ACT_Chase, 730}, // bos2
    /*  738 */ {SPR_BOS2, 4, 8, ACT_FaceTarget, 739}, // bos2 BOS2_ATK
    /*  739 */ {SPR_BOS2, 5, 8, ACT_FaceTarget, 740}, // bos2
    /*  740 */ {SPR_BOS2, 6, 8, ACT_BruisAttack, 730}, // bos2
    /*  741 */ {SPR_BOS2, 7, 2, ACT_NULL, 742}, // bos2 BOS2_PAIN
    /*  742 */ {SPR_BOS2, 7, 2, ACT_Pain, 730}, // bos2
    /*  743 */ {SPR_BOS2, 8, 8, ACT_NULL, 744}, // bos2 BOS2_DIE
    /*  744 */ {SPR_BOS2, 9, 8, ACT_Scream, 745}, // bos2
    /*  745 */ {SPR_BOS2, 10, 8, ACT_NULL, 746}, // bos2
    /*  746 */ {SPR_BOS2, 11, 8, ACT_Fall, 747}, // bos2
    /*  747 */ {SPR_BOS2, 12, 8, ACT_NULL, 748}, // bos2
    /*  748 */ {SPR_BOS2, 13, 8, ACT_NULL, 749}, // bos2
    /*  749 */ {SPR_BOS2, 14, -1, ACT_BossDeath, 749}, // bos2
    /*  750 */ {SPR_BOS2, 14, 8, ACT_NULL, 751}, // bos2 BOS2_RAISE
    /*  751 */ {SPR_BOS2, 13, 8, ACT_NULL, 752}, // bos2
    /*  752 */ {SPR_BOS2, 12, 8, ACT_NULL, 753}, // bos2
    /*  753 */ {SPR_BOS2, 11, 8, ACT_NULL, 754}, // bos2
    /*  754 */ {SPR_BOS2, 10, 8, ACT_NULL, 755}, // bos2
    /*  755 */ {SPR_BOS2, 9, 8, ACT_NULL, 756}, // bos2
    /*  756 */ {SPR_BOS2, 8, 8, ACT_NULL, 730}, // bos2
    /*  757 */ {SPR_CYBR, 0, 10, ACT_Look, 758}, // cyber CYBER_STND
    /*  758 */ {SPR_CYBR, 1, 10, ACT_Look, 757}, // cyber
    /*  759 */ {SPR_CYBR, 0, 3, ACT_Hoof, 760}, // cyber CYBER_RUN
    /*  760 */ {SPR_CYBR, 0, 3, ACT_Chase, 761}, // cyber
    /*  761 */ {SPR_CYBR, 1, 3, ACT_Chase, 762}, // cyber
    /*  762 */ {SPR_CYBR, 1, 3, ACT_Chase, 763}, // cyber
    /*  763 */ {SPR_CYBR, 2, 3, ACT_Chase, 764}, // cyber
    /*  764 */ {SPR_CYBR, 2, 3, ACT_Chase, 765}, // cyber
    /*  765 */ {SPR_CYBR, 3, 3, ACT_Metal, 766}, // cyber
    /*  766 */ {SPR_CYBR, 3, 3, ACT_Chase, 759}, // cyber
    /*  767 */ {SPR_CYBR, 4, 6, ACT_FaceTarget, 768}, // cyber CYBER_ATK
    /*  768 */ {SPR_CYBR, 5, 12, ACT_CyberAttack, 769}, // cyber
    /*  769 */ {SPR_CYBR, 4, 12, ACT_FaceTarget, 770}, // cyber
    /*  770 */ {SPR_CYBR, 5, 12, ACT_CyberAttack, 771}, // cyber
    /*  771 */ {SPR_CYBR, 4, 12, ACT_FaceTarget, 772}, // cyber
    /*  772 */ {SPR_CYBR, 5, 12, ACT_CyberAttack, 759}, // cyber
    /*  773 */ {SPR_CYBR, 6, 10, ACT_Pain, 759}, // cyber CYBER_PAIN
    /*  774 */ {SPR_CYBR, 7, 10, ACT_NULL, 775}, // cyber CYBER_DIE
    /*  775 */ {SPR_CYBR, 8, 10, ACT_Scream, 776}, // cyber
    /*  776 */ {SPR_CYBR, 9, 10, ACT_NULL, 777}, // cyber
    /*  777 */ {SPR_CYBR, 10, 10, ACT_NULL, 778}, // cyber
    /*  778 */ {SPR_CYBR, 11, 10, ACT_NULL, 779}, // cyber
    /*  779 */ {SPR_CYBR, 12, 10, ACT_NULL, 780}, // cyber
    /*  780 */ {SPR_CYBR, 13, 10, ACT_NULL, 781}, // cyber
    /*  781 */ {SPR_CYBR, 14, 10, ACT_Fall, 782}, // cyber
    /*  782 */ {SPR_CYBR, 15, 30, ACT_NULL, 783}, // cyber
    /*  783 */ {SPR_CYBR, 15, -1, ACT_BossDeath, 783}, // cyber
    /*  784 */ {SPR_TNT1, 0, 10, ACT_Look, 784}, // braineye BRAINEYE
    /*  785 */ {SPR_TNT1, 0, 181, ACT_BrainAwake, 786}, // braineye BRAINEYESEE
    /*  786 */ {SPR_TNT1, 0, 150, ACT_BrainSpit, 786}, // braineye
    /*  787 */ {SPR_BOSF, BRIGHT | 0, 3, ACT_SpawnSound, 788}, // spawnshot SPAWN
    /*  788 */ {SPR_BOSF, BRIGHT | 1, 3, ACT_SpawnFly, 789}, // spawnshot
    /*  789 */ {SPR_BOSF, BRIGHT | 2, 3, ACT_SpawnFly, 790}, // spawnshot
    /*  790 */ {SPR_BOSF, BRIGHT | 3, 3, ACT_SpawnFly, 787}, // spawnshot
    /*  791 */ {SPR_FIRE, BRIGHT | 0, 4, ACT_Fire, 792}, // spawnfire SPAWNFIRE
    /*  792 */ {SPR_FIRE, BRIGHT | 1, 4, ACT_Fire, 793}, // spawnfire
    /*  793 */ {SPR_FIRE, BRIGHT | 2, 4, ACT_Fire, 794}, // spawnfire
    /*  794 */ {SPR_FIRE, BRIGHT | 3, 4, ACT_Fire, 795}, // spawnfire
    /*  795 */ {SPR_FIRE, BRIGHT | 4, 4, ACT_Fire, 796}, // spawnfire
    /*  796 */ {SPR_FIRE, BRIGHT | 5, 4, ACT_Fire, 797}, // spawnfire
    /*  797 */ {SPR_FIRE, BRIGHT | 6, 4, ACT_Fire, 798}, // spawnfire
    /*  798 */ {SPR_FIRE, BRIGHT | 7, 4, ACT_Fire, 0}, // spawnfire
    /*  799 */ {SPR_MISL, BRIGHT | 1, 10, ACT_NULL, 800}, // brainexplode BRAINEXPLODE
    /*  800 */ {SPR_MISL, BRIGHT | 2, 10, ACT_NULL, 801}, // brainexplode
    /*  801 */ {SPR_MISL, BRIGHT | 3, 10, ACT_BrainExplode, 0}, // brainexplode
    /*  802 */ {SPR_BAR1, 0, 6, ACT_NULL, 803}, // barrel BAR
    /*  803 */ {SPR_BAR1, 1, 6, ACT_NULL, 802}, // barrel
    /*  804 */ {SPR_BEXP, BRIGHT | 0, 5, ACT_NULL, 805}, // barrel BEXP
    /*  805 */ {SPR_BEXP, BRIGHT | 1, 5, ACT_Scream, 806}, // barrel
    /*  806 */ {SPR_BEXP, BRIGHT | 2, 5, ACT_NULL, 807}, // barrel
    /*  807 */ {SPR_BEXP, BRIGHT | 3, 10, ACT_Explode, 808}, // barrel
    /*  808 */ {SPR_BEXP, BRIGHT | 4, 10, ACT_NULL, 0}, // barrel
    /*  809 */ {SPR_DOGS, 0, 10, ACT_Look, 810}, // dog DOGS_STND
    /*  810 */ {SPR_DOGS, 1, 10, ACT_Look, 809}, // dog
    /*  811 */ {SPR_DOGS, 0, 2, ACT_Chase, 812}, // dog DOGS_RUN
    /*  812 */ {SPR_DOGS, 0, 2, ACT_Chase, 813}, // dog
    /*  813 */ {SPR_DOGS, 1, 2, ACT_Chase, 814}, // dog
    /*  814 */ {SPR_DOGS, 1, 2, ACT_Chase, 815}, // dog
    /*  815 */ {SPR_DOGS, 2, 2, ACT_Chase, 816}, // dog
    /*  816 */ {SPR_DOGS, 2, 2, ACT_Chase, 817}, // dog
    /*  817 */ {SPR_DOGS, 3, 2, ACT_Chase, 818}, // dog
    /*  818 */ {SPR_DOGS, 3, 2, ACT_Chase, 811}, // dog
    /*  819 */ {SPR_DOGS, 4, 8, ACT_FaceTarget, 820}, // dog DOGS_ATK
    /*  820 */ {SPR_DOGS, 5, 8, ACT_FaceTarget, 821}, // dog
    /*  821 */ {SPR_DOGS, 6, 8, ACT_SargAttack, 811}, // dog
    /*  822 */ {SPR_DOGS, 7, 2, ACT_NULL, 823}, // dog DOGS_PAIN
    /*  823 */ {SPR_DOGS, 7, 2, ACT_Pain, 811}, // dog
    /*  824 */ {SPR_DOGS, 8, 8, ACT_NULL, 825}, // dog DOGS_DIE
    /*  825 */ {SPR_DOGS, 9, 8, ACT_Scream, 826}, // dog
    /*  826 */ {SPR_DOGS, 10, 8, ACT_NULL, 827}, // dog
    /*  827 */ {SPR_DOGS, 11, 8, ACT_Fall, 828}, // dog
    /*  828 */ {SPR_DOGS, 12, 8, ACT_NULL, 829}, // dog
    /*  829 */ {SPR_DOGS, 13, -1, ACT_NULL, 829}, // dog
    /*  830 */ {SPR_DOGS, 13, 5, ACT_NULL, 831}, // dog DOGS_RAISE
    /*  831 */ {SPR_DOGS, 12, 5, ACT_NULL, 832}, // dog
    /*  832 */ {SPR_DOGS, 11, 5, ACT_NULL, 833}, // dog
    /*  833 */ {SPR_DOGS, 10, 5, ACT_NULL, 834}, // dog
    /*  834 */ {SPR_DOGS, 9, 5, ACT_NULL, 835}, // dog
    /*  835 */ {SPR_DOGS, 8, 5, ACT_NULL, 811}, // dog
    /*  836 */ {SPR_TNT1, 0, -1, ACT_NULL, 836}, // tnt1 TNT1
    /*  837 */ {SPR_ARM1, BRIGHT | 0, 7, ACT_NULL, 838}, // ARM1 ARM1
    /*  838 */ {SPR_ARM1, BRIGHT | 1, 7, ACT_NULL, 837}, // ARM1
    /*  839 */ {SPR_ARM2, BRIGHT | 0, 7, ACT_NULL, 840}, // ARM2 ARM2
    /*  840 */ {SPR_ARM2, BRIGHT | 1, 7, ACT_NULL, 839}, // ARM2
    /*  841 */ {SPR_BON1, 0, 6, ACT_NULL, 842}, // BON1 BON1
    /*  842 */ {SPR_BON1, 1, 6, ACT_NULL, 843}, // BON1
    /*  843 */ {SPR_BON1, 2, 6, ACT_NULL, 844}, // BON1
    /*  844 */ {SPR_BON1, 3, 6, ACT_NULL, 845}, // BON1
    /*  845 */ {SPR_BON1, 2, 6, ACT_NULL, 846}, // BON1
    /*  846 */ {SPR_BON1, 1, 6, ACT_NULL, 841}, // BON1
    /*  847 */ {SPR_BON2, 0, 6, ACT_NULL, 848}, // BON2 BON2
    /*  848 */ {SPR_BON2, 1, 6, ACT_NULL, 849}, // BON2
    /*  849 */ {SPR_BON2, 2, 6, ACT_NULL, 850}, // BON2
    /*  850 */ {SPR_BON2, 3, 6, ACT_NULL, 851}, // BON2
    /*  851 */ {SPR_BON2, 2, 6, ACT_NULL, 852}, // BON2
    /*  852 */ {SPR_BON2, 1, 6, ACT_NULL, 847}, // BON2
    /*  853 */ {SPR_BKEY, BRIGHT | 0, 10, ACT_NULL, 854}, // BKEY BKEY
    /*  854 */ {SPR_BKEY, BRIGHT | 1, 10, ACT_NULL, 853}, // BKEY
    /*  855 */ {SPR_RKEY, BRIGHT | 0, 10, ACT_NULL, 856}, // RKEY RKEY
    /*  856 */ {SPR_RKEY, BRIGHT | 1, 10, ACT_NULL, 855}, // RKEY
    /*  857 */ {SPR_YKEY, BRIGHT | 0, 10, ACT_NULL, 858}, // YKEY YKEY
    /*  858 */ {SPR_YKEY, BRIGHT | 1, 10, ACT_NULL, 857}, // YKEY
    /*  859 */ {SPR_BSKU, BRIGHT | 0, 10, ACT_NULL, 860}, // BSKU BSKU
    /*  860 */ {SPR_BSKU, BRIGHT | 1, 10, ACT_NULL, 859}, // BSKU
    /*  861 */ {SPR_RSKU, BRIGHT | 0, 10, ACT_NULL, 862}, // RSKU RSKU
    /*  862 */ {SPR_RSKU, BRIGHT | 1, 10, ACT_NULL, 861}, // RSKU
    /*  863 */ {SPR_YSKU, BRIGHT | 0, 10, ACT_NULL, 864}, // YSKU YSKU
    /*  864 */ {SPR_YSKU, BRIGHT | 1, 10, ACT_NULL, 863}, // YSKU
    /*  865 */ {SPR_SOUL, BRIGHT | 0, 6, ACT_NULL, 866}, // SOUL SOUL
    /*  866 */ {SPR_SOUL, BRIGHT | 1, 6, ACT_NULL, 867}, // SOUL
    /*  867 */ {SPR_SOUL, BRIGHT | 2, 6, ACT_NULL, 868}, // SOUL
    /*  868 */ {SPR_SOUL, BRIGHT | 3, 6, ACT_NULL, 869}, // SOUL
    /*  869 */ {SPR_SOUL, BRIGHT | 2, 6, ACT_NULL, 870}, // SOUL
    /*  870 */ {SPR_SOUL, BRIGHT | 1, 6, ACT_NULL, 865}, // SOUL
    /*  871 */ {SPR_PINV, BRIGHT | 0, 6, ACT_NULL, 872}, // PINV PINV
    /*  872 */ {SPR_PINV, BRIGHT | 1, 6, ACT_NULL, 873}, // PINV
    /*  873 */ {SPR_PINV, BRIGHT | 2, 6, ACT_NULL, 874}, // PINV
    /*  874 */ {SPR_PINV, BRIGHT | 3, 6, ACT_NULL, 875}, // PINV
    /*  875 */ {SPR_PINV, BRIGHT | 2, 6, ACT_NULL, 876}, // PINV
    /*  876 */ {SPR_PINV, BRIGHT | 1, 6, ACT_NULL, 871}, // PINV
    /*  877 */ {SPR_PINS, BRIGHT | 0, 6, ACT_NULL, 878}, // PINS PINS
    /*  878 */ {SPR_PINS, BRIGHT | 1, 6, ACT_NULL, 879}, // PINS
    /*  879 */ {SPR_PINS, BRIGHT | 2, 6, ACT_NULL, 880}, // PINS
    /*  880 */ {SPR_PINS, BRIGHT | 3, 6, ACT_NULL, 881}, // PINS
    /*  881 */ {SPR_PINS, BRIGHT | 2, 6, ACT_NULL, 882}, // PINS
    /*  882 */ {SPR_PINS, BRIGHT | 1, 6, ACT_NULL, 877}, // PINS
    /*  883 */ {SPR_MEGA, BRIGHT | 0, 6, ACT_NULL, 884}, // MEGA MEGA
    /*  884 */ {SPR_MEGA, BRIGHT | 1, 6, ACT_NULL, 885}, // MEGA
    /*  885 */ {SPR_MEGA, BRIGHT | 2, 6, ACT_NULL, 886}, // MEGA
    /*  886 */ {SPR_MEGA, BRIGHT | 3, 6, ACT_NULL, 887}, // MEGA
    /*  887 */ {SPR_MEGA, BRIGHT | 2, 6, ACT_NULL, 888}, // MEGA
    /*  888 */ {SPR_MEGA, BRIGHT | 1, 6, ACT_NULL, 883}, // MEGA
    /*  889 */ {SPR_PMAP, BRIGHT | 0, 6, ACT_NULL, 890}, // PMAP PMAP
    /*  890 */ {SPR_PMAP, BRIGHT | 1, 6, ACT_NULL, 891}, // PMAP
    /*  891 */ {SPR_PMAP, BRIGHT | 2, 6, ACT_NULL, 892}, // PMAP
    /*  892 */ {SPR_PMAP, BRIGHT | 3, 6, ACT_NULL, 893}, // PMAP
    /*  893 */ {SPR_PMAP, BRIGHT | 2, 6, ACT_NULL, 894}, // PMAP
    /*  894 */ {SPR_PMAP, BRIGHT | 1, 6, ACT_NULL, 889}, // PMAP
    /*  895 */ {SPR_POL5, 0, -1, ACT_NULL, 895}, // gibs GIBS
    /*  896 */ {SPR_STIM, 0, -1, ACT_NULL, 896}, // STIM STIM
    /*  897 */ {SPR_MEDI, 0, -1, ACT_NULL, 897}, // MEDI MEDI
    /*  898 */ {SPR_PSTR, BRIGHT | 0, -1, ACT_NULL, 898}, // PSTR PSTR
    /*  899 */ {SPR_SUIT, BRIGHT | 0, -1, ACT_NULL, 899}, // SUIT SUIT
    /*  900 */ {SPR_PVIS, BRIGHT | 0, 4, ACT_NULL, 901}, // PVIS PVIS
    /*  901 */ {SPR_PVIS, BRIGHT | 1, 4, ACT_NULL, 900}, // PVIS
    /*  902 */ {SPR_CLIP, 0, -1, ACT_NULL, 902}, // CLIP CLIP
    /*  903 */ {SPR_AMMO, 0, -1, ACT_NULL, 903}, // AMMO AMMO
    /*  904 */ {SPR_ROCK, 0, -1, ACT_NULL, 904}, // ROCK ROCK
    /*  905 */ {SPR_BROK, 0, -1, ACT_NULL, 905}, // BROK BROK
    /*  906 */ {SPR_CELL, 0, -1, ACT_NULL, 906}, // CELL CELL
    /*  907 */ {SPR_CELP, 0, -1, ACT_NULL, 907}, // CELP CELP
    /*  908 */ {SPR_SHEL, 0, -1, ACT_NULL, 908}, // SHEL SHEL
    /*  909 */ {SPR_SBOX, 0, -1, ACT_NULL, 909}, // SBOX SBOX
    /*  910 */ {SPR_BPAK, 0, -1, ACT_NULL, 910}, // BPAK BPAK
    /*  911 */ {SPR_BFUG, 0, -1, ACT_NULL, 911}, // BFUG BFUG
    /*  912 */ {SPR_MGUN, 0, -1, ACT_NULL, 912}, // MGUN MGUN
    /*  913 */ {SPR_CSAW, 0, -1, ACT_NULL, 913}, // CSAW CSAW
    /*  914 */ {SPR_LAUN, 0, -1, ACT_NULL, 914}, // LAUN LAUN
    /*  915 */ {SPR_PLAS, 0, -1, ACT_NULL, 915}, // PLAS PLAS
    /*  916 */ {SPR_SHOT, 0, -1, ACT_NULL, 916}, // SHOT SHOT
    /*  917 */ {SPR_SGN2, 0, -1, ACT_NULL, 917}, // SGN2 SGN2
    /*  918 */ {SPR_COLU, BRIGHT | 0, -1, ACT_NULL, 918}, // COLU COLU
    /*  919 */ {SPR_GOR1, 0, 10, ACT_NULL, 920}, // GOR1 GOR1
    /*  920 */ {SPR_GOR1, 1, 15, ACT_NULL, 921}, // GOR1
    /*  921 */ {SPR_GOR1, 2, 8, ACT_NULL, 922}, // GOR1
    /*  922 */ {SPR_GOR1, 1, 6, ACT_NULL, 919}, // GOR1
    /*  923 */ {SPR_POL2, 0, -1, ACT_NULL, 923}, // POL2 POL2
    /*  924 */ {SPR_POL4, 0, -1, ACT_NULL, 924}, // POL4 POL4
    /*  925 */ {SPR_POL1, 0, -1, ACT_NULL, 925}, // POL1 POL1
    /*  926 */ {SPR_GOR2, 0, -1, ACT_NULL, 926}, // GOR2 GOR2
    /*  927 */ {SPR_GOR3, 0, -1, ACT_NULL, 927}, // GOR3 GOR3
    /*  928 */ {SPR_GOR4, 0, -1, ACT_NULL, 928}, // GOR4 GOR4
    /*  929 */ {SPR_GOR5, 0, -1, ACT_NULL, 929}, // GOR5 GOR5
    /*  930 */ {SPR_SMIT, 0, -1, ACT_NULL, 930}, // SMIT SMIT
    /*  931 */ {SPR_COL1, 0, -1, ACT_NULL, 931}, // COL1 COL1
    /*  932 */ {SPR_COL2, 0, -1, ACT_NULL, 932}, // COL2 COL2
    /*  933 */ {SPR_COL3, 0, -1, ACT_NULL, 933}, // COL3 COL3
    /*  934 */ {SPR_COL4, 0, -1, ACT_NULL, 934}, // COL4 COL4
    /*  935 */ {SPR_COL6, 0, -1, ACT_NULL, 935}, // COL6 COL6
    /*  936 */ {SPR_TRE1, 0, -1, ACT_NULL, 936}, // TRE1 TRE1
    /*  937 */ {SPR_TRE2, 0, -1, ACT_NULL, 937}, // TRE2 TRE2
    /*  938 */ {SPR_HDB1, 0, -1, ACT_NULL, 938}, // HDB1 HDB1
    /*  939 */ {SPR_HDB2, 0, -1, ACT_NULL, 939}, // HDB2 HDB2
    /*  940 */ {SPR_HDB3, 0, -1, ACT_NULL, 940}, // HDB3 HDB3
    /*  941 */ {SPR_HDB4, 0, -1, ACT_NULL, 941}, // HDB4 HDB4
    /*  942 */ {SPR_HDB5, 0, -1, ACT_NULL, 942}, // HDB5 HDB5
    /*  943 */ {SPR_HDB6, 0, -1, ACT_NULL, 943}, // HDB6 HDB6
    /*  944 */ {SPR_POB1, 0, -1, ACT_NULL, 944}, // POB1 POB1
    /*  945 */ {SPR_POB2, 0, -1, ACT_NULL, 945}, // POB2 POB2
    /*  946 */ {SPR_BRS1, 0, -1, ACT_NULL, 946}, // BRS1 BRS1
    /*  947 */ {SPR_POL3, BRIGHT | 0, 6, ACT_NULL, 948}, // POL3 POL3
    /*  948 */ {SPR_POL3, BRIGHT | 1, 6, ACT_NULL, 947}, // POL3
    /*  949 */ {SPR_POL6, 0, 6, ACT_NULL, 950}, // POL6 POL6
    /*  950 */ {SPR_POL6, 1, 8, ACT_NULL, 949}, // POL6
    /*  951 */ {SPR_CAND, BRIGHT | 0, -1, ACT_NULL, 951}, // CAND CAND
    /*  952 */ {SPR_CBRA, BRIGHT | 0, -1, ACT_NULL, 952}, // CBRA CBRA
    /*  953 */ {SPR_ELEC, BRIGHT | 0, -1, ACT_NULL, 953}, // ELEC ELEC
    /*  954 */ {SPR_CEYE, BRIGHT | 0, 6, ACT_NULL, 955}, // CEYE CEYE
    /*  955 */ {SPR_CEYE, BRIGHT | 1, 6, ACT_NULL, 956}, // CEYE
    /*  956 */ {SPR_CEYE, BRIGHT | 2, 6, ACT_NULL, 957}, // CEYE
    /*  957 */ {SPR_CEYE, BRIGHT | 1, 6, ACT_NULL, 954}, // CEYE
    /*  958 */ {SPR_FSKU, BRIGHT | 0, 6, ACT_NULL, 959}, // FSKU FSKU
    /*  959 */ {SPR_FSKU, BRIGHT | 1, 6, ACT_NULL, 960}, // FSKU
    /*  960 */ {SPR_FSKU, BRIGHT | 2, 6, ACT_NULL, 958}, // FSKU
    /*  961 */ {SPR_COL5, 0, 14, ACT_NULL, 962}, // COL5 COL5
    /*  962 */ {SPR_COL5, 1, 14, ACT_NULL, 961}, // COL5
    /*  963 */ {SPR_TBLU, BRIGHT | 0, 4, ACT_NULL, 964}, // TBLU TBLU
    /*  964 */ {SPR_TBLU, BRIGHT | 1, 4, ACT_NULL, 965}, // TBLU
    /*  965 */ {SPR_TBLU, BRIGHT | 2, 4, ACT_NULL, 966}, // TBLU
    /*  966 */ {SPR_TBLU, BRIGHT | 3, 4, ACT_NULL, 963}, // TBLU
    /*  967 */ {SPR_TGRN, BRIGHT | 0, 4, ACT_NULL, 968}, // TGRN TGRN
    /*  968 */ {SPR_TGRN, BRIGHT | 1, 4, ACT_NULL, 969}, // TGRN
    /*  969 */ {SPR_TGRN, BRIGHT | 2, 4, ACT_NULL, 970}, // TGRN
    /*  970 */ {SPR_TGRN, BRIGHT | 3, 4, ACT_NULL, 967}, // TGRN
    /*  971 */ {SPR_TRED, BRIGHT | 0, 4, ACT_NULL, 972}, // TRED TRED
    /*  972 */ {SPR_TRED, BRIGHT | 1, 4, ACT_NULL, 973}, // TRED
    /*  973 */ {SPR_TRED, BRIGHT | 2, 4, ACT_NULL, 974}, // TRED
    /*  974 */ {SPR_TRED, BRIGHT | 3, 4, ACT_NULL, 971}, // TRED
    /*  975 */ {SPR_SMBT, BRIGHT | 0, 4, ACT_NULL, 976}, // SMBT SMBT
    /*  976 */ {SPR_SMBT, BRIGHT | 1, 4, ACT_NULL, 977}, // SMBT
    /*  977 */ {SPR_SMBT, BRIGHT | 2, 4, ACT_NULL, 978}, // SMBT
    /*  978 */ {SPR_SMBT, BRIGHT | 3, 4, ACT_NULL, 975}, // SMBT
    /*  979 */ {SPR_SMGT, BRIGHT | 0, 4, ACT_NULL, 980}, // SMGT SMGT
    /*  980 */ {SPR_SMGT, BRIGHT | 1, 4, ACT_NULL, 981}, // SMGT
    /*  981 */ {SPR_SMGT, BRIGHT | 2, 4, ACT_NULL, 982}, // SMGT
    /*  982 */ {SPR_SMGT, BRIGHT | 3, 4, ACT_NULL, 979}, // SMGT
    /*  983 */ {SPR_SMRT, BRIGHT | 0, 4, ACT_NULL, 984}, // SMRT SMRT
    /*  984 */ {SPR_SMRT, BRIGHT | 1, 4, ACT_NULL, 985}, // SMRT
    /*  985 */ {SPR_SMRT, BRIGHT | 2, 4, ACT_NULL, 986}, // SMRT
    /*  986 */ {SPR_SMRT, BRIGHT | 3, 4, ACT_NULL, 983}, // SMRT
    /*  987 */ {SPR_TLMP, BRIGHT | 0, 4, ACT_NULL, 988}, // TLMP TLMP
    /*  988 */ {SPR_TLMP, BRIGHT | 1, 4, ACT_NULL, 989}, // TLMP
    /*  989 */ {SPR_TLMP, BRIGHT | 2, 4, ACT_NULL, 990}, // TLMP
    /*  990 */ {SPR_TLMP, BRIGHT | 3, 4, ACT_NULL, 987}, // TLMP
    /*  991 */ {SPR_TLP2, BRIGHT | 0, 4, ACT_NULL, 992}, // TLP2 TLP2
    /*  992 */ {SPR_TLP2, BRIGHT | 1, 4, ACT_NULL, 993}, // TLP2
    /*  993 */ {SPR_TLP2, BRIGHT | 2, 4, ACT_NULL, 994}, // TLP2
    /*  994 */ {SPR_TLP2, BRIGHT | 3, 4, ACT_NULL, 991}, // TLP2
    /*  995 */ {SPR_FCAN, BRIGHT | 0, 4, ACT_NULL, 996}, // FCAN FCAN
    /*  996 */ {SPR_FCAN, BRIGHT | 1, 4, ACT_NULL, 997}, // FCAN
    /*  997 */ {SPR_FCAN, BRIGHT | 2, 4, ACT_NULL, 998}, // FCAN
    /*  998 */ {SPR_FCAN, BRIGHT | 1, 4, ACT_NULL, 995}, // FCAN
    /*  999 */ {SPR_BFGG, 0, 10, ACT_BFGsound, 1000}, // oldbfg OLDBFG
    /* 1000 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1001}, // oldbfg
    /* 1001 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1002}, // oldbfg
    /* 1002 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1003}, // oldbfg
    /* 1003 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1004}, // oldbfg
    /* 1004 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1005}, // oldbfg
    /* 1005 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1006}, // oldbfg
    /* 1006 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1007}, // oldbfg
    /* 1007 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1008}, // oldbfg
    /* 1008 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1009}, // oldbfg
    /* 1009 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1010}, // oldbfg
    /* 1010 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1011}, // oldbfg
    /* 1011 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1012}, // oldbfg
    /* 1012 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1013}, // oldbfg
    /* 1013 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1014}, // oldbfg
    /* 1014 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1015}, // oldbfg
    /* 1015 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1016}, // oldbfg
    /* 1016 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1017}, // oldbfg
    /* 1017 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1018}, // oldbfg
    /* 1018 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1019}, // oldbfg
    /* 1019 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1020}, // oldbfg
    /* 1020 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1021}, // oldbfg
    /* 1021 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1022}, // oldbfg
    /* 1022 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1023}, // oldbfg
    /* 1023 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1024}, // oldbfg
    /* 1024 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1025}, // oldbfg
    /* 1025 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1026}, // oldbfg
    /* 1026 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1027}, // oldbfg
    /* 1027 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1028}, // oldbfg
    /* 1028 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1029}, // oldbfg
    /* 1029 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1030}, // oldbfg
    /* 1030 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1031}, // oldbfg
    /* 1031 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1032}, // oldbfg
    /* 1032 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1033}, // oldbfg
    /* 1033 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1034}, // oldbfg
    /* 1034 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1035}, // oldbfg
    /* 1035 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1036}, // oldbfg
    /* 1036 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1037}, // oldbfg
    /* 1037 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1038}, // oldbfg
    /* 1038 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1039}, // oldbfg
    /* 1039 */ {SPR_BFGG, 1, 1, ACT_FireOldBFG, 1040}, // oldbfg
    /* 1040 */ {SPR_BFGG, 1, 0, ACT_Light0, 1041}, // oldbfg
    /* 1041 */ {SPR_BFGG, 1, 20, ACT_ReFire, 81}, // oldbfg
    /* 1042 */ {SPR_PLS1, BRIGHT | 0, 6, ACT_NULL, 1043}, // plasma12 PLS1BALL
    /* 1043 */ {SPR_PLS1, BRIGHT | 1, 6, ACT_NULL, 1042}, // plasma12
    /* 1044 */ {SPR_PLS1, BRIGHT | 2, 4, ACT_NULL, 1045}, // plasma12 PLS1EXP
    /* 1045 */ {SPR_PLS1, BRIGHT | 3, 4, ACT_NULL, 1046}, // plasma12
    /* 1046 */ {SPR_PLS1, BRIGHT | 4, 4, ACT_NULL, 1047}, // plasma12
    /* 1047 */ {SPR_PLS1, BRIGHT | 5, 4, ACT_NULL, 1048}, // plasma12
    /* 1048 */ {SPR_PLS1, BRIGHT | 6, 4, ACT_NULL, 0}, // plasma12
    /* 1049 */ {SPR_PLS2, BRIGHT | 0, 4, ACT_NULL, 1050}, // plasma12 PLS2BALL
    /* 1050 */ {SPR_PLS2, BRIGHT | 1, 4, ACT_NULL, 1049}, // plasma12
    /* 1051 */ {SPR_PLS2, BRIGHT | 2, 6, ACT_NULL, 1052}, // plasma12 PLS2EXP
    /* 1052 */ {SPR_PLS2, BRIGHT | 3, 6, ACT_NULL, 1053}, // plasma12
    /* 1053 */ {SPR_PLS2, BRIGHT | 4, 6, ACT_NULL, 0}, // plasma12
    /* 1054 */ {SPR_BON3, BRIGHT | 0, 6, ACT_NULL, 1054}, // plasma12 BON3
    /* 1055 */ {SPR_BON4, BRIGHT | 0, 6, ACT_NULL, 1055}, // plasma12 BON4
    /* 1056 */ {SPR_SKUL, 0, 10, ACT_Look, 1056}, // betaskull BSKUL_STND
    /* 1057 */ {SPR_SKUL, 1, 5, ACT_Chase, 1058}, // betaskull BSKUL_RUN
    /* 1058 */ {SPR_SKUL, 2, 5, ACT_Chase, 1059}, // betaskull
    /* 1059 */ {SPR_SKUL, 3, 5, ACT_Chase, 1060}, // betaskull
    /* 1060 */ {SPR_SKUL, 0, 5, ACT_Chase, 1057}, // betaskull
    /* 1061 */ {SPR_SKUL, 4, 4, ACT_FaceTarget, 1062}, // betaskull BSKUL_ATK
    /* 1062 */ {SPR_SKUL, 5, 5, ACT_BetaSkullAttack, 1063}, // betaskull
    /* 1063 */ {SPR_SKUL, 5, 4, ACT_NULL, 1057}, // betaskull
    /* 1064 */ {SPR_SKUL, 6, 4, ACT_NULL, 1065}, // betaskull BSKUL_PAIN
    /* 1065 */ {SPR_SKUL, 7, 2, ACT_Pain, 1066}, // betaskull
    /* 1066 */ {SPR_SKUL, 8, 4, ACT_NULL, 1057}, // betaskull
    /* 1067 */ {SPR_SKUL, 9, 5, ACT_Scream, 1068}, // betaskull BSKUL_DIE
    /* 1068 */ {SPR_SKUL, 10, 5, ACT_NULL, 1069}, // betaskull
    /* 1069 */ {SPR_SKUL, 9, 5, ACT_Fall, 1070}, // betaskull
    /* 1070 */ {SPR_SKUL, 10, 5, ACT_NULL, 1071}, // betaskull
    /* 1071 */ {SPR_SKUL, 9, 5, ACT_NULL, 1072}, // betaskull
    /* 1072 */ {SPR_SKUL, 10, 5, ACT_NULL, 1073}, // betaskull
    /* 1073 */ {SPR_SKUL, 9, 5, ACT_Stop, 1074}, // betaskull
    /* 1074 */ {SPR_SKUL, 10, 5, ACT_NULL, 1075}, // betaskull
    /* 1075 */ {SPR_SKUL, 10, -1, ACT_NULL, 1075}, // betaskull
};
