// Rewind key frames: in-memory images of the level in play, taken at a
// fixed interval of game time and kept in a queue of bounded depth, and the
// rewind that puts the newest frame old enough back.  A frame copies the
// four thinker arenas whole and every other value a level tic changes field
// by field into one byte stream, pointers included: the arenas come back at
// their old addresses and the level tables are rebuilt at the same
// addresses when a map is loaded again.  Besides the records that is the
// level's counters, timers and queues (kills to require, the time and frag
// limits, item respawns, switch timers, the boss brain's list), the stair
// builders' marks on the sectors, the free-running random indices of
// effects and the skies.  What a tic derives afresh (the animated textures
// from the level time) or only frames change is not kept.  The position
// in the demo buffer is kept as an offset, because a recording grows that
// buffer by moving it.
#include "saves/p_rewind.h"

#include <span>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "saves/g_demo.h"
#include "saves/p_relink.h"
#include "saves/p_saveg.h"
#include "render/r_sky.h"
#include "render/r_view.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "world/p_blockmap.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_spec.h"
#include "world/p_trace.h"

int rewind_depth = 60;

struct keyframe_s
{
    int tic;
    int episode, map;
    byte *stream;
    size_t length, capacity;
    arena_copy_t arenas[4];
};

namespace
{

struct keyframe_node_t
{
    keyframe_t *frame;
    keyframe_node_t *next;   // older
    keyframe_node_t *prev;   // newer
};

struct keyframe_queue_t
{
    keyframe_node_t *head, *tail;
    int count;
} queue;

uint32_t last_rewind_time;
bool rewound_before;

constexpr size_t initial_stream = 256 * 1024;

void Write(keyframe_t *f, const void *data, size_t size)
{
    if (f->capacity - f->length < size)
    {
        size_t capacity = f->capacity ? f->capacity : initial_stream;
        while (capacity - f->length < size)
        {
            capacity *= 2;
        }
        byte *grown = static_cast<byte *>(std::realloc(f->stream, capacity));
        if (!grown)
        {
            I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
        }
        f->stream = grown;
        f->capacity = capacity;
    }
    std::memcpy(f->stream + f->length, data, size);
    f->length += size;
}

template <typename T> void Put(keyframe_t *f, const T &value)
{
    Write(f, &value, sizeof(T));
}

// Reading back: the stream was written by this process in this order.
struct Reader
{
    const byte *p;
    void Read(void *data, size_t size)
    {
        std::memcpy(data, p, size);
        p += size;
    }
    template <typename T> void Get(T &value)
    {
        Read(&value, sizeof(T));
    }
};

arena_t **Arena(int i)
{
    static arena_t **const arenas[4] = {&thinkers_arena, &msecnodes_arena, &activeceilings_arena,
                                        &activeplats_arena};
    return arenas[i];
}

void Snapshot(keyframe_t *f, int i)
{
    if (*Arena(i))
    {
        M_ArenaSnapshot(*Arena(i), &f->arenas[i]);
    }
}

void Restore(const keyframe_t *f, int i)
{
    if (*Arena(i) && f->arenas[i].image)
    {
        M_ArenaRestore(*Arena(i), &f->arenas[i]);
    }
}

// The player fields that stay as they are across a rewind.
void PutPlayer(keyframe_t *f, const player_t &pl)
{
    Put(f, pl);
}

void GetPlayer(Reader &r, player_t &pl)
{
    // The visited-levels list (a growable array, its count inside) stays.
    level_t *const visited = pl.visitedlevels;
    r.Get(pl);
    pl.visitedlevels = visited;
}

// The level's values play changes beside its records: the totals and the
// kills the level requires (which counted spawns raise), the level's time
// and frag limits, the item respawn queue, the switch timers, the
// free-running random indices of effects, and the skies.
void PutLevelValues(keyframe_t *f)
{
    Put(f, totalkills);
    Put(f, totalitems);
    Put(f, totalsecret);
    Put(f, max_kill_requirement);
    Put(f, levelTimer);
    Put(f, levelTimeCount);
    Put(f, levelFragLimit);
    Put(f, levelFragLimitCount);
    Put(f, itemrespawnque);
    Put(f, itemrespawntime);
    Put(f, iquehead);
    Put(f, iquetail);
    Put(f, buttonlist);
    Put(f, wrndindex);
    Put(f, w2rndindex);
    Put(f, splat_index);
    const std::vector<byte> skies = R_KeepSkyState();
    Put(f, skies.size());
    Write(f, skies.data(), skies.size());
}

void GetLevelValues(Reader &r)
{
    r.Get(totalkills);
    r.Get(totalitems);
    r.Get(totalsecret);
    r.Get(max_kill_requirement);
    r.Get(levelTimer);
    r.Get(levelTimeCount);
    r.Get(levelFragLimit);
    r.Get(levelFragLimitCount);
    r.Get(itemrespawnque);
    r.Get(itemrespawntime);
    r.Get(iquehead);
    r.Get(iquetail);
    r.Get(buttonlist);
    r.Get(wrndindex);
    r.Get(w2rndindex);
    r.Get(splat_index);
    size_t size;
    r.Get(size);
    // The skies a level of the frame's map sets up are the frame's.
    R_PutBackSkyState(std::span<const byte>(r.p, size));
    r.p += size;
}

void Unlink(keyframe_node_t *node)
{
    (node->prev ? node->prev->next : queue.head) = node->next;
    (node->next ? node->next->prev : queue.tail) = node->prev;
}

}  // namespace

keyframe_t *P_SaveKeyframe(int tic)
{
    keyframe_t *f = static_cast<keyframe_t *>(std::calloc(1, sizeof(keyframe_t)));
    if (!f)
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    f->stream = static_cast<byte *>(std::malloc(initial_stream));
    if (!f->stream)
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    f->capacity = initial_stream;

    Put(f, static_cast<uint8_t>(gametic - sarn_basetic));
    Put(f, leveltime);
    Put(f, totalleveltimes);
    Put(f, playback_tic);
    Put(f, playback_totaltics);
    uint8_t present = 0;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        present |= static_cast<uint8_t>(playeringame[i] ? 1 << i : 0);
    }
    Put(f, present);
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            PutPlayer(f, players[i]);
        }
    }
    for (int i = 0; i < numsectors; ++i)
    {
        const sector_t &s = sectors[i];
        Put(f, s.floorheight);
        Put(f, s.ceilingheight);
        Put(f, s.floor_xoffs);
        Put(f, s.floor_yoffs);
        Put(f, s.ceiling_xoffs);
        Put(f, s.ceiling_yoffs);
        Put(f, s.floor_rotation);
        Put(f, s.ceiling_rotation);
        Put(f, s.tint);
        Put(f, s.floorpic);
        Put(f, s.ceilingpic);
        Put(f, s.lightlevel);
        Put(f, s.special);
        Put(f, s.tag);
        Put(f, s.soundtarget);
        Put(f, s.floordata);
        Put(f, s.ceilingdata);
        Put(f, s.thinglist);
        Put(f, s.touching_thinglist);
        Put(f, s.oldspecial);
        Put(f, s.stairlock);
        Put(f, s.prevsec);
        Put(f, s.nextsec);
    }
    {
        const int n = dirty_lines ? array_size(static_cast<byte *>(dirty_lines)) : 0;
        Put(f, n);
        const auto *list = static_cast<const dirty_line_t *>(dirty_lines);
        for (int i = 0; i < n; ++i)
        {
            Put(f, list[i].line);
            Put(f, lines[list[i].line].special);
        }
    }
    {
        const int n = dirty_sides ? array_size(static_cast<byte *>(dirty_sides)) : 0;
        Put(f, n);
        const auto *list = static_cast<const dirty_side_t *>(dirty_sides);
        for (int i = 0; i < n; ++i)
        {
            const side_t &s = sides[list[i].side];
            Put(f, list[i].side);
            Put(f, s.toptexture);
            Put(f, s.bottomtexture);
            Put(f, s.midtexture);
            Put(f, s.textureoffset);
            Put(f, s.rowoffset);
        }
    }
    Put(f, thinkercap);
    for (const thinker_t &cap : thinkerclasscap)
    {
        Put(f, cap);
    }
    Snapshot(f, 0);
    Put(f, floatok);
    Put(f, felldown);
    Put(f, tmfloorz);
    Put(f, tmceilingz);
    Put(f, ceilingline);
    Put(f, floorline);
    Put(f, linetarget);
    Put(f, sector_list);
    Put(f, blockline);
    Put(f, tmbbox);
    Put(f, headsecnode);
    Snapshot(f, 1);
    Put(f, opentop);
    Put(f, openbottom);
    Put(f, openrange);
    Put(f, lowfloor);
    Put(f, trace);
    Put(f, blocklinks_size);
    if (blocklinks && blocklinks_size)
    {
        Write(f, blocklinks, blocklinks_size);
    }
    Put(f, activeceilings);
    Put(f, activeplats);
    Snapshot(f, 2);
    Snapshot(f, 3);
    Put(f, current_musicnum);
    Put(f, musinfo);
    Put(f, complete_milestones);
    Put(f, custom_skill);
    Put(f, initial_loadout);
    Put(f, rng);
    // What lies outside the records and names them: the brain's cycle and
    // its list, the corpse queue and the free camera's locked thing, which
    // holds a reference the records count.
    Put(f, brain);
    Put(f, numbraintargets);
    if (numbraintargets > 0)
    {
        Write(f, braintargets, static_cast<size_t>(numbraintargets) * sizeof(*braintargets));
    }
    Put(f, bodyqueslot);
    const int corpses = bodyque ? array_size(bodyque) : 0;
    Put(f, corpses);
    if (corpses > 0)
    {
        Write(f, bodyque, static_cast<size_t>(corpses) * sizeof(*bodyque));
    }
    Put(f, freecam.mobj);
    Put(f, markpointnum);
    if (markpointnum > 0 && markpoints)
    {
        Write(f, markpoints, static_cast<size_t>(markpointnum) * sizeof(markpoint_t));
    }
    PutLevelValues(f);
    // An offset, not an address: the buffer moves when a recording grows it.
    const int64_t demo_offset = demo_p && demobuffer ? demo_p - demobuffer : -1;
    Put(f, demo_offset);

    f->tic = tic;
    f->episode = gameepisode;
    f->map = gamemap;
    return f;
}

void P_FreeKeyframe(keyframe_t *frame)
{
    if (!frame)
    {
        return;
    }
    std::free(frame->stream);
    for (arena_copy_t &copy : frame->arenas)
    {
        if (copy.image || copy.free_lists || copy.blocks)
        {
            M_ArenaFreeCopy(&copy);
        }
    }
    std::free(frame);
}

void P_PushKeyframe(keyframe_t *frame)
{
    if (!frame)
    {
        return;
    }
    if (queue.count >= rewind_depth && queue.tail)
    {
        keyframe_node_t *oldest = queue.tail;
        Unlink(oldest);
        P_FreeKeyframe(oldest->frame);
        delete oldest;
    }
    else
    {
        queue.count++;
    }
    keyframe_node_t *node = new keyframe_node_t{frame, queue.head, nullptr};
    if (queue.head)
    {
        queue.head->prev = node;
    }
    queue.head = node;
    if (!queue.tail)
    {
        queue.tail = node;
    }
}

void P_FreeAllKeyframes(void)
{
    G_ClearKeyframes();
}

void G_ClearKeyframes(void)
{
    for (keyframe_node_t *n = queue.head; n;)
    {
        keyframe_node_t *next = n->next;
        P_FreeKeyframe(n->frame);
        delete n;
        n = next;
    }
    queue = {};
    // With its frames gone, the next rewind is a first one again.
    rewound_before = false;
    frame_hooks.reset_rewind();
}

int P_KeyframeCount(void)
{
    return queue.count;
}

int P_KeyframeTic(int index)
{
    keyframe_node_t *n = queue.head;
    for (int i = 0; n && i < index; ++i)
    {
        n = n->next;
    }
    return n ? n->frame->tic : -1;
}

void P_RestoreKeyframe(const keyframe_t *f)
{
    P_ReleaseLevelPointers();
    if (f->episode != gameepisode || f->map != gamemap)
    {
        frame_hooks.rewind_enter_map(f->episode, f->map);
    }

    Reader r{f->stream};
    uint8_t basetic;
    r.Get(basetic);
    sarn_basetic = gametic - static_cast<int8_t>(basetic);
    r.Get(leveltime);
    r.Get(totalleveltimes);
    r.Get(playback_tic);
    r.Get(playback_totaltics);

    if (tmthing)
    {
        I_ErrorInternal("P_MapStart", "tmthing set!");
    }

    uint8_t present;
    r.Get(present);
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (!(present & (1 << i)))
        {
            continue;
        }
        if (playeringame[i])
        {
            GetPlayer(r, players[i]);
        }
        else
        {
            player_t skipped;
            r.Get(skipped);
        }
    }
    for (int i = 0; i < numsectors; ++i)
    {
        sector_t &s = sectors[i];
        r.Get(s.floorheight);
        r.Get(s.ceilingheight);
        r.Get(s.floor_xoffs);
        r.Get(s.floor_yoffs);
        r.Get(s.ceiling_xoffs);
        r.Get(s.ceiling_yoffs);
        r.Get(s.floor_rotation);
        r.Get(s.ceiling_rotation);
        r.Get(s.tint);
        r.Get(s.floorpic);
        r.Get(s.ceilingpic);
        r.Get(s.lightlevel);
        r.Get(s.special);
        r.Get(s.tag);
        r.Get(s.soundtarget);
        r.Get(s.floordata);
        r.Get(s.ceilingdata);
        r.Get(s.thinglist);
        r.Get(s.touching_thinglist);
        r.Get(s.oldspecial);
        r.Get(s.stairlock);
        r.Get(s.prevsec);
        r.Get(s.nextsec);
    }
    {
        int n;
        r.Get(n);
        P_RevertDirtyLines(n);
        auto *list = static_cast<dirty_line_t *>(dirty_lines);
        for (int i = 0; i < n; ++i)
        {
            int32_t index;
            int16_t special;
            r.Get(index);
            r.Get(special);
            list[i].line = index;
            lines[index].special = special;
            lines[index].dirty = 1;
        }
    }
    {
        int n;
        r.Get(n);
        P_RevertDirtySides(n);
        auto *list = static_cast<dirty_side_t *>(dirty_sides);
        for (int i = 0; i < n; ++i)
        {
            int32_t index;
            r.Get(index);
            side_t &s = sides[index];
            r.Get(s.toptexture);
            r.Get(s.bottomtexture);
            r.Get(s.midtexture);
            r.Get(s.textureoffset);
            r.Get(s.rowoffset);
            list[i].side = index;
            s.dirty = 1;
        }
    }
    r.Get(thinkercap);
    for (thinker_t &cap : thinkerclasscap)
    {
        r.Get(cap);
    }
    Restore(f, 0);
    r.Get(floatok);
    r.Get(felldown);
    r.Get(tmfloorz);
    r.Get(tmceilingz);
    r.Get(ceilingline);
    r.Get(floorline);
    r.Get(linetarget);
    r.Get(sector_list);
    r.Get(blockline);
    r.Get(tmbbox);
    r.Get(headsecnode);
    Restore(f, 1);
    r.Get(opentop);
    r.Get(openbottom);
    r.Get(openrange);
    r.Get(lowfloor);
    r.Get(trace);
    size_t cells;
    r.Get(cells);
    if (cells)
    {
        if (blocklinks && cells == blocklinks_size)
        {
            r.Read(blocklinks, cells);
        }
        else
        {
            r.p += cells;
        }
    }
    r.Get(activeceilings);
    r.Get(activeplats);
    Restore(f, 2);
    Restore(f, 3);
    r.Get(current_musicnum);
    r.Get(musinfo);
    S_RestartMusic();
    r.Get(complete_milestones);
    r.Get(custom_skill);
    r.Get(initial_loadout);
    r.Get(rng);
    r.Get(brain);
    int targets;
    r.Get(targets);
    {
        // Copied out first, as the marks are: the stream keeps no alignment.
        std::vector<mobj_t *> list(static_cast<size_t>(targets));
        if (targets > 0)
        {
            r.Read(list.data(), list.size() * sizeof(mobj_t *));
        }
        P_RestoreBrainTargets(list);
    }
    r.Get(bodyqueslot);
    int corpses;
    r.Get(corpses);
    array_resize(bodyque, corpses);
    if (corpses > 0)
    {
        r.Read(bodyque, static_cast<size_t>(corpses) * sizeof(*bodyque));
    }
    r.Get(freecam.mobj);
    int marks;
    r.Get(marks);
    if (marks > 0)
    {
        // The stream keeps no alignment: the marks are copied out first.
        std::vector<markpoint_t> saved(static_cast<size_t>(marks));
        r.Read(saved.data(), saved.size() * sizeof(markpoint_t));
        AM_InstallMarks(saved);
    }
    else
    {
        markpointnum = 0;
    }
    GetLevelValues(r);
    tmthing = nullptr;
    int64_t demo_offset;
    r.Get(demo_offset);
    if (demo_offset >= 0 && demobuffer && static_cast<size_t>(demo_offset) <= maxdemosize)
    {
        G_MoveRecordingEnd(static_cast<size_t>(demo_offset));
    }
    P_RelinkRestoredLevel(true, true);
}

void G_LoadAutoKeyframe(void)
{
    const uint32_t now = I_GetTimeMS();
    gameaction = GAMEACTION_NONE;
    frame_hooks.reset_rewind();
    if (!queue.head)
    {
        return;
    }
    const int elapsed = gametic - frame_hooks.tic_base();
    const int interval = frame_hooks.rewind_interval_tics();
    keyframe_node_t *chosen = queue.head;
    while (chosen && chosen->frame->tic > 0 && elapsed - chosen->frame->tic < interval)
    {
        chosen = chosen->next;
    }
    if (!chosen)
    {
        return;
    }
    while (queue.head != chosen)
    {
        keyframe_node_t *newer = queue.head;
        Unlink(newer);
        P_FreeKeyframe(newer->frame);
        delete newer;
        queue.count--;
    }
    Unlink(chosen);
    queue.count--;
    keyframe_t *frame = chosen->frame;
    delete chosen;

    P_RestoreKeyframe(frame);
    varkprintf(&players[consoleplayer], 0, "Restored key frame %i", queue.count);

    if (queue.head && rewound_before && now - last_rewind_time < 600)
    {
        P_FreeKeyframe(frame);
    }
    else
    {
        P_PushKeyframe(frame);
    }
    frame_hooks.rewind_restored();
    last_rewind_time = now;
    rewound_before = true;
}
