// DECLARE install: turns the parsed DECLARE records into rows of the
// definition tables once every lump has been read.  Sound sets become sound
// rows (a random set one more), ambient definitions become entries of
// ambient_data, and every declared thing a new thing type with its own block
// of consecutive states.  Everything is appended above the highest number a
// patch used, so nothing built-in or patched is overwritten.
//
// The records are visited in the slot order of their hash maps, never in
// declaration order: type, state and sound numbers then depend only on the
// names, the same on every machine, and recordings and saved games that
// name those numbers stay valid.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "state/p_fieldrange.h"
#include "state/p_info.h"
#include "world/p_ambient.h"
#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hold.h"
#include "audio/i_oalsound.h"

hashmap_t *random_sounds;
hashmap_t *ambient_data;
int snd_ambient;

namespace
{

// The sound names the install gave to rows of S_sfx: the install owns them
// (patches and start-up own the others) and DECL_ResetInstall frees them.
char **installed_sound_names;

constexpr int MAX_CLOSE_DIST = 16909320;
constexpr int MAX_CLIPPING_DIST = 16909321;
constexpr int MAX_AMBIENT_TICS = 8421504;

char *Duplicate(const char *text)
{
    char *copy = strdup(text);
    if (!copy)
    {
        I_ErrorRefused("Out of memory.");
    }
    return copy;
}

// Rounds to the nearest integer after limiting to lo ... hi.
int RoundLimited(double value, double lo, double hi)
{
    if (!(value >= lo))
    {
        value = lo;
    }
    if (!(value <= hi))
    {
        value = hi;
    }
    return static_cast<int>(std::lround(value));
}

void InstallSounds(void)
{
    if (!sounds)
    {
        return;
    }
    for (hashmap_iterator_t it = hashmap_iterator(sounds); hashmap_next(&it);)
    {
        decl_sound_t *sound = *static_cast<decl_sound_t **>(it.value);
        int *members = nullptr;
        array_foreach(lump, sound->lumps)
        {
            const int row = QSPH_SoundTranslate(max_sfx_number + 1);
            char *name = Duplicate(*lump);
            array_push(installed_sound_names, name);
            for (char *c = name; *c; ++c)
            {
                *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
            }
            S_sfx[row].name = name;
            if (!sound->prefix)
            {
                S_sfx[row].flags |= SFX_FULL_NAME;
            }
            array_push(members, row);
        }
        const int count = array_size(members);
        if (count == 0)
        {
            sound->number = 0;
        }
        else if (count == 1)
        {
            sound->number = members[0];
        }
        else
        {
            const int row = QSPH_SoundTranslate(max_sfx_number + 1);
            S_sfx[row].flags |= SFX_RANDOM;
            if (!random_sounds)
            {
                random_sounds = hashmap_init(32, sizeof(int *));
            }
            int **old = static_cast<int **>(hashmap_get(random_sounds, static_cast<uint64_t>(row)));
            if (old)
            {
                array_free(*old);
            }
            hashmap_put(random_sounds, static_cast<uint64_t>(row), &members);
            sound->number = row;
            members = nullptr;
        }
        array_free(members);
    }
}

void InstallAmbients(void)
{
    if (!ambient_sounds || ambient_sounds->count == 0)
    {
        return;
    }
    snd_ambient = 1;
    if (!ambient_data)
    {
        ambient_data = hashmap_init(32, sizeof(ambient_data_t));
    }
    for (hashmap_iterator_t it = hashmap_iterator(ambient_sounds); hashmap_next(&it);)
    {
        const decl_ambient_t *ambient = *static_cast<decl_ambient_t **>(it.value);
        ambient_data_t data{};
        data.type = 0;
        data.mode = ambient->mode;
        data.close_dist = 200;
        data.clipping_dist = S_CLIPPING_DIST;
        array_foreach(p, ambient->properties)
        {
            switch (p->index)
            {
                case DECL_AMB_SOUND: data.sfx_id = DECL_SoundMapping(p->sound); break;
                case DECL_AMB_ATTENUATION:
                    if (p->value > 0)
                    {
                        data.close_dist = RoundLimited(data.close_dist / p->value, 0, MAX_CLOSE_DIST);
                        data.clipping_dist = std::max(data.close_dist + 1,
                                                      RoundLimited(data.clipping_dist / p->value, -1e9, MAX_CLIPPING_DIST));
                    }
                    break;
                case DECL_AMB_PERIOD:
                    if (data.mode == 2)
                    {
                        data.min_tics = data.max_tics = RoundLimited(35 * p->value, 0, MAX_AMBIENT_TICS);
                    }
                    break;
                // Far outside the tic range before rounding, so that the
                // limits below apply to a number that fits.
                case DECL_AMB_MINPERIOD:
                    if (data.mode == 1)
                    {
                        data.min_tics = RoundLimited(35 * p->value, -1e9, 1e9);
                    }
                    break;
                case DECL_AMB_MAXPERIOD:
                    if (data.mode == 1)
                    {
                        data.max_tics = RoundLimited(35 * p->value, -1e9, 1e9);
                    }
                    break;
                default: data.volume_scale = static_cast<float>(RoundLimited(127 * std::clamp(p->value, 0.0, 1.0), 0, 127)); break;
            }
            if (data.mode == 0)
            {
                data.min_tics = data.max_tics = -1;
            }
            else if (data.mode == 1)
            {
                data.min_tics = std::clamp(data.min_tics, 0, MAX_AMBIENT_TICS);
                data.max_tics = std::clamp(data.max_tics, data.min_tics, MAX_AMBIENT_TICS);
            }
            // Row 0 is "no sound" and is never marked.
            if (data.sfx_id > 0 && data.sfx_id < num_sfx)
            {
                S_sfx[data.sfx_id].flags |= SFX_AMBIENT;
                S_sfx[data.sfx_id].looping = data.mode == 0;
            }
            hashmap_put(ambient_data, static_cast<uint64_t>(ambient->index), &data);
        }
    }
}

int Row(const decl_actor_t *actor)
{
    return QSPH_ThingTranslate(actor->type);
}

// A speed as read, held once to what the field takes, with the line naming
// where it was read and the number as written.  A missile's is written in
// whole units and kept in 16.16.
int Speed(const decl_actor_t *actor, const decl_property_t *p)
{
    const p_field_range_t range = P_PropertyRange("Speed");
    const bool missile = actor->flags & MF_MISSILE;
    const int64_t scale = missile ? FRACUNIT : 1;
    const int64_t held = M_HoldInteger(p->place ? p->place : "DECLARE", "Speed", p->text ? p->text : "", p->wide,
                                       range.low / scale, range.high / scale);
    return static_cast<int>(held * scale);
}

void ApplyProperties(const decl_actor_t *actor, mobjinfo_t *info)
{
    array_foreach(p, actor->properties)
    {
        const int v = p->value;
        switch (p->index)
        {
            case 0: info->health = v; break;
            case 1: info->seesound = DECL_SoundMapping(p->text); break;
            case 2: info->reactiontime = v; break;
            case 3: info->attacksound = DECL_SoundMapping(p->text); break;
            case 4: info->painchance = v; break;
            case 5: info->painsound = DECL_SoundMapping(p->text); break;
            case 6: info->deathsound = DECL_SoundMapping(p->text); break;
            case 7:
                info->speed = Speed(actor, p);
                break;
            case 8: info->radius = v; break;
            case 9: info->height = v; break;
            case 10: info->mass = v; break;
            case 11: info->damage = v; break;
            case 12: info->activesound = DECL_SoundMapping(p->text); break;
            case 13: info->dropitem = v; break;
            case 14: info->infightinggroup = v; break;
            case 15: info->projectilegroup = v; break;
            case 16: info->splashgroup = v; break;
            case 17: info->ripsound = DECL_SoundMapping(p->text); break;
            case 18: info->altspeed = v; break;
            case 19: info->meleerange = v; break;
            case 22: info->obituary = Duplicate(p->text); break;
            case 23: info->hitobituary = Duplicate(p->text); break;
            case 24: info->selfobituary = Duplicate(p->text); break;
            case 25: info->scale = v; break;
            default: break; // render style and translation went into the flags
        }
    }
}

const decl_label_t *FindLabel(const decl_actor_t *actor, const char *name)
{
    array_foreach(l, actor->labels)
    {
        if (strcasecmp(l->name, name) == 0)
        {
            return l;
        }
    }
    return nullptr;
}

int ResolveGoto(const decl_actor_t *actor, const decl_state_t *line)
{
    const decl_label_t *label = FindLabel(actor, line->goto_label);
    if (!label)
    {
        I_Error("Could not resolve goto %s+%d", line->goto_label, line->goto_offset);
    }
    const int64_t offset = static_cast<int64_t>(label->state) + line->goto_offset;
    if (offset < 0 || offset >= actor->frame_count)
    {
        I_Error("Goto %s+%d jumps out of actor states.", line->goto_label, line->goto_offset);
    }
    return actor->first_state + static_cast<int>(offset);
}

// "<thing> state <n> A_<action> <what>": an argument's name in its line.
std::string ArgumentField(const decl_actor_t *actor, const decl_state_t *line, int state, const char *what)
{
    return std::string(actor->name) + " state " + std::to_string(state) + " A_" +
           DEH_PointerRow(static_cast<actionid_t>(line->action))->mnemonic + " " + what;
}

// Argument k of a line's action, held to the range the action takes it in
// with a line naming the lump's line, the state and the value as written.
int HeldArgument(const decl_actor_t *actor, const decl_state_t *line, int state, int k)
{
    const decl_arg_t *arg = &line->args[k];
    const std::string field = ArgumentField(actor, line, state, ("argument " + std::to_string(k + 1)).c_str());
    return DEH_HoldArgument(DEH_PointerRow(static_cast<actionid_t>(line->action)), k, ResolveArg(actor, arg),
                            line->where ? line->where : "", field.c_str(),
                            arg->type == DECL_ARG_FIXED || arg->type == DECL_ARG_INT ? arg->name : nullptr,
                            arg->type == DECL_ARG_FIXED ? SHOWN_FIXED : SHOWN_INTEGER);
}

// misc1 or misc2 of an older action: any 32-bit value.
int HeldMisc(const decl_actor_t *actor, const decl_state_t *line, int state, int k)
{
    const decl_arg_t *arg = &line->misc[k];
    const std::string field = ArgumentField(actor, line, state, k == 0 ? "misc1" : "misc2");
    int64_t value = ResolveArg(actor, arg);
    // A_Spawn's height is written as a fixed value and read in whole units,
    // as a patch gives it: the fraction is dropped here, not shifted twice.
    const bool whole = line->action == ACT_Spawn && k == 1 && arg->type == DECL_ARG_FIXED;
    if (whole)
    {
        value /= FRACUNIT;
    }
    return static_cast<int>(M_HoldInteger(line->where ? line->where : "", field,
                                          arg->name && arg->type <= DECL_ARG_INT ? arg->name : "", value,
                                          INT32_MIN, INT32_MAX,
                                          arg->type == DECL_ARG_FIXED && !whole ? SHOWN_FIXED : SHOWN_INTEGER));
}

void FillStates(const decl_actor_t *actor)
{
    int offset = 0;
    array_foreach(line, actor->states)
    {
        const int line_first = actor->first_state + offset;
        const int letters = static_cast<int>(strlen(line->frames));
        for (int i = 0; i < letters; ++i, ++offset)
        {
            const int index = actor->first_state + offset;
            state_t *st = &states[index];
            st->sprite = line->sprite;
            st->frame = (line->frames[i] - 'A') | (line->bright ? 0x8000 : 0);
            if (line->fast)
            {
                st->flags |= STATEF_SKILL5FAST;
            }
            st->tics = line->tics;
            st->action = static_cast<actionid_t>(line->action);
            if (line->action_version == 1)
            {
                st->misc1 = HeldMisc(actor, line, index, 0);
                st->misc2 = HeldMisc(actor, line, index, 1);
            }
            else if (line->action_version == 2)
            {
                for (int k = 0; k < line->action_argcount && k < 8; ++k)
                {
                    if (line->args[k].type == DECL_ARG_FLAGS)
                    {
                        st->args[k] = static_cast<int>(static_cast<uint32_t>(line->args[k].value));
                        if (k + 1 < 8)
                        {
                            st->args[k + 1] = static_cast<int>(line->args[k].flags2);
                        }
                    }
                    else
                    {
                        st->args[k] = HeldArgument(actor, line, index, k);
                    }
                }
            }
            if (i + 1 < letters)
            {
                st->nextstate = index + 1;
                continue;
            }
            switch (line->flow)
            {
                case DECL_FLOW_GOTO: st->nextstate = ResolveGoto(actor, line); break;
                case DECL_FLOW_STOP: st->nextstate = 0; break;
                case DECL_FLOW_WAIT: st->nextstate = index; break;
                case DECL_FLOW_LOOP: st->nextstate = line_first; break;
                // The following row; past the end of the table there is
                // none, and the thing stops there.
                default: st->nextstate = index + 1 < num_states ? index + 1 : 0; break;
            }
        }
    }
}

} // namespace

void DECL_Install(void)
{
    InstallSounds();
    InstallAmbients();
    if (!actors)
    {
        return;
    }

    // Thing types.
    for (hashmap_iterator_t it = hashmap_iterator(actors); hashmap_next(&it);)
    {
        decl_actor_t *actor = *static_cast<decl_actor_t **>(it.value);
        if (actor->native)
        {
            continue;
        }
        actor->type = max_thing_number + 1;
        // Taking the row may grow the table: the pointer comes after.
        const int row = Row(actor);
        mobjinfo_t *info = &mobjinfo[row];
        info->editornum = actor->editornum;
        info->flags = actor->flags;
        info->flags2 = actor->flags2;
        ApplyProperties(actor, info);
    }

    // State blocks.
    for (hashmap_iterator_t it = hashmap_iterator(actors); hashmap_next(&it);)
    {
        decl_actor_t *actor = *static_cast<decl_actor_t **>(it.value);
        if (actor->native)
        {
            actor->first_state = -1;
            continue;
        }
        actor->first_state = num_states;
        // Frames before each line, then labels from line to frame offset.
        int *before = nullptr;
        int frames = 0;
        array_foreach(line, actor->states)
        {
            array_push(before, frames);
            frames += static_cast<int>(strlen(line->frames));
        }
        array_foreach(l, actor->labels)
        {
            l->state = l->state >= 0 && l->state < array_size(before) ? before[l->state] : frames;
        }
        array_free(before);
        actor->frame_count = frames;
        for (int i = 0; i < frames; ++i)
        {
            QSPH_StateTranslate(max_frame_number + 1);
        }
    }

    for (hashmap_iterator_t it = hashmap_iterator(actors); hashmap_next(&it);)
    {
        const decl_actor_t *actor = *static_cast<decl_actor_t **>(it.value);
        if (!actor->native && actor->frame_count > 0)
        {
            FillStates(actor);
        }
    }

    // Named entry states.
    static constexpr const char *entry_labels[] = {"spawn", "see", "pain", "melee",
                                                   "missile", "death", "xdeath", "raise"};
    for (hashmap_iterator_t it = hashmap_iterator(actors); hashmap_next(&it);)
    {
        const decl_actor_t *actor = *static_cast<decl_actor_t **>(it.value);
        if (actor->native)
        {
            continue;
        }
        const int row = Row(actor);
        mobjinfo_t *info = &mobjinfo[row];
        int *fields[] = {&info->spawnstate,   &info->seestate,   &info->painstate,   &info->meleestate,
                         &info->missilestate, &info->deathstate, &info->xdeathstate, &info->raisestate};
        array_foreach(l, actor->labels)
        {
            for (int k = 0; k < 8; ++k)
            {
                if (strcasecmp(l->name, entry_labels[k]) == 0)
                {
                    *fields[k] = actor->first_state + l->state;
                }
            }
        }
    }
}

void DECL_ResetInstall(void)
{
    array_foreach(name, installed_sound_names)
    {
        free(*name);
    }
    array_free(installed_sound_names);
    if (random_sounds)
    {
        for (hashmap_iterator_t it = hashmap_iterator(random_sounds); hashmap_next(&it);)
        {
            array_free(*static_cast<int **>(it.value));
        }
        hashmap_free(random_sounds);
        random_sounds = nullptr;
    }
    if (ambient_data)
    {
        hashmap_free(ambient_data);
        ambient_data = nullptr;
    }
    snd_ambient = 0;
}
