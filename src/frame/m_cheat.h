// The cheats: the table of typed codes and the cheats bound to inputs, the
// matcher that sits in the responder chain between chat and the automap,
// the rule deciding whether a cheat may run now, and the handlers.  The
// matcher and the table live in m_cheat.cpp, the handlers acting on the
// console player in m_cheat_player.cpp and those acting on the level, the
// game and the automap in m_cheat_world.cpp.  Handlers change the game at
// once, between tics, on the main thread.
#pragma once

#include "core/d_event.h"
#include "core/kv_types.h"

// Restriction bits of a cheat row.
constexpr int CHEAT_NOT_DEATHMATCH = 0x1;  // refused in deathmatch unless a demo plays back
constexpr int CHEAT_NOT_COOP = 0x2;        // refused in a network game without deathmatch
constexpr int CHEAT_NOT_DEMO = 0x4;        // refused while a demo is recorded or played back
constexpr int CHEAT_NOT_MENU = 0x8;        // refused while a menu is open
constexpr int CHEAT_BETA_ONLY = 0x20;      // refused unless beta emulation is on
constexpr int CHEAT_DEVMODE_ONLY = 0x10000; // refused unless developer mode is on

// Most parameter characters a row collects, and most it hands on.
constexpr int CHEAT_MAX_PARAMS = 8;
constexpr int CHEAT_HANDED_PARAMS = 6;

// A handler takes the row's integer, or (parameter rows) the collected
// characters, exactly as many as the row asks for and not terminated.
typedef struct
{
    void (*with_int)(int arg);
    void (*with_chars)(const char *chars);
} cheat_handler_t;

typedef struct
{
    const char *code;      // the letters; null ends the table
    const char *deh_name;  // key of the row in a patch's Cheat section, or null
    int when;              // CHEAT_* restriction bits
    cheat_handler_t handler;
    int arg;               // >= 0 passed on; < 0: -arg parameter characters follow
    int length;            // characters of code
    int matched;           // characters matched so far
    int params_read;       // parameter characters collected so far
    char params[CHEAT_MAX_PARAMS];
    int repeat;            // the last letter may be typed again to fire again
} cheat_entry_t;

typedef struct
{
    int input;   // input number
    int when;    // CHEAT_* restriction bits
    void (*handler)(int arg);
    int arg;
} cheat_input_t;

constexpr int NUM_CHEAT_ROWS = 114;
constexpr int NUM_CHEAT_INPUTS = 25;

extern cheat_entry_t cheats_table[NUM_CHEAT_ROWS + 1];
extern const cheat_input_t cheat_input[NUM_CHEAT_INPUTS];

// State of the handlers: the last summoned thing type (-1 none) and whether
// it was a friend.  The frame-rate display mode and the speedometer unit the
// handlers cycle are declared for the HUD in screens/st_stuff.h, the blood
// and riot switches for the play code in world/p_map.h.
extern int spawneetype;
extern int spawneefriend;

// The cheat step of the responder chain; true when the event was taken.
bool CheatResponder(const event_t *ev);
// True when none of the restriction bits of when applies now.
bool CheatAllowed(int when);

// Row access for the patch reader (declared for it in actors/p_deh.h).
int M_FindCheatByDehName(const char *name);
int M_CheatArgument(int row);
void M_SetCheatCode(int row, const char *code);

// Test support: every row back to its built-in code and no match in
// progress; the handlers' state and the finders' memories forgotten.
void M_ResetCheats(void);

// Prints a cheat message to the console player, always shown: a built-in
// format, and a patchable text (the patch's replacement, printed as text and
// never used as a format).
void M_CheatMessage(const char *format, ...) PRINTF_ATTR(1, 2);
void M_CheatText(const char *text);

// Shared helpers of the handlers.
void SummonMobj(bool friend_);
void DoResurrect(void);
// Stops the program when a movement check is in progress (map code busy).
void M_CheatGuard(void);
// The finders' memories and the summon state, as at program start.
void M_ResetCheatWorld(void);
// The automap finders forget their finds without releasing them: called
// when a level starts and when the game is rewound, whose things hold the
// references of their own time.
void M_ForgetCheatFinds(void);

// --- Handlers on the console player (m_cheat_player.cpp) ---
void cheat_choppers(int);
void cheat_god(int);
void cheat_buddha(int);
void cheat_k(int);
void cheat_kfa(int);
void cheat_fa(int);
void cheat_noclip(int);
void cheat_pw(int power);
void cheat_health(int);
void cheat_megaarmour(int);
void cheat_behold(int);
void cheat_mypos(int);
void cheat_notarget(int);
void cheat_freeze(int);
void cheat_key(int);
void cheat_keyx(int);
void cheat_keyxx(int key);
void cheat_weap(int);
void cheat_weapx(const char *chars);
void cheat_ammo(int);
void cheat_ammox(const char *chars);
void cheat_rate(int);
void cheat_tst(int);
void cheat_showfps(int);
void cheat_nomomentum(int);
void cheat_infammo(int);
void cheat_fastweaps(int);
void cheat_bobbers(int);
void cheat_resurrect(int);
void cheat_fly(int);
void cheat_linetarget(int);
void cheat_saitama(int);
void cheat_boomcan(int);
void cheat_avj(int);
void cheat_gibbers(int);
void cheat_riotmode(int);
void cheat_autoaim(int);
void cheat_cheese(int);
void cheat_zogaf(int);
void cheat_flakes(int);
void cheat_netgame(int);
void cheat_dmatch(int);
void cheat_dimlight(int);
void cheat_fovsky(int);
void cheat_hiresgfx(int);
void cheat_friction(int);
void cheat_pushers(int);
void cheat_tran(int);
void cheat_hom(int);
void cheat_smart(int);
void cheat_pitch(int);
void cheat_nuke(int);
void cheat_speed(int);
void cheat_trails(int);
void cheat_fauxdemo(int);
void cheat_version(int);
void cheat_turbo(int);
void cheat_turbox(const char *chars);
void cheat_myrng(int);
void cheat_myrngx(const char *chars);

// --- Handlers on the level, the game and the automap (m_cheat_world.cpp) ---
void cheat_mus(const char *chars);
void cheat_clev(const char *chars);
void cheat_clev0(int);
void cheat_comp(const char *chars);
void cheat_comp0(int);
void cheat_skill(const char *chars);
void cheat_skill0(int);
void cheat_massacre(int);
void cheat_spechits(int);
void cheat_qmr(int);
void cheat_reveal_secret(int);
void cheat_reveal_kill(int);
void cheat_reveal_item(int);
void cheat_reveal_key(int);
void cheat_reveal_keyx(int);
void cheat_reveal_keyxx(int key);
void cheat_reveal_exit(int);
void cheat_fast(int);
void cheat_normalexit(int);
void cheat_secretexit(int);
void cheat_summon(int);
void cheat_summone0(int);
void cheat_summone(const char *chars);
void cheat_summonf0(int);
void cheat_summonf(const char *chars);
void cheat_summonr(int);
void cheat_mdk(int);
void cheat_castcall(int);
