// Map things and player starts.  The level set-up hands every spawn point of
// the map here: player and deathmatch starts are recorded (and players
// spawned), helper dogs placed, every other thing filtered by game mode,
// skill and options, resolved from its editor number and spawned with the
// spawn point's own data (height, health, tid, special and arguments, tint
// and translucency).  Ambient sound emitters get their thinker, and the
// keys present in the level are noted for the status bar.
#include <cstring>

#include "actors/p_later.h"
#include "actors/p_settings.h"
#include "world/p_ambient.h"
#include "actors/p_user.h"
#include "actors/p_pspr.h"
#include "world/p_map.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "actors/p_deh.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

// Turns one map spawn point at a time into play state. P_SpawnMapThing tests the spawn point in a
// fixed order: ignored numbers, deathmatch starts, player starts, then the filters by mode, skill
// and options. A start is recorded and may go on to P_SpawnPlayer; anything that survives the
// filters becomes a thing through P_SpawnMobj and then takes on the spawn point's own data. The
// spawn point passed in is edited on the way, so the copy kept in the thing holds the masked
// options and the rewritten type.
mapthing_t playerstarts[MAXPLAYERS];
mapthing_t *deathmatchstarts;
mapthing_t *deathmatch_p;
int num_deathmatchstarts;
mobj_t *tidhash[TIDHASHSIZE];
int st_keyorskull[3];

namespace
{

constexpr int VANILLA_OPTIONS = 0x1F0018;
constexpr int MAX_VANILLA_DMSTARTS = 10;

// num_deathmatchstarts is the capacity of the array, not the number of starts in it; the count is
// deathmatch_p minus deathmatchstarts.
void AddDeathmatchStart(const mapthing_t *mthing)
{
    // The position is kept as an index because Z_Realloc may move the array, which would leave the
    // old deathmatch_p dangling; the pointer is rebuilt from the index below.
    ptrdiff_t used = (deathmatchstarts && deathmatch_p) ? deathmatch_p - deathmatchstarts : 0;
    if (demo_version < 200 && used >= MAX_VANILLA_DMSTARTS)
    {
        return;
    }
    if (used >= num_deathmatchstarts)
    {
        // Capacity goes 16, 32, 64 and so on, so the seventeenth start causes the first regrowth.
        num_deathmatchstarts = num_deathmatchstarts ? num_deathmatchstarts * 2 : 16;
        deathmatchstarts = static_cast<mapthing_t *>(
            Z_Realloc(deathmatchstarts, sizeof(mapthing_t) * static_cast<size_t>(num_deathmatchstarts), TAG_STATIC));
    }
    deathmatch_p = deathmatchstarts + used;
    *deathmatch_p++ = *mthing;
}

bool SkippedByMode(int options)
{
    // A net game is judged first, so coopspawns matters only in single play, where it swaps the
    // single-player test for the cooperative one.
    if (netgame)
    {
        return (options & (deathmatch ? MTF_NOTDM : MTF_NOTCOOP)) != 0;
    }
    if (coopspawns)
    {
        return !deathmatch && (options & MTF_NOTCOOP);
    }
    return (options & MTF_NOTSINGLE) != 0;
}

// The duplicate of a thing is moved to the first free spot around it; false
// when there is none.
bool PlaceDuplicate(mobj_t *mobj)
{
    fixed_t x = mobj->x;
    fixed_t y = mobj->y;
    // The step to a neighbouring spot is the type's speed in whole units plus twice the radius:
    // speed 8 and radius 20 give 48 units.
    int64_t d64 = static_cast<int64_t>(mobj->info->speed) * FRACUNIT + 2 * static_cast<int64_t>(mobj->radius);
    uint32_t d = static_cast<uint32_t>(d64);
    const uint32_t u = static_cast<uint32_t>(Abs32(Sub32(x, y)));
    // Eight consecutive values cover every value of the low three bits once, so each direction is
    // tried once. The first one comes from the position, so no random number is drawn. Testing
    // with != keeps the loop right when i wraps past the top of 32 bits.
    for (uint32_t i = u; i != u + 8; ++i)
    {
        // Numbers the cells of a 3 by 3 grid, leaving out cell 4, the thing's own spot: 0 to 3
        // stay as they are and 4 to 7 become 5 to 8. Cell 5, for example, gives one step in x and
        // none in y.
        uint32_t v = (i & 7) + ((i >> 2) & 1);
        const int32_t cx = Add32(x, Mul32(static_cast<int>(v % 3) - 1, static_cast<int32_t>(d)));
        const int32_t cy = Add32(y, Mul32(1 - static_cast<int>(v / 3), static_cast<int32_t>(d)));
        // A successful P_TryMove has already moved the thing, so the search must end there.
        if (!Check_Sides(mobj, cx, cy) && P_TryMove(mobj, cx, cy, 0))
        {
            return true;
        }
    }
    return false;
}

void StartAmbientSound(mobj_t *mobj)
{
    int id = mobj->args[0];
    if (id < 1 || id > 64 || !ambient_data)
    {
        return;
    }
    const ambient_data_t *data = static_cast<const ambient_data_t *>(hashmap_get(ambient_data, static_cast<uint64_t>(id)));
    if (!data || data->sfx_id <= 0 || S_SoundLength(data->sfx_id) == 0)
    {
        return;
    }
    ambient_t *amb = static_cast<ambient_t *>(P_NewThinkerBlock(sizeof(ambient_t)));
    amb->ambient_data = *data;
    switch (data->mode)
    {
    case 1:
        amb->recheck_tics = 7;
        // The first wait is spread between min_tics and max_tics: with 35 and 290, a draw of 51
        // gives 35 + 51 * 255 / 255 = 86 tics.
        amb->wait_tics = data->min_tics + P_Random(48) * (data->max_tics - data->min_tics) / 255;
        break;
    case 2:
        amb->recheck_tics = 7;
        amb->wait_tics = data->min_tics;
        break;
    default:
        amb->recheck_tics = -1;
        amb->wait_tics = -1;
        break;
    }
    amb->active = 0;
    amb->offset = 0.0f;
    amb->last_offset = 0.0f;
    amb->last_leveltime = 0;
    // The emitter outlives this call, so its link to the thing is set as a counted reference.
    P_SetCountedRef(&amb->source, mobj);
    amb->origin = data->type == 0 ? mobj : nullptr;
    amb->thinker.function = T_AmbientSoundAdapter;
    P_AddThinker(&amb->thinker);
}

void NoteKeys(const mobj_t *mobj)
{
    if (mobj->sprite < 0 || mobj->sprite >= num_sprites || !sprnames || !sprnames[mobj->sprite])
    {
        return;
    }
    static const char *const cards[3] = {"BKEY", "YKEY", "RKEY"};
    static const char *const skulls[3] = {"BSKU", "YSKU", "RSKU"};
    const char *name = sprnames[mobj->sprite];
    for (int i = 0; i < 3; ++i)
    {
        if (strcmp(name, cards[i]) == 0)
        {
            // Bit 1 stands for a card and bit 2 for a skull, so a level holding both of one colour
            // ends with 3 in that entry.
            st_keyorskull[i] |= 1;
        }
        if (strcmp(name, skulls[i]) == 0)
        {
            st_keyorskull[i] |= 2;
        }
    }
}

} // namespace

void P_LinkTid(mobj_t *mobj, int tid)
{
    // The thing goes in at the head of its bucket. tid_pprev holds the address of whichever
    // pointer leads to the thing, which lets P_RemoveMobj unlink it without walking the chain. The
    // thing must not be linked already.
    mobj->tid = tid & 0xFFFF;
    mobj_t **head = &tidhash[mobj->tid % TIDHASHSIZE];
    mobj->tid_next = *head;
    if (*head)
    {
        (*head)->tid_pprev = &mobj->tid_next;
    }
    mobj->tid_pprev = head;
    *head = mobj;
}

void P_SpawnPlayer(mapthing_t *mthing)
{
    if (mthing->type < 1 || mthing->type > MAXPLAYERS)
    {
        return;
    }
    int n = mthing->type - 1;
    if (!playeringame[n])
    {
        return;
    }
    player_t *p = &players[n];
    if (p->playerstate == PLAYER_REBORN)
    {
        // Runs before health and readyweapon are read below, so the new body gets whatever values
        // the hook leaves in the player.
        frame_hooks.player_reborn(n);
    }

    mobj_t *mobj = P_SpawnMobj(mthing->x, mthing->y, SPAWN_ON_FLOOR, MT_VarkPlayer);
    if (n > 0)
    {
        // The player number goes into the colour translation bits of the flags; player 0 keeps
        // them as the type has them.
        mobj->flags |= static_cast<uint32_t>(n) << MF_TRANSSHIFT;
    }
    mobj->player = p;
    mobj->angle = P_SpawnPointAngle(mthing->angle);
    mobj->health = p->health;
    p->mo = mobj;

    p->playerstate = PLAYER_LIVE;
    p->refire = 0;
    p->message = nullptr;
    p->damagecount = 0;
    p->bonuscount = 0;
    p->extralight = 0;
    p->fixedcolormap = 0;
    p->viewheight = (strictmode ? 41 : viewheight_value) * FRACUNIT;
    p->momx = 0;
    p->momy = 0;
    for (psprite_t &psp : p->psprites)
    {
        psp.state = nullptr;
    }
    // P_BringUpWeapon raises the pending weapon, so the weapon in hand is made pending first.
    p->pendingweapon = p->readyweapon;
    P_BringUpWeapon(p);

    if (deathmatch)
    {
        for (int &card : p->cards)
        {
            card = 1;
        }
    }
}

void P_SpawnMapThing(mapthing_t *mthing)
{
    if (mthing->type == 0 || (mthing->type >= 4001 && mthing->type <= 4004))
    {
        return;
    }

    if (demo_version < 200 || (demo_version > 202 && (mthing->options & MTF_RESERVED)))
    {
        mthing->options &= VANILLA_OPTIONS;
    }

    if (mthing->type == 11)
    {
        AddDeathmatchStart(mthing);
        return;
    }

    int type = -1;
    if (mthing->type >= 1 && mthing->type <= MAXPLAYERS)
    {
        int start = mthing->type;
        player_t *p = &players[start - 1];
        // secretcount marks that this start has already given its helper. A second start with the
        // same number therefore falls through to the recording branch instead of spawning another.
        if (!netgame && start >= 2 && start <= dogs + 1 && p->secretcount == 0)
        {
            p->secretcount = 1;
            mthing->options |= MTF_FRIEND;
            // The patch reader keeps the helper type inside the table it
            // knew; a type the table does not hold spawns the built-in one.
            type = helper_type >= 0 && helper_type < num_mobj_types ? helper_type : MT_TVQHelperDog;
        }
        else
        {
            playerstarts[start - 1] = *mthing;
            if (!deathmatch)
            {
                P_SpawnPlayer(mthing);
            }
            return;
        }
    }
    else
    {
        if (SkippedByMode(mthing->options))
        {
            return;
        }
        if (demo_version < 200 && gameskill == SKILL_NOTHINGS)
        {
            return;
        }
        // Each skill has its own option bit; a thingspawns outside 0 to 4 turns this filter off.
        if (thingspawns >= 0 && thingspawns <= 4 && !(mthing->options & (MTF_SKILL1 << thingspawns)))
        {
            return;
        }

        if (mthing->type >= 14100 && mthing->type <= 14164)
        {
            // The number within the range becomes the first argument, so 14107 is stored as
            // argument 7 of the plain music changer. This must precede the type lookup and the
            // copying of the arguments.
            mthing->args[0] = mthing->type - 14100;
            mthing->type = static_cast<int16_t>(mobjinfo[MT_MusicChanger].editornum);
        }
        else if (mthing->type >= 14001 && mthing->type <= 14064 && zmt_ambientsound >= 0
                 && zmt_ambientsound < num_mobj_types)
        {
            mthing->args[0] = mthing->type - 14000;
            mthing->type = static_cast<int16_t>(mobjinfo[zmt_ambientsound].editornum);
        }

        type = P_FindVarkedNum(mthing->type);
        // P_FindVarkedNum answers num_mobj_types when nothing matches, so this test has to come
        // before type indexes mobjinfo.
        if (type >= num_mobj_types)
        {
            if (mthing->type == 32000)
            {
                I_Printf(PRINT_DEBUG, "P_SpawnMapThing: Found level editor camera spawn at (%i, %i)",
                         mthing->x >> FRACBITS, mthing->y >> FRACBITS);
            }
            else
            {
                I_Printf(PRINT_WARNING, "P_SpawnMapThing: Unknown Thing type %i at (%i, %i)", mthing->type,
                         mthing->x >> FRACBITS, mthing->y >> FRACBITS);
            }
            return;
        }
        if (deathmatch && (mobjinfo[type].flags & MF_NOTDMATCH))
        {
            return;
        }
        // MT_LostSoul is named separately so that it is left out even when its type lacks
        // MF_COUNTKILL.
        if (realnomonsters && (type == MT_LostSoul || (mobjinfo[type].flags & MF_COUNTKILL)))
        {
            return;
        }
    }

    bool on_ceiling = (mobjinfo[type].flags & MF_SPAWNCEILING) != 0;
    mobj_t *mobj = P_SpawnMobj(mthing->x, mthing->y, on_ceiling ? SPAWN_ON_CEILING : SPAWN_ON_FLOOR, type);
    mobj->spawnpoint = *mthing;
    if (mobj->tics > 0)
    {
        // Staggers the first state so that things of one type do not animate in step: with 10 tics
        // and a draw of 37 the thing starts at 1 + 7 = 8, and the result stays within 1 to tics.
        mobj->tics = 1 + P_Random(11) % mobj->tics;
    }

    if (demo_version > 202 && !(mobj->flags & MF_FRIEND) && (mthing->options & MTF_FRIEND))
    {
        mobj->flags |= MF_FRIEND;
        // P_SpawnMobj added the thinker before the friend flag was set, so it is filed again under
        // its new class.
        P_RelinkThinkerClass(&mobj->thinker);
    }

    // Health is fixed point: a negative value is an absolute amount (-100.0 gives 100), a positive
    // one scales the type's health (1.5 turns 60 into 90), and 0 or 1.0 leaves it alone.
    if (mthing->health != FRACUNIT)
    {
        if (mthing->health < 0)
        {
            int64_t magnitude = -static_cast<int64_t>(mthing->health);
            mobj->health = static_cast<int>(magnitude >> FRACBITS);
        }
        else if (mthing->health > 0)
        {
            mobj->health = static_cast<int>((static_cast<int64_t>(mobj->health) * mthing->health) >> FRACBITS);
        }
    }

    if (on_ceiling)
    {
        mobj->z = Sub32(mobj->z, mthing->height);
    }
    else
    {
        mobj->z = Add32(mobj->z, mthing->height);
    }

    if (mthing->tid > 0)
    {
        P_LinkTid(mobj, mthing->tid);
    }
    else
    {
        mobj->tid = 0;
    }

    mobj->special = mthing->special;
    memcpy(mobj->args, mthing->args, sizeof(mobj->args));
    mobj->tint = mthing->colormap;
    mobj->spawn_tranmap = mthing->tranmap;

    if (duplicatespawns)
    {
        // The flag is lent for the move only; afterwards the type's flags, not the thing's, tell
        // whether it may stay.
        mobj->flags |= MF_TELEPORT;
        bool placed = PlaceDuplicate(mobj);
        if (!(mobjinfo[type].flags & MF_TELEPORT))
        {
            mobj->flags &= ~MF_TELEPORT;
        }
        if (!placed)
        {
            if ((mobj->flags & MF_COUNTKILL) && !(mobj->flags & MF_FRIEND))
            {
                // P_SpawnMobj has already counted this monster, so the count is taken back.
                // totalkills needs no such step, being raised only further down.
                --max_kill_requirement;
            }
            P_RemoveMobj(mobj);
            return;
        }
    }

    if ((mobj->flags & MF_COUNTKILL) && !(mobj->flags & MF_FRIEND))
    {
        ++totalkills;
    }
    if (mobj->flags & MF_COUNTITEM)
    {
        ++totalitems;
    }

    mobj->angle = P_SpawnPointAngle(mthing->angle);
    if (mthing->options & MTF_AMBUSH)
    {
        mobj->flags |= MF_AMBUSH;
    }

    // Comes after the arguments are copied, since the sound is chosen by args[0].
    if (type == zmt_ambientsound && snd_ambient && ambient_data)
    {
        StartAmbientSound(mobj);
    }

    NoteKeys(mobj);
}
