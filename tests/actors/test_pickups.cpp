// Item pickups: every row of the pickup table once with its effect, message
// and sound; the conditions that leave an item in place; ammunition amounts
// and the weapon chosen on pickup by level; the weapon-stay rule of
// co-operative games; keys in network games; manual pickup and voodoo
// dolls; the items milestone; and the owned-item test of the status bar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_deh.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

namespace test_pickups
{

namespace
{

// One map unit in fixed point. An offset written without it, like the + 1 in the reach test, is
// the smallest fixed-point step.
constexpr fixed_t U = FRACUNIT;
constexpr int T_PLAYER = 0;
constexpr int T_ITEM = 1;

// One call of the sound hook. The hook's fourth argument is dropped, as no test looks at it.
struct Sound
{
    mobj_t *origin;
    int sfx;
    int pitch;
};

// Both logs live outside the fixture because the hooks are plain function pointers and carry no
// object. SetUp empties them, so an index or a size always counts from the last SetUp.
std::vector<std::string> messages;
std::vector<Sound> sounds;

// The message class is checked here, so every test that causes a message checks it too. It is an
// EXPECT, so a wrong class still leaves the text in the log.
void RecordMessage(player_t *, int message_class, const char *text)
{
    EXPECT_EQ(message_class, MESSAGE_PICKUP);
    messages.emplace_back(text);
}

void RecordSound(mobj_t *origin, int sfx, int pitch, int)
{
    sounds.push_back({origin, sfx, pitch});
}

// Each test starts from the same globals, map and player. SetUp and TearDown are also called by
// hand to get a fresh start inside a test, and must then run as a pair with TearDown first. A
// second SetUp on its own would save the test's own settings as the originals, and the final
// TearDown would restore those.
class PickupItems : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_player_ = players[0];
        saved_ingame_ = playeringame[0];
        // TearDown reads these values back by position, so a setting added here needs its line
        // there at the same index. Assigning the whole list replaces the old contents, which keeps
        // the indices right when SetUp runs again.
        saved_ = {gamemode, gameskill, netgame, deathmatch, demo_version, casual_play, strictmode,
                  deh_max_health, deh_max_health_bonus, beta_emulation, manual_pickup, switch_on_pickup,
                  complete_milestones, totalitems, bonuscount_cap, comp_keypal, doubleammo, classic_bfg};
        saved_message_ = p_player_message;
        saved_sound_ = p_player_sound;
        p_player_message = RecordMessage;
        p_player_sound = RecordSound;
        messages.clear();
        sounds.clear();

        gamemode = GAMEMODE_COMMERCIAL;
        // The middle skill gives plain amounts. The ammunition test shows that SKILL_1 and SKILL_5
        // double them.
        gameskill = SKILL_3;
        netgame = 0;
        deathmatch = 0;
        // Level 221 is the default for the tests. The shell test compares it with 220, where the
        // weapon choice differs.
        demo_version = 221;
        casual_play = 0;
        strictmode = 0;
        deh_max_health = 100;
        deh_max_health_bonus = 200;
        beta_emulation = 0;
        manual_pickup = 0;
        switch_on_pickup = 1;
        complete_milestones = 0;
        // High enough that the single counted item of a table row never reaches the total. The
        // milestone test lowers it to 2.
        totalitems = 100;
        // With -1 the flash count is not cut, so a key can reach 12 in the table test.
        bonuscount_cap = -1;
        comp_keypal = 0;
        doubleammo = 0;
        classic_bfg = 0;

        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 512));
        body_ = harness_->Spawn(0, 0, T_PLAYER);
        // Value initialisation zeroes ammunition, armour, cards and powers, so the numbers a test
        // expects are what the item itself gave.
        players[0] = player_t{};
        playeringame[0] = 1;
        player_ = &players[0];
        player_->mo = body_;
        // The link has to go both ways: the player names its body, and the body names its player.
        // A thing without the second link picks up nothing.
        body_->player = player_;
        player_->health = body_->health = 100;
        player_->readyweapon = WP_PISTOL;
        // With no change pending, any weapon chosen by a pickup shows up in this field.
        player_->pendingweapon = WP_NOCHANGE;
        player_->weaponowned[WP_FIST] = player_->weaponowned[WP_PISTOL] = 1;
        // The expected bullet counts build on these 50: a clip makes 60, the chaingun 70 and a box
        // 100.
        player_->ammo[AMMO_CLIP] = 50;
        // Clearing the player also zeroed its limits, so they are copied from the global table.
        // Bullets stop at 200.
        for (int t = 0; t < NUMAMMO; ++t)
        {
            player_->maxammo[t] = maxammo[t];
        }
    }

    void TearDown() override
    {
        // The harness goes first, while the test's globals are still set. body_ keeps its old
        // value afterwards, so nothing may use it before the next SetUp.
        harness_.reset();
        players[0] = saved_player_;
        playeringame[0] = saved_ingame_;
        // The saved list holds plain ints, so the two enum settings need a cast on the way back.
        gamemode = static_cast<gamemode_t>(saved_[0]);
        gameskill = static_cast<skill_t>(saved_[1]);
        netgame = saved_[2];
        deathmatch = saved_[3];
        demo_version = saved_[4];
        casual_play = saved_[5];
        strictmode = saved_[6];
        deh_max_health = saved_[7];
        deh_max_health_bonus = saved_[8];
        beta_emulation = saved_[9];
        manual_pickup = saved_[10];
        switch_on_pickup = saved_[11];
        complete_milestones = saved_[12];
        totalitems = saved_[13];
        bonuscount_cap = saved_[14];
        comp_keypal = saved_[15];
        doubleammo = saved_[16];
        classic_bfg = saved_[17];
        p_player_message = saved_message_;
        p_player_sound = saved_sound_;
    }

    // An item with the given sprite at the player's feet.
    mobj_t *Item(int sprite, uint32_t flags = 0)
    {
        // The item lies at the same spot as the body. Its sprite is replaced after spawning, and
        // the given flags are added to those it already has.
        mobj_t *item = harness_->Spawn(0, 0, T_ITEM);
        item->sprite = sprite;
        item->flags |= flags;
        return item;
    }

    // A taken item is not freed at once. Its thinker is switched to the delayed removal function,
    // which is why the pointer can still be read here after the touch.
    static bool Removed(const mobj_t *item)
    {
        return item->thinker.function == P_RemoveMobjThinkerDelayed;
    }

    // Touches a new item; returns whether it was taken.
    bool Touch(int sprite, uint32_t flags = 0, mobj_t *toucher = nullptr)
    {
        // Each call makes a new item, so two touches in a row never meet the same one. Tests that
        // need that keep the pointer from Item and call P_TouchItem themselves.
        mobj_t *item = Item(sprite, flags);
        P_TouchItem(item, toucher != nullptr ? toucher : body_);
        return Removed(item);
    }

    std::unique_ptr<kvtest::TicHarness> harness_;
    mobj_t *body_ = nullptr;
    player_t *player_ = nullptr;

  private:
    player_t saved_player_;
    int saved_ingame_ = 0;
    std::vector<int> saved_;
    void (*saved_message_)(player_t *, int, const char *) = nullptr;
    void (*saved_sound_)(mobj_t *, int, int, int) = nullptr;
};

// prepare runs on a fresh player just before the touch, and check runs after the shared
// expectations. The message also names the row in failure output.
struct Row
{
    int sprite;
    const char *message;
    int sfx;
    std::function<void(player_t *)> prepare;
    std::function<void(const player_t *)> check;
};

TEST_F(PickupItems, EveryRowOfTheTableOnce)
{
    auto none = [](player_t *) {};
    // The medikit has two rows because its text depends on health before healing: both add 25, but
    // 20 to 45 gives the urgent text and 25 to 50 the plain one. The health bonus and the soul
    // sphere start at 200 to show that they are taken even when they add nothing.
    const std::vector<Row> rows = {
        {SPR_ARM1, "Picked up the armor.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->armorpoints, 100); EXPECT_EQ(p->armortype, 1); }},
        {SPR_ARM2, "Picked up the MegaArmor!", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->armorpoints, 200); EXPECT_EQ(p->armortype, 2); }},
        {SPR_BON1, "Picked up a health bonus.", sfx_itemup, [](player_t *p) { p->health = 200; },
         [](const player_t *p) { EXPECT_EQ(p->health, 200); }},
        {SPR_BON2, "Picked up an armor bonus.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->armorpoints, 1); EXPECT_EQ(p->armortype, 1); }},
        {SPR_BKEY, "Picked up a blue keycard.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[0], 1); }},
        {SPR_YKEY, "Picked up a yellow keycard.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[1], 1); }},
        {SPR_RKEY, "Picked up a red keycard.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[2], 1); }},
        {SPR_BSKU, "Picked up a blue skull key.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[3], 1); }},
        {SPR_YSKU, "Picked up a yellow skull key.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[4], 1); }},
        {SPR_RSKU, "Picked up a red skull key.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->cards[5], 1); }},
        {SPR_STIM, "Picked up a stimpack.", sfx_itemup, [](player_t *p) { p->health = 95; },
         [](const player_t *p) { EXPECT_EQ(p->health, 100); EXPECT_EQ(p->mo->health, 100); }},
        {SPR_MEDI, "Picked up a medikit that you REALLY need!", sfx_itemup, [](player_t *p) { p->health = 20; },
         [](const player_t *p) { EXPECT_EQ(p->health, 45); }},
        {SPR_MEDI, "Picked up a medikit.", sfx_itemup, [](player_t *p) { p->health = 25; },
         [](const player_t *p) { EXPECT_EQ(p->health, 50); }},
        {SPR_SOUL, "Supercharge!", sfx_getpow, [](player_t *p) { p->health = 200; },
         [](const player_t *p) { EXPECT_EQ(p->health, 200); }},
        {SPR_PINV, "Invulnerability!", sfx_getpow, none,
         [](const player_t *p) { EXPECT_EQ(p->powers[pw_invulnerability], 1050); }},
        {SPR_PSTR, "Berserk!", sfx_getpow, [](player_t *p) { p->health = 30; },
         [](const player_t *p) {
             // Health rises from 30 to 100, and the fist is put up because the pistol was in hand.
             EXPECT_EQ(p->health, 100);
             EXPECT_EQ(p->powers[pw_strength], 1);
             EXPECT_EQ(p->pendingweapon, WP_FIST);
         }},
        {SPR_PINS, "Partial Invisibility", sfx_getpow, none,
         [](const player_t *p) {
             // At 35 tics a second this is 60 seconds. The invulnerability row's 1050 is 30
             // seconds.
             EXPECT_EQ(p->powers[pw_invisibility], 2100);
             EXPECT_TRUE(p->mo->flags & MF_SHADOW);
         }},
        {SPR_MEGA, "MegaSphere!", sfx_getpow, [](player_t *p) { p->health = 10; },
         [](const player_t *p) { EXPECT_EQ(p->health, 200); EXPECT_EQ(p->armorpoints, 200); }},
        {SPR_SUIT, "Radiation Shielding Suit", sfx_getpow, none,
         [](const player_t *p) { EXPECT_EQ(p->powers[pw_ironfeet], 2100); }},
        {SPR_PMAP, "Computer Area Map", sfx_getpow, none, [](const player_t *p) { EXPECT_EQ(p->powers[pw_allmap], 1); }},
        {SPR_PVIS, "Light Amplification Visor", sfx_getpow, [](player_t *p) { p->powers[pw_infrared] = -1; },
         [](const player_t *p) { EXPECT_EQ(p->powers[pw_infrared], -1) << "a permanent power stays"; }},
        {SPR_CLIP, "Picked up a clip.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_CLIP], 60); }},
        {SPR_AMMO, "Picked up a box of bullets.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_CLIP], 100); }},
        {SPR_ROCK, "Picked up a rocket.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_ROCKET], 1); }},
        {SPR_BROK, "Picked up a box of rockets.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_ROCKET], 5); }},
        {SPR_CELL, "Picked up an energy cell.", sfx_itemup, none, [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_CELL], 20); }},
        {SPR_CELP, "Picked up an energy cell pack.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_CELL], 100); }},
        {SPR_SHEL, "Picked up 4 shotgun shells.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_SHELL], 4); }},
        {SPR_SBOX, "Picked up a box of shotgun shells.", sfx_itemup, none,
         [](const player_t *p) { EXPECT_EQ(p->ammo[AMMO_SHELL], 20); }},
        {SPR_BPAK, "Picked up a backpack full of ammo!", sfx_itemup, none,
         [](const player_t *p) {
             // The bullet limit doubles from 200 to 400, and one clip of each type is added: 50 +
             // 10 bullets, 4 shells, 20 cells and 1 rocket.
             EXPECT_EQ(p->backpack, 1);
             EXPECT_EQ(p->maxammo[AMMO_CLIP], 400);
             EXPECT_EQ(p->ammo[AMMO_CLIP], 60);
             EXPECT_EQ(p->ammo[AMMO_SHELL], 4);
             EXPECT_EQ(p->ammo[AMMO_CELL], 20);
             EXPECT_EQ(p->ammo[AMMO_ROCKET], 1);
         }},
        {SPR_BFUG, "You got the BFG9000!  Oh, yes.", sfx_wpnup, none,
         [](const player_t *p) {
             EXPECT_EQ(p->weaponowned[WP_BFG], 1);
             EXPECT_EQ(p->pendingweapon, WP_BFG);
             // A placed weapon brings two clips, here 2 x 20 cells. The same rule gives 8 shells,
             // 2 rockets and 50 + 20 bullets in the rows below.
             EXPECT_EQ(p->ammo[AMMO_CELL], 40);
         }},
        {SPR_MGUN, "You got the chaingun!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_CHAINGUN], 1); EXPECT_EQ(p->ammo[AMMO_CLIP], 70); }},
        {SPR_CSAW, "A chainsaw!  Find some meat!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_CHAINSAW], 1); EXPECT_EQ(p->pendingweapon, WP_CHAINSAW); }},
        {SPR_LAUN, "You got the rocket launcher!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_MISSILE], 1); EXPECT_EQ(p->ammo[AMMO_ROCKET], 2); }},
        {SPR_PLAS, "You got the plasma gun!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_PLASMA], 1); EXPECT_EQ(p->ammo[AMMO_CELL], 40); }},
        {SPR_SHOT, "You got the shotgun!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_SHOTGUN], 1); EXPECT_EQ(p->ammo[AMMO_SHELL], 8); }},
        {SPR_SGN2, "You got the super shotgun!", sfx_wpnup, none,
         [](const player_t *p) { EXPECT_EQ(p->weaponowned[WP_SUPERSHOTGUN], 1); EXPECT_EQ(p->ammo[AMMO_SHELL], 8); }},
        {SPR_BON3, "Picked up an evil sceptre.", sfx_itemup, none, [](const player_t *) {}},
        {SPR_BON4, "Picked up an unholy bible.", sfx_itemup, none, [](const player_t *) {}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.message);
        // The framework has already run SetUp once, so that state is put back before a new one is
        // made.
        TearDown();
        SetUp();
        row.prepare(player_);
        // prepare changes only the player's health. The body holds its own copy, and the two must
        // agree before the touch.
        body_->health = player_->health;
        EXPECT_TRUE(Touch(row.sprite, MF_COUNTITEM));
        // An ASSERT, because the next line reads element 0. A failure ends the whole test, so the
        // remaining rows are not run.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], row.message);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].origin, body_);
        EXPECT_EQ(sounds[0].sfx, row.sfx);
        // This range test relies on the six key sprites standing together in the sprite list, from
        // SPR_BKEY to SPR_YSKU.
        const bool key = row.sprite >= SPR_BKEY && row.sprite <= SPR_YSKU;
        // Keys fall back to the stock sound with full pitch variation.
        EXPECT_EQ(sounds[0].pitch, row.sfx == sfx_itemup && !key ? SFX_PITCH_NONE : SFX_PITCH_FULL);
        EXPECT_EQ(player_->itemcount, 1);
        // Keys flash twice: once for the new key, once for the pickup.
        EXPECT_EQ(player_->bonuscount, key ? 12 : 6);
        row.check(player_);
    }
}

// A refused item must leave no trace: besides staying in place, it gives no message, no sound and
// no flash.
TEST_F(PickupItems, ItemsThatStayWhereTheyAre)
{
    struct Case
    {
        const char *name;
        int sprite;
        std::function<void(player_t *)> prepare;
    };
    const std::vector<Case> cases = {
        {"blue armour at 200", SPR_ARM2, [](player_t *p) { p->armorpoints = 200; }},
        {"green armour at 100", SPR_ARM1, [](player_t *p) { p->armorpoints = 100; }},
        {"stimpack at full health", SPR_STIM, [](player_t *p) { p->health = 100; }},
        {"megasphere outside the commercial game", SPR_MEGA, [](player_t *) { gamemode = GAMEMODE_REGISTERED; }},
        {"all-map already owned", SPR_PMAP, [](player_t *p) { p->powers[pw_allmap] = 1; }},
        {"clips at the maximum", SPR_CLIP, [](player_t *p) { p->ammo[AMMO_CLIP] = 200; }},
        {"not an item", SPR_TROO, [](player_t *) {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A case may change a global as well as the player. The megasphere case sets gamemode,
        // which the next TearDown restores.
        c.prepare(player_);
        EXPECT_FALSE(Touch(c.sprite));
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(player_->bonuscount, 0);
    }
}

TEST_F(PickupItems, ReachAndToucherRules)
{
    // Above the toucher's head, or more than 8 units below its feet.
    mobj_t *high = Item(SPR_BON3);
    // One fixed-point step past the top of the body. Both heights in this test are counted from z
    // 0, where the body's feet are taken to be.
    high->z = body_->height + 1;
    P_TouchItem(high, body_);
    EXPECT_FALSE(Removed(high));
    mobj_t *low = Item(SPR_BON3);
    low->z = -8 * U - 1;
    P_TouchItem(low, body_);
    EXPECT_FALSE(Removed(low));
    // A thing that is no player's body takes nothing.
    mobj_t *other = harness_->Spawn(0, 0, T_PLAYER);
    // It is spawned like the body, but no player is linked to it here.
    EXPECT_FALSE(Touch(SPR_BON3, 0, other));
    // A dead body takes nothing.
    body_->health = 0;
    // Only the body's health is 0 while the player's stays at 100, so it is the toucher's own
    // health that decides.
    EXPECT_FALSE(Touch(SPR_BON3));
}

// A placed clip holds 10 bullets and a dropped one 5. The lowest and highest skills double the
// amount, so a dropped clip gives 10 there.
TEST_F(PickupItems, AmmunitionAmounts)
{
    struct Case
    {
        const char *name;
        int skill;
        int dropped;
        int expected;
    };
    for (const Case &c : {Case{"dropped clip", SKILL_3, 1, 5}, Case{"dropped clip on skill 0", SKILL_1, 1, 10},
                          Case{"dropped clip on skill 4", SKILL_5, 1, 10}, Case{"placed clip", SKILL_3, 0, 10}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        gameskill = static_cast<skill_t>(c.skill);
        // Without the starting 50 bullets, the count after the touch is the amount given.
        player_->ammo[AMMO_CLIP] = 0;
        EXPECT_TRUE(Touch(SPR_CLIP, c.dropped ? MF_DROPPED : 0));
        EXPECT_EQ(player_->ammo[AMMO_CLIP], c.expected);
    }
    TearDown();
    SetUp();
    EXPECT_TRUE(Touch(SPR_SHOT, MF_DROPPED));
    // The placed shotgun in the table test gives 8 shells, two clips of 4.
    EXPECT_EQ(player_->ammo[AMMO_SHELL], 4) << "a dropped shotgun gives one clip";
}

TEST_F(PickupItems, ShellsSwitchWeaponsByLevel)
{
    // The same pickup runs under both levels. With the fist in hand, no shells and both shotguns
    // owned, only the level can change the choice: 221 takes the super shotgun, 220 the plain one.
    for (const int level : {221, 220})
    {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        demo_version = level;
        player_->readyweapon = WP_FIST;
        player_->weaponowned[WP_SHOTGUN] = player_->weaponowned[WP_SUPERSHOTGUN] = 1;
        EXPECT_TRUE(Touch(SPR_SHEL));
        EXPECT_EQ(player_->pendingweapon, level == 221 ? WP_SUPERSHOTGUN : WP_SHOTGUN);
    }
    // No switch when ammunition was already there (old rules) or casual play
    // turns switching off.
    TearDown();
    SetUp();
    demo_version = 220;
    player_->readyweapon = WP_FIST;
    player_->weaponowned[WP_SHOTGUN] = 1;
    // One shell already held is enough to stop the switch at level 220. In the loop above the
    // count started from zero.
    player_->ammo[AMMO_SHELL] = 1;
    EXPECT_TRUE(Touch(SPR_SHEL));
    EXPECT_EQ(player_->pendingweapon, WP_NOCHANGE);
}

TEST_F(PickupItems, CooperativeWeaponsStay)
{
    // A network game without deathmatch turns the weapon-stay rule on. The weapon stays on the
    // floor, but the player still gets it with the full 8 shells.
    netgame = 1;
    deathmatch = 0;
    mobj_t *shotgun = Item(SPR_SHOT);
    P_TouchItem(shotgun, body_);
    EXPECT_FALSE(Removed(shotgun));
    EXPECT_EQ(player_->weaponowned[WP_SHOTGUN], 1);
    EXPECT_EQ(player_->ammo[AMMO_SHELL], 8);
    EXPECT_EQ(player_->pendingweapon, WP_SHOTGUN);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sfx, sfx_wpnup);
    // A weapon that stays plays its sound but gives no message, unlike the same pickup in the
    // table test.
    EXPECT_TRUE(messages.empty());
    // The same player cannot take it again.
    P_TouchItem(shotgun, body_);
    // The player owns the weapon now, so the second touch adds neither shells nor a sound.
    EXPECT_EQ(player_->ammo[AMMO_SHELL], 8);
    EXPECT_EQ(sounds.size(), 1u);
    // A dropped one is taken.
    EXPECT_TRUE(Touch(SPR_SHOT, MF_DROPPED));
    // The dropped gun adds one clip to the 8 shells already held, although the weapon is owned.
    EXPECT_EQ(player_->ammo[AMMO_SHELL], 12);
}

TEST_F(PickupItems, KeysInANetworkGameStay)
{
    netgame = 1;
    mobj_t *key = Item(SPR_BKEY);
    P_TouchItem(key, body_);
    P_TouchItem(key, body_);
    EXPECT_FALSE(Removed(key));
    EXPECT_EQ(player_->cards[0], 1);
    // Comparing the whole list also proves that the second touch gave no second message.
    EXPECT_EQ(messages, std::vector<std::string>{"Picked up a blue keycard."});
    EXPECT_TRUE(sounds.empty());
    // Only the flash for the new key is counted. The other 6 of a single-player key come with the
    // removal of the item, which does not happen here.
    EXPECT_EQ(player_->bonuscount, 6);
}

TEST_F(PickupItems, ManualPickupAndVoodooDolls)
{
    casual_play = 1;
    manual_pickup = 1;
    // Only the player's health is lowered and the body keeps 100, so the 60 expected of the body
    // below must have been written by the pickup.
    player_->health = 50;
    EXPECT_FALSE(Touch(SPR_STIM)) << "not without use held";
    mobj_t *doll = harness_->Spawn(0, 0, T_PLAYER);
    // The doll points to the player, but the player's mo is still body_. That one-way link is what
    // makes it a voodoo doll.
    doll->player = player_;
    EXPECT_TRUE(Touch(SPR_STIM, 0, doll)) << "a voodoo doll picks up anyway";
    EXPECT_EQ(player_->health, 60);
    EXPECT_EQ(body_->health, 60);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].origin, body_) << "the sound comes from the body";
    // With use held, the real body can take the item that it was refused above.
    player_->usedown = 1;
    EXPECT_TRUE(Touch(SPR_STIM));
}

TEST_F(PickupItems, BonusFlashCapAndItemsMilestone)
{
    // An uncapped pickup flashes for 6, so a cap of 4 shows in the count.
    bonuscount_cap = 4;
    totalitems = 2;
    EXPECT_TRUE(Touch(SPR_BON3, MF_COUNTITEM));
    EXPECT_EQ(player_->bonuscount, 4);
    // The bit must stay clear at 1 of 2 items and be set by the second, when the item count
    // reaches totalitems.
    EXPECT_FALSE(complete_milestones & 2);
    EXPECT_TRUE(Touch(SPR_BON4, MF_COUNTITEM));
    EXPECT_TRUE(complete_milestones & 2);
    EXPECT_EQ(player_->itemcount, 2);
}

// AMMO_NONE is a valid request that gives nothing and returns 0, while a number outside the known
// types stops the program. EXPECT_DEATH runs the call in a child process, so the test run goes on,
// and matches the text against its error output.
TEST_F(PickupItems, BadAmmunitionTypeIsFatal)
{
    EXPECT_EQ(P_GiveAmmo(player_, AMMO_NONE, 1), 0);
    EXPECT_DEATH(P_GiveAmmo(player_, 4, 1), "bad type 4");
}

// Items are asked for by number. Item 3 answers for cards[2], so a key's number is one above its
// card index. With armortype 2, item 15 is owned and 14 is not.
TEST_F(PickupItems, OwnedItemsOfTheStatusBar)
{
    player_->cards[2] = 1;
    player_->armortype = 2;
    player_->cheats = 0x2; // god
    EXPECT_EQ(P_EvaluateItemOwned(3, player_), 1);
    EXPECT_EQ(P_EvaluateItemOwned(1, player_), 0);
    EXPECT_EQ(P_EvaluateItemOwned(14, player_), 0);
    EXPECT_EQ(P_EvaluateItemOwned(15, player_), 1);
    EXPECT_EQ(P_EvaluateItemOwned(21, player_), 1);
    EXPECT_EQ(P_EvaluateItemOwned(7, player_), 0);
    // A number far outside the list counts as not owned and is no error.
    EXPECT_EQ(P_EvaluateItemOwned(99, player_), 0);
}

} // namespace

} // namespace test_pickups
