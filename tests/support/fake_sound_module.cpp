// The recording sound module and the small sound table of the front end's
// tests.
#include "support/fake_sound_module.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "audio/s_settings.h"
#include "frame/d_loop.h"
#include "state/d_state.h"

namespace kvtest
{

// Replaces the game's sound table, sound module and related settings while a FakeSoundModule
// lives. The constructor saves the globals, installs its own and runs S_Init; the front end's
// calls then land in the callbacks here, which log to fake_calls and track playing slots. The
// saved record, names and slots are shared at file level, so only one such object may live at a
// time.
int fake_priority = 60;
bool fake_heard = true;
std::vector<FakeModuleCall> fake_calls;

namespace
{

bool playing[MAX_CHANNELS];
char names[200][8];

// The row is a pointer distance, so sfx must point into the installed table itself, not at a copy.
int Row(const sfxinfo_t *sfx)
{
    return static_cast<int>(sfx - S_sfx);
}

int Init(void)
{
    return 1;
}
int Allow(void)
{
    return 1;
}
int Cache(sfxinfo_t *)
{
    return 1;
}
// Reads the test's two controls on each call, so changing them affects the next start. The
// priority is written even when the sound is out of earshot.
int Adjust(const mobj_s *, const mobj_s *, sfxparams_t *params)
{
    params->volume_out = fake_heard ? 127 : 0;
    params->priority = fake_priority;
    return fake_heard;
}
void Update(int, const sfxparams_t *) {}
void SetGain(int slot, float)
{
    fake_calls.push_back({"gain", slot, -1, 0.0f});
}
int Start(int slot, sfxinfo_t *sfx, const sfxparams_t *params)
{
    playing[slot] = true;
    fake_calls.push_back({"start", slot, Row(sfx), params->offset});
    return 1;
}
void Stop(int slot)
{
    playing[slot] = false;
    fake_calls.push_back({"stop", slot, -1, 0.0f});
}
// No time passes here: a slot that Start marked stays playing until Stop clears it.
int IsPlaying(int slot)
{
    return playing[slot];
}
void Nothing(void) {}

// Filled by position, so each function must stand where sound_module_t has its member.
const sound_module_t fake_module = {
    Init,    Init,  Allow,     Cache,   Adjust,  Update,  nullptr, SetGain, nullptr, Start,   Stop,
    nullptr, nullptr, nullptr, nullptr, IsPlaying, nullptr, Nothing, Nothing, Nothing, Nothing, nullptr,
};

struct Saved
{
    sfxinfo_t *sfx;
    int num;
    const sound_module_t *module;
    int init, channels, limiter, per_sfx, volume_per_sfx, sfx_volume, nomusic, pitched;
    mobj_t *listener;
} saved;

} // namespace

FakeSoundModule::FakeSoundModule(int rows)
{
    // The eight ints follow the order of Saved's declaration; swapping two would still compile but
    // restore the wrong settings.
    saved = {S_sfx,         num_sfx,     sound_module,       snd_init,      snd_channels,
             snd_limiter,   snd_channels_per_sfx, snd_volume_per_sfx, snd_SfxVolume, nomusicparm,
             pitched_sounds, players[displayplayer].mo};
    if (rows < 0 || rows > static_cast<int>(std::size(names)))
    {
        std::fprintf(stderr, "FakeSoundModule: %d rows, the names hold %zu\n", rows, std::size(names));
        std::abort();
    }
    table.resize(rows);
    for (int i = 0; i < rows; ++i)
    {
        // The longest name, "s199", fits the eight bytes with its terminator.
        std::snprintf(names[i], sizeof names[i], i ? "s%d" : "none", i);
        table[i] = sfxinfo_t{};
        table[i].name = names[i];
        table[i].lumpnum = 1;
        table[i].priority = 64;
    }
    S_sfx = table.data();
    num_sfx = rows;
    sound_module = &fake_module;
    snd_init = 1;
    nomusicparm = 1;
    pitched_sounds = 0;
    // The destructor looks displayplayer up again, so it must hold the same value then.
    players[displayplayer].mo = &listener;
    for (bool &p : playing)
    {
        p = false;
    }
    fake_calls.clear();
    fake_priority = 60;
    fake_heard = true;
    S_Init(15, 0);
}

FakeSoundModule::~FakeSoundModule()
{
    // Comes first, while the fake module and table are still installed, so that any stops go to
    // them and not to the restored module.
    S_EvictChannels();
    S_sfx = saved.sfx;
    num_sfx = saved.num;
    sound_module = saved.module;
    snd_init = saved.init;
    snd_channels = saved.channels;
    snd_limiter = saved.limiter;
    snd_channels_per_sfx = saved.per_sfx;
    snd_volume_per_sfx = saved.volume_per_sfx;
    snd_SfxVolume = saved.sfx_volume;
    nomusicparm = saved.nomusic;
    pitched_sounds = saved.pitched;
    players[displayplayer].mo = saved.listener;
}

} // namespace kvtest
