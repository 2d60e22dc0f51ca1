// The Standard module's maths, the equalizer presets and the resampler
// choice, and whole sounds through the front end, the Standard module and a
// loopback device: energy in the output, its side, the equalizer's band
// gain, and a module switch while sounds play.
#include <cmath>

#include <gtest/gtest.h>

#include "audio/i_oalsound.h"
#include "audio/s_settings.h"
#include "frame/d_loop.h"
#include "state/d_state.h"
#include "render/r_settings.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/tic_harness.h"
#include "actors/p_actions.h"
#include "actors/p_pspr.h"
#include "actors/p_user.h"

namespace test_sound_output
{

using namespace kvtest;

namespace
{

// One map unit in 16.16 fixed point, so the tables below can give positions in whole units.
constexpr fixed_t U = 1 << 16;

// The whole record is zeroed first, and only the place and the facing are set. The product is
// formed in fixed_t, so x and y must lie between -32768 and 32767. Angle 0 faces east, which puts
// a positive y to the left.
mobj_t At(int x, int y, angle_t angle = 0)
{
    mobj_t m{};
    m.x = x * U;
    m.y = y * U;
    m.angle = angle;
    return m;
}

// The out fields volume_out and separation start at 0, so a test can tell whether a call wrote
// them. The stop distance equals the clipping distance unless a case moves it, and 64 is the base
// from which the adjusted priority is counted.
sfxparams_t Params(int volume = 127, int close = 200, int clipping = 1200, int stop = 1200)
{
    sfxparams_t p{};
    p.close_dist = close;
    p.clipping_dist = clipping;
    p.stop_dist = stop;
    p.volume = volume;
    p.priority = 64;
    return p;
}

// Sets the effects volume for one scope. The initializer reads the global before the constructor's
// body overwrites it, and the destructor puts it back even if an assertion leaves the scope early.
struct SfxVolume
{
    explicit SfxVolume(int v) : saved(snd_SfxVolume)
    {
        snd_SfxVolume = v;
    }
    ~SfxVolume()
    {
        snd_SfxVolume = saved;
    }
    int saved;
};

} // namespace

TEST(StandardModule, VolumeDistanceAndSeparation)
{
    struct Case
    {
        const char *what;
        int sfx_volume;
        bool positional;
        int x, y;          // source, listener at the origin facing east
        int stop;          // stop distance
        int result, volume_out, separation, priority;
    };
    // Between the close and the clipping distance the volume falls in a straight line: at 700
    // units 127 * (1200 - 700) / (1200 - 200) = 63 in whole numbers. The lost volume is added to
    // the priority, where a larger number is less important: 64 + 127 - 63 = 128. With sfx_volume
    // 1 the result is 127 * 1 / 15 = 8. The two refusals leave different traces: at volume 0 the
    // out fields are 0, while at the stop distance they already hold 127 and 128.
    const Case cases[] = {
        {"full volume", 15, false, 0, 0, 1200, 1, 127, 128, 64},
        {"sfx_volume 1", 1, false, 0, 0, 1200, 1, 8, 128, 64},
        {"sfx_volume 0 refuses", 0, false, 0, 0, 1200, 0, 0, 0, 64},
        // Straight ahead the relative angle comes out one unit below a full
        // turn, a hair to the right.
        {"199 units: full", 15, true, 199, 0, 1200, 1, 127, 129, 64},
        {"700 units: 63", 15, true, 700, 0, 1200, 1, 63, 129, 64 + 127 - 63},
        {"to the left: 32", 15, true, 0, 100, 1200, 1, 127, 32, 64},
        {"to the right: 224", 15, true, 0, -100, 1200, 1, 127, 224, 64},
        {"at the clipping distance of an ambient emitter", 15, true, 1200, 0, 1530, 1, 0, 128, 191},
        {"at the stop distance", 15, true, 1200, 0, 1200, 0, 127, 128, 64},
        {"same whole coordinates", 15, true, 0, 0, 1200, 1, 127, 128, 64},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        SfxVolume volume(c.sfx_volume);
        mobj_t listener = At(0, 0);
        mobj_t source = At(c.x, c.y);
        sfxparams_t p = Params(127, 200, 1200, c.stop);
        // A null source stands for a sound without an origin, which is neither weakened by
        // distance nor moved off the centre 128.
        EXPECT_EQ(I_TVQ_AdjustSoundParams(&listener, c.positional ? &source : nullptr, &p), c.result);
        EXPECT_EQ(p.volume_out, c.volume_out);
        EXPECT_EQ(p.separation, c.separation);
        EXPECT_EQ(p.priority, c.priority);
    }
}

// The swap mirrors the separation as 254 - 32 = 222. Flipped levels and the forced pan cancel each
// other when both are set, and strict mode leaves the separation alone even though the level is
// flipped.
TEST(StandardModule, MirroredViewsSwapTheChannels)
{
    struct Case
    {
        int flip, force, strict, rendered;
    };
    const Case cases[] = {{0, 0, 0, 32}, {1, 0, 0, 222}, {1, 1, 0, 32}, {0, 1, 0, 222}, {1, 0, 1, 32}};
    const int saved[3] = {flip_levels, force_flip_pan, strictmode};
    for (const Case &c : cases)
    {
        flip_levels = c.flip;
        force_flip_pan = c.force;
        strictmode = c.strict;
        EXPECT_EQ(I_TVQ_RenderedSeparation(32), c.rendered) << c.flip << c.force << c.strict;
    }
    flip_levels = saved[0];
    force_flip_pan = saved[1];
    strictmode = saved[2];
}

namespace
{

// The output open on a loopback device with the equalizer available.
struct OutputFixture
{
    // A constructor cannot use ASSERT to stop the test, so the outcome is kept in ok and each test
    // has to check it first. The loopback member is built before this body opens the output.
    OutputFixture()
    {
        saved_equalizer = default_equalizer;
        default_equalizer = 0;
        snd_equalizer = 0;
        ok = I_OAL_InitSound(0) == 1;
    }
    // The output closes while the loopback still exists, because members are destroyed after this
    // body. The saved choice goes back only afterwards, so that the shutdown still sees the
    // equalizer choice the test left.
    ~OutputFixture()
    {
        I_OAL_ShutdownSound();
        default_equalizer = saved_equalizer;
    }
    LoopbackOutput loopback;
    int saved_equalizer;
    bool ok;
};

// Gives the equalizer's working values by number, in the column order of the preset table in the
// test below. The number must be 0 to 10, as nothing checks it.
int Working(int i)
{
    int *const values[] = {&default_preamp,     &default_low_gain,   &default_low_cutoff, &default_mid1_gain,
                           &default_mid1_center, &default_mid1_width, &default_mid2_gain,  &default_mid2_center,
                           &default_mid2_width, &default_high_gain,  &default_high_cutoff};
    return *values[i];
}

} // namespace

TEST(Equalizer, PresetsSetTheirBandsAndCustomComesBack)
{
    OutputFixture output;
    ASSERT_TRUE(output.ok);
    if (!initialized)
    {
        GTEST_SKIP() << "no EFX on this OpenAL";
    }
    // One row for each preset 0 to 3, with columns in the order of Working: preamp, low gain and
    // cutoff, gain, centre and width of the two mid bands, high gain and cutoff.
    const int presets[4][11] = {
        {0, 0, 200, 0, 500, 100, 0, 3000, 100, 0, 6000},
        {-4, 4, 125, 1, 200, 100, 0, 3000, 100, 2, 8000},
        {-5, 0, 200, 3, 250, 100, 1, 3000, 100, 5, 6000},
        {-4, -2, 125, 3, 650, 100, 3, 1550, 100, 1, 10000},
    };
    // A custom setting edited in the menu.
    default_equalizer = 4;
    I_OAL_EqualizerPreset();
    // The edits come after choice 4 has been applied, so they count as changes to the custom
    // setting. The preset loop then overwrites the working values, ending with a high gain of 1
    // and a preamp of -4. Getting 7 and -9 back therefore shows that the custom values were kept
    // elsewhere.
    default_high_gain = 7;
    default_preamp = -9;
    for (int preset = 0; preset < 4; ++preset)
    {
        SCOPED_TRACE(preset);
        default_equalizer = preset;
        I_OAL_EqualizerPreset();
        for (int i = 0; i < 11; ++i)
        {
            EXPECT_EQ(Working(i), presets[preset][i]) << "value " << i;
        }
    }
    default_equalizer = 4;
    I_OAL_EqualizerPreset();
    EXPECT_EQ(default_high_gain, 7);
    EXPECT_EQ(default_preamp, -9);
    // Closing with a preset active leaves the custom values in the keys.
    default_equalizer = 3;
    I_OAL_EqualizerPreset();
    // Preset 3 has just set the high gain to 1, so reading 7 afterwards shows that the shutdown
    // itself put the custom value back. The fixture's destructor shuts down once more, so a second
    // call has to be harmless.
    I_OAL_ShutdownSound();
    EXPECT_EQ(default_high_gain, 7);
    EXPECT_EQ(default_equalizer, 3);
    // The fixture restores only default_equalizer, so the edited keys are reset here.
    default_high_gain = 0;
    default_preamp = 0;
}

// The value 300 differs from the usual 200, so any overwriting shows. A shutdown after a failed
// start must not write back custom values that the start never took over. The device hook is
// global and has to be restored for the tests that follow; only EXPECT checks stand in between, so
// that line is reached even when one fails.
TEST(Equalizer, FailedStartKeepsTheConfiguredValues)
{
    ALCdevice *(*saved)(void) = oal_open_device;
    oal_open_device = []() -> ALCdevice * { return nullptr; };
    default_low_cutoff = 300;
    EXPECT_EQ(I_OAL_InitSound(0), 0);
    I_OAL_ShutdownSound();
    EXPECT_EQ(default_low_cutoff, 300);
    default_low_cutoff = 200;
    oal_open_device = saved;
}

TEST(Resampler, ChosenByIndexOrByTheNameLinear)
{
    OutputFixture output;
    ASSERT_TRUE(output.ok);
    if (!alIsExtensionPresent("AL_SOFT_source_resampler"))
    {
        GTEST_SKIP() << "no resampler choice on this OpenAL";
    }
    // An extension function has to be looked up at run time, which is why the extension is tested
    // for first.
    auto get_stringi = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
    const int saved = snd_resampler;
    snd_resampler = 0;
    I_OAL_SetResampler();
    // OpenAL leaves the variable alone when a query fails, so starting at -1 keeps a failed query
    // from passing as resampler 0.
    ALint chosen = -1;
    alGetSourcei(oal->sources[5], AL_SOURCE_RESAMPLER_SOFT, &chosen);
    EXPECT_EQ(chosen, 0);

    // An index past the list falls back to the resampler named Linear, and the index found is
    // written back to snd_resampler, which the next lines use to ask for the name. Reading another
    // source than before shows that the choice is not limited to one.
    snd_resampler = 99;
    I_OAL_SetResampler();
    EXPECT_STRCASEEQ(get_stringi(AL_RESAMPLER_NAME_SOFT, snd_resampler), "Linear");
    alGetSourcei(oal->sources[31], AL_SOURCE_RESAMPLER_SOFT, &chosen);
    EXPECT_EQ(chosen, snd_resampler);
    snd_resampler = saved;
}

namespace
{

// Sounds through the whole road: a sound table of two tone lumps, the
// Standard module started by I_InitSound on a loopback device, and the
// listener at the origin facing east.
struct PlayFixture
{
    PlayFixture()
    {
        saved_sfx = S_sfx;
        saved_num = num_sfx;
        saved_listener = players[displayplayer].mo;
        saved_volume = snd_SfxVolume;
        saved_channels = snd_channels;
        saved_nomusic = nomusicparm;
        // The lumps must be loaded before I_InitSound, which caches the table's sounds. A row
        // finds its lump by its name after "DS", so row "low" plays DSLOW. The tones differ in
        // frequency, letting a test tell which one is heard. The 10000 Hz tone needs the 44100
        // rate, since 11025 samples a second carry nothing above about 5512 Hz.
        LoadWad(dir.File("sounds.wad"),
                {{"DSPISTOL", MakeDigitalSound(11025, ToUnsigned8(Sine(700, 11025, 11025 / 2, 0.8)))},
                 {"DSLOW", MakeDigitalSound(11025, ToUnsigned8(Sine(500, 11025, 11025 * 2, 0.8)))},
                 {"DSHIGH", MakeDigitalSound(44100, ToUnsigned8(Sine(10000, 44100, 44100 * 2, 0.8)))}});
        table[0].name = "none";
        table[1].name = "low";
        table[2].name = "high";
        for (sfxinfo_t &row : table)
        {
            row.lumpnum = -1;
            row.priority = 64;
        }
        S_sfx = table;
        num_sfx = 3;
        snd_SfxVolume = 15;
        snd_channels = 8;
        nomusicparm = 1;
        snd_module = 0;
        listener = At(0, 0);
        players[displayplayer].mo = &listener;
        I_InitSound();
        S_Init(15, 0);
    }
    // The channels are emptied and the module closed while S_sfx still points at this fixture's
    // table and the listener is still its own. Restoring the globals first would let the shutdown
    // work on the wrong table.
    ~PlayFixture()
    {
        S_EvictChannels();
        I_ShutdownSound();
        S_sfx = saved_sfx;
        num_sfx = saved_num;
        players[displayplayer].mo = saved_listener;
        snd_SfxVolume = saved_volume;
        snd_channels = saved_channels;
        nomusicparm = saved_nomusic;
    }

    LoopbackOutput loopback;
    TempDir dir;
    sfxinfo_t table[3]{};
    mobj_t listener{};
    sfxinfo_t *saved_sfx;
    int saved_num;
    mobj_t *saved_listener;
    int saved_volume, saved_channels, saved_nomusic;
};

// Converts a ratio of amplitudes, not of powers, hence the factor 20: a ratio of 2.82 gives about
// 9 dB. The ratio must be above 0.
double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace

TEST(SoundOutput, ThingSoundReachesTheOutputOnItsSide)
{
    PlayFixture play;
    ASSERT_EQ(snd_init, 1);
    EXPECT_EQ(play.table[1].cached, 1); // precached
    // Silence is measured first, so that the energy found later can only come from the sound
    // started in between.
    const std::vector<float> silence = RenderFrames(4410);
    EXPECT_LT(ChannelRms(silence, 0), 1e-6);

    // The listener faces east, so a thing to the north is on its left, which is channel 0 of the
    // output.
    mobj_t left = At(0, 300);
    ASSERT_EQ(StartSoundEx(&left, 1, 0, 0, nullptr), 1);
    S_UpdateSounds();
    const std::vector<float> out = RenderFrames(4410);
    EXPECT_GT(ChannelRms(out, 0), 0.01);
    EXPECT_GT(ChannelRms(out, 0), ChannelRms(out, 1) * 1.5);
    EXPECT_GT(ToneLevel(out, 0, 500), 0.05);
}

TEST(SoundOutput, EqualizerMovesItsBandByThePresetGain)
{
    PlayFixture play;
    ASSERT_EQ(snd_init, 1);
    if (!initialized)
    {
        GTEST_SKIP() << "no EFX on this OpenAL";
    }
    // Evicting first leaves a single sound in the output, and having no origin keeps distance and
    // side out of the measurement. The check inside is an EXPECT because ASSERT returns without a
    // value, which a lambda returning a level cannot do.
    auto level = [](int sfx) {
        S_EvictChannels();
        EXPECT_EQ(StartSoundEx(nullptr, sfx, 2, 0, nullptr), 1);
        RenderFrames(2205); // let the filters settle
        return ToneLevel(RenderFrames(8820), 0, sfx == 1 ? 500 : 10000);
    };
    // These reference levels are taken before the equalizer is changed. Both must be clearly above
    // 0, as they are the divisors of the ratios below.
    const double low_off = level(1), high_off = level(2);
    ASSERT_GT(low_off, 0.01);
    ASSERT_GT(high_off, 0.01);

    // Custom: +9 dB above 4 kHz, nothing else.
    const int saved_high = default_high_gain, saved_cutoff = default_high_cutoff;
    // The snd_eq_ values hold the custom setting, and the call with choice 4 puts them in force.
    // The cutoff of 4000 lies between the two test tones, so the 10000 Hz tone should gain 9 dB
    // while the 500 Hz tone stays within 1 dB of its old level.
    snd_equalizer = 0;
    default_equalizer = 4;
    snd_eq_preamp = 0;
    snd_eq_low_gain = snd_eq_mid1_gain = snd_eq_mid2_gain = 0;
    snd_eq_high_gain = 9;
    snd_eq_high_cutoff = 4000;
    I_OAL_EqualizerPreset();
    EXPECT_NEAR(Db(level(2) / high_off), 9.0, 1.0);
    EXPECT_NEAR(Db(level(1) / low_off), 0.0, 1.0);

    default_equalizer = 0;
    I_OAL_EqualizerPreset();
    EXPECT_NEAR(Db(level(2) / high_off), 0.0, 0.5);
    // The working values are restored after the last preset call, which would otherwise overwrite
    // them again.
    default_high_gain = saved_high;
    default_high_cutoff = saved_cutoff;
    snd_eq_high_gain = 0;
    snd_eq_high_cutoff = 6000;
}

TEST(SoundOutput, ModuleSwitchWhileSoundsPlayBringsThemBack)
{
    PlayFixture play;
    ASSERT_EQ(snd_init, 1);
    mobj_t things[4] = {At(100, 0), At(0, 100), At(-100, 0), At(0, -100)};
    for (mobj_t &thing : things)
    {
        ASSERT_EQ(StartSoundEx(&thing, 1, 0, 0, nullptr), 1);
    }
    RenderFrames(1000);

    // The order matters: ask whether a switch is allowed, empty the channels while the old module
    // can still stop their sounds, and only then change modules. Choosing the same number 0 still
    // goes through the whole switch.
    ASSERT_EQ(I_AllowReinitSound(), 1);
    S_EvictChannels();
    snd_module = 0;
    I_SetSoundModule();
    EXPECT_EQ(play.table[1].cached, 1); // cached again by the switch
    for (int c = 0; c < 8; ++c)
    {
        EXPECT_FALSE(S_ChannelPlaying(c));
    }
    // Silence here shows that no sound from before the switch lives on in the output.
    EXPECT_LT(ChannelRms(RenderFrames(2000), 0), 1e-6);

    for (mobj_t &thing : things)
    {
        ASSERT_EQ(StartSoundEx(&thing, 1, 0, 0, nullptr), 1);
    }
    S_UpdateSounds();
    EXPECT_GT(ChannelRms(RenderFrames(4410), 0), 0.01);
}

TEST(SoundOutput, SwitchBeforeAnyStartChangesNothing)
{
    // The flag is forced to 0 instead of relying on what earlier tests left behind.
    const int saved = snd_init;
    snd_init = 0;
    EXPECT_EQ(I_AllowReinitSound(), 0);
    snd_init = saved;
}

TEST(SoundOutput, PistolShotInAFixtureLevelIsHeard)
{
    kvtest::TicHarness harness(kvtest::SquareRoomMap("MAP01", 1024), 1100, 40);
    mobj_t *body = harness.SpawnPlayer(256, 512, 0);
    ASSERT_NE(body, nullptr);
    PlayFixture play;
    ASSERT_EQ(snd_init, 1);
    // The pistol's row of the sound table (row 1) plays "dspistol".
    play.table[1].name = "pistol";
    play.table[1].lumpnum = -1;
    play.table[1].cached = 0;
    players[displayplayer].mo = body;
    const int saved_ammo = players[0].ammo[0];
    players[0].readyweapon = WP_PISTOL;
    players[0].ammo[0] = 10;
    psprite_t *psp = &players[0].psprites[PSPRITE_WEAPON];
    psp->state = &states[0];
    EXPECT_LT(ChannelRms(RenderFrames(2205), 0), 1e-6);
    A_FirePistol(&players[0], psp);
    S_UpdateSounds();
    const std::vector<float> out = RenderFrames(4410);
    // The shooter is also the listener, so the shot is centred and has to be heard on both
    // channels.
    EXPECT_GT(ToneLevel(out, 0, 700), 0.05);
    EXPECT_GT(ToneLevel(out, 1, 700), 0.05);
    players[0].ammo[0] = saved_ammo;
    players[displayplayer].mo = nullptr;
}

TEST(SoundOutput, NoDeviceMeansASilentGame)
{
    // A hook that returns no device makes the start fail on any machine. The failure must stay
    // harmless: a message on the standard error stream, snd_init at 0, starts that return 0, and
    // an update that simply returns.
    ALCdevice *(*saved)(void) = oal_open_device;
    oal_open_device = []() -> ALCdevice * { return nullptr; };
    const int saved_nomusic = nomusicparm;
    nomusicparm = 1;
    snd_module = 0;
    testing::internal::CaptureStderr();
    I_InitSound();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("I_InitSound: Failed to initialize sound."), std::string::npos) << err;
    EXPECT_EQ(snd_init, 0);
    EXPECT_EQ(StartSoundEx(nullptr, 1, 0, 0, nullptr), 0);
    S_UpdateSounds();
    oal_open_device = saved;
    nomusicparm = saved_nomusic;
}

} // namespace test_sound_output
