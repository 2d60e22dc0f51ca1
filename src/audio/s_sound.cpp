// The sound-effect front end: every sound request of the game becomes a
// play on one of at most 32 channels through the active sound module.  It
// chooses the channel (one sound per origin and singularity class, the
// per-sound limit, priority eviction), resolves random sets and fallback
// links, computes the random pitch and the resume offset of ambient sounds,
// updates every channel once per batch of tics, applies the per-sound
// volume limiter and mixes the gamepad rumble of the sounds playing.  The
// starts of one game tic are counted and bounded, so that a tic that asks
// for millions of sounds costs the frame a bounded time.
#include "audio/s_sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/p_deh.h"
#include "actors/p_declare.h"
#include "actors/p_later.h"
#include "actors/p_mobj.h"
#include "actors/p_user.h"
#include "audio/i_sound.h"
#include "audio/s_music.h"
#include "audio/s_rumble.h"
#include "audio/s_settings.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hashmap.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "state/d_gameopts.h"
#include "core/d_ticcmd.h"
#include "state/d_state.h"
#include "render/r_main.h"
#include "world/p_ambient.h"
#include "audio/i_oalsound.h"

// Turns requests for sound effects into voices of the sound module and keeps them in step with the
// game until they end. The public start calls meet in StartSoundEx, which picks a front-end
// channel, then a free module slot, and records the link between them in the channel's handle;
// channel and slot numbers need not agree. S_UpdateSounds then frees finished channels, revises
// distance and volume for moving origins, and feeds the gamepad. Stops and single evictions end in
// ReleaseChannel, which keeps slot, usage count, rumble queue and ambient emitter consistent.
// S_Init must run first, since it builds the pitch table, the limits and the optional-sound
// lookups.
sfxinfo_t *S_sfx;
int num_sfx;
// Missing until the start-up looks them up.
int optional_sounds[24] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
rumble_t rumble;

namespace
{

// Rows 121 to 144 are optional; row 121 + k has its lump number in optional_sounds[k].
constexpr int OPTIONAL_FIRST = 121;
constexpr int NUM_OPTIONAL = 24;
constexpr int RANDOM_SOUND_CLASS = 48;

// One front-end channel. The zeroed state means free, so a channel is released by assigning
// channel_t{}; handle means something only while sfxinfo is set, as 0 is also a valid slot.
typedef struct
{
    sfxinfo_t *sfxinfo; // none: free
    mobj_t *origin;
    ambient_t *ambient;
    int close_dist;
    int clipping_dist;
    int stop_dist;
    int volume;
    int handle;
    // The unadjusted priority of the row, kept so that each update starts from it again and
    // distance adjustments do not pile up.
    int priority;
    // The priority after AdjustSoundParams, compared when channels run short: the larger number is
    // the first to be evicted.
    int adjusted_priority;
    int singularity;
    // The volume the module worked out for the current distance; the volume limiter sums and
    // scales it.
    int volume_out;
} channel_t;

// One voice slot of the module. While enabled is set the slot belongs to a channel and
// StartSoundEx passes over it.
typedef struct
{
    sfxinfo_t *sfx;
    int enabled;
} channelinfo_t;

channel_t channels[MAX_CHANNELS];
channelinfo_t channelinfo[MAX_CHANNELS];
// Substitute origins, one per channel number. S_UnlinkSound points a channel here when its thing
// goes away, so the sound can play on from the same spot.
mobj_t sobjs[MAX_CHANNELS];
// Playback rate by pitch index, filled by S_Init; index 127 gives 1.0, lower indices play faster.
float steptable[256];
// Both limits come from ComputeLimits, and 0 turns the limit off.
int max_channels_per_sfx;
int max_volume_per_sfx;

// The starts of the game tic numbered starts_tic.
int starts_tic = -1;
sound_tic_starts_t tic_starts;

// Fixed rumble envelopes, one value per tic; both motors.
constexpr float rumble_itemup[] = {0.12f, 0.02f, 0.0f};
constexpr float rumble_wpnup[] = {0.12f, 0.07f, 0.04f, 0.16f, 0.0f};
constexpr float rumble_getpow[] = {0.07f, 0.14f, 0.16f, 0.14f, 0.0f};
constexpr float rumble_oof[] = {0.14f, 0.12f, 0.0f};
constexpr float rumble_pain[] = {0.12f, 0.31f, 0.26f, 0.22f, 0.32f, 0.34f, 0.0f};
constexpr float rumble_hitfloor[] = {0.48f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f, 0.0f};

// A view of one of the static arrays above. Rumble entries keep the bare pointer, which is valid
// as long as the program runs.
struct fixed_envelope_t
{
    const float *values;
    int length;
};
#define ENVELOPE(e) {e, static_cast<int>(sizeof e / sizeof e[0])}
// Indexed by rumble type 1 to 5; row 0 only fills the place of type 0, which means no rumble.
constexpr fixed_envelope_t fixed_envelopes[] = {
    {nullptr, 0},          ENVELOPE(rumble_itemup), ENVELOPE(rumble_wpnup), ENVELOPE(rumble_getpow),
    ENVELOPE(rumble_oof), ENVELOPE(rumble_pain),
};
#undef ENVELOPE
// Strength by rumble type. Type 6 has 0 here because RumbleStart computes its scale from the fall
// speed; type 8 keeps 0.8 only when origin or listener is absent.
constexpr float default_scale[16] = {0, 1, 1, 1, 1, 1, 0, 1, 0.8f, 0.55f, 1, 1.25f, 0.55f, 1.15f, 0.75f, 1};

// Clamps the setting to 1..MAX_CHANNELS, so loops over channels stay inside the array and channel
// 0 exists even with a setting of 0.
int ChannelCount(void)
{
    return snd_channels < 1 ? 1 : (snd_channels > MAX_CHANNELS ? MAX_CHANNELS : snd_channels);
}

void CheckSlot(int slot, const char *call)
{
    if (slot < 0 || slot >= MAX_CHANNELS)
    {
        I_ErrorInternal(call, "channel out of range");
    }
}

// --- Rumble entries ---

void RumbleUnlink(int slot)
{
    for (int i = 0; i < rumble.count; ++i)
    {
        if (rumble.active[i] == slot)
        {
            std::memmove(&rumble.active[i], &rumble.active[i + 1], (rumble.count - i - 1) * sizeof(int));
            --rumble.count;
            break;
        }
    }
    rumble.channels[slot] = rumble_channel_t{};
}

bool RumbleInUse(int slot)
{
    for (int i = 0; i < rumble.count; ++i)
    {
        if (rumble.active[i] == slot)
        {
            return true;
        }
    }
    return false;
}

bool RumbleAllowed(void)
{
    return rumble.enabled && !menuactive && !demoplayback;
}

// The scale of a type-8 entry by the distance of origin and listener, or a
// value <= 0 when it is too far.
float DistanceScale(const mobj_t *origin, const mobj_t *listener)
{
    // Both coordinates are cut to whole map units before the subtraction, and the squares are
    // taken in double, where they cannot overflow.
    const double dx = (origin->x >> FRACBITS) - (listener->x >> FRACBITS);
    const double dy = (origin->y >> FRACBITS) - (listener->y >> FRACBITS);
    const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (d <= 64)
    {
        return 0.8f;
    }
    if (d >= 320)
    {
        return 0.0f;
    }
    // Falls off smoothly between the two bounds: at d = 64 it gives 0.8 * 256 * 64 / (64 * 256) =
    // 0.8, matching the near case, at 160 it gives 0.2, and it reaches 0 at 320.
    return 0.8f * (320 - d) * 64 / (d * 256.0f);
}

// Queues the rumble of a sound that has just started. The sound must carry both envelopes of its
// own even for types 1 to 6, which then play a fixed envelope instead. Entries that end up without
// samples or length are cleared and not queued, which lets RumbleOutput index them unchecked.
void RumbleStart(int slot, int type, const sfxinfo_t *sound, const mobj_t *origin, const mobj_t *listener)
{
    if (type == 0 || !RumbleAllowed() || !sound->rumble_low || !sound->rumble_high)
    {
        return;
    }
    if (RumbleInUse(slot))
    {
        RumbleUnlink(slot);
    }
    // At most four entries play together. The queue is newest first, so the last one is the oldest
    // and goes first, leaving room for the insertion below.
    while (rumble.count >= 4)
    {
        RumbleUnlink(rumble.active[rumble.count - 1]);
    }
    rumble_channel_t &entry = rumble.channels[slot];
    entry = rumble_channel_t{};
    entry.type = type;
    entry.scale = type < 16 ? default_scale[type] : 0.0f;
    if (type >= 1 && type <= 5)
    {
        entry.low = entry.high = fixed_envelopes[type].values;
        entry.length = fixed_envelopes[type].length;
    }
    else if (type == 6)
    {
        float scale = 0.25f;
        if (listener)
        {
            // Vertical speed in map units per tic, negative when falling. Between -8 and -40 the
            // scale grows with the square: at -40 it is 0.25 + 3/4096 * 1024 = 1.0, at -24 it is
            // 0.4375, so it meets both neighbouring cases without a jump.
            const float v = static_cast<float>(listener->momz) / FRACUNIT;
            if (v <= -40.0f)
            {
                scale = 1.0f;
            }
            else if (v < -8.0f)
            {
                scale = 0.25f + (3.0f / 4096.0f) * (v + 8.0f) * (v + 8.0f);
                scale = scale < 0.25f ? 0.25f : (scale > 1.0f ? 1.0f : scale);
            }
        }
        entry.scale = scale;
        entry.low = entry.high = rumble_hitfloor;
        // A harder landing also shakes longer: scale 1.0 plays the 9 values of the envelope, 0.25
        // plays lround(2.25) = 2. The scale must not exceed 1, or the length would run past the
        // array.
        entry.length = static_cast<int>(std::lround(scale * 9));
    }
    else if (type >= 7 && type <= 15)
    {
        if (type == 8 && origin && listener)
        {
            // A type-8 rumble follows the distance. Here it is set for the start, and
            // S_UpdateSounds recomputes it while the sound plays.
            entry.scale = DistanceScale(origin, listener);
            if (entry.scale <= 0.0f)
            {
                entry = rumble_channel_t{};
                return;
            }
        }
        entry.low = sound->rumble_low;
        entry.high = sound->rumble_high;
        entry.length = sound->rumble_length;
    }
    if (!entry.low || entry.length <= 0)
    {
        entry = rumble_channel_t{};
        return;
    }
    // Moves the queue up one place to put the new slot in front; RumbleOutput gives the front
    // entry the most weight.
    std::memmove(&rumble.active[1], &rumble.active[0], rumble.count * sizeof(int));
    rumble.active[0] = slot;
    ++rumble.count;
}

// Mixes the queued entries into one value per motor and moves each envelope on by one value. The
// step is taken once per call, so the speed of an envelope follows how often S_UpdateSounds runs.
void RumbleOutput(void)
{
    float low = 0.0f, high = 0.0f, attenuation = 1.0f;
    for (int i = 0; i < rumble.count;)
    {
        const int slot = rumble.active[i];
        rumble_channel_t &entry = rumble.channels[slot];
        float s = entry.scale;
        const int p = entry.pos;
        if (entry.type == 15)
        {
            if (p > 40 && entry.length > 40)
            {
                // Type 15 holds full strength up to position 40 and then fades in a line to its
                // end: with length 80, position 60 gives 1 - 20/40 = 0.5.
                s = s * (1.0f - static_cast<float>(p - 40) / (entry.length - 40));
            }
        }
        else if (p > 7)
        {
            // Other types fade after position 7: 8 gives 2/3, 9 gives 1/3, 10 gives 0. Later
            // positions would turn negative, hence the clamp below.
            s = s * (1.0f - (p - 7) / 3.0f);
        }
        s = s < 0.0f ? 0.0f : s;
        // Entries other than type 8 count 1, 0.1, 0.01 and so on from the newest back, so a fresh
        // rumble drowns the older ones. Distance rumbles are added at their own scale and do not
        // use up a step.
        if (entry.type != 8)
        {
            s *= attenuation;
            attenuation *= 0.1f;
        }
        low += entry.low[p] * s;
        high += entry.high[p] * s;
        if (++entry.pos >= entry.length)
        {
            // Unlinking moves the next entry into place i, so i must not advance here or that
            // entry would be skipped for this step.
            RumbleUnlink(slot);
            continue;
        }
        ++i;
    }
    low *= rumble.strength;
    high *= rumble.strength;
    // The sum may exceed what a motor value holds, so it is capped before the cast to 16 bits.
    const Uint16 l = static_cast<Uint16>(std::lround(low > 65535.0f ? 65535.0f : low));
    const Uint16 h = static_cast<Uint16>(std::lround(high > 65535.0f ? 65535.0f : high));
    if (rumble.pad)
    {
        // The effect is given a second to run and is replaced by the next call; if the updates
        // stop, the motors stop by themselves after that time.
        SDL_GameControllerRumble(rumble.pad, l, h, 1000);
    }
}

// --- Module slots ---

void ReleaseSlot(int slot, const char *call)
{
    CheckSlot(slot, call);
    if (channelinfo[slot].enabled)
    {
        sound_module->StopSound(slot);
        channelinfo[slot].enabled = 0;
    }
}

// The listener: the camera's thing while a camera is on, else the
// displayed player's.
mobj_t *Listener(void)
{
    // The free camera counts only inside a level, the chase camera in other game states too;
    // without drawing neither does.
    if (!nodrawers && (chasecam_on || (freecam_on && gamestate == GAMESTATE_LEVEL)))
    {
        return &povmobj;
    }
    return players[displayplayer].mo;
}

// Derives both limits from the settings. The volume limit is needed only when the channel limit
// does not already bound the sum: 5 channels and a volume setting of 300 give 300 < 500, so the
// sum is capped at 300 * 127 / 100 = 381; a setting of 500 would leave it off. A channel limit
// below 1 leaves counting off and the volume limit on.
void ComputeLimits(void)
{
    max_channels_per_sfx = 0;
    max_volume_per_sfx = 0;
    if (snd_limiter)
    {
        max_channels_per_sfx = snd_channels_per_sfx < snd_channels ? snd_channels_per_sfx : snd_channels;
        if (max_channels_per_sfx < 1 || snd_volume_per_sfx < max_channels_per_sfx * 100)
        {
            max_volume_per_sfx = snd_volume_per_sfx * 127 / 100;
        }
    }
}

// Scales down the channels that share a row when their volumes add up to more than the limit.
// Three channels at 127 sum to 381; with a limit of 254 each gets gain 127 * 254 / (381 * 127) =
// 0.67, so together they come to the limit.
void LimitVolumePerSfx(void)
{
    const int n = ChannelCount();
    // The sums are cleared in a pass of their own because several channels point to the same row;
    // clearing while adding would wipe what an earlier channel had put in.
    for (int c = 0; c < n; ++c)
    {
        if (channels[c].sfxinfo)
        {
            channels[c].sfxinfo->volume_sum = 0;
        }
    }
    for (int c = 0; c < n; ++c)
    {
        const channel_t &ch = channels[c];
        if (ch.sfxinfo && ch.sfxinfo->usage > 1 && ch.origin)
        {
            ch.sfxinfo->volume_sum += ch.volume_out;
        }
    }
    for (int c = 0; c < n; ++c)
    {
        const channel_t &ch = channels[c];
        if (ch.sfxinfo && ch.sfxinfo->volume_sum > max_volume_per_sfx && snd_init && sound_module->SetGain)
        {
            CheckSlot(ch.handle, "I_SetGain");
            sound_module->SetGain(ch.handle, static_cast<float>(ch.volume_out) * max_volume_per_sfx /
                                                 (static_cast<float>(ch.sfxinfo->volume_sum) * 127.0f));
        }
    }
}

// Where the voice in a slot is in its sound, or 0 when there is no module or it cannot tell.
float ModuleOffset(int slot)
{
    if (!snd_init || !sound_module->GetOffset)
    {
        return 0.0f;
    }
    CheckSlot(slot, "I_GetSoundOffset");
    return sound_module->GetOffset(slot);
}

// The common end of a stop and an eviction. keep_active leaves the ambient emitter marked active,
// though no longer playing. The channel is cleared last, since the handle and row are needed to
// free the slot and to give back the usage count.
void ReleaseChannel(int c, bool keep_active)
{
    channel_t &ch = channels[c];
    if (ch.ambient)
    {
        if (!keep_active)
        {
            ch.ambient->active = 0;
        }
        ch.ambient->playing = 0;
    }
    if (ch.sfxinfo)
    {
        if (snd_init)
        {
            ReleaseSlot(ch.handle, "I_StopSound");
            if (rumble.supported)
            {
                RumbleUnlink(ch.handle);
            }
        }
        --ch.sfxinfo->usage;
    }
    ch = channel_t{};
}

// Notes the place in the sound together with the level time; StartSoundEx needs the pair to work
// out where the sound would be later. It must run before the slot is released, while the handle
// still names the playing voice.
void SaveAmbientOffset(channel_t &ch)
{
    if (ch.ambient)
    {
        ch.ambient->playing = 0;
        ch.ambient->last_offset = ch.sfxinfo ? ModuleOffset(ch.handle) : 0.0f;
        ch.ambient->last_leveltime = leveltime;
    }
}

// Step 6 of a start: the channel for a sound of adjusted priority P, or -1.
int GetChannel(const mobj_t *origin, const sfxinfo_t *sound, int P)
{
    const int n = ChannelCount();
    for (int c = 0; c < n; ++c)
    {
        // This replacement ignores priority. Sounds without an origin match one another here, so
        // one of a given class cuts off the last.
        if (channels[c].sfxinfo && channels[c].singularity == sound->singularity && channels[c].origin == origin)
        {
            S_StopChannel(c);
            return c;
        }
    }
    int chosen = -1;
    // Sounds without an origin are neither counted nor limited here.
    if (max_channels_per_sfx > 0 && origin)
    {
        int count = 0, worst = -1;
        for (int c = 0; c < n; ++c)
        {
            if (channels[c].sfxinfo == sound && channels[c].origin)
            {
                ++count;
                if (worst < 0 || channels[c].adjusted_priority > channels[worst].adjusted_priority)
                {
                    worst = c;
                }
            }
        }
        if (count >= max_channels_per_sfx)
        {
            // With the limit reached the new sound may replace only its own kind, even if other
            // channels are free; if it is less important than the worst of them it is dropped.
            if (P > channels[worst].adjusted_priority)
            {
                return -1;
            }
            S_EvictChannel(worst);
            chosen = worst;
        }
    }
    if (chosen < 0)
    {
        for (int c = 0; c < n && chosen < 0; ++c)
        {
            if (!channels[c].sfxinfo)
            {
                chosen = c;
            }
        }
    }
    if (chosen < 0)
    {
        int worst = 0;
        for (int c = 1; c < n; ++c)
        {
            // The strict comparison keeps the lowest-numbered channel among equally bad ones.
            if (channels[c].adjusted_priority > channels[worst].adjusted_priority)
            {
                worst = c;
            }
        }
        if (P > channels[worst].adjusted_priority)
        {
            return -1;
        }
        S_EvictChannel(worst);
        chosen = worst;
    }
    if (chosen >= n)
    {
        I_ErrorInternal("S_getChannel", "handle %d out of range\n", chosen);
    }
    return chosen;
}

// Follows link from row to row until one has a lump. A link outside the table ends the walk, as
// does the step count, so rows that link in a circle cannot hang it; the row reached last is then
// returned, lump or not.
sfxinfo_t *ResolveLink(sfxinfo_t *sound)
{
    sfxinfo_t *resolved = sound;
    for (int steps = 0; steps < num_sfx; ++steps)
    {
        if (I_GetSfxLumpNum(resolved) >= 0 || resolved->link <= 0 || resolved->link >= num_sfx)
        {
            break;
        }
        resolved = &S_sfx[resolved->link];
    }
    return resolved;
}

// The lump of a sound's digital data in the lump directory, found by its
// name alone, or -1.
int DataLumpOf(const sfxinfo_t *sfx)
{
    if (!sfx->name)
    {
        return -1;
    }
    // Lump names have at most 8 characters. snprintf cuts longer ones, so behind "ds" the first
    // six characters of the name count.
    char name[9];
    if (sfx->flags & SFX_FULL_NAME)
    {
        std::snprintf(name, sizeof name, "%s", sfx->name);
    }
    else
    {
        std::snprintf(name, sizeof name, "ds%s", DEH_String(sfx->name));
    }
    return W_CheckNumForName(name, LUMPNS_GLOBAL);
}

} // namespace

// Looks the lump up on first use and keeps the number in the row. A value of -2 is returned as it
// is, so ResolveLink treats a row whose caching failed like one without a lump; a missing lump
// stays -1 and is searched for again next time.
int I_GetSfxLumpNum(sfxinfo_t *sfx)
{
    if (sfx->lumpnum != -1)
    {
        return sfx->lumpnum;
    }
    sfx->lumpnum = DataLumpOf(sfx);
    return sfx->lumpnum;
}

// Runs one start from request to voice and returns 1 only when the voice is playing. The hearing
// test comes before a channel is chosen, so an inaudible sound evicts nothing. Row, priority,
// class and usage come from the requested sound, while the data and rumble envelopes come from the
// row its link resolves to.
int StartSoundEx(void *origin_ptr, int sfx_id, int pitch_mode, int rumble_type, void *ambient_ptr)
{
    mobj_t *origin = static_cast<mobj_t *>(origin_ptr);
    ambient_t *ambient = static_cast<ambient_t *>(ambient_ptr);
    // Without a module nothing can play: the request ends before it reads
    // the table (or draws a random number).
    if (nosfxparm || sfx_id == 0 || !snd_init)
    {
        return 0;
    }
    // Rows are 0..num_sfx-1: num_sfx itself is past the table.
    if (sfx_id < 1 || sfx_id >= num_sfx)
    {
        I_ErrorInternal("StartSoundEx", "Bad sfx #: %d", sfx_id);
    }
    // The counters are reset by the first start of a new tic, so no per-tic call is needed.
    if (starts_tic != gametic)
    {
        starts_tic = gametic;
        tic_starts = {};
    }
    // Past either bound every start is dropped at once: one out of earshot
    // would be dropped all the same, and costs nothing more this way.
    if (++tic_starts.asked > S_STARTS_A_TIC || tic_starts.heard == S_HEARD_STARTS_A_TIC)
    {
        return 0;
    }

    // The set is resolved once: the member drawn is played as it stands, even if its own row is
    // marked random.
    if (S_sfx[sfx_id].flags & SFX_RANDOM)
    {
        int *const *set = random_sounds ? static_cast<int *const *>(hashmap_get(random_sounds, sfx_id)) : nullptr;
        if (!set || !*set || array_size(*set) == 0)
        {
            I_ErrorInternal("S_RandomSound", "Random sound %d not found.", sfx_id);
        }
        const int member = (*set)[P_Random(RANDOM_SOUND_CLASS) % array_size(*set)];
        if (member < 1 || member >= num_sfx)
        {
            I_ErrorInternal("StartSoundEx", "Bad sfx #: %d", member);
        }
        sfx_id = member;
    }
    sfxinfo_t *sound = &S_sfx[sfx_id];

    sfxparams_t params{};
    if (ambient)
    {
        params.close_dist = ambient->ambient_data.close_dist;
        params.clipping_dist = ambient->ambient_data.clipping_dist;
        // An emitter gets 330 units beyond its clipping distance before it is stopped: clipping at
        // 1200 stops at 1530. Other sounds stop at the clipping distance itself.
        params.stop_dist = params.clipping_dist + 330;
        params.volume = static_cast<int>(ambient->ambient_data.volume_scale);
    }
    else
    {
        params.close_dist = 200;
        params.clipping_dist = S_CLIPPING_DIST;
        params.stop_dist = S_CLIPPING_DIST;
        params.volume = 127;
    }
    // The module reads the row's priority here and leaves the adjusted one in the same field,
    // which becomes P below.
    params.priority = sound->priority;

    mobj_t *listener = Listener();
    if (!sound_module->AdjustSoundParams(listener, origin, &params))
    {
        return 0;
    }
    // Counted before a channel is sought, so a start that is then refused one has still used up
    // part of the bound.
    ++tic_starts.heard;

    const int P = params.priority;
    const int c = GetChannel(origin, sound, P);
    if (c < 0)
    {
        return 0;
    }
    channel_t &ch = channels[c];
    ch.sfxinfo = sound;
    sfxinfo_t *resolved = sound->link ? ResolveLink(sound) : sound;

    if (pitched_sounds)
    {
        int index;
        if (pitch_mode == SFX_PITCH_FULL)
        {
            // Full variation gives index 112 to 143, half gives 120 to 135, and 127 is the
            // unchanged pitch. At a range of 100 the full span is a rate of about 1.12 down to
            // 0.87.
            index = 143 - (P_Random(RANDOM_SOUND_CLASS) & 31);
        }
        else if (pitch_mode == SFX_PITCH_HALF)
        {
            index = 135 - (P_Random(RANDOM_SOUND_CLASS) & 15);
        }
        else
        {
            index = 127;
        }
        params.pitch = steptable[index];
    }
    else
    {
        params.pitch = 1.0f;
    }

    params.offset = 0.0f;
    if (ambient)
    {
        // If another active emitter already plays this row, the new voice starts at that one's
        // place, so the two run in phase.
        int other = -1;
        for (int i = 0; i < MAX_CHANNELS && other < 0; ++i)
        {
            const channel_t &o = channels[i];
            if (i != c && o.sfxinfo == resolved && o.ambient && o.ambient != ambient && o.ambient->active &&
                o.ambient->playing)
            {
                other = i;
            }
        }
        if (other >= 0)
        {
            params.offset = ModuleOffset(channels[other].handle);
        }
        else if (ambient->ambient_data.mode != 0)
        {
            params.offset = ambient->offset;
        }
        else
        {
            // A continuous sound resumes where it would be now; a sound of
            // no known length starts over.
            const float length = resolved->length;
            float offset = 0.0f;
            if (length > 0.0f)
            {
                const float rate = realtic_clock_rate > 0 ? static_cast<float>(realtic_clock_rate) : 100.0f;
                // Tics become seconds at 35 a second, corrected for the game speed in percent: 70
                // tics at rate 200 are 1 second. Added to a last offset of 3.5 in a 4-second sound
                // that makes 4.5, which wraps to 0.5.
                offset = static_cast<float>(G_LevelTicsSince(ambient->last_leveltime, leveltime)) / 35.0f * 100.0f / rate
                         + ambient->last_offset;
                offset = std::fmod(offset, length);
                // fmod keeps the sign of its argument, so a negative offset is folded back into
                // the sound.
                if (offset < 0.0f)
                {
                    offset += length;
                }
                if (!std::isfinite(offset))
                {
                    offset = 0.0f;
                }
            }
            params.offset = offset;
            ambient->offset = offset;
        }
    }

    // The slot search covers the whole array whatever the channel setting, because slots are tied
    // to channels by the handle and not by number.
    int slot = -1;
    for (int i = 0; i < MAX_CHANNELS && slot < 0; ++i)
    {
        if (!channelinfo[i].enabled)
        {
            slot = i;
        }
    }
    if (slot < 0)
    {
        // The failure paths clear the channel directly instead of calling S_StopChannel: usage has
        // not been raised yet, and the handle is still 0, so a stop would release slot 0, which
        // may belong to another sound.
        ch = channel_t{};
        return 0;
    }
    if (RumbleInUse(slot))
    {
        RumbleUnlink(slot);
    }
    rumble.channels[slot] = rumble_channel_t{};
    if (!sound_module->CacheSound(resolved))
    {
        ch = channel_t{};
        return 0;
    }
    channelinfo[slot].sfx = resolved;
    channelinfo[slot].enabled = 1;
    CheckSlot(slot, "I_UpdateSoundParams");
    // The parameters are handed over before the start, so that the voice does not begin with those
    // of the slot's last sound.
    sound_module->UpdateSoundParams(slot, &params);
    if (!sound_module->StartSound(slot, resolved, &params))
    {
        I_Printf(PRINT_WARNING, "I_StartSound: Error playing sfx.");
        channelinfo[slot].enabled = 0;
        ch = channel_t{};
        return 0;
    }

    ch.origin = origin;
    ch.ambient = ambient;
    ch.close_dist = params.close_dist;
    ch.clipping_dist = params.clipping_dist;
    ch.stop_dist = params.stop_dist;
    ch.volume = params.volume;
    ch.handle = slot;
    ch.priority = sound->priority;
    ch.adjusted_priority = P;
    ch.singularity = sound->singularity;
    ch.volume_out = params.volume_out;
    // Balanced by the decrement in ReleaseChannel, hence raised only once the voice is running and
    // on the same row the channel holds.
    ++sound->usage;
    if (max_volume_per_sfx > 0)
    {
        LimitVolumePerSfx();
    }
    RumbleStart(slot, rumble_type, resolved, origin, listener);
    return 1;
}

// Before the first start of a tic the counters still hold an older tic, so zeros are returned
// instead.
sound_tic_starts_t S_TicStarts(void)
{
    return starts_tic == gametic ? tic_starts : sound_tic_starts_t{};
}

void S_StartSound(const void *origin, int sfx_id)
{
    StartSoundEx(const_cast<void *>(origin), sfx_id, SFX_PITCH_FULL, 0, nullptr);
}

void S_StartSoundPitchEffect(const void *origin, int sfx_id, int pitch, int rumble_type)
{
    StartSoundEx(const_cast<void *>(origin), sfx_id, pitch, rumble_type, nullptr);
}

// Plays the fallback when an optional row has no lump, or nothing when the fallback is -1. Rows
// outside 121 to 144 are passed on unchanged; row 123 is tested through optional_sounds[2].
void S_StartSoundPitchOptional(int sfx, int fallback, int pitch)
{
    if (sfx >= OPTIONAL_FIRST && sfx < OPTIONAL_FIRST + NUM_OPTIONAL && optional_sounds[sfx - OPTIONAL_FIRST] < 0)
    {
        if (fallback == -1)
        {
            return;
        }
        sfx = fallback;
    }
    StartSoundEx(nullptr, sfx, pitch, 0, nullptr);
}

// Ends the sound for good: an ambient emitter loses both its active and its playing mark. Stopping
// a free channel does no harm.
void S_StopChannel(int c)
{
    if (c < 0 || c >= ChannelCount())
    {
        I_ErrorInternal("S_StopChannel", "handle %d out of range\n", c);
    }
    ReleaseChannel(c, false);
}

void S_EvictChannel(int c)
{
    if (c < 0 || c >= ChannelCount())
    {
        I_ErrorInternal("S_EvictChannel", "handle %d out of range", c);
    }
    // Must come before the release, which frees the slot the offset is read from.
    SaveAmbientOffset(channels[c]);
    ReleaseChannel(c, true);
}

void S_KeepAmbientOffsets(void)
{
    if (nosfxparm || snd_channels < 1)
    {
        return;
    }
    for (int c = 0; c < snd_channels && c < MAX_CHANNELS; ++c)
    {
        // Unlike an eviction the channel keeps playing: only the place is noted.
        channel_t &ch = channels[c];
        if (ch.ambient)
        {
            ch.ambient->last_offset = ch.sfxinfo ? ModuleOffset(ch.handle) : 0.0f;
            ch.ambient->last_leveltime = leveltime;
        }
    }
}

void S_EvictChannels(void)
{
    // Covers the whole array and not ChannelCount(), because the setting may have been lowered
    // since the channels were filled.
    for (int c = 0; c < MAX_CHANNELS; ++c)
    {
        channel_t &ch = channels[c];
        SaveAmbientOffset(ch);
        if (snd_init && ch.sfxinfo)
        {
            ReleaseSlot(ch.handle, "I_StopSound");
            RumbleUnlink(ch.handle);
        }
    }
    for (int c = 0; c < MAX_CHANNELS; ++c)
    {
        if (channels[c].sfxinfo)
        {
            // The rows outlive the channels, so their counts are reset while the pointers are
            // still there; the memset below drops them.
            channels[c].sfxinfo->usage = 0;
            channels[c].sfxinfo->volume_sum = 0;
        }
    }
    // Rereads the settings, so a changed channel count or limiter takes effect from here on.
    ComputeLimits();
    std::memset(channels, 0, sizeof channels);
    std::memset(sobjs, 0, sizeof sobjs);
}

void S_StopAmbientChannels(void)
{
    for (int c = 0; c < ChannelCount(); ++c)
    {
        if (channels[c].ambient)
        {
            S_StopChannel(c);
        }
    }
}

int S_ChannelPlaying(int c)
{
    return c >= 0 && c < MAX_CHANNELS && channels[c].sfxinfo != nullptr;
}

// Separates a channel from a thing that is going away. With full_sounds the sound plays on from a
// copy holding just the position and info; otherwise it stops. Since the channel's origin changes,
// a later sound from the same address no longer replaces this one.
void S_UnlinkSound(mobj_t *origin)
{
    for (int c = 0; c < ChannelCount(); ++c)
    {
        if (channels[c].sfxinfo && channels[c].origin == origin)
        {
            if (full_sounds)
            {
                mobj_t *copy = &sobjs[c];
                *copy = mobj_t{};
                copy->thinker.function = reinterpret_cast<void (*)(thinker_t *)>(P_DegenMobjThinker);
                copy->x = origin->x;
                copy->y = origin->y;
                copy->z = origin->z;
                copy->info = origin->info;
                channels[c].origin = copy;
            }
            else
            {
                S_StopChannel(c);
            }
            return;
        }
    }
}

void S_UnlinkSoundsWithin(const void *begin, const void *end)
{
    // Compared as integers, because ordering pointers into unrelated objects is unspecified in
    // C++. The end is exclusive, and an origin of null is below any real range.
    const uintptr_t from = reinterpret_cast<uintptr_t>(begin), to = reinterpret_cast<uintptr_t>(end);
    for (int c = 0; c < ChannelCount(); ++c)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(channels[c].origin);
        if (channels[c].sfxinfo && !channels[c].ambient && at >= from && at < to)
        {
            S_UnlinkSound(channels[c].origin);
        }
    }
}

// The size of the sound's lump in bytes, or 0 for a bad row or a missing lump. It follows no link
// and leaves the cached lump number alone.
int S_SoundLength(int sfx_id)
{
    if (sfx_id <= 0 || sfx_id >= num_sfx)
    {
        return 0;
    }
    // What the data holds, not what the sound module made of it (a module
    // that could not play the sound, or sound turned off): level set-up
    // makes an ambient emitter by this, and every machine of a game, and a
    // recording's playback, must make the same thinkers.
    const int lump = DataLumpOf(&S_sfx[sfx_id]);
    return lump >= 0 ? W_LumpLength(lump) : 0;
}

// Pauses or resumes every channel holding a sound in one batch.
static void ForEachHeldSlot(void (*sound_module_t::*op)(int), const char *call)
{
    if (nosfxparm || !snd_init)
    {
        return;
    }
    sound_module->DeferUpdates();
    for (int c = 0; c < ChannelCount(); ++c)
    {
        if (channels[c].sfxinfo && channelinfo[channels[c].handle].enabled && sound_module->*op)
        {
            CheckSlot(channels[c].handle, call);
            (sound_module->*op)(channels[c].handle);
        }
    }
    sound_module->ProcessUpdates();
}

void S_PauseSound(void)
{
    ForEachHeldSlot(&sound_module_t::PauseSound, "I_PauseSound");
}

void S_ResumeSound(void)
{
    ForEachHeldSlot(&sound_module_t::ResumeSound, "I_ResumeSound");
}

// Frees ended channels, refreshes the rest, then limits volumes and sends the rumble. The module's
// updates are deferred at the top and processed near the end, so listener, positions and gains
// take effect together.
void S_UpdateSounds(void)
{
    if (nosfxparm)
    {
        return;
    }
    mobj_t *listener = Listener();
    if (snd_init)
    {
        sound_module->DeferUpdates();
        if (sound_module->UpdateListenerParams)
        {
            sound_module->UpdateListenerParams(listener);
        }
    }
    const int n = ChannelCount();
    for (int c = 0; c < n; ++c)
    {
        channel_t &ch = channels[c];
        if (!ch.sfxinfo)
        {
            continue;
        }
        // With the module gone the channels are still released, which gives back the usage counts
        // and ambient marks without calling the module.
        if (!snd_init)
        {
            S_StopChannel(c);
            continue;
        }
        CheckSlot(ch.handle, "I_SoundIsPlaying");
        if (!sound_module->SoundIsPlaying(ch.handle))
        {
            // A paused voice also reports that it is not playing; without this test a pause would
            // free the channels.
            if (!sound_module->SoundIsPaused || !sound_module->SoundIsPaused(ch.handle))
            {
                S_StopChannel(c);
            }
            continue;
        }
        // Sounds without an origin, or made by the listener, keep the parameters they started
        // with.
        if (ch.origin && ch.origin != listener)
        {
            sfxparams_t params{};
            params.close_dist = ch.close_dist;
            params.clipping_dist = ch.clipping_dist;
            params.stop_dist = ch.stop_dist;
            params.volume = ch.volume;
            params.priority = ch.priority;
            if (!sound_module->AdjustSoundParams(listener, ch.origin, &params))
            {
                // Out of earshot counts as an eviction and not a stop, so an ambient emitter stays
                // active and keeps its place.
                S_EvictChannel(c);
                continue;
            }
            sound_module->UpdateSoundParams(ch.handle, &params);
            ch.adjusted_priority = params.priority;
            ch.volume_out = params.volume_out;
        }
        rumble_channel_t &entry = rumble.channels[ch.handle];
        if (RumbleAllowed() && entry.type == 8 && ch.origin && listener && RumbleInUse(ch.handle))
        {
            entry.scale = DistanceScale(ch.origin, listener);
            if (entry.scale <= 0.0f)
            {
                // The sound itself goes on. Unlinking clears the entry's type, so this rumble does
                // not come back if the listener returns.
                RumbleUnlink(ch.handle);
            }
        }
    }
    // Runs after the loop, because the sums need the fresh volume_out of every channel.
    if (max_volume_per_sfx > 0)
    {
        LimitVolumePerSfx();
    }
    if (snd_init)
    {
        sound_module->ProcessUpdates();
    }
    if (RumbleAllowed())
    {
        RumbleOutput();
    }
}

// Moves just the listener, taking the displayed player's thing even while a camera is on; channels
// and volumes are left alone.
void S_UpdateListener(void)
{
    if (!snd_init)
    {
        return;
    }
    sound_module->DeferUpdates();
    if (sound_module->UpdateListenerParams)
    {
        sound_module->UpdateListenerParams(players[displayplayer].mo);
    }
    sound_module->ProcessUpdates();
}

void I_MuteSound(void)
{
    if (!nosfxparm && snd_init && sound_module->MuteSound)
    {
        sound_module->MuteSound();
    }
}

void I_UnmuteSound(void)
{
    if (!nosfxparm && snd_init && sound_module->UnmuteSound)
    {
        sound_module->UnmuteSound();
    }
}

// Clears the queue and the entries, then sends zero strength at once instead of letting the last
// effect run out.
void I_StopAllRumble(void)
{
    rumble.count = 0;
    for (rumble_channel_t &entry : rumble.channels)
    {
        entry = rumble_channel_t{};
    }
    if (rumble.pad)
    {
        SDL_GameControllerRumble(rumble.pad, 0, 0, 0);
    }
}

void S_Init(int sfx_volume, int music_volume)
{
    // Resets the counts through the old channels, which must happen before the memset below loses
    // their pointers.
    for (const channel_t &ch : channels)
    {
        if (ch.sfxinfo)
        {
            ch.sfxinfo->usage = 0;
            ch.sfxinfo->volume_sum = 0;
        }
    }
    ComputeLimits();

    if (!nosfxparm)
    {
        std::memset(channelinfo, 0, sizeof channelinfo);
        for (int i = 0; i < 256; ++i)
        {
            float step = 2.0f - i / 127.0f;
            if (pitched_sounds_range != 100)
            {
                // Narrows or widens the deviation from 1.0 in percent: index 112 gives about 1.118
                // at range 100 and about 1.059 at 50, while index 127 stays at 1.0.
                step = 1.0f - (1.0f - step) * pitched_sounds_range / 100.0f;
            }
            steptable[i] = step;
        }
        if (sfx_volume > 127)
        {
            I_ErrorInternal("S_SetSfxVolume", "Attempt to set sfx volume at %d", sfx_volume);
        }
        snd_SfxVolume = sfx_volume;
        std::memset(channels, 0, sizeof channels);
        std::memset(sobjs, 0, sizeof sobjs);
    }

    if (!nomusicparm)
    {
        if (music_volume > 16)
        {
            I_ErrorInternal("S_SetMusicVolume", "Attempt to set music volume at %d\n", music_volume);
        }
        S_SetMusicVolume(music_volume);
    }
    mus_paused = 0;
    S_MusicFallbacks();

    for (int k = 0; k < NUM_OPTIONAL; ++k)
    {
        // Also stores the lump number in the row. A table too short to have the row counts as
        // missing, so the fallback is used.
        optional_sounds[k] = OPTIONAL_FIRST + k < num_sfx ? I_GetSfxLumpNum(&S_sfx[OPTIONAL_FIRST + k]) : -1;
    }
}
