// Weapon selection and weapon slots: which weapon a key, the next/previous
// keys or a slot asks for, given what the player owns and the compatibility
// level, turned into the weapon bits of the player's command.
#include "frame/g_weapon.h"

#include <algorithm>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "frame/m_input.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"

// Settings owned by weapon selection.
int weapon_slots_activation = 0;
// Value 1 uses the face buttons, 2 the number keys 1 to 4, and other values the d-pad. Value 2
// also lets slots work without a gamepad.
int weapon_slots_selection = 0;
// Slot settings count weapons from one: 9 stands for weapon number 8, and 0 leaves the place
// empty. WS_UpdateSlots turns them into the lists.
int weapon_slots_1_1 = 9, weapon_slots_1_2 = 3, weapon_slots_1_3 = 0;
int weapon_slots_2_1 = 5, weapon_slots_2_2 = 8, weapon_slots_2_3 = 1;
int weapon_slots_3_1 = 6, weapon_slots_3_2 = 7, weapon_slots_3_3 = 0;
int weapon_slots_4_1 = 4, weapon_slots_4_2 = 2, weapon_slots_4_3 = 0;
// Read by Store. Value 2 keeps the carousel values after a direct choice, 1 keeps them while the
// chase camera, or the free camera in a level, is on, and other values clear them.
int force_carousel = 1;

// slot_state.list points into this array, so refilling it also changes a slot that was chosen but
// not yet taken by a ticcmd.
weapon_slot_t slots[NUM_WEAPON_SLOTS];
// Slot and button start at -1 because 0 is a real slot and a real gamepad button. WS_Reset
// restores the same values.
weapon_slots_state_t slot_state = {0, 0, -1, 0, 0, 0, 0, 0, -1, nullptr};
shared_event_t shared_event = {0, -1, nullptr, 0};

// The cycle order of NextWeapon. The fist and chainsaw are neighbours, as are the two shotguns.
// Each weapon must appear once, because the search there has no end test.
const int weapon_order[9] = {WP_FIST,  WP_CHAINSAW, WP_PISTOL, WP_SHOTGUN, WP_SUPERSHOTGUN,
                             WP_CHAINGUN, WP_MISSILE, WP_PLASMA, WP_BFG};
// The weapon number put in the command when previous/next is used below level 200: entry 7 becomes
// 0 and entry 8 becomes 2, while the others stay as they are.
const int nextweapon_translate[9] = {0, 1, 2, 3, 4, 5, 6, 0, 2};

// 0 is idle, 1 a previous/next press still held, 2 a release waiting for a ticcmd, and 3 a choice
// already sent. G_WeaponTiccmd moves 3 back to 2 when the choice must be sent again.
int nextweapon_state;
// Set by a previous/next press. A direct choice clears it, so the later release of that input no
// longer sends anything.
int currently_active;
// Blocks a second injected switch until the player's attackdown has been clear at the start of a
// ticcmd.
int done_autoswitch;
// The weapon keys as they were in the previous ticcmd, used to find the first tic of a press.
int iw_down[9];
int ilw_down;
// While set, the automatic switch needs neither the attack bit nor an idle pendingweapon.
// WeaponDecision clears it when it makes that switch.
int sarn_weapon_state_injection;

// Levels where a ticcmd can name every weapon.
static bool FullWeaponLevel(void)
{
    return demo_version >= 200;
}

// Outside the commercial game the super shotgun needs both vark1_ssg and have_ssg, and is off
// under critical or strictmode.
static bool SSGAvailable(void)
{
    return gamemode == GAMEMODE_COMMERCIAL || (!critical && !strictmode && vark1_ssg && have_ssg);
}

static bool Shareware(void)
{
    return gamemode == GAMEMODE_SHAREWARE;
}

// The weapon exists in this game (super shotgun; plasma rifle and BFG).
static bool WeaponAvailable(int w)
{
    if (w == WP_SUPERSHOTGUN)
    {
        return SSGAvailable();
    }
    if (w == WP_PLASMA || w == WP_BFG)
    {
        return !Shareware();
    }
    return true;
}

// Must come before any lookup by weapon number, since values such as WP_NOCHANGE name no weapon.
static bool ValidWeapon(int w)
{
    return w >= 0 && w < NUMWEAPONS;
}

// The mask keeps the index inside the array and works as a remainder for a MAXPLAYERS that is a
// power of two: with 4 players the mask is 3.
static player_t *ConsolePlayer(void)
{
    return &players[consoleplayer & (MAXPLAYERS - 1)];
}

// The range test runs first, so a number outside the table gives false and is not used as an
// index.
static bool Owns(const player_t *p, int w)
{
    return ValidWeapon(w) && p->weaponowned[w];
}

// The weapon being raised counts as current, so quick presses advance from the last choice and not
// from the weapon still in hand.
static int CurrentWeapon(const player_t *p)
{
    return p->pendingweapon == WP_NOCHANGE ? p->readyweapon : p->pendingweapon;
}

static bool Berserk(const player_t *p)
{
    return p->powers[pw_strength] != 0;
}

// Shared by the previous/next cycle and the last-weapon input. Ownership alone is not enough: the
// tests below can hide an owned weapon.
bool G_WeaponSelectable(int w)
{
    const player_t *p = ConsolePlayer();
    if (!ValidWeapon(w) || !WeaponAvailable(w) || !p->weaponowned[w])
    {
        return false;
    }
    // Without berserk the chainsaw replaces the fist, so the cycle skips the fist. Full weapon
    // levels do this just when vark_weapon_cycle is set.
    if ((!FullWeaponLevel() || vark_weapon_cycle) && w == WP_FIST && p->weaponowned[WP_CHAINSAW] && !Berserk(p))
    {
        return false;
    }
    if (casual_play && skip_ammoless_weapons)
    {
        const ammotype_t ammo = weaponinfo[w].ammo;
        // An ammo type outside the table means that there is nothing to count, so the weapon stays
        // selectable. With ammopershot 40, a player holding 39 is refused and one holding 40 is
        // not.
        if (ammo >= 0 && ammo < NUMAMMO && p->ammo[ammo] < weaponinfo[w].ammopershot && !(p->cheats & CF_INFAMMO))
        {
            return false;
        }
    }
    return true;
}

// Picks which member of a pair the cycle lands on. Stepping from the pistol to the shotgun gives
// the super shotgun when it is owned. Stepping back from the super shotgun keeps the plain
// shotgun, because nextweapon already names the other one.
int G_AdjustSelection(int w)
{
    if (FullWeaponLevel() && !vark_weapon_cycle)
    {
        return w;
    }
    const player_t *p = ConsolePlayer();
    if (w == WP_FIST && p->weaponowned[WP_CHAINSAW] && (p->nextweapon != WP_CHAINSAW || !Berserk(p)))
    {
        return WP_CHAINSAW;
    }
    if (w == WP_SHOTGUN && SSGAvailable() && p->weaponowned[WP_SUPERSHOTGUN] && p->nextweapon != WP_SUPERSHOTGUN)
    {
        return WP_SUPERSHOTGUN;
    }
    return w;
}

// Starts from nextweapon, not from the weapon in hand, so repeated presses walk on before any
// switch has happened. A negative d goes backwards.
int NextWeapon(int d)
{
    const player_t *p = ConsolePlayer();
    // The search below would run past weapon_order for a number that is not in it, so such a value
    // has to stop here.
    if (!ValidWeapon(p->nextweapon))
    {
        I_Error("Invalid weapon type %d", p->nextweapon);
    }
    int start = 0;
    while (weapon_order[start] != p->nextweapon)
    {
        start++;
    }
    // Adding 8 modulo 9 is a step back without a negative remainder: from 0 it gives 8, and from 3
    // it gives 11 % 9 = 2.
    const int step = d < 0 ? 8 : 1;
    int i = start;
    // Moves at least once, and ends on the starting weapon when no other is selectable. That
    // weapon is then returned even if it is not selectable itself.
    do
    {
        i = (i + step) % 9;
    } while (i != start && !G_WeaponSelectable(weapon_order[i]));
    return G_AdjustSelection(weapon_order[i]);
}

// Which of two weapons comes first among the first eight preferences; -1
// when neither is there.
static int FirstPreferred(int a, int b)
{
    for (int i = 0; i < 8; i++)
    {
        // Preferences count from one, so an entry of 8 means weapon number 7.
        const int w = weapon_preferences[0][i] - 1;
        if (w == a || w == b)
        {
            return w;
        }
    }
    return -1;
}

// True asks for the chainsaw and false for the fist. The caller checks that the chainsaw is owned.
// With t set the preference list is ignored, and the chainsaw is the answer when neither weapon is
// involved.
bool G_ToggleFistChainsaw(const player_t *p, bool t)
{
    const bool berserk = Berserk(p);
    const int ready = p->readyweapon;
    const int pending = p->pendingweapon;
    bool pref = false;
    if (!t)
    {
        // Without berserk the chainsaw is preferred whatever the list says.
        pref = FirstPreferred(WP_CHAINSAW, WP_FIST) == WP_CHAINSAW || !berserk;
    }
    const bool v = t || pref;

    // Looks at the ready weapon and not at the pending one, so a second press during a switch
    // gives the same answer as the first.
    auto classic = [&]() {
        if (t)
        {
            return ready != WP_CHAINSAW || !berserk;
        }
        if (ready == WP_CHAINSAW)
        {
            return false;
        }
        return ready == WP_FIST || pref;
    };

    if (!casual_play)
    {
        return classic();
    }
    // A switch to some third weapon is under way. If one of the pair is still in hand, the key
    // returns to it and so calls the switch off.
    if (weapswitch_interruption && pending != WP_FIST && pending != WP_CHAINSAW && pending != WP_NOCHANGE)
    {
        if (ready == WP_FIST)
        {
            return false;
        }
        if (ready == WP_CHAINSAW)
        {
            return true;
        }
        return v;
    }
    // Here the pending weapon counts too. With the chainsaw ready and the fist pending, another
    // press gives true and turns back to the chainsaw; with the fist ready and the chainsaw
    // pending it gives false.
    if (improved_weapon_toggles)
    {
        if (ready == WP_FIST || pending == WP_FIST)
        {
            return pending == WP_CHAINSAW ? (!berserk && t) : true;
        }
        return (pending == WP_CHAINSAW || ready == WP_CHAINSAW) ? (!berserk && t) : v;
    }
    return classic();
}

// The same scheme as G_ToggleFistChainsaw without the berserk conditions: true asks for the super
// shotgun. WeaponKeys calls it when both shotguns are owned.
bool G_ToggleShotgunSSG(const player_t *p, bool t)
{
    const int ready = p->readyweapon;
    const int pending = p->pendingweapon;
    bool pref = false;
    if (!t)
    {
        pref = FirstPreferred(WP_SHOTGUN, WP_SUPERSHOTGUN) == WP_SUPERSHOTGUN;
    }
    const bool v = t || pref;

    auto classic = [&]() {
        if (t)
        {
            return ready != WP_SUPERSHOTGUN;
        }
        // From either shotgun the answer is the other one. From a different weapon the preference
        // list decides.
        return ready == WP_SHOTGUN || (ready != WP_SUPERSHOTGUN && pref);
    };

    if (!casual_play)
    {
        return classic();
    }
    // Returns to whichever shotgun is still in hand when the pending weapon is neither of them.
    if (weapswitch_interruption && pending != WP_SHOTGUN && pending != WP_SUPERSHOTGUN && pending != WP_NOCHANGE)
    {
        if (ready == WP_SHOTGUN)
        {
            return false;
        }
        if (ready == WP_SUPERSHOTGUN)
        {
            return true;
        }
        return v;
    }
    if (improved_weapon_toggles)
    {
        if (ready == WP_SHOTGUN || pending == WP_SHOTGUN)
        {
            // With the shotgun ready and the super shotgun pending this gives false, so a second
            // press undoes the first.
            return pending != WP_SUPERSHOTGUN;
        }
        return (pending == WP_SUPERSHOTGUN || ready == WP_SUPERSHOTGUN) ? false : v;
    }
    return classic();
}

// ---------------------------------------------------------------------------
// Slots.

void WS_Reset(void)
{
    // A replayed tap has set its held entry to 1 after the real release, so no further release
    // will clear it. Without this the last-weapon input would stay held.
    if (shared_event.replayed && shared_event.cell)
    {
        *shared_event.cell = 0;
    }
    slot_state = weapon_slots_state_t{0, 0, -1, 0, 0, 0, 0, 0, -1, nullptr};
    shared_event = shared_event_t{0, -1, nullptr, 0};
}

// Sets the button of each slot and leaves its weapons alone. Position i in the chosen table
// belongs to slot i.
void WS_UpdateSelection(void)
{
    static const int dpad[NUM_WEAPON_SLOTS] = {11, 12, 13, 14};  // padup, paddown, padleft, padright
    static const int face[NUM_WEAPON_SLOTS] = {3, 0, 2, 1};      // pady, pada, padx, padb
    static const int keys[NUM_WEAPON_SLOTS] = {'1', '2', '3', '4'};
    const int *table = weapon_slots_selection == 1 ? face : weapon_slots_selection == 2 ? keys : dpad;
    for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
    {
        slots[i].button = table[i];
    }
}

// Rebuilds the lists from the twelve settings and packs the weapons to the front, so that count
// marks the end of the valid entries.
void WS_UpdateSlots(void)
{
    const int *settings[NUM_WEAPON_SLOTS][WEAPONS_PER_SLOT] = {
        {&weapon_slots_1_1, &weapon_slots_1_2, &weapon_slots_1_3},
        {&weapon_slots_2_1, &weapon_slots_2_2, &weapon_slots_2_3},
        {&weapon_slots_3_1, &weapon_slots_3_2, &weapon_slots_3_3},
        {&weapon_slots_4_1, &weapon_slots_4_2, &weapon_slots_4_3},
    };
    for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
    {
        weapon_slot_t *slot = &slots[i];
        slot->count = 0;
        for (int j = 0; j < WEAPONS_PER_SLOT; j++)
        {
            const int value = *settings[i][j];
            if (value < 1 || value > NUMWEAPONS)
            {
                continue;
            }
            const int w = value - 1;
            // Settings 9, 9, 3 become the two weapons 8 and 2. A repeated entry would trap the
            // cycle, because SlotChoice finds the first copy and would step to the second one each
            // time.
            if (std::find(slot->weapons, slot->weapons + slot->count, w) == slot->weapons + slot->count)
            {
                slot->weapons[slot->count++] = w;
            }
        }
    }
}

// Slots are off in menus and demo playback. Modes that use gamepad buttons also need an open
// gamepad.
static bool SlotsApply(void)
{
    return weapon_slots_activation != 0 && (weapon_slots_selection == 2 || gamepad) && !menuactive &&
           !demoplayback;
}

static bool KeyMode(void)
{
    return weapon_slots_selection == 2;
}

void WS_UpdateState(const event_t *ev)
{
    if (!SlotsApply() || gamestate != GAMESTATE_LEVEL || paused)
    {
        // Resets once when slots stop applying, for example on a pause. Later events find enabled
        // already clear.
        if (slot_state.enabled)
        {
            WS_Reset();
        }
        return;
    }

    slot_state.block_automap_pad = 0;

    const bool key_event = ev->type == EVENT_KEY_DOWN || ev->type == EVENT_KEY_UP;
    const bool pad_event = ev->type == EVENT_GAMEPAD_BUTTON_DOWN || ev->type == EVENT_GAMEPAD_BUTTON_UP;
    int match = -1;
    // Key codes and gamepad button numbers overlap, so the kind of event must fit the mode before
    // the code is compared.
    if (KeyMode() ? key_event : pad_event)
    {
        for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
        {
            if (slots[i].button == ev->data1)
            {
                match = i;
                break;
            }
        }
    }

    // An event that belongs to no slot clears active, which lets WS_Responder pass it on.
    if (match < 0)
    {
        slot_state.active = 0;
        slot_state.slot = -1;
        slot_state.block_cheat_keys = 0;
    }
    else
    {
        slot_state.slot = match;
        // A slot without weapons is not active, so its button keeps its normal use.
        slot_state.active = slots[match].count > 0;
        slot_state.block_cheat_keys = 0;
        if (slot_state.active && pad_event)
        {
            // With activation 2 the button works alone. With activation 1 it is a slot button just
            // while the last-weapon input is held, so the blocks follow last_held.
            if (weapon_slots_activation == 2)
            {
                slot_state.block_cheat_keys = 1;
            }
            else if (weapon_slots_activation == 1)
            {
                slot_state.block_cheat_keys = slot_state.last_held;
                slot_state.block_automap_pad = slot_state.last_held;
            }
        }
    }
    slot_state.enabled = 1;
}

// Leaves enabled, slot and last_held alone, since the caller sets last_held itself.
static void ClearSlotSelection(void)
{
    slot_state.active = 0;
    slot_state.selected = 0;
    slot_state.button_down = 0;
    slot_state.button = -1;
    slot_state.list = nullptr;
}

// The held entry must be cleared before the pointer to it is dropped.
static void ClearSharedEvent(void)
{
    if (shared_event.cell)
    {
        *shared_event.cell = 0;
    }
    shared_event = shared_event_t{0, -1, nullptr, 0};
}

// Gives null for other event types and for codes outside the tables. The caller then has no entry
// to replay.
static int *HeldCell(const event_t *ev)
{
    switch (ev->type)
    {
        case EVENT_KEY_DOWN:
        case EVENT_KEY_UP:
            return ev->data1 >= 0 && ev->data1 < NUMKEYS ? &gamekeydown[ev->data1] : nullptr;
        case EVENT_MOUSE_BUTTON_DOWN:
        case EVENT_MOUSE_BUTTON_UP:
            return ev->data1 >= 0 && ev->data1 < NUM_MOUSE_BUTTONS ? &mousebuttons[ev->data1] : nullptr;
        case EVENT_GAMEPAD_BUTTON_DOWN:
        case EVENT_GAMEPAD_BUTTON_UP:
            return ev->data1 >= 0 && ev->data1 < NUM_GAMEPAD_BUTTONS ? &joybuttons[ev->data1] : nullptr;
        default:
            return nullptr;
    }
}

// A press or release of the slot button.
static void SlotButton(const event_t *ev)
{
    const bool press = ev->type == EVENT_KEY_DOWN || ev->type == EVENT_GAMEPAD_BUTTON_DOWN;
    const bool release = ev->type == EVENT_KEY_UP || ev->type == EVENT_GAMEPAD_BUTTON_UP;
    // The first slot button wins: others are ignored until that same button is released. Key
    // repeats are ignored for the same reason.
    if (press && !slot_state.button_down)
    {
        slot_state.selected = 1;
        slot_state.button_down = 1;
        slot_state.button = ev->data1;
        if (slot_state.slot >= 0 && slot_state.slot < NUM_WEAPON_SLOTS)
        {
            slot_state.list = &slots[slot_state.slot];
        }
    }
    else if (release && slot_state.button_down && slot_state.button == ev->data1)
    {
        // The release keeps list and selected. The next ticcmd still takes the list, and selected
        // shows that the modifier was used.
        slot_state.button_down = 0;
        slot_state.button = -1;
    }
}

bool WS_Responder(const event_t *ev)
{
    if (!slot_state.enabled)
    {
        return false;
    }

    if (weapon_slots_activation == 1)
    {
        if (M_InputActivated(input_lastweapon))
        {
            // A repeated press while the input is held is swallowed without restarting the time of
            // the press.
            if (slot_state.last_held)
            {
                return true;
            }
            int *cell = HeldCell(ev);
            if (cell)
            {
                shared_event = shared_event_t{I_GetTime(), ev->data1, cell, 0};
            }
            else
            {
                ClearSharedEvent();
            }
            ClearSlotSelection();
            slot_state.last_held = 1;
            return true;
        }
        // The code must match the press, so releasing another control bound to last-weapon does
        // not end the hold.
        if (M_InputDeactivated(input_lastweapon) && slot_state.last_held && shared_event.code == ev->data1)
        {
            // A hold of at most 21 tics, 0.6 seconds at 35 tics per second, with no slot chosen
            // counts as a normal last-weapon tap. Setting the held entry lets the next ticcmd see
            // it.
            if (!slot_state.selected && !shared_event.replayed && shared_event.cell &&
                I_GetTime() - shared_event.time <= 21)
            {
                *shared_event.cell = 1;
                shared_event.replayed = 1;
            }
            else
            {
                // A longer hold, or one that chose a slot, must not also switch to the last
                // weapon.
                ClearSharedEvent();
            }
            ClearSlotSelection();
            slot_state.last_held = 0;
            return true;
        }
        // Slot buttons, releases included, are taken while the modifier is held, so they do not
        // reach their normal use.
        if (slot_state.last_held && slot_state.active)
        {
            SlotButton(ev);
            return true;
        }
        return false;
    }

    if (weapon_slots_activation == 2 && slot_state.active)
    {
        SlotButton(ev);
        return true;
    }
    return false;
}

// A press moves nextweapon at once, but the command waits for the release. Several presses can
// therefore pass over weapons before one is asked for. Previous wins if both inputs are activated.
void G_NextWeaponResponder(const event_t *ev)
{
    const bool prev = M_InputActivated(input_prevweapon);
    if (prev || M_InputActivated(input_nextweapon))
    {
        const int w = NextWeapon(prev ? -1 : 1);
        if (w != WP_NOCHANGE)
        {
            currently_active = 1;
            nextweapon_state = 1;
            carousel_state = 1;
            ConsolePlayer()->nextweapon = w;
        }
        return;
    }
    (void)ev;
    if ((M_InputDeactivated(input_prevweapon) || M_InputDeactivated(input_nextweapon)) && currently_active)
    {
        currently_active = 0;
        nextweapon_state = 2;
    }
}

// ---------------------------------------------------------------------------
// The weapon step of ticcmd building.

// The fist and shotgun stand for the chainsaw and super shotgun when a
// ticcmd cannot name those.
static int Fold(const player_t *p, int w)
{
    // Like G_AdjustSelection, but compares with the weapon in hand instead of nextweapon.
    if (w == WP_FIST && p->weaponowned[WP_CHAINSAW] && (p->readyweapon != WP_CHAINSAW || !Berserk(p)))
    {
        return WP_CHAINSAW;
    }
    if (w == WP_SHOTGUN && SSGAvailable() && p->weaponowned[WP_SUPERSHOTGUN] && p->readyweapon != WP_SUPERSHOTGUN)
    {
        return WP_SUPERSHOTGUN;
    }
    return w;
}

// Keeps nextweapon in line with direct choices, so that the next previous/next press starts from
// there.
static void Store(player_t *p, int w)
{
    p->nextweapon = w;
    const bool camera = chasecam_on || (freecam_on && gamestate == GAMESTATE_LEVEL);
    if (force_carousel == 2 || (force_carousel == 1 && camera))
    {
        return;
    }
    last_index = -1;
    last_time = 0;
    distance = 0;
    duration = 0;
}

// Bits are added and not replaced, so a command may pass here once: weapons 1 and 2 together would
// read as 3.
static void SetChange(ticcmd_t *cmd, int w)
{
    cmd->buttons = static_cast<uint8_t>(cmd->buttons | BUTTON_CHANGE | ((w & 0x1f) << BUTTON_WEAPON_SHIFT));
}

// The command carries w as given, while nextweapon may receive the folded weapon. A shotgun
// command can thus be remembered as the super shotgun.
static void Select(ticcmd_t *cmd, player_t *p, int w)
{
    currently_active = 0;
    nextweapon_state = 0;
    SetChange(cmd, w);
    if (!FullWeaponLevel() || vark_weapon_cycle)
    {
        w = Fold(p, w);
    }
    Store(p, w);
}

static bool InPair(int w, int a, int b)
{
    return w == a || w == b;
}

// Sends at most one weapon from the list, the next usable one after the current weapon. Below
// level 200 each pair is treated as one place in the list.
static void SlotChoice(ticcmd_t *cmd, player_t *p, const weapon_slot_t *list)
{
    const int n = std::clamp(list->count, 0, WEAPONS_PER_SLOT);
    if (n == 0)
    {
        return;
    }
    const int cur = CurrentWeapon(p);

    if (FullWeaponLevel())
    {
        int pos = -1;
        for (int i = 0; i < n; i++)
        {
            if (list->weapons[i] == cur)
            {
                pos = i;
                break;
            }
        }
        // For the list 8, 2 with 8 current, pos is 0 and j = 1 gives index 3 % 2 = 1, weapon 2.
        // When the current weapon is not listed, pos is -1 and the search begins at index 0. The
        // last step comes back to the current weapon.
        for (int j = 1; j <= n; j++)
        {
            const int c = list->weapons[(pos + j + n) % n];
            if (Owns(p, c) && WeaponAvailable(c))
            {
                Select(cmd, p, c);
                return;
            }
        }
        return;
    }

    auto in_f = [](int w) { return InPair(w, WP_FIST, WP_CHAINSAW); };
    auto in_s = [](int w) { return InPair(w, WP_SHOTGUN, WP_SUPERSHOTGUN); };
    const bool u = SSGAvailable() && p->weaponowned[WP_SUPERSHOTGUN];

    // For a paired weapon, starts behind its pair: the list 8, 2, 3 with weapon 8 current starts
    // at index 2. It stays 0 when the pair ends the list.
    int start = 0;
    if (in_f(cur) || in_s(cur))
    {
        auto same = [&](int w) { return in_f(cur) ? in_f(w) : in_s(w); };
        for (int i = 0; i + 1 < n; i++)
        {
            if (same(list->weapons[i]) && !same(list->weapons[i + 1]))
            {
                start = i + 1;
                break;
            }
        }
    }
    else
    {
        for (int i = 0; i < n; i++)
        {
            if (list->weapons[i] == cur)
            {
                start = i + 1;
                break;
            }
        }
    }

    for (int j = 0; j < n; j++)
    {
        const int c = list->weapons[(start + j) % n];
        if (in_f(c))
        {
            if (p->weaponowned[WP_CHAINSAW])
            {
                if (!in_f(cur))
                {
                    Select(cmd, p, WP_CHAINSAW);
                    return;
                }
                // The fist is worth choosing over an owned chainsaw with berserk. Otherwise the
                // search goes on to the next entry.
                if (cur == WP_CHAINSAW && Berserk(p))
                {
                    Select(cmd, p, WP_FIST);
                    return;
                }
            }
            else if (cur != WP_FIST)
            {
                Select(cmd, p, WP_FIST);
                return;
            }
        }
        else if (in_s(c))
        {
            // The shotgun command covers both members here. It is skipped when the shotgun is
            // already current, and the search moves on.
            if ((u && !in_s(cur)) || (p->weaponowned[WP_SHOTGUN] && cur != WP_SHOTGUN))
            {
                Select(cmd, p, WP_SHOTGUN);
                return;
            }
        }
        else if (Owns(p, c) && WeaponAvailable(c))
        {
            Select(cmd, p, c);
            return;
        }
    }

    // Reached when the loop sent nothing. A pair at the end of the list can still go back to its
    // other member.
    const int last = list->weapons[n - 1];
    if (in_f(last) && p->weaponowned[WP_CHAINSAW] && cur == WP_FIST)
    {
        Select(cmd, p, WP_CHAINSAW);
    }
    else if (in_s(last) && u && p->weaponowned[WP_SHOTGUN] && cur == WP_SHOTGUN)
    {
        Select(cmd, p, WP_SHOTGUN);
    }
}

// The lowest held weapon key; false when none decides.
static bool WeaponKeys(ticcmd_t *cmd, player_t *p, const bool held[9])
{
    for (int i = 0; i < 9; i++)
    {
        if (!held[i])
        {
            continue;
        }
        switch (i)
        {
            case 0:
            {
                int w = WP_FIST;
                // In other cases the command names the fist, even if the chainsaw is owned.
                if (FullWeaponLevel() && vark_weapon_toggles && p->weaponowned[WP_CHAINSAW] &&
                    G_ToggleFistChainsaw(p, false))
                {
                    w = WP_CHAINSAW;
                }
                Select(cmd, p, w);
                return true;
            }
            case 1:
                Select(cmd, p, WP_PISTOL);
                return true;
            case 2:
                if (FullWeaponLevel() && vark_weapon_toggles)
                {
                    int w;
                    // G_ToggleShotgunSSG is asked just when both shotguns can be used. Otherwise
                    // the one that can be used is named, or the shotgun if neither is owned.
                    if (!SSGAvailable() || !p->weaponowned[WP_SUPERSHOTGUN])
                    {
                        w = WP_SHOTGUN;
                    }
                    else if (p->weaponowned[WP_SHOTGUN])
                    {
                        w = G_ToggleShotgunSSG(p, false) ? WP_SUPERSHOTGUN : WP_SHOTGUN;
                    }
                    else
                    {
                        w = WP_SUPERSHOTGUN;
                    }
                    SetChange(cmd, w);
                    nextweapon_state = 0;
                    currently_active = 0;
                    Store(p, vark_weapon_cycle ? Fold(p, w) : w);
                }
                else
                {
                    Select(cmd, p, WP_SHOTGUN);
                }
                return true;
            case 3:
                Select(cmd, p, WP_CHAINGUN);
                return true;
            case 4:
                Select(cmd, p, WP_MISSILE);
                return true;
            case 5:
            case 6:
                if (Shareware())
                {
                    i = 6; // keys 8 and 9 are looked at next
                    continue;
                }
                Select(cmd, p, i == 5 ? WP_PLASMA : WP_BFG);
                return true;
            case 7:
                Select(cmd, p, WP_CHAINSAW);
                return true;
            case 8:
                if (!SSGAvailable() || !p->weaponowned[WP_SUPERSHOTGUN])
                {
                    return false;
                }
                // Below level 200 the shotgun command asks for the super shotgun. Nothing is sent
                // when that weapon is already ready or pending.
                if (FullWeaponLevel())
                {
                    Select(cmd, p, WP_SUPERSHOTGUN);
                }
                else if (p->pendingweapon != WP_SUPERSHOTGUN && p->readyweapon != WP_SUPERSHOTGUN)
                {
                    Select(cmd, p, WP_SHOTGUN);
                }
                return true;
        }
    }
    return false;
}

// Sources are tried in a fixed order: automatic switch, toggle input, slot, last weapon,
// previous/next, then keys. Each returns once it applies, even if it sends nothing, so no two can
// mix their weapon bits.
static void WeaponDecision(ticcmd_t *cmd, player_t *p, bool last, const bool keys[9])
{
    // Automatic switch when the ready weapon runs dry.
    if (FullWeaponLevel() && p->attackdown && !P_CheckAmmo(p))
    {
        if ((sarn_weapon_state_injection && !done_autoswitch) ||
            ((cmd->buttons & BUTTON_ATTACK) && p->pendingweapon == WP_NOCHANGE))
        {
            done_autoswitch = 1;
            sarn_weapon_state_injection = 0;
            const int w = P_SwitchWeapon(p);
            if (w != WP_NOCHANGE)
            {
                Select(cmd, p, w);
            }
            return;
        }
    }

    if (M_InputGameActive(input_weapontoggle))
    {
        const int w = P_SwitchWeapon(p);
        if (w != WP_NOCHANGE)
        {
            Select(cmd, p, w);
        }
        return;
    }

    // The other inputs are skipped for this tic even when no weapon of the slot can be chosen.
    if (slot_state.list)
    {
        SlotChoice(cmd, p, slot_state.list);
        return;
    }

    if (last)
    {
        const int w = p->lastweapon;
        // The last weapon is already on its way up, so a second press goes back to the one still
        // in hand.
        if (casual_play && weapswitch_interruption && w == p->pendingweapon)
        {
            Select(cmd, p, p->readyweapon);
        }
        else if (w >= 0 && w <= 8 && G_WeaponSelectable(w))
        {
            if (!FullWeaponLevel() && w == WP_SUPERSHOTGUN)
            {
                SetChange(cmd, WP_SHOTGUN);
                nextweapon_state = 0;
                currently_active = 0;
                Store(p, Fold(p, WP_SHOTGUN));
            }
            else
            {
                Select(cmd, p, w);
            }
        }
        return;
    }

    if (nextweapon_state == 2)
    {
        nextweapon_state = 3;
        int w = p->nextweapon;
        // Weapon 8 goes out as 2 and weapon 7 as 0, while nextweapon keeps the real choice.
        if (!FullWeaponLevel() && ValidWeapon(w))
        {
            w = nextweapon_translate[w];
        }
        if (w != WP_NOCHANGE)
        {
            SetChange(cmd, w);
        }
        return;
    }

    WeaponKeys(cmd, p, keys);
}

void G_WeaponTiccmd(ticcmd_t *cmd)
{
    player_t *p = ConsolePlayer();
    const int cur = CurrentWeapon(p);

    if (!p->attackdown)
    {
        done_autoswitch = 0;
    }
    // The choice was sent but a switch is still running towards something else, so it is queued to
    // be sent again.
    if (nextweapon_state == 3 && p->nextweapon != cur && p->switching)
    {
        nextweapon_state = 2;
    }

    // In casual play with the improved toggles only the first tic of a
    // press counts.
    const bool latch = casual_play && (improved_weapon_toggles || weapswitch_interruption);
    bool last = M_InputGameActive(input_lastweapon);
    if (latch)
    {
        // An input held for three tics gives true, false, false. The stored state must be updated
        // in each ticcmd, or a new press would be missed.
        const bool first = last && !ilw_down;
        ilw_down = last;
        last = first;
    }
    bool keys[9];
    for (int i = 0; i < 9; i++)
    {
        // Depends on the nine weapon inputs having consecutive numbers from input_weapon1 on.
        keys[i] = M_InputGameActive(input_weapon1 + i);
        if (latch)
        {
            const bool first = keys[i] && !iw_down[i];
            iw_down[i] = keys[i];
            keys[i] = first;
        }
    }

    WeaponDecision(cmd, p, last, keys);

    // The replayed tap lasts for one ticcmd. It must stay set until the decision has been made,
    // and be cleared before the next.
    if (shared_event.replayed)
    {
        ClearSharedEvent();
    }
    // Dropped even if another source won, so one press of a slot button cannot act in a later tic.
    slot_state.list = nullptr;
}

// Holds weapon numbers plus one. FirstPreferred reads the first eight entries of row 0.
int weapon_preferences[2][9]; // weapon selection
