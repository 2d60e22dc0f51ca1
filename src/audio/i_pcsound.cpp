// The PC Speaker sound module: the game's PC-speaker lumps ("dp" + sound
// name) played as square-wave tone sequences, one sound at a time.  Each
// tone byte is a 7 ms step whose frequency comes from a timer divisor.  The
// tones are rendered by a generator into a streaming source: a small feeder
// thread refills the source's queued buffers, and the main thread changes
// the current sound only under sound_lock, which the generator also holds
// while it reads the sound.  A feeder thread the system refuses leaves the
// PC speaker's sound off, told in a line; the game goes on without it.
#include "audio/i_pcsound.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "audio/i_oalsound.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

// Indexed by the tone byte; entry 0 is silence. A smaller divisor gives a higher tone: byte 1
// gives 1193181 / 6818 = 175 Hz, and byte 127 gives 1193181 / 179 = 6665 Hz.
const uint16_t divisors[128] = {
    0,    6818, 6628, 6449, 6279, 6087, 5906, 5736, 5575, 5423, 5279, 5120, 4971, 4830, 4697, 4554, 4435, 4307, 4186,
    4058, 3950, 3836, 3728, 3615, 3519, 3418, 3323, 3224, 3131, 3043, 2960, 2875, 2794, 2711, 2633, 2560, 2485, 2415,
    2348, 2281, 2213, 2153, 2089, 2032, 1975, 1918, 1864, 1810, 1757, 1709, 1659, 1612, 1565, 1521, 1478, 1435, 1395,
    1355, 1316, 1280, 1242, 1207, 1173, 1140, 1107, 1075, 1045, 1015, 986,  959,  931,  905,  879,  854,  829,  806,
    783,  760,  739,  718,  697,  677,  658,  640,  621,  604,  586,  570,  553,  538,  522,  507,  493,  479,  465,
    452,  439,  427,  415,  403,  391,  380,  369,  359,  348,  339,  329,  319,  310,  302,  293,  285,  276,  269,
    261,  253,  246,  239,  232,  226,  219,  213,  207,  201,  195,  190,  184,  179,
};

// All progress is kept in the state, so a step may begin in one call and end in the next, and the
// buffer size does not affect the sound. The caller must keep the tone bytes valid and unchanged
// during the call.
void PCS_GenerateTones(pcs_tone_state_t *state, int16_t *frames, int count)
{
    // 7 * 44100 / 1000 is 308 frames, rounded down.
    constexpr int step = 7 * PCS_MIXING_FREQ / 1000;
    for (int i = 0; i < count; ++i)
    {
        if (state->current_remaining == 0)
        {
            state->current_remaining = step;
            int freq = 0;
            if (state->sound_pos && state->sound_remaining > 0)
            {
                // A byte is taken only at a step boundary. Byte 0 and bytes above 127 are silent
                // but still last a whole step; once the bytes run out, silent steps follow without
                // end.
                const uint8_t b = *state->sound_pos++;
                --state->sound_remaining;
                if (b >= 1 && b <= 127 && divisors[b] != 0)
                {
                    freq = 1193181 / divisors[b];
                }
            }
            // Equal neighbouring tones keep their phase, so a held note runs on without a break in
            // its wave. A changed tone starts at the beginning of a period.
            if (freq != state->current_freq)
            {
                state->phase_offset = 0;
                state->current_freq = freq;
            }
        }
        int16_t value = 0;
        if (state->current_freq != 0)
        {
            // Counts the half periods since the tone began; even ones are high and odd ones low.
            // At 175 Hz a half period is 126 frames, as 175 * 126 * 2 / 44100 = 1. The product is
            // 64-bit because phase_offset keeps growing while one tone is held.
            const int64_t half_periods =
                static_cast<int64_t>(state->current_freq) * state->phase_offset * 2 / PCS_MIXING_FREQ;
            value = half_periods % 2 == 0 ? 4096 : -4096;
            ++state->phase_offset;
        }
        frames[2 * i] = value;
        frames[2 * i + 1] = value;
        --state->current_remaining;
    }
}

namespace
{

constexpr int NUM_TONE_BUFFERS = 4;
// A buffer lasts about 23 ms, so four hold about 93 ms. That is the feeder's margin, and also
// roughly the longest delay before a change of sound is heard.
constexpr int TONE_BUFFER_FRAMES = 1024;

// Sounds that have no PC-speaker form.
const char *const excluded[] = {"posact", "bgact", "dmact", "dmpain", "popain", "sawidl"};

// Guards tones, current_sound_lump and current_sound_handle. tones.sound_pos points into the
// lump's bytes, so the two must change together under one lock.
std::mutex sound_lock;
pcs_tone_state_t tones;
std::vector<uint8_t> current_sound_lump; // empty: no sound is current
// The slot of the last sound started. It is not cleared when that sound ends, so it says nothing
// on its own about whether a sound is playing.
int current_sound_handle = -1;

// 0 when there is no tone source.
ALuint callback_source;
ALuint callback_buffers[NUM_TONE_BUFFERS];
std::atomic<int> feeder_running;
std::thread feeder;

// A row without a name counts as excluded, which keeps a null name from reaching LookUpLump.
bool Excluded(const sfxinfo_t *sfx)
{
    if (!sfx->name)
    {
        return true;
    }
    for (const char *name : excluded)
    {
        if (!strcasecmp(sfx->name, name))
        {
            return true;
        }
    }
    return false;
}

// Sounds this module never plays.  An ambient row is still cached as a
// sample, so that the ambient emitters know its length.
bool NotPlayedHere(sfxinfo_t *sfx)
{
    if (Excluded(sfx))
    {
        return true;
    }
    if (sfx->flags & SFX_AMBIENT)
    {
        if (!sfx->cached)
        {
            I_OAL_CacheSound(sfx);
        }
        return true;
    }
    return false;
}

// The buffer holds the eight characters of a lump name and its terminator, so a sound name longer
// than six characters is cut. The result is stored in the row, found or not.
int LookUpLump(sfxinfo_t *sfx)
{
    char name[9];
    std::snprintf(name, sizeof name, "dp%s", DEH_String(sfx->name));
    sfx->lumpnum = W_CheckNumForName(name, LUMPNS_GLOBAL);
    return sfx->lumpnum;
}

// The generator on the module's current sound.
int BufferCallback(void *, void *buffer, int bytes)
{
    if (bytes < 4)
    {
        return bytes;
    }
    std::lock_guard<std::mutex> guard(sound_lock);
    PCS_GenerateTones(&tones, static_cast<int16_t *>(buffer), bytes / 4);
    return bytes;
}

// The buffer must not be in the queue when it is filled, as OpenAL refuses to change one in use.
// alBufferData copies the samples, so a local array is enough.
void FillAndQueue(ALuint buffer)
{
    int16_t samples[TONE_BUFFER_FRAMES * 2];
    BufferCallback(nullptr, samples, sizeof samples);
    alBufferData(buffer, AL_FORMAT_STEREO16, samples, sizeof samples, PCS_MIXING_FREQ);
    alSourceQueueBuffers(callback_source, 1, &buffer);
}

// Wakes every 2 ms, far more often than a 23 ms buffer runs out. Silence is rendered and queued
// like any tone, so the source keeps running between sounds.
void FeederThread(void)
{
    const timespec poll = {0, 2000000};
    while (feeder_running.load())
    {
        ALint processed = 0;
        alGetSourcei(callback_source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(callback_source, 1, &buffer);
            FillAndQueue(buffer);
        }
        // A source that ran dry stops; it plays on once refilled.
        ALint state = AL_PLAYING;
        // The state starts as AL_PLAYING, so a failed query does not trigger a restart.
        alGetSourcei(callback_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
        {
            alSourcePlay(callback_source);
        }
        clock_nanosleep(CLOCK_MONOTONIC, 0, &poll, nullptr);
    }
}

// The thread is joined first, since it uses the source and its buffers. The buffers are then
// detached, because OpenAL does not delete buffers still attached to a source. Without oal only
// the names are forgotten. Calling it again does nothing more.
void DeleteToneSource(void)
{
    if (feeder.joinable())
    {
        feeder_running.store(0);
        feeder.join();
    }
    if (callback_source && oal)
    {
        alSourceStop(callback_source);
        alSourcei(callback_source, AL_BUFFER, 0);
        alDeleteSources(1, &callback_source);
        alDeleteBuffers(NUM_TONE_BUFFERS, callback_buffers);
    }
    callback_source = 0;
    std::memset(callback_buffers, 0, sizeof callback_buffers);
}

void InitPCSound(void)
{
    DeleteToneSource();
    {
        std::lock_guard<std::mutex> guard(sound_lock);
        // With the frequency at 0, the next tone counts as a change and so restarts its phase;
        // with no samples remaining, the next render begins a new step.
        tones.current_freq = 0;
        tones.current_remaining = 0;
    }
    // Drops any older error, so that the check below sees only these two calls.
    alGetError();
    alGenSources(1, &callback_source);
    alGenBuffers(NUM_TONE_BUFFERS, callback_buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "RegisterCallback: Failed to set callback.");
        callback_source = 0;
        return;
    }
    // Puts all the buffers into circulation before playback starts. The feeder only refills
    // buffers that have been played, so one left out here would never be used.
    for (ALuint buffer : callback_buffers)
    {
        FillAndQueue(buffer);
    }
    // One unit in front of the listener, relative to it and without rolloff, so the player's
    // movement does not change the loudness.
    alSource3i(callback_source, AL_POSITION, 0, 0, -1);
    alSourcei(callback_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(callback_source, AL_ROLLOFF_FACTOR, 0);
    alSourcef(callback_source, AL_GAIN, static_cast<float>(snd_SfxVolume) / 15.0f);
    alSourcePlay(callback_source);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "RegisterCallback: Failed start playback.");
        return;
    }
    // Set before the thread starts, or its loop could see 0 and end at once.
    feeder_running.store(1);
    const int refused = I_StartThread(&feeder, FeederThread);
    if (refused != 0)
    {
        // Without the thread that feeds it the tone source stays silent:
        // the PC speaker's sound is off, and the game goes on.
        feeder_running.store(0);
        DeleteToneSource();
        I_Printf(PRINT_ERROR, "InitPCSound: No thread for the PC speaker's sound (%s); it is off.",
                 std::strerror(refused));
    }
}

} // namespace

// Counts the buffers still to be heard: four queued with one processed gives 3.
int I_PCS_QueuedToneBuffers(void)
{
    if (!callback_source)
    {
        return 0;
    }
    ALint queued = 0, processed = 0;
    alGetSourcei(callback_source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(callback_source, AL_BUFFERS_PROCESSED, &processed);
    return queued - processed;
}

int I_PCS_InitSound(void)
{
    // The output comes first: the tone source needs its device and context.
    if (!I_OAL_InitSound(2))
    {
        return 0;
    }
    InitPCSound();
    return 1;
}

int I_PCS_ReinitSound(void)
{
    if (!I_OAL_ReinitSound(2))
    {
        return 0;
    }
    InitPCSound();
    return 1;
}

// Answers whether the sound has a PC-speaker lump. A lumpnum of -1 means that it is still to be
// looked up; rows flagged SFX_FULL_NAME get no "dp" lookup.
int I_PCS_CacheSound(sfxinfo_t *sfx)
{
    if (NotPlayedHere(sfx))
    {
        return 0;
    }
    if (sfx->lumpnum != -1)
    {
        return 1;
    }
    if (sfx->flags & SFX_FULL_NAME)
    {
        return 0;
    }
    return LookUpLump(sfx) >= 0;
}

// Returns 0 when the sound is too far away or too quiet to start. With no listener or source, or
// when they are the same, params is left as it is.
int I_PCS_AdjustSoundParams(const mobj_t *listener, const mobj_t *source, sfxparams_t *params)
{
    if (!source || !listener || source == listener)
    {
        return 1;
    }
    const int64_t adx = std::llabs(static_cast<int64_t>(listener->x) - source->x);
    const int64_t ady = std::llabs(static_cast<int64_t>(listener->y) - source->y);
    // Approximates the distance without a square root: the larger difference plus half the
    // smaller. Differences of 300 and 400 give 700 - 150 = 550, where the true distance is 500.
    const int64_t d = adx + ady - ((adx < ady ? adx : ady) >> 1);
    const int64_t whole = d >> 16;
    if (whole >= S_CLIPPING_DIST)
    {
        return 0;
    }
    if (d < 200 * 65536)
    {
        params->volume_out = snd_SfxVolume;
    }
    else
    {
        // Falls in a straight line towards 0 at S_CLIPPING_DIST. The division rounds down, so a
        // sound just inside that distance can come out at 0 and is then refused below.
        params->volume_out = static_cast<int>(snd_SfxVolume * (S_CLIPPING_DIST - whole) / S_ATTENUATOR);
    }
    return params->volume_out > 0;
}

// One source serves every slot, so the slot and its parameters are ignored and the gain follows
// the effects volume alone: 15 gives 1.0. The volume worked out from distance does not reach the
// source.
void I_PCS_UpdateSoundParams(int, const sfxparams_t *)
{
    if (oal && callback_source)
    {
        alSourcef(callback_source, AL_GAIN, static_cast<float>(snd_SfxVolume) / 15.0f);
    }
}

int I_PCS_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *)
{
    // Tested before the lock and the clearing below, so a sound that is never played here does not
    // cut off the current one.
    if (NotPlayedHere(sfx))
    {
        return 0;
    }
    std::lock_guard<std::mutex> guard(sound_lock);
    // Any start ends the sound that was playing.
    current_sound_lump.clear();
    tones.sound_pos = nullptr;
    tones.sound_remaining = 0;

    if (sfx->lumpnum == -1)
    {
        if ((sfx->flags & SFX_FULL_NAME) || LookUpLump(sfx) < 0)
        {
            return 0;
        }
    }
    if (sfx->lumpnum < 0)
    {
        return 0;
    }
    const int size = W_LumpLength(sfx->lumpnum);
    if (size < 4)
    {
        return 0;
    }
    const uint8_t *data = static_cast<const uint8_t *>(W_CacheLumpNum(sfx->lumpnum, TAG_STATIC));
    // The bytes are copied, so the feeder does not depend on zone memory, and the lump can become
    // purgeable again right away.
    current_sound_lump.assign(data, data + size);
    Z_ChangeTag(const_cast<uint8_t *>(data), TAG_CACHE);

    // The header is two zero bytes and a little-endian tone count. Bytes 0x2C 0x01 mean 300 tones,
    // which need a lump of at least 304 bytes and last about 2.1 seconds.
    const uint32_t count = current_sound_lump[2] | (static_cast<uint32_t>(current_sound_lump[3]) << 8);
    if (current_sound_lump[0] != 0 || current_sound_lump[1] != 0 || count + 4 > static_cast<uint32_t>(size))
    {
        current_sound_lump.clear();
        return 0;
    }
    tones.sound_pos = current_sound_lump.data() + 4;
    tones.sound_remaining = static_cast<int>(count);
    current_sound_handle = slot;
    return 1;
}

void I_PCS_StopSound(int slot)
{
    std::lock_guard<std::mutex> guard(sound_lock);
    if (slot == current_sound_handle)
    {
        // Only the slot that owns the current sound can stop it. The step under way and the
        // buffers already queued still play out.
        tones.sound_remaining = 0;
    }
}

int I_PCS_SoundIsPlaying(int slot)
{
    std::lock_guard<std::mutex> guard(sound_lock);
    // Turns false as soon as the generator has taken the last tone byte, slightly before that tone
    // has been heard.
    return slot == current_sound_handle && !current_sound_lump.empty() && tones.sound_remaining != 0;
}

void I_PCS_ShutdownModule(void)
{
    for (int i = 0; i < num_sfx; ++i)
    {
        if (!(S_sfx[i].flags & SFX_AMBIENT))
        {
            // These rows may hold the number of a "dp" lump, so they go back to -1, not looked up.
            // Ambient rows are cached through I_OAL_CacheSound and keep theirs.
            S_sfx[i].lumpnum = -1;
        }
    }
    DeleteToneSource();
}

void I_PCS_ShutdownSound(void)
{
    // The tone source has to be deleted while the output's context still exists.
    I_PCS_ShutdownModule();
    I_OAL_ShutdownSound();
}
