// The cheat handlers that act on the level, the game and the automap: level
// warp, skill and compatibility-level changes, music selection, the exits,
// fast monsters, summoning, the massacre, triggering every special line,
// the one-shot kill, the cast call, and the automap finders that walk the
// level's secrets, monsters, items, keys and exits.  The finders' memories
// and the summon state live here.
#include "frame/m_cheat.h"

#include <cstdio>

#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "audio/s_music.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/r_tables.h"
#include "core/w_wad.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "saves/g_demo.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "world/g_umapinfo.h"
#include "world/p_hitscan.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_spec.h"
#include "world/p_trace.h"
#include "screens/f_finale.h"

// Summon writes this after the typed number has passed its checks, so a rejected number leaves the
// earlier type available for repeating.
int spawneetype = -1;
int spawneefriend;

namespace
{

constexpr int MT_KEY_FIRST = 47; // blue card; then red card, yellow card, yellow, red, blue skull
constexpr int S_PAIN_MASSACRED = 719;
constexpr int SECTOR_SECRET = 9;
constexpr int SECTOR_EXIT = 11;
constexpr int GEN_SECRET = 0x80;
constexpr int GEN_ALT_DAMAGE = 0x1000;
constexpr int GEN_DAMAGE_LOW = 0x20;
constexpr int GEN_DAMAGE_HIGH = 0x40;

// The finders' memories: the kill, item and key finders hold a counted
// reference on their last find and the thinker count at that time.  A new
// level or a rewind drops them (M_ForgetCheatFinds): the level clock cannot
// tell another level from this one after it restarts at 0.
typedef struct
{
    mobj_t *last;
    int thinkers;
} finder_t;

// Kept apart so that stepping through one sort of thing does not lose the place in another.
finder_t kill_finder, item_finder, key_finder;
// Indices, not pointers, with -1 for none. A level change does not reset them, so the finders
// bring them into the range of the current level when they use them.
int last_exit_line = -1;
int last_secret_sector = -1;

const char *const skill_names[6] = {"Idle Stroll", "Hold Steady", "Hard Going", "Unrelenting", "No Mercy", "Custom"};

const char *SkillName(int skill)
{
    return skill >= 0 && skill < 6 ? skill_names[skill] : "Unknown";
}

const char *ComplevelName(int level)
{
    switch (level)
    {
        case COMPLEVEL_TVQ:
            return "TVQ";
        case COMPLEVEL_TVQ21:
            return "TVQ21";
        case COMPLEVEL_ZO24:
            return "ZO24";
        case COMPLEVEL_SARN:
            return "Sarn";
        case COMPLEVEL_VANILLA:
            // This level covers several game versions, so the name comes from the row matching
            // gameversion. A null key ends the table.
            for (const gameversion_row_t *row = gameversions; row->key; ++row)
            {
                if (row->version == gameversion)
                {
                    return row->description;
                }
            }
            return "Unknown";
        default:
            return "Unknown";
    }
}

// Builds the map's lump name: map 7 gives "MAP07" in the commercial game, and episode 1, map 3
// gives "E1M3" elsewhere.
void LevelName(char *buffer, size_t size, int episode, int map)
{
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        snprintf(buffer, size, "MAP%02d", map);
    }
    else
    {
        snprintf(buffer, size, "E%dM%d", episode, map);
    }
}

bool LumpExists(const char *name)
{
    // Lump names hold at most eight characters, so a longer string cannot name one and is turned
    // down before the lookup.
    return strlen(name) <= 8 && W_CheckNumForName(name, LUMPNS_GLOBAL) >= 0;
}

// Gives null for thinkers that are not things, which lets the walks below filter and cast in one
// step.
mobj_t *AsMobj(thinker_t *th)
{
    return th->function == P_MobjThinker ? reinterpret_cast<mobj_t *>(th) : nullptr;
}

// A quick sign that the level's things have changed. One thinker added and another removed leave
// the count equal, so FindNext also checks that its last find is still linked.
int ThinkerCount(void)
{
    int count = 0;
    for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        ++count;
    }
    return count;
}

// Stops following the player and puts the automap's centre on a map point.
void CentreOn(fixed_t x, fixed_t y)
{
    // Follow mode goes off first, since otherwise the automap would move back to the player. Map
    // coordinates are fixed-point values shifted right by 4, widened to 64 bits. The corner is the
    // centre minus half the window: centre 5000 and width 1000 give edges 4500 and 5500.
    AM_SetFollowMode(0);
    m_x = (int64_t(x) >> 4) - m_w / 2;
    m_y = (int64_t(y) >> 4) - m_h / 2;
    m_x2 = m_x + m_w;
    m_y2 = m_y + m_h;
}

// The next thing after the finder's last find (from the list head when the
// level's thinkers changed since) that the test accepts; centres on it.
bool InThinkerList(const mobj_t *mo)
{
    // Compares addresses without reading through mo, so it can be asked about a thing that may
    // already be gone. A null mo ends the loop at once and gives false.
    for (thinker_t *th = thinkercap.next; mo && th && th != &thinkercap; th = th->next)
    {
        if (th == &mo->thinker)
        {
            return true;
        }
    }
    return false;
}

// Gives up the finder's reference (a find of the level in play: those of
// an earlier one were dropped when it went).
void Forget(finder_t *finder)
{
    // The reference is released just when the thing is still linked. Otherwise lowering its count
    // would write to memory that may have been freed, so the pointer is simply cleared.
    if (InThinkerList(finder->last))
    {
        P_SetCountedRef(&finder->last, nullptr);
    }
    finder->last = nullptr;
}

// Steps to the next accepted thing and remembers it, so repeated calls go round the level. Returns
// false, with the view unmoved, when nothing is accepted.
bool FindNext(finder_t *finder, bool (*accept)(const mobj_t *mo, int arg), int arg)
{
    const int count = ThinkerCount();
    // After a change in the thinkers the old place is not relied on and the search restarts from
    // the list head. This is also the path for a finder without a find, where Forget has nothing
    // to release.
    if (finder->thinkers != count || !InThinkerList(finder->last))
    {
        Forget(finder);
    }
    thinker_t *start = finder->last ? &finder->last->thinker : &thinkercap;
    // Cyclic, ending with the last find itself.
    for (thinker_t *th = start->next; th; th = th->next)
    {
        // The list is a ring through its head. A search begun at the head has now seen everything
        // and stops; one begun at a find passes over the head and carries on with the front part.
        if (th == &thinkercap)
        {
            if (start == &thinkercap)
            {
                break;
            }
            continue;
        }
        mobj_t *mo = AsMobj(th);
        // Tested before the check for the starting thing, so a sole match is found again each
        // time. With things A, B, C and B found last, the order is C, A, B.
        if (mo && accept(mo, arg))
        {
            // The old reference is given up before the new one is taken, so a finder holds at most
            // one.
            Forget(finder);
            P_SetCountedRef(&finder->last, mo);
            finder->thinkers = count;
            CentreOn(mo->x, mo->y);
            return true;
        }
        if (th == start)
        {
            break;
        }
    }
    return false;
}

// The unnamed argument is unused; it is there because FindNext calls its tests through one
// function type, and just IsKey needs a value.
bool IsLiveKill(const mobj_t *mo, int)
{
    return (mo->flags & MF_COUNTKILL) && mo->health > 0 && !(mo->intflags & MIF_BRAINSPAWNED);
}

bool IsItem(const mobj_t *mo, int)
{
    return (mo->flags & MF_COUNTITEM) && !(mo->intflags & MIF_BRAINSPAWNED);
}

bool IsKey(const mobj_t *mo, int type)
{
    return mo->type == type;
}

// Looks at two characters and no more, because the parameters carry no terminator.
bool DigitPair(const char *chars)
{
    return chars[0] >= '0' && chars[0] <= '9' && chars[1] >= '0' && chars[1] <= '9';
}

// Thing types whose spawn state shows a sprite and frame that exist.
bool SummonableType(int type)
{
    // Each number is checked before it serves as an index into the next table: type, then spawn
    // state, then sprite, then frame.
    if (type < 0 || type == zmt_ambientsound || type >= num_mobj_types)
    {
        return false;
    }
    const int state = mobjinfo[type].spawnstate;
    if (state < 0 || state >= num_states)
    {
        return false;
    }
    const int sprite = states[state].sprite;
    if (sprite < 0 || sprite >= num_sprites)
    {
        return false;
    }
    // The mask removes the top bit, which marks full brightness, from the frame number. Frame 3
    // needs at least 4 frames. If the sprite table is absent, the frame is not checked.
    return sprites == nullptr || (states[state].frame & 0x7fff) < sprites[sprite].numframes;
}

// Three digits are required, so type 7 is typed as 007. The type is stored before SummonMobj runs,
// because that function takes it from spawneetype and not from an argument.
void Summon(const char *chars, bool friend_)
{
    int n = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (chars[i] < '0' || chars[i] > '9')
        {
            M_CheatMessage("Summon: Digits only");
            return;
        }
        n = n * 10 + (chars[i] - '0');
    }
    if (!SummonableType(n))
    {
        M_CheatMessage("Summon: Cannot summon mobj %i", n);
        return;
    }
    spawneetype = n;
    SummonMobj(friend_);
}

// One walk of the massacre; friends are passed by when skip_friends.
int KillMonsters(bool skip_friends)
{
    int killed = 0;
    for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        mobj_t *mo = AsMobj(th);
        if (mo == nullptr || (skip_friends && (mo->flags & MF_FRIEND)))
        {
            continue;
        }
        // MT_SKULL is named separately so that it is killed even without the count flag. The total
        // counts things that were alive when struck; their health is not looked at again
        // afterwards.
        if (((mo->flags & MF_COUNTKILL) || mo->type == MT_SKULL) && mo->health > 0)
        {
            P_DamageMobjBy(mo, nullptr, nullptr, 10000, DAMAGE_KIND_NONE);
            ++killed;
        }
        // Three skulls are shot to the left, back and right of its facing, and the state is then
        // set by hand instead of leaving the thing to its own death sequence. MF_SOLID is cleared
        // first, so the body does not block.
        if (mo->type == MT_PAIN && (mo->flags & MF_COUNTKILL))
        {
            mo->flags &= ~MF_SOLID;
            A_PainShootSkull(mo, mo->angle + ANG90);
            A_PainShootSkull(mo, mo->angle + ANG180);
            A_PainShootSkull(mo, mo->angle + ANG270);
            P_SetMobjState(mo, S_PAIN_MASSACRED);
        }
    }
    return killed;
}

bool SkippedSpecial(int special)
{
    // Special 0 means no action. The list and ranges take in every exit special that LineExits
    // knows, so triggering the level's lines does not end the level.
    static constexpr int skipped[] = {0, 11, 39, 51, 52, 97, 124, 125, 126, 174, 195, 197, 198, 239, 240};
    for (int s : skipped)
    {
        if (special == s)
        {
            return true;
        }
    }
    return (special >= 207 && special <= 210) || (special >= 262 && special <= 269) ||
           (special >= 2048 && special <= 2098);
}

// A line carrying the tag, copied from line 0 when the level has lines.
line_t TaggedLine(int tag)
{
    line_t line = numlines > 0 ? lines[0] : line_t{};
    line.special = 0;
    line.tag = static_cast<int16_t>(tag);
    return line;
}

int DoorsOn(int tag, int type)
{
    line_t line = TaggedLine(tag);
    // The result is reduced to 0 or 1, so one call counts as one action however many doors carry
    // the tag.
    return EV_DoDoor(&line, type) ? 1 : 0;
}

int FloorsOn(int tag, int type)
{
    line_t line = TaggedLine(tag);
    return EV_DoFloor(&line, type) ? 1 : 0;
}

// Runs the level's own boss actions once for every thing of a listed type, dead or alive. Three
// such things with two matching entries count as 6 actions.
int BossActions(void)
{
    int count = 0;
    const auto *list = static_cast<const bossaction_t *>(gamemapinfo->bossactions);
    const int actions = array_size(list);
    bool tag666 = false;
    for (int i = 0; i < actions; ++i)
    {
        tag666 = tag666 || list[i].tag == 666;
    }
    bool any_thinker = false;
    for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        any_thinker = true;
        mobj_t *mo = AsMobj(th);
        if (mo == nullptr || numlines <= 0)
        {
            continue;
        }
        for (int i = 0; i < actions; ++i)
        {
            if (list[i].type != mo->type)
            {
                continue;
            }
            line_t junk = lines[0];
            junk.special = static_cast<int16_t>(list[i].special);
            junk.tag = static_cast<int16_t>(list[i].tag);
            // The special is tried as a use first and as a crossing if that is refused. The action
            // is counted whichever way it went.
            if (!P_UseSpecialLine(mo, &junk, 0, true))
            {
                P_CrossSpecialLine(&junk, 0, mo, true);
            }
            ++count;
        }
    }
    // The usual tag 666 door is opened as well, unless an entry has already dealt with that tag
    // and there was a thinker to run it.
    if (!tag666 || !any_thinker)
    {
        count += DoorsOn(666, DOOR_OPEN);
    }
    return count;
}

// Carries out the ending of the current map without checking that its bosses exist or are dead.
// Commercial map 7 has two actions, on tags 666 and 667, so it can return 2; the other cases
// return at most 1.
int ClassicLevelEnd(void)
{
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        if (gamemap == 7)
        {
            return FloorsOn(666, FLOOR_LOWER_TO_LOWEST) + FloorsOn(667, FLOOR_RAISE_TO_TEXTURE);
        }
        return DoorsOn(666, DOOR_OPEN);
    }
    if (gameepisode == 1)
    {
        return FloorsOn(666, FLOOR_LOWER_TO_LOWEST);
    }
    if (gameepisode == 4 && gamemap == 6)
    {
        return DoorsOn(666, DOOR_BLAZE_OPEN);
    }
    if (gameepisode == 4 && gamemap == 8)
    {
        return FloorsOn(666, FLOOR_LOWER_TO_LOWEST);
    }
    return DoorsOn(666, DOOR_OPEN);
}

// Exit kinds of a sector: 1 normal, 2 secret.
int SectorExits(const sector_t *sector)
{
    if (sector == nullptr)
    {
        return 0;
    }
    if (sector->special == SECTOR_EXIT)
    {
        return 1;
    }
    const int special = sector->special;
    // From this compatibility level on, an exit can be coded in bits of the special: both the
    // alternate-damage and the high-damage bit must be set, and the low bit selects the secret
    // exit. So 0x1040 gives 1 and 0x1060 gives 2.
    if (demo_version >= COMPLEVEL_TVQ21 && (special & GEN_ALT_DAMAGE) && (special & GEN_DAMAGE_HIGH))
    {
        return (special & GEN_DAMAGE_LOW) ? 2 : 1;
    }
    return 0;
}

// The kinds are combined as bits. A line with special 11 whose back sector has special 0x1060
// gives 1 | 2 = 3, which cheat_reveal_exit reports as both exits.
int LineExits(const line_t *line)
{
    static constexpr int normal[] = {11, 52, 197, 2069, 2070, 2071};
    static constexpr int secret[] = {51, 124, 198, 2072, 2073, 2074};
    int kinds = 0;
    for (int s : normal)
    {
        kinds |= line->special == s ? 1 : 0;
    }
    for (int s : secret)
    {
        kinds |= line->special == s ? 2 : 0;
    }
    return kinds | SectorExits(line->frontsector) | SectorExits(line->backsector);
}

} // namespace

void M_CheatGuard(void)
{
    // tmthing is set while a movement check runs. Spawning, damage or a line attack would disturb
    // that check, so the handlers call this before doing any of them.
    if (tmthing != nullptr)
    {
        I_ErrorInternal("P_MapStart", "tmthing set!");
    }
}

void M_ForgetCheatFinds(void)
{
    // Dropped, not released: the level they pointed into is gone, or holds
    // the references of the time it was rewound to.
    kill_finder = {};
    item_finder = {};
    key_finder = {};
}

void M_ResetCheatWorld(void)
{
    // Clears the thing finders without touching the things, then also resets the exit and secret
    // positions, which M_ForgetCheatFinds leaves alone.
    M_ForgetCheatFinds();
    last_exit_line = -1;
    last_secret_sector = -1;
    spawneetype = -1;
    spawneefriend = 0;
}

// --- Level and game ---------------------------------------------------------------

void cheat_normalexit(int)
{
    // This only files a request: the level ends when gameaction is acted on, and secretexit then
    // tells which exit was meant.
    secretexit = 0;
    gameaction = GAMEACTION_COMPLETED;
}

void cheat_secretexit(int)
{
    // In the commercial game the secret exit is taken just when hasgrellevels is set; otherwise
    // this acts as the normal exit. The other game modes take it unconditionally.
    secretexit = !(gamemode == GAMEMODE_COMMERCIAL && !hasgrellevels);
    gameaction = GAMEACTION_COMPLETED;
}

void cheat_clev0(int)
{
    char current[16], next[16];
    LevelName(current, sizeof(current), gameepisode, gamemap);
    // If G_GotoNextLevel leaves these at -1, or the next map has no lump, just the current map is
    // reported.
    int episode = -1, map = -1;
    G_GotoNextLevel(&episode, &map);
    LevelName(next, sizeof(next), episode, map);
    if (map >= 0 && LumpExists(next))
    {
        M_CheatMessage("Current: %s, Next: %s", current, next);
    }
    else
    {
        M_CheatMessage("Current: %s", current);
    }
}

void cheat_clev(const char *chars)
{
    int episode, map;
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        // Two characters make one map number here: '1' and '5' give 15. In the other game modes
        // the first is the episode and the second the map.
        map = 10 * (chars[0] - '0') + (chars[1] - '0');
        if (map < 0 || map > 99)
        {
            return;
        }
        episode = 1;
    }
    else
    {
        episode = chars[0] - '0';
        if (chars[1] < '0' || episode < 0 || episode > 9)
        {
            return;
        }
        map = chars[1] - '0';
    }
    // A map known to the map information is accepted as it is; the lump test below is for the
    // rest.
    if (G_LookupMapinfo(episode, map) == nullptr)
    {
        if (gameversion == GAMEVERSION_PLOM)
        {
            episode = 1;
        }
        char name[16];
        LevelName(name, sizeof(name), episode, map);
        if (!LumpExists(name))
        {
            // Map 0 without a lump means the current level again. Outside the commercial game the
            // episode must be 0 too, so the code takes "00" there.
            if (map == 0 && (gamemode == GAMEMODE_COMMERCIAL || episode == 0))
            {
                episode = gameepisode;
                map = gamemap;
            }
            else
            {
                M_CheatMessage("ZOCLEV target not found: %s", name);
                return;
            }
        }
    }
    zomusnum = -1;
    M_CheatText("Changing Level...");
    // The change is not made here. The target and skill are stored and a new game is requested, to
    // be started once gameaction is handled.
    d_skill = gameskill;
    d_episode = episode;
    d_map = map;
    gameaction = GAMEACTION_NEW_GAME;
    // The demo being recorded is dealt with first and a new one is then begun, under the original
    // name if one is kept and the current name otherwise.
    if (demorecording)
    {
        qmr_cheating = 0;
        G_CheckDemoStatus();
        G_RecordDemo(demoname_orig ? demoname_orig : demoname);
    }
}

void cheat_skill0(int)
{
    M_CheatMessage("Skill: %s", SkillName(gameskill));
}

void cheat_skill(const char *chars)
{
    // The sixth skill, Custom, is offered in casual play alone. Typed digits are one above the
    // skill numbers, so '1' selects 0.
    const char last = casual_play ? '6' : '5';
    if (chars[0] < '1' || chars[0] > last)
    {
        return;
    }
    gameskill = static_cast<skill_t>(chars[0] - '1');
    M_CheatMessage("Next Level Skill: %s", SkillName(gameskill));
    G_SetSkillParms(gameskill);
}

void cheat_comp0(int)
{
    M_CheatMessage("Complevel: %s", ComplevelName(demo_version));
}

void cheat_comp(const char *chars)
{
    // The typed pair has no terminator, so it is copied and ended here. A leading zero is dropped
    // before the lookup: "09" is looked up as "9" and "11" as it stands.
    char name[3] = {chars[0], chars[1], '\0'};
    const char *rest = name[0] == '0' ? name + 1 : name;
    const int level = G_GetNamedComplevel(rest);
    if (level < 0)
    {
        return;
    }
    demo_version = level;
    G_ReloadDefaults(1);
    M_CheatMessage("New Complevel: %s", ComplevelName(level));
}

void cheat_fast(int)
{
    // With the custom skill the monsters' setting is flipped by itself. Otherwise fastparm is
    // flipped and copied into fastmonsters, so the two agree.
    if (gameskill == SKILL_CUSTOM)
    {
        fastmonsters = !fastmonsters;
    }
    else
    {
        fastparm = !fastparm;
        fastmonsters = fastparm;
    }
    M_CheatMessage(fastmonsters ? "Fast Monsters On" : "Fast Monsters Off");
    G_SetFastParms(fastmonsters);
}

// The finale starts and its cast call at once.
void cheat_castcall(int)
{
    F_StartFinale();
    F_StartCast();
}

// --- Music ----------------------------------------------------------------------------

void cheat_mus(const char *chars)
{
    if (!DigitPair(chars))
    {
        return;
    }
    const int d1 = chars[0] - '0', d2 = chars[1] - '0';
    M_CheatText("Music Change");
    const bool commercial = gamemode == GAMEMODE_COMMERCIAL;
    const mapinfo_t *info = commercial ? G_LookupMapinfo(1, 10 * d1 + d2) : G_LookupMapinfo(d1, d2);
    // Music named by the map information takes precedence over the built-in numbering used further
    // down.
    if (info && info->music[0])
    {
        const int lump = W_CheckNumForName(info->music, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            M_CheatText("IMPOSSIBLE SELECTION");
            return;
        }
        // While a demo is being warped or skipped through, the lump is just noted as the current
        // item and not started. Otherwise it starts unless music is disabled or this very lump is
        // already playing.
        if (demoplayback && (playback_warp >= 0 || playback_skiptics > 0))
        {
            musinfo.current_item = lump;
        }
        else if (!nomusicparm && !(mus_playing && mus_playing->lumpnum == lump))
        {
            S_ChangeMusInfoMusic(lump, 1);
        }
        zomusnum = -1;
        return;
    }
    // Commercial maps start at number 42: "01" gives 1 + 41 = 42 and "35" gives 76. Elsewhere an
    // episode has nine numbers, so "11" gives 1 and "23" gives 9 + 3 = 12.
    const int number = commercial ? 10 * d1 + d2 + 41 : (d1 - 1) * 9 + d2;
    const bool valid = commercial ? (10 * d1 + d2 >= 1 && 10 * d1 + d2 <= 35) : (number >= 1 && number <= 41);
    if (!valid)
    {
        M_CheatText("IMPOSSIBLE SELECTION");
        return;
    }
    current_musicnum = number;
    // The lump chosen through map information is cleared before the change, so the numbered track
    // is what remains selected. This is done even when music is disabled.
    musinfo.current_item = -1;
    S_music[mus_musinfo].lumpnum = 0;
    if (!nomusicparm)
    {
        S_ChangeMusic(number, 1);
    }
    zomusnum = number;
}

// --- Summoning -----------------------------------------------------------------------

void cheat_summon(int)
{
    if (spawneetype == -1)
    {
        M_CheatMessage("Summon: Enemy or Friend?");
    }
    else
    {
        M_CheatMessage("Summon: Enemy, Friend or Repeat last (%i)?", spawneetype);
    }
}

void cheat_summone0(int)
{
    M_CheatMessage("Summon Enemy: Enter mobj index");
}

void cheat_summonf0(int)
{
    M_CheatMessage("Summon Friend: Enter mobj index");
}

void cheat_summone(const char *chars)
{
    Summon(chars, false);
}

void cheat_summonf(const char *chars)
{
    Summon(chars, true);
}

void cheat_summonr(int)
{
    // Repeats both the last type and the last side; SummonMobj refuses when there is no type yet.
    SummonMobj(spawneefriend);
}

void SummonMobj(bool friend_)
{
    if (spawneetype == -1)
    {
        M_CheatMessage("You must summon a mobj first!");
        return;
    }
    spawneefriend = friend_;
    // The displayed player's body is preferred, so summoning works from the view being watched;
    // the console player's body is the fallback.
    mobj_t *ref = players[displayplayer].mo ? players[displayplayer].mo : players[consoleplayer].mo;
    if (ref == nullptr || spawneetype < 0 || spawneetype >= num_mobj_types)
    {
        return;
    }
    fixed_t x, y, z;
    if (!automapactive || followplayer)
    {
        // The gap is the new thing's radius plus 64 units, so wide things appear further off: a
        // radius of 20 puts the centre 84 units ahead.
        const fixed_t distance = mobjinfo[spawneetype].radius + 64 * FRACUNIT;
        const unsigned an = ref->angle >> ANGLETOFINESHIFT;
        x = Add32(ref->x, FixedMul(distance, finecosine[an]));
        y = Add32(ref->y, FixedMul(distance, finesine[an]));
        z = freecam_on && gamestate == GAMESTATE_LEVEL ? ref->z : Add32(ref->z, 32 * FRACUNIT);
    }
    else
    {
        // With the automap open and not following, the thing goes to the middle of the map view.
        // This reverses the shift in CentreOn, and goes through unsigned types so that negative
        // coordinates shift predictably.
        x = static_cast<fixed_t>(static_cast<uint32_t>(uint64_t(m_x + m_w / 2) << 4));
        y = static_cast<fixed_t>(static_cast<uint32_t>(uint64_t(m_y + m_h / 2) << 4));
        const subsector_t *ss = numsubsectors > 0 ? R_PointInSubsector(x, y) : nullptr;
        // The map view has no height, so the floor of the sector at that point is used, or the
        // reference body's height if no sector is found.
        z = ss && ss->sector ? ss->sector->floorheight : ref->z;
    }
    M_CheatGuard();
    mobj_t *mo = P_SpawnMobj(x, y, z, spawneetype);
    if (mo == nullptr)
    {
        return;
    }
    if (players[consoleplayer].mo)
    {
        mo->angle = players[consoleplayer].mo->angle;
    }
    if (friend_)
    {
        // The flag must be set before the relink, which files the thinker according to it.
        mo->flags |= MF_FRIEND;
        P_RelinkThinkerClass(&mo->thinker);
    }
    M_CheatMessage("Mobj summoned! (%s - Type: %i)", friend_ ? "Friend" : "Enemy", spawneetype);
}

// --- Massacre, special lines, one-shot kill ----------------------------------------------------

void cheat_massacre(int)
{
    complete_milestones |= 0x1;
    M_CheatGuard();
    int killed;
    {
        // Lives for this block, so it covers both walks and is gone before the message is printed.
        const massacre_kills_t quiet;
        killed = KillMonsters(true);
        // Friends are spared as long as there is an enemy to kill. When the first walk kills
        // nothing, a second one includes them.
        if (killed == 0)
        {
            killed = KillMonsters(false);
        }
    }
    M_CheatMessage("%d Monster%s Killed", killed, killed == 1 ? "" : "s");
}

void cheat_spechits(int)
{
    player_t *player = &players[consoleplayer];
    int saved_cards[NUMCARDS];
    for (int i = 0; i < NUMCARDS; ++i)
    {
        // All keys are lent for the duration so that locked lines work too; the saved values go
        // back after the line loop, so keys the player lacked are not kept.
        saved_cards[i] = player->cards[i];
        player->cards[i] = 1;
    }
    M_CheatGuard();
    int count = 0;
    mobj_t *mo = player->mo;
    for (int i = 0; mo && i < numlines; ++i)
    {
        line_t *line = &lines[i];
        if (SkippedSpecial(line->special))
        {
            continue;
        }
        const sector_t *back = line->backsector;
        // An untagged two-sided line acts on the sector behind it. If that sector's floor or
        // ceiling is already moving, the line is passed over; a door's second side would otherwise
        // act again on the door the first has just started.
        if (line->tag || line->sidenum[1] == -1 || back == nullptr || (!back->floordata && !back->ceilingdata))
        {
            // Which trigger the special wants is not examined, so crossing, shooting and using are
            // tried in turn. The line adds one to the count whatever the three calls did.
            P_CrossSpecialLine(line, 0, mo, false);
            P_ShootSpecialLine(mo, line, 0);
            P_UseSpecialLine(mo, line, 0, false);
            ++count;
        }
    }
    for (int i = 0; i < NUMCARDS; ++i)
    {
        player->cards[i] = saved_cards[i];
    }
    // A level with its own boss actions uses them in place of the classic ending. This part runs
    // even when the player has no body and the line loop was skipped.
    if (gamemapinfo && gamemapinfo->bossactions && array_size(static_cast<bossaction_t *>(gamemapinfo->bossactions)))
    {
        count += BossActions();
    }
    else
    {
        count += ClassicLevelEnd();
    }
    M_CheatMessage("%d Special Action%s Triggered", count, count == 1 ? "" : "s");
}

void cheat_mdk(int)
{
    player_t *player = &players[consoleplayer];
    mobj_t *mo = player->mo;
    if (mo == nullptr)
    {
        return;
    }
    M_CheatGuard();
    fixed_t slope;
    // Mode 1 takes the player's own aim. The other modes search for a target first, and mode 2
    // falls back to the player's aim when P_AimLineAttack leaves linetarget null.
    if (vertical_aiming == 1)
    {
        slope = player->slope;
    }
    else
    {
        const fixed_t range = (casual_play && comp_longautoaim ? 2048 : 1024) * FRACUNIT;
        slope = P_AimLineAttack(mo, mo->angle, range, 0);
        if (linetarget == nullptr && vertical_aiming == 2)
        {
            slope = player->slope;
        }
    }
    // The shot reaches 32 * 64 = 2048 units whatever range the aiming used above.
    P_LineAttack(mo, mo->angle, 32 * 64 * FRACUNIT, slope, 1000000);
    M_CheatMessage("MDK!");
}

// --- Automap finders ---------------------------------------------------------------------------

void cheat_qmr(int)
{
    if (automapactive)
    {
        // Cycles 0, 1, 2 and back to 0, and just while the automap is open, where the effect can
        // be seen.
        qmr_cheating = (qmr_cheating + 1) % 3;
    }
}

void cheat_reveal_secret(int)
{
    if (!automapactive || numsectors <= 0)
    {
        return;
    }
    // Continues after the last find, or from 0 when there is none or the index would run past this
    // level: with 12 sectors, a last find of 9 starts at 10 and one of 11 starts at 0.
    const int start = last_secret_sector + 1 >= numsectors || last_secret_sector < 0 ? 0 : last_secret_sector + 1;
    for (int n = 0; n < numsectors; ++n)
    {
        const int i = (start + n) % numsectors;
        const sector_t *sector = &sectors[i];
        // A secret is marked either by the plain special number or by a bit in a generalized one.
        if (sector->special != SECTOR_SECRET && !(sector->special & GEN_SECRET))
        {
            continue;
        }
        // The view centres on the start of the sector's first line. A secret without a usable line
        // cannot be shown, so follow mode is switched off and the search goes on.
        if (sector->linecount > 0 && sector->lines && sector->lines[0] && sector->lines[0]->v1)
        {
            CentreOn(sector->lines[0]->v1->x, sector->lines[0]->v1->y);
            last_secret_sector = i;
            return;
        }
        AM_SetFollowMode(0);
    }
}

void cheat_reveal_kill(int)
{
    if (automapactive)
    {
        FindNext(&kill_finder, IsLiveKill, 0);
    }
}

void cheat_reveal_item(int)
{
    if (automapactive)
    {
        FindNext(&item_finder, IsItem, 0);
    }
}

void cheat_reveal_key(int)
{
    if (automapactive)
    {
        M_CheatMessage("Key Finder: Red, Yellow or Blue?");
    }
}

void cheat_reveal_keyx(int)
{
    if (automapactive)
    {
        M_CheatMessage("Key Finder: Card or Skull?");
    }
}

void cheat_reveal_keyxx(int key)
{
    if (!automapactive)
    {
        return;
    }
    // Key numbers 0 to 5 follow the order of the thing types, so key 4 looks for type 51. The six
    // share one finder; as its search is cyclic, asking for a different key after a find still
    // reaches it.
    if (FindNext(&key_finder, IsKey, MT_KEY_FIRST + key))
    {
        M_CheatMessage("Key Finder: key found");
    }
    else
    {
        M_CheatMessage("Key Finder: key not found");
    }
}

void cheat_reveal_exit(int)
{
    if (!automapactive)
    {
        return;
    }
    for (int n = 0; n < numlines; ++n)
    {
        const int i = (last_exit_line + 1 + n) % numlines;
        const int kinds = LineExits(&lines[i]);
        if (kinds == 0 || lines[i].v1 == nullptr)
        {
            continue;
        }
        last_exit_line = i;
        CentreOn(lines[i].v1->x, lines[i].v1->y);
        M_CheatMessage("Exit Finder: found %s", kinds == 1   ? "normal exit"
                                                : kinds == 2 ? "secret exit"
                                                             : "normal and secret exits");
        return;
    }
    M_CheatMessage("Exit Finder: no exits found");
}
