// The cheat matcher: the table of typed codes with their restrictions, the
// cheats bound to inputs, the rule that allows or refuses a cheat in the
// current situation, and the row access the patch reader uses to rename a
// code.  Every key press reaching the matcher advances each allowed row's
// match; a completed row runs its handler (m_cheat_player.cpp,
// m_cheat_world.cpp) or starts collecting its parameter characters.  No
// handler leaves the map code's movement check set for the next tic.
#include "frame/m_cheat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "actors/p_deh.h"
#include "core/m_config.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/m_inputids.h"
#include "world/p_maputl.h"

namespace
{

// Bits for the when field of a row, joined with | so that CheatAllowed can test each on its own.
// D, C, R and M each refuse the cheat in one situation, while B and V refuse it unless a mode is
// on; 0 leaves the cheat unrestricted.
constexpr int D = CHEAT_NOT_DEATHMATCH;
constexpr int C = CHEAT_NOT_COOP;
constexpr int R = CHEAT_NOT_DEMO;
constexpr int M = CHEAT_NOT_MENU;
constexpr int B = CHEAT_BETA_ONLY;
constexpr int V = CHEAT_DEVMODE_ONLY;

// The two overloads sort a handler by its parameter type: one fills the integer slot, the other
// the character slot, and the unused slot stays null. The closing row of the table writes both
// nulls itself, since a bare nullptr would fit either overload.
constexpr cheat_handler_t H(void (*f)(int))
{
    return {f, nullptr};
}

constexpr cheat_handler_t H(void (*f)(const char *))
{
    return {nullptr, f};
}

// Builds a row at compile time. An arg of 0 or more is handed to the handler as it is; a negative
// one is the number of characters to collect after the code, so -2 waits for two. The zeros and
// the empty braces are the running match state, which the matcher fills in. The values are
// positional and must follow the field order of cheat_entry_t.
constexpr cheat_entry_t Row(const char *code, const char *deh_name, int when, cheat_handler_t handler, int arg,
                            int repeat = 0)
{
    return {code, deh_name, when, handler, arg, 0, 0, 0, {}, repeat};
}

// The built-in rows; cheats_table starts as a copy and patches rename codes.
constexpr cheat_entry_t builtin_cheats[NUM_CHEAT_ROWS + 1] = {
    Row("zomus", "Change music", 0, H(cheat_mus), -2),
    Row("zochoppers", "Chainsaw", D | C | R, H(cheat_choppers), 0),
    Row("zodqd", "God mode", D | C | R, H(cheat_god), 0),
    Row("buddha", "Buddha mode", D | C | R, H(cheat_buddha), 0),
    Row("zok", nullptr, D | C | R, H(cheat_k), 0),
    Row("zokfa", "Ammo & Keys", D | C | R, H(cheat_kfa), 0),
    Row("zofa", "Ammo", D | C | R, H(cheat_fa), 0),
    Row("zospispopd", "No Clipping 1", D | C | R, H(cheat_noclip), 0),
    Row("zoclip", "No Clipping 2", D | C | R, H(cheat_noclip), 0),
    Row("zobehold0", nullptr, D | C | R, H(cheat_pw), 6),
    Row("zobeholdh", "Health", D | C | R, H(cheat_health), 0),
    Row("zobeholdm", "Mega Armor", D | C | R, H(cheat_megaarmour), 0),
    Row("zobeholdv", "Invincibility", D | C | R, H(cheat_pw), 0),
    Row("zobeholds", "Berserk", D | C | R, H(cheat_pw), 1),
    Row("zobeholdi", "Invisibility", D | C | R, H(cheat_pw), 2),
    Row("zobeholdr", "Radiation Suit", D | C | R, H(cheat_pw), 3),
    Row("zobeholda", "Auto-map", D, H(cheat_pw), 4),
    Row("zobeholdl", "Lite-Amp Goggles", D, H(cheat_pw), 5),
    Row("zobehold", "BEHOLD menu", D | C | R, H(cheat_behold), 0),
    Row("zoclev", "Level Warp", D | C | R | M, H(cheat_clev), -2),
    Row("zoclev", "Level Warp", D | C | R | M, H(cheat_clev0), 0),
    Row("zomypos", "Player Position", D, H(cheat_mypos), 0),
    Row("comp", nullptr, D | C | R | M, H(cheat_comp), -2),
    Row("comp", nullptr, D | C | R | M, H(cheat_comp0), 0),
    Row("skill", nullptr, D | C | R | M, H(cheat_skill), -1),
    Row("skill", nullptr, D | C | R | M, H(cheat_skill0), 0),
    Row("killem", nullptr, D | C | R, H(cheat_massacre), 0),
    Row("wqzem", nullptr, D | C | R, H(cheat_massacre), 0),
    Row("spechits", nullptr, D | C | R, H(cheat_spechits), 0),
    Row("notarget", "Notarget mode", D | C | R, H(cheat_notarget), 0),
    Row("freeze", "Freeze", D | C | R, H(cheat_freeze), 0),
    Row("zodt", "Map cheat", D, H(cheat_qmr), 0, 1),
    Row("zodst", nullptr, D, H(cheat_reveal_secret), 0, 1),
    Row("zodkt", nullptr, D, H(cheat_reveal_kill), 0, 1),
    Row("zodit", nullptr, D, H(cheat_reveal_item), 0, 1),
    Row("hom", nullptr, 0, H(cheat_hom), 0),
    Row("key", nullptr, D | C | R, H(cheat_key), 0),
    Row("keyr", nullptr, D | C | R, H(cheat_keyx), 0),
    Row("keyy", nullptr, D | C | R, H(cheat_keyx), 0),
    Row("keyb", nullptr, D | C | R, H(cheat_keyx), 0),
    Row("keyrc", nullptr, D | C | R, H(cheat_keyxx), 2),
    Row("keyyc", nullptr, D | C | R, H(cheat_keyxx), 1),
    Row("keybc", nullptr, D | C | R, H(cheat_keyxx), 0),
    Row("keyrs", nullptr, D | C | R, H(cheat_keyxx), 5),
    Row("keyys", nullptr, D | C | R, H(cheat_keyxx), 4),
    Row("keybs", nullptr, D | C | R, H(cheat_keyxx), 3),
    Row("weap", nullptr, D | C | R, H(cheat_weap), 0),
    Row("weap", nullptr, D | C | R, H(cheat_weapx), -1),
    Row("ammo", nullptr, D | C | R, H(cheat_ammo), 0),
    Row("ammo", nullptr, D | C | R, H(cheat_ammox), -1),
    Row("tran", nullptr, 0, H(cheat_tran), 0),
    Row("smart", nullptr, D | C | R, H(cheat_smart), 0),
    Row("pitch", nullptr, 0, H(cheat_pitch), 0),
    Row("tvqran", nullptr, 0, H(cheat_tran), 0),
    Row("fast", nullptr, D | C | R, H(cheat_fast), 0),
    Row("ice", nullptr, D | C | R, H(cheat_friction), 0),
    Row("push", nullptr, D | C | R, H(cheat_pushers), 0),
    Row("nuke", nullptr, D | C | R, H(cheat_nuke), 0),
    Row("rate", nullptr, 0, H(cheat_rate), 0),
    Row("aim", nullptr, D | C | R | B, H(cheat_autoaim), 0),
    Row("eek", nullptr, D | R | B, H(cheat_qmr), 0),
    Row("amo", nullptr, D | C | R | B, H(cheat_kfa), 0),
    Row("tst", nullptr, D | C | R | B, H(cheat_tst), 0),
    Row("nc", nullptr, D | C | R | B, H(cheat_noclip), 0),
    Row("fps", nullptr, 0, H(cheat_showfps), 0, 1),
    Row("speed", nullptr, D, H(cheat_speed), 0),
    Row("nomomentum", nullptr, D | C | R, H(cheat_nomomentum), 0),
    Row("fullclip", nullptr, D | C | R, H(cheat_infammo), 0),
    Row("valiant", nullptr, D | C | R, H(cheat_fastweaps), 0),
    Row("bobbers", nullptr, D | C | R, H(cheat_bobbers), 0),
    Row("gibbers", nullptr, D | C | R, H(cheat_gibbers), 0),
    Row("riotmode", nullptr, D | C | R, H(cheat_riotmode), 0),
    Row("resurrect", nullptr, D | C | R, H(cheat_resurrect), 0),
    Row("zores", nullptr, D | C | R, H(cheat_resurrect), 0),
    Row("zofly", nullptr, D | C | R, H(cheat_fly), 0),
    Row("nextmap", nullptr, D | C | R, H(cheat_normalexit), 0, 1),
    Row("nextsecret", nullptr, D | C | R, H(cheat_secretexit), 0, 1),
    Row("turbo", nullptr, D | C | R, H(cheat_turbo), 0),
    Row("turbo", nullptr, D | C | R, H(cheat_turbox), -3),
    Row("summon", nullptr, D | C | R, H(cheat_summon), 0),
    Row("summone", nullptr, D | C | R, H(cheat_summone0), 0),
    Row("summone", nullptr, D | C | R, H(cheat_summone), -3),
    Row("summonf", nullptr, D | C | R, H(cheat_summonf0), 0),
    Row("summonf", nullptr, D | C | R, H(cheat_summonf), -3),
    Row("summonr", nullptr, D | C | R, H(cheat_summonr), 0, 1),
    Row("zodf", nullptr, D | C | R, H(cheat_reveal_key), 0),
    Row("zodfb", nullptr, D | C | R, H(cheat_reveal_keyx), 0),
    Row("zodfy", nullptr, D | C | R, H(cheat_reveal_keyx), 0),
    Row("zodfr", nullptr, D | C | R, H(cheat_reveal_keyx), 0),
    Row("zodfbc", nullptr, D | C | R, H(cheat_reveal_keyxx), 0, 1),
    Row("zodfyc", nullptr, D | C | R, H(cheat_reveal_keyxx), 2, 1),
    Row("zodfrc", nullptr, D | C | R, H(cheat_reveal_keyxx), 1, 1),
    Row("zodfbs", nullptr, D | C | R, H(cheat_reveal_keyxx), 5, 1),
    Row("zodfys", nullptr, D | C | R, H(cheat_reveal_keyxx), 3, 1),
    Row("zodfrs", nullptr, D | C | R, H(cheat_reveal_keyxx), 4, 1),
    Row("zodet", nullptr, D | C | R, H(cheat_reveal_exit), 0, 1),
    Row("linetarget", nullptr, D | C | R, H(cheat_linetarget), 0),
    Row("trails", nullptr, D | C | R, H(cheat_trails), 0),
    Row("mdk", nullptr, D | C | R, H(cheat_mdk), 0, 1),
    Row("saitama", nullptr, D | C | R, H(cheat_saitama), 0),
    Row("boomcan", nullptr, D | C | R, H(cheat_boomcan), 0),
    Row("version", nullptr, 0, H(cheat_version), 0),
    Row("fauxdemo", nullptr, D | C | R | V, H(cheat_fauxdemo), 0),
    Row("netgame", nullptr, R | V, H(cheat_netgame), 0, 1),
    Row("dmatch", nullptr, R | V, H(cheat_dmatch), 0, 1),
    Row("myrng", nullptr, D | C | R | V, H(cheat_myrng), 0),
    Row("myrng", nullptr, D | C | R | V, H(cheat_myrngx), -3),
    Row("dimlight", nullptr, V, H(cheat_dimlight), 0, 1),
    Row("fovsky", nullptr, V, H(cheat_fovsky), 0, 1),
    Row("hiresgfx", nullptr, V, H(cheat_hiresgfx), 0, 1),
    Row("castcall", nullptr, D | C | R | V, H(cheat_castcall), 0),
    Row("cheese", nullptr, D | C | R, H(cheat_cheese), 0),
    Row("flakes", nullptr, D | C | R, H(cheat_flakes), 0),
    Row("zogaf", nullptr, D | C | R, H(cheat_zogaf), 0),
    Row(nullptr, nullptr, 0, {nullptr, nullptr}, 0),
};

// Owned copies of the codes patches gave, one per row.
std::string patched_codes[NUM_CHEAT_ROWS];

// False while the length fields may still hold the 0 that Row gives them. MatchTyped measures the
// codes on its first key and M_ResetCheats asks for that again, because its copy brings the zeros
// back.
bool lengths_known;

// Number of characters a row waits for: arg -3 gives 3, capped at what Fire can hand over.
// Meaningful only for a negative arg; a positive one would come out as a negative count.
int ParamCount(const cheat_entry_t *row)
{
    const int count = -row->arg;
    return count < CHEAT_HANDED_PARAMS ? count : CHEAT_HANDED_PARAMS;
}

// Held around every handler, typed or bound to an input.  Handlers run
// between tics, where no movement check is in progress (M_CheatGuard stops
// the program before a handler that runs the map code starts one where it
// is); but those that spawn, damage, move or trigger through the map code
// leave its moving thing behind (a pain elemental's soul is moved by
// P_TryMove, a thing linked into the blockmap sets it in some versions),
// and the next tic refuses to start with it set.  So whatever path of the
// map code a handler took, the check is clear after it, as after a tic.
struct movement_check_cleared_t
{
    // Declaring the copy constructor, even as deleted, suppresses the implicit default
    // constructor, so it has to be asked for here.
    movement_check_cleared_t() = default;
    movement_check_cleared_t(const movement_check_cleared_t &) = delete;
    movement_check_cleared_t &operator=(const movement_check_cleared_t &) = delete;
    // Clearing in the destructor covers each way out of the enclosing scope, including the early
    // return in Fire.
    ~movement_check_cleared_t() { tmthing = nullptr; }
};

// Runs the handler of a completed row; the sign of arg decides which slot is called. If that slot
// is null nothing runs, yet MatchTyped still treats the row as fired, so the sign of arg and the
// handler's parameter type must agree in the table.
void Fire(cheat_entry_t *row)
{
    // Declared ahead of both branches so that it outlives whichever handler is called.
    const movement_check_cleared_t cleared;
    if (row->arg >= 0)
    {
        if (row->handler.with_int)
        {
            row->handler.with_int(row->arg);
        }
        return;
    }
    // The handler gets a local copy rather than the row's own buffer. Positions past the row's
    // count stay zero: with arg -1 only the first is filled.
    char chars[CHEAT_HANDED_PARAMS] = {};
    memcpy(chars, row->params, static_cast<size_t>(ParamCount(row)));
    if (row->handler.with_chars)
    {
        row->handler.with_chars(chars);
    }
}

// Advances every allowed row by one character; true when a row took it.
bool MatchTyped(unsigned char c)
{
    if (!lengths_known)
    {
        for (cheat_entry_t *row = cheats_table; row->code; ++row)
        {
            row->length = static_cast<int>(strlen(row->code));
        }
        lengths_known = true;
    }

    // Two separate facts about this key: taken becomes the return value and swallows the key,
    // fired limits the key to one handler call. When several rows complete together, the first in
    // table order runs.
    bool taken = false;
    bool fired = false;
    // Rows advance independently, so a code that begins another does not block it: typing zokfa
    // runs the zok row at the k, while the zokfa row stands at 3 and completes two keys later. A
    // row skipped below keeps its progress unchanged.
    for (cheat_entry_t *row = cheats_table; row->code; ++row)
    {
        // A code a patch emptied would otherwise fire at every key.
        if (row->length <= 0 || !CheatAllowed(row->when))
        {
            continue;
        }
        bool complete = false;
        if (row->matched < row->length)
        {
            // Compared as unsigned because c is 0 to 255 while plain char may be signed, which
            // would make code bytes above 127 negative and never equal.
            const auto *code = reinterpret_cast<const unsigned char *>(row->code);
            if (c == code[row->matched])
            {
                ++row->matched;
            }
            else
            {
                // A wrong key may itself start the code. In zozodqd the second z fails against d
                // but equals the first letter, so the match goes on from 1 and the code still
                // completes.
                row->matched = c == code[0] ? 1 : 0;
            }
            // Keeps the parameter count at zero until the code is whole, so that collecting starts
            // with an empty buffer.
            row->params_read = 0;
            // A parameter row is not complete here, and the last letter of its code does not count
            // as taken through it. For zoclev the v completes only the row with arg 0, which runs
            // its handler at once, while the row with -2 begins to wait.
            complete = row->matched == row->length && row->arg >= 0;
        }
        else if (row->arg < 0)
        {
            // Bounds the write to the row's buffer. The character is not checked here, so judging
            // whether it is a usable digit or letter is left to the handler.
            if (row->params_read < CHEAT_MAX_PARAMS)
            {
                row->params[row->params_read++] = static_cast<char>(c);
            }
            // Parameter keys are swallowed from the first one on, before the row completes: in
            // zoclev15 both the 1 and the 5 are taken, and the handler runs at the 5.
            taken = true;
            complete = row->params_read >= ParamCount(row);
        }
        else
        {
            // A repeat row held back on an earlier key.
            complete = true;
        }
        if (!complete)
        {
            continue;
        }
        taken = true;
        if (!fired)
        {
            fired = true;
            Fire(row);
            // A repeat row steps back by one letter only, so its last key alone fires it again:
            // after zodt the match stands at 3 and another t completes it. A different key drops
            // it to 0 or 1 as usual. Other rows start over.
            row->matched = row->repeat ? row->length - 1 : 0;
            row->params_read = 0;
        }
        else if (!row->repeat)
        {
            row->matched = 0;
            row->params_read = 0;
        }
    }
    return taken;
}

} // namespace

// The live table: codes, lengths and match progress change here, while builtin_cheats stays
// constant. The extra last row has a null code, which ends the matcher's loops; a row with an
// emptied code still has a non-null pointer and does not end them.
cheat_entry_t cheats_table[NUM_CHEAT_ROWS + 1];

// Cheats reached through a bound input. The restrictions are this table's own and are not taken
// from the typed row: the typed zobeholda carries only D, its input also C and R. Handlers are
// called directly with an integer, so cheats that need typed characters cannot be listed.
const cheat_input_t cheat_input[NUM_CHEAT_INPUTS] = {
    {input_zodqd, D | C | R, cheat_god, 0},
    {input_zokfa, D | C | R, cheat_kfa, 0},
    {input_zofa, D | C | R, cheat_fa, 0},
    {input_zoclip, D | C | R, cheat_noclip, 0},
    {input_zobeholdh, D | C | R, cheat_health, 0},
    {input_zobeholdm, D | C | R, cheat_megaarmour, 0},
    {input_zobeholdv, D | C | R, cheat_pw, 0},
    {input_zobeholds, D | C | R, cheat_pw, 1},
    {input_zobeholdi, D | C | R, cheat_pw, 2},
    {input_zobeholdr, D | C | R, cheat_pw, 3},
    {input_zobeholdl, D, cheat_pw, 5},
    {input_zodt, D, cheat_qmr, 0},
    {input_notarget, D | C | R, cheat_notarget, 0},
    {input_freeze, D | C | R, cheat_freeze, 0},
    {input_avj, D | C | R, cheat_avj, 0},
    {input_zobeholda, D | C | R, cheat_pw, 4},
    {input_infammo, D | C | R, cheat_infammo, 0},
    {input_fastweaps, D | C | R, cheat_fastweaps, 0},
    {input_resurrect, D | C | R, cheat_resurrect, 0},
    {input_fly, D | C | R, cheat_fly, 0},
    {input_summonr, D | C | R, cheat_summonr, 0},
    {input_linetarget, D | C | R, cheat_linetarget, 0},
    {input_mdk, D | C | R, cheat_mdk, 0},
    {input_saitama, D | C | R, cheat_saitama, 0},
    {input_boomcan, D | C | R, cheat_boomcan, 0},
};

// Filled before any constructor of another file can reach the matcher.
[[gnu::constructor]] static void InitCheatTable(void)
{
    // The source is constexpr and therefore complete before any constructor runs. Both arrays have
    // the same size, so the closing null row is copied too.
    memcpy(cheats_table, builtin_cheats, sizeof(cheats_table));
}

// True when none of the restrictions in when applies to the current game state. The bits are
// independent, and one that applies is enough to refuse.
bool CheatAllowed(int when)
{
    // Playback of a deathmatch demo passes this test, so a row with D alone, such as zodt, works
    // while watching one; rows that also carry R are refused further down.
    if ((when & CHEAT_NOT_DEATHMATCH) && deathmatch && !demoplayback)
    {
        return false;
    }
    // Leaves deathmatch to the test above, so a row with C but not D would be refused in
    // cooperative games only.
    if ((when & CHEAT_NOT_COOP) && netgame && !deathmatch)
    {
        return false;
    }
    if ((when & CHEAT_NOT_DEMO) && (demorecording || demoplayback))
    {
        return false;
    }
    if ((when & CHEAT_NOT_MENU) && menuactive)
    {
        return false;
    }
    if ((when & CHEAT_BETA_ONLY) && !beta_emulation)
    {
        return false;
    }
    if ((when & CHEAT_DEVMODE_ONLY) && !kestro_devmode)
    {
        return false;
    }
    return true;
}

// Offers an event first to the typed codes, then to the bound inputs; true means it was used up.
// Letters that merely advance a match return false from the matcher, so other uses of those keys
// still see them.
bool CheatResponder(const event_t *ev)
{
    // Leaves before the matcher, so even unrestricted rows neither fire nor advance while a demo
    // is recorded in strict mode.
    if (strictmode && demorecording)
    {
        return false;
    }
    if (ev->type == EVENT_KEY_DOWN && MatchTyped(static_cast<unsigned char>(ev->data2 & 0xff)))
    {
        return true;
    }
    // Holds back only the bound inputs; typed codes have already been matched by now.
    if (slot_state.block_cheat_keys)
    {
        return false;
    }
    for (const cheat_input_t &row : cheat_input)
    {
        // The first activated input decides. It is used up even when CheatAllowed refuses the
        // cheat, and later rows are not tried.
        if (M_InputActivated(row.input))
        {
            if (CheatAllowed(row.when))
            {
                const movement_check_cleared_t cleared;
                row.handler(row.arg);
            }
            return true;
        }
    }
    return false;
}

// Finds a row by its patch name, ignoring case; -1 for null or an unknown name. Names may repeat,
// and the first row wins: Level Warp gives the row with arg -2, not the prompt row after it, so
// M_CheatArgument on the result reports the parameter count.
int M_FindCheatByDehName(const char *name)
{
    if (name == nullptr)
    {
        return -1;
    }
    for (int i = 0; i < NUM_CHEAT_ROWS; ++i)
    {
        if (cheats_table[i].deh_name && !strcasecmp(cheats_table[i].deh_name, name))
        {
            return i;
        }
    }
    return -1;
}

int M_CheatArgument(int row)
{
    // A row out of range, including the -1 of a failed search, gives 0, the same as a row without
    // parameters.
    return row >= 0 && row < NUM_CHEAT_ROWS ? cheats_table[row].arg : 0;
}

// Every row carrying the same patch name takes the new code, so that a
// prompt row and its parameter row ("Level Warp") stay paired.
void M_SetCheatCode(int row, const char *code)
{
    if (row < 0 || row >= NUM_CHEAT_ROWS || code == nullptr)
    {
        return;
    }
    const char *name = cheats_table[row].deh_name;
    for (int i = 0; i < NUM_CHEAT_ROWS; ++i)
    {
        // The requested row always passes. Others need a name equal to its own, so a row without a
        // name changes alone.
        if (i != row && (name == nullptr || cheats_table[i].deh_name == nullptr ||
                         strcasecmp(cheats_table[i].deh_name, name) != 0))
        {
            continue;
        }
        // The table keeps only a pointer, so the text is copied into storage that outlives the
        // caller's string. The pointer is fetched after the assignment, which may move the buffer.
        patched_codes[i] = code;
        cheats_table[i].code = patched_codes[i].c_str();
        cheats_table[i].length = static_cast<int>(patched_codes[i].size());
        // Progress belongs to the old code. With 5 letters matched and a new code of 3, the row
        // would look complete and fire on the next key.
        cheats_table[i].matched = 0;
        cheats_table[i].params_read = 0;
    }
}

void M_CheatMessage(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Cuts the text to 255 characters and a closing zero.
    vsnprintf(text, sizeof(text), format, args);
#pragma GCC diagnostic pop
    va_end(args);
    // The finished text goes through %s so that a percent sign in it is not read as a format
    // again.
    varkprintf(&players[consoleplayer], 0, "%s", text);
}

// For fixed texts: the string passes through DEH_String first, which M_CheatMessage does not do
// with its format.
void M_CheatText(const char *text)
{
    varkprintf(&players[consoleplayer], 0, "%s", DEH_String(text));
}

void M_ResetCheats(void)
{
    // Restores codes and match progress in one copy. It has to come before the strings are
    // cleared, so that no row still points into them.
    memcpy(cheats_table, builtin_cheats, sizeof(cheats_table));
    for (std::string &code : patched_codes)
    {
        code.clear();
    }
    lengths_known = false;
    M_ResetCheatWorld();
}
