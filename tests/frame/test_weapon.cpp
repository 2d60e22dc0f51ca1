// Weapon selection: weapon keys, previous/next, last weapon, slots and the
// fist/chainsaw and shotgun/super-shotgun toggles.
#include <gtest/gtest.h>

#include <cstring>

#include "core/d_mode.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "frame/g_responder.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "support/game_flags.h"
#include "support/input_keys.h"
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
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"

namespace
{
// Drives weapon choice the way play does: Send hands events to G_Responder, which updates key and
// button state, and Build has G_BuildTiccmd turn that state into a command whose weapon SentWeapon
// unpacks. Some tests shortcut this by setting gamekeydown directly or by calling NextWeapon and
// the toggle functions themselves. The input arrays, settings and players[0] are globals, so SetUp
// puts them into one known state before each test, and commands must be built in order because
// building one can use up a choice.
constexpr int PAD_UP = 11;
constexpr int PAD_DOWN = 12;
constexpr int KEY_LAST = 'q';
constexpr int WHEEL_UP = 5;

// Clearing first makes the new input the only one bound to this number; InputAdd alone would leave
// an earlier binding able to trigger the same action.
void Bind(int number, input_type_t type, int value)
{
    InputClear(number);
    InputAdd(number, type, value);
}

// Returns -1 when the change bit is unset, so that "no change" stays distinct from a weapon
// numbered 0. Otherwise the five bits above BUTTON_WEAPON_SHIFT give the number, 0 to 31.
int SentWeapon(const ticcmd_t &cmd)
{
    return (cmd.buttons & BUTTON_CHANGE) ? (cmd.buttons >> BUTTON_WEAPON_SHIFT) & 0x1f : -1;
}

// The saved_ members take their copies while the fixture is constructed, before SetUp overwrites
// the globals. They must stay initialised there and not in SetUp, which one test calls again for
// each of its cases.
class Weapons : public testing::Test
{
  protected:
    kvtest::SavedInputs saved_inputs_;
    kvtest::SavedGameFlags saved_flags_;
    // A test stands a dummy in for the open gamepad: the real one (none in
    // these tests) comes back afterwards.
    SDL_GameController *saved_gamepad_ = gamepad;
    // A reference to the real player 0, not a copy. SetUp sets consoleplayer to 0, so the commands
    // built are for this same player.
    player_t &p = players[0];

    void SetUp() override
    {
        // Input numbers start at 1 here. Clearing them all keeps a leftover binding from adding a
        // second action to a key a test presses.
        for (int i = 1; i < NUM_INPUT_ID; i++)
        {
            InputClear(i);
        }
        for (int i = 0; i < 9; i++)
        {
            // Relies on the nine weapon inputs being numbered consecutively: i = 5 binds
            // input_weapon1 + 5 to the key '6'.
            Bind(input_weapon1 + i, INPUT_KEY, '1' + i);
        }
        Bind(input_lastweapon, INPUT_KEY, KEY_LAST);
        Bind(input_nextweapon, INPUT_MOUSE_BUTTON, WHEEL_UP);
        std::memset(gamekeydown, 0, sizeof gamekeydown);
        std::memset(mousebuttons, 0, sizeof mousebuttons);
        std::memset(joybuttons, 0, sizeof joybuttons);

        gamemode = GAMEMODE_COMMERCIAL;
        demo_version = 221;
        strictmode = critical = 0;
        casual_play = 1;
        menuactive = paused = demoplayback = 0;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        consoleplayer = 0;
        vark_weapon_toggles = 1;
        vark_weapon_cycle = 0;
        improved_weapon_toggles = weapswitch_interruption = skip_ammoless_weapons = 0;
        // The preference order, best first, in weapon key numbers: 9 (super shotgun) stands before
        // 3 (shotgun), which the toggle test depends on.
        const int prefs[9] = {6, 9, 4, 3, 2, 8, 5, 7, 1};
        std::memcpy(weapon_preferences[0], prefs, sizeof prefs);
        weapon_slots_activation = 0;
        weapon_slots_selection = 0;
        gamepad = nullptr;
        nextweapon_state = currently_active = 0;

        // Wipes ownership, powers and the last weapon too, so a test lists only what it adds to
        // the fist and pistol given below.
        p = player_t{};
        p.readyweapon = WP_PISTOL;
        p.pendingweapon = WP_NOCHANGE;
        p.nextweapon = WP_PISTOL;
        p.weaponowned[WP_FIST] = p.weaponowned[WP_PISTOL] = 1;
        // These come after the settings above, since the slot tables are built from the settings
        // in force at the time of the call.
        WS_UpdateSlots();
        WS_UpdateSelection();
        WS_Reset();
    }
    void TearDown() override { gamepad = saved_gamepad_; }

    // Not a plain read: a call can send a pending choice and so change what the next call returns.
    // Tests build exactly as many commands as they mean to.
    ticcmd_t Build()
    {
        ticcmd_t cmd;
        G_BuildTiccmd(&cmd);
        return cmd;
    }

    void Send(event_type_t type, int data1)
    {
        event_t ev{type, data1, 0, 0, 0};
        G_Responder(&ev);
    }
};

TEST_F(Weapons, WeaponKeysSendTheTablesWeapon)
{
    struct Case
    {
        // Case fields: complevel goes into demo_version, owned lists weapons beyond fist and
        // pistol, sent is the weapon in the command or -1, and next is p.nextweapon afterwards.
        // The two results can differ: at 109, key 3 with both shotguns owned and the shotgun ready
        // sends the shotgun but leaves nextweapon at the super shotgun.
        int complevel;
        int key;
        std::vector<int> owned;
        int ready;
        int sent;
        int next;
    };
    const Case cases[] = {
        // Full levels: the key names the weapon.
        {221, 1, {}, WP_PISTOL, WP_FIST, WP_FIST},
        {221, 1, {WP_CHAINSAW}, WP_PISTOL, WP_CHAINSAW, WP_CHAINSAW},
        {221, 1, {WP_CHAINSAW}, WP_CHAINSAW, WP_FIST, WP_FIST},
        {221, 3, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_PISTOL, WP_SUPERSHOTGUN, WP_SUPERSHOTGUN},
        {221, 3, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_SUPERSHOTGUN, WP_SHOTGUN, WP_SHOTGUN},
        {221, 3, {WP_SHOTGUN}, WP_PISTOL, WP_SHOTGUN, WP_SHOTGUN},
        {221, 9, {WP_SUPERSHOTGUN}, WP_PISTOL, WP_SUPERSHOTGUN, WP_SUPERSHOTGUN},
        {221, 9, {}, WP_PISTOL, -1, WP_PISTOL},
        // Classic level: the shotgun key stands for both shotguns.
        {109, 3, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_SHOTGUN, WP_SHOTGUN, WP_SUPERSHOTGUN},
        {109, 3, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_SUPERSHOTGUN, WP_SHOTGUN, WP_SHOTGUN},
        {109, 1, {WP_CHAINSAW}, WP_PISTOL, WP_FIST, WP_CHAINSAW},
        {109, 9, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_PISTOL, WP_SHOTGUN, WP_SUPERSHOTGUN},
        {109, 9, {WP_SHOTGUN, WP_SUPERSHOTGUN}, WP_SUPERSHOTGUN, -1, WP_PISTOL},
    };
    for (const Case &c : cases)
    {
        // Starts each case afresh; otherwise the weapons owned and keys held in earlier cases
        // would carry over. It also resets demo_version, so the case's level has to be set after
        // it.
        SetUp();
        demo_version = c.complevel;
        for (int w : c.owned)
        {
            p.weaponowned[w] = 1;
        }
        p.readyweapon = c.ready;
        // A known start value, so a case that expects WP_PISTOL with nothing sent shows that the
        // key left the choice alone.
        p.nextweapon = WP_PISTOL;
        gamekeydown['0' + c.key] = 1;
        const ticcmd_t cmd = Build();
        EXPECT_EQ(SentWeapon(cmd), c.sent) << "complevel " << c.complevel << " key " << c.key << " ready " << c.ready;
        EXPECT_EQ(p.nextweapon, c.next) << "complevel " << c.complevel << " key " << c.key << " ready " << c.ready;
    }
}

TEST_F(Weapons, SharewareIgnoresPlasmaAndBfgKeys)
{
    gamemode = GAMEMODE_SHAREWARE;
    p.weaponowned[WP_PLASMA] = p.weaponowned[WP_CHAINSAW] = 1;
    gamekeydown[int{'6'}] = 1;
    EXPECT_EQ(SentWeapon(Build()), -1);
    // Key 6 is still held here, so this also shows that an ignored key does not end the search
    // through the weapon keys.
    gamekeydown[int{'8'}] = 1;
    EXPECT_EQ(SentWeapon(Build()), WP_CHAINSAW) << "key 8 is looked at next";
}

TEST_F(Weapons, NextWeaponCyclesAndSendsOnRelease)
{
    // With fist, pistol, shotgun and rocket launcher owned, two steps from the pistol reach the
    // shotgun and then the launcher, passing over unowned weapons between them. Only the launcher,
    // the choice standing at release, is sent.
    p.weaponowned[WP_SHOTGUN] = p.weaponowned[WP_MISSILE] = 1;
    Send(EVENT_MOUSE_BUTTON_DOWN, WHEEL_UP);
    EXPECT_EQ(p.nextweapon, WP_SHOTGUN);
    EXPECT_EQ(SentWeapon(Build()), -1) << "nothing is sent while the input is held";
    Send(EVENT_MOUSE_BUTTON_DOWN, WHEEL_UP);
    EXPECT_EQ(p.nextweapon, WP_MISSILE);
    Send(EVENT_MOUSE_BUTTON_UP, WHEEL_UP);
    EXPECT_EQ(SentWeapon(Build()), WP_MISSILE);
    EXPECT_EQ(SentWeapon(Build()), -1) << "sent once";
    EXPECT_EQ(nextweapon_state, 3);

    // The player has not switched yet: the choice is sent again.
    p.switching = 1;
    EXPECT_EQ(SentWeapon(Build()), WP_MISSILE);
}

TEST_F(Weapons, NextWeaponWithNothingElseSelectableKeepsTheChoice)
{
    // Leaves the pistol as the only weapon owned, so the search in either direction must come back
    // to it instead of running on without end.
    p.weaponowned[WP_FIST] = 0;
    EXPECT_EQ(NextWeapon(1), WP_PISTOL);
    EXPECT_EQ(NextWeapon(-1), WP_PISTOL);
}

TEST_F(Weapons, NextWeaponRefusesAnInvalidChoice)
{
    // The threadsafe style runs the test again in a fresh process instead of continuing from a
    // fork. The exit with code 255 happens there, and this process goes on.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    p.nextweapon = 12;
    EXPECT_EXIT(NextWeapon(1), testing::ExitedWithCode(255), "Invalid weapon type 12");
}

TEST_F(Weapons, SlotsListEachWeaponOnce)
{
    // Slot settings hold weapon key numbers. The repeated 3 is entered once and the 0 adds
    // nothing, so 3, 3, 0 gives a count of 1. The table changes only when WS_UpdateSlots is
    // called.
    weapon_slots_1_1 = 3;
    weapon_slots_1_2 = 3;
    weapon_slots_1_3 = 0;
    WS_UpdateSlots();
    EXPECT_EQ(slots[0].count, 1);
    EXPECT_EQ(slots[0].weapons[0], WP_SHOTGUN);
    weapon_slots_1_1 = 9;
    weapon_slots_1_2 = 3;
    WS_UpdateSlots();
}

TEST_F(Weapons, AlwaysOnSlotsChooseFromTheSlotAndKeepThePadFromTheGame)
{
    static int pad;
    gamepad = reinterpret_cast<SDL_GameController *>(&pad); // only tested for null
    weapon_slots_activation = 2;
    // Gives the slot button a second meaning in the game, so a press that leaked through would
    // show up as BUTTON_USE in the command.
    Bind(input_use, INPUT_GAMEPAD_BUTTON, PAD_DOWN);
    // The slot's first weapon is already ready, so the press moves on to the next one owned, the
    // chainsaw.
    p.readyweapon = WP_MISSILE;
    p.weaponowned[WP_MISSILE] = p.weaponowned[WP_CHAINSAW] = 1;

    Send(EVENT_GAMEPAD_BUTTON_DOWN, PAD_DOWN); // slot 2: rocket launcher, chainsaw, fist
    EXPECT_EQ(joybuttons[PAD_DOWN], 0) << "the slot button never reaches the game's bindings";
    const ticcmd_t cmd = Build();
    EXPECT_EQ(SentWeapon(cmd), WP_CHAINSAW);
    EXPECT_EQ(cmd.buttons & BUTTON_USE, 0);
    Send(EVENT_GAMEPAD_BUTTON_UP, PAD_DOWN);
    EXPECT_EQ(joybuttons[PAD_DOWN], 0);
    EXPECT_EQ(SentWeapon(Build()), -1) << "one choice per press";
}

TEST_F(Weapons, HoldLastModifierTapSwitchesToLastWeapon)
{
    static int pad;
    gamepad = reinterpret_cast<SDL_GameController *>(&pad); // only tested for null
    weapon_slots_activation = 1;
    // The fist differs from the ready pistol, so a switch to the last weapon is visible in the
    // command.
    p.lastweapon = WP_FIST;

    // While slots are activated by holding this key, a press might be the start of a slot choice,
    // so the switch has to wait for the release.
    Send(EVENT_KEY_DOWN, KEY_LAST);
    EXPECT_EQ(SentWeapon(Build()), -1) << "nothing while held";
    Send(EVENT_KEY_UP, KEY_LAST);
    EXPECT_EQ(SentWeapon(Build()), WP_FIST) << "a short tap replays the last-weapon input";
    EXPECT_EQ(gamekeydown[KEY_LAST], 0) << "the replayed press is released again";
    EXPECT_EQ(SentWeapon(Build()), -1);
}

TEST_F(Weapons, HoldLastModifierWithSlotButtonChoosesFromTheSlot)
{
    static int pad;
    gamepad = reinterpret_cast<SDL_GameController *>(&pad); // only tested for null
    weapon_slots_activation = 1;
    // If the release were wrongly taken as a tap, the last command would carry the fist instead of
    // -1.
    p.lastweapon = WP_FIST;
    p.weaponowned[WP_SUPERSHOTGUN] = 1;

    Send(EVENT_KEY_DOWN, KEY_LAST);
    Send(EVENT_GAMEPAD_BUTTON_DOWN, PAD_UP); // slot 1: super shotgun, shotgun
    EXPECT_EQ(SentWeapon(Build()), WP_SUPERSHOTGUN);
    Send(EVENT_GAMEPAD_BUTTON_UP, PAD_UP);
    Send(EVENT_KEY_UP, KEY_LAST);
    EXPECT_EQ(SentWeapon(Build()), -1) << "no switch to the last weapon after a slot choice";
}

// The results say which weapon of the pair is chosen: true for the chainsaw or super shotgun,
// false for the fist or shotgun. Neither shotgun is owned here, so those answers come from
// preferences and the weapon in hand, not from ownership.
TEST_F(Weapons, TogglesFollowPreferencesAndBerserk)
{
    // Outside casual play, without toggle: the chainsaw unless it is ready.
    casual_play = 0;
    p.readyweapon = WP_PISTOL;
    EXPECT_TRUE(G_ToggleFistChainsaw(&p, false));
    p.readyweapon = WP_CHAINSAW;
    EXPECT_FALSE(G_ToggleFistChainsaw(&p, false));
    // With the toggle and berserk, the chainsaw gives way to the fist.
    p.powers[pw_strength] = 1;
    EXPECT_FALSE(G_ToggleFistChainsaw(&p, true));

    // Shotguns: the preference list puts the super shotgun first (9 before 3).
    p.readyweapon = WP_PISTOL;
    EXPECT_TRUE(G_ToggleShotgunSSG(&p, false));
    const int shotgun_first[9] = {3, 9, 4, 6, 2, 8, 5, 7, 1};
    std::memcpy(weapon_preferences[0], shotgun_first, sizeof shotgun_first);
    EXPECT_FALSE(G_ToggleShotgunSSG(&p, false));
    // A ready shotgun outweighs the list: the shotgun is still preferred, yet the answer turns to
    // the super shotgun.
    p.readyweapon = WP_SHOTGUN;
    EXPECT_TRUE(G_ToggleShotgunSSG(&p, false));

    // Improved toggles in casual play.
    casual_play = 1;
    improved_weapon_toggles = 1;
    p.readyweapon = WP_SHOTGUN;
    // The shotgun is still in hand but the super shotgun is already on its way up, and the answer
    // is the shotgun. With only the ready weapon set, the check before gave the opposite.
    p.pendingweapon = WP_SUPERSHOTGUN;
    EXPECT_FALSE(G_ToggleShotgunSSG(&p, false));
}
} // namespace
