// The OpenAL 3D module: loudness, priority and placement of sources by
// distance and height, Doppler velocities, the listener's pose (and when it
// is frozen), the source state set at the start; and switching between all
// three sound modules while sounds and music play.

#include <gtest/gtest.h>

#include <cmath>

#include "actors/p_mobj.h"
#include "audio/i_3dsound.h"
#include "audio/i_music.h"
#include "audio/i_oalsound.h"
#include "core/r_tables.h"
#include "core/m_scope.h"
#include "render/r_settings.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/music_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace kvtest
{

namespace
{

// One map unit in 16.16 fixed point, so 41 * U is 41 units. The largest distance used here, 1200 *
// U, is 78643200 and still fits in 32 bits.
constexpr fixed_t U = 1 << 16;

// Shared by the listener and every thing built here, so their info pointers are never null.
mobjinfo_t some_info{};

// A listener at the origin facing east with its eyes at 41 units, and the
// game running a level.
struct Scene
{
    Scene()
    {
        // The whole player is copied before viewz and pitch are overwritten below, so the
        // destructor can undo both at once.
        saved_player = players[0];
        // The destructor reads these back by index, 0 to 7. A setting added here must go at the
        // end, or the indices there must move with it.
        saved = {snd_SfxVolume, gamestate, menuactive, paused, netgame, demoplayback, force_flip_pan, oal_use_doppler};
        snd_SfxVolume = 15;
        gamestate = GAMESTATE_LEVEL;
        menuactive = paused = netgame = demoplayback = force_flip_pan = 0;
        players[0].viewz = 41 * U;
        players[0].pitch = 0;
        listener.player = &players[0];
        listener.info = &some_info;
    }
    ~Scene()
    {
        players[0] = saved_player;
        snd_SfxVolume = saved[0];
        gamestate = static_cast<gamestate_t>(saved[1]);
        menuactive = saved[2];
        paused = saved[3];
        netgame = saved[4];
        demoplayback = saved[5];
        force_flip_pan = saved[6];
        oal_use_doppler = saved[7];
    }
    // A live thing of the given height whose middle is at (x, y, mid).
    static mobj_t Thing(int x, int y, int mid, int height = 16)
    {
        mobj_t m{};
        m.x = x * U;
        m.y = y * U;
        // z is the bottom of the thing, so half the height comes off the wanted middle: mid 441
        // with height 16 gives z 433. The halving is in whole units, so an odd height puts the
        // middle half a unit above mid.
        m.z = (mid - height / 2) * U;
        m.height = height * U;
        m.info = &some_info;
        // With no flags set, a type 5 thing gets no Doppler velocity, while type 0 does. The
        // Doppler test relies on this default.
        m.type = 5;
        return m;
    }
    player_t saved_player;
    std::vector<int> saved;
    mobj_t listener{};
};

// By default the sound stops exactly where it has faded out, at 1200. A larger stop, such as 1530,
// leaves a band beyond the clipping distance where a silent sound is still accepted.
sfxparams_t Params(int stop = 1200)
{
    sfxparams_t p{};
    p.close_dist = 200;
    p.clipping_dist = 1200;
    p.stop_dist = stop;
    p.volume = 127;
    p.priority = 64;
    p.pitch = 1.0f;
    return p;
}

} // namespace

TEST(Sound3D, LoudnessPriorityAndPlacement)
{
    Scene scene;
    mobj_t detached = Scene::Thing(300, 0, 0);
    // This thinker function is what marks the origin as detached. The module then takes the
    // listener's eye height, 41, for the source instead of the thing's own middle at 0, and
    // reports is_thing as 0.
    detached.thinker.function = reinterpret_cast<void (*)(thinker_t *)>(P_DegenMobjThinker);
    struct Case
    {
        const char *what;
        mobj_t source;
        bool has_source;
        int stop;
        // A -1 for positioned or is_thing means the call must leave that field of src untouched.
        int result, volume_out, priority, positioned, is_thing;
        float y; // source height in the output
    };
    // Between 200 and 1200 the volume falls in a line and is cut to a whole number, and the
    // priority number grows by what the volume lost. At 300 across and 400 up the distance is 500:
    // 127 * 700 / 1000 gives 88, and 64 + 39 gives 103. At 1199 the volume is 0.127, cut to 0, and
    // the sound is refused; at 1200 with a stop of 1530 it is kept at volume 0.
    const Case cases[] = {
        {"no origin: centred at full volume", {}, false, 1200, 1, 127, 64, 0, 0, 0},
        {"100 above the eyes is within the close distance", Scene::Thing(0, 0, 141), true, 1200, 1, 127, 64, 1, 1,
         141},
        {"detached origin at the ears' height", detached, true, 1200, 1, 114, 77, 1, 0, 41},
        {"300 away and 400 above", Scene::Thing(300, 0, 441), true, 1200, 1, 88, 103, 1, 1, 441},
        {"at the clipping distance of an ambient emitter", Scene::Thing(0, 1200, 41), true, 1530, 1, 0, 191, 1, 1,
         41},
        {"at the stop distance", Scene::Thing(1200, 0, 41), true, 1200, 0, 127, 64, -1, -1, 0},
        {"just inside the clipping distance rounds to silence", Scene::Thing(1199, 0, 41), true, 1530, 0, 0, 191,
         -1, -1, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        src = {};
        // src is shared between calls, so the marks are set again for each case. Otherwise a
        // refused sound would show the placement of the case before it.
        src.positioned = src.is_thing = -1;
        // The priority is both input and output, so each case needs fresh parameters that start
        // from 64.
        sfxparams_t p = Params(c.stop);
        EXPECT_EQ(I_3D_AdjustSoundParams(&scene.listener, c.has_source ? &c.source : nullptr, &p), c.result);
        EXPECT_EQ(p.volume_out, c.volume_out);
        EXPECT_EQ(p.priority, c.priority);
        EXPECT_EQ(src.positioned, c.positioned);
        if (c.positioned == 1)
        {
            EXPECT_EQ(src.is_thing, c.is_thing);
            EXPECT_FLOAT_EQ(src.position[0], c.source.x / 65536.0f);
            EXPECT_FLOAT_EQ(src.position[1], c.y);
            // Map y runs north and OpenAL z runs south, hence the sign: a source at y 1200 lands
            // at z -1200. Height goes into the middle coordinate.
            EXPECT_FLOAT_EQ(src.position[2], -c.source.y / 65536.0f);
        }
    }

    // Mirrored views mirror the source.
    force_flip_pan = 1;
    // Off both axes, so a swapped or wrongly negated coordinate would show. Unmirrored it would be
    // placed at x 100, z 50; the flip changes only the sign of x.
    mobj_t right = Scene::Thing(100, -50, 41);
    sfxparams_t p = Params();
    ASSERT_EQ(I_3D_AdjustSoundParams(&scene.listener, &right, &p), 1);
    EXPECT_FLOAT_EQ(src.position[0], -100.0f);
    EXPECT_FLOAT_EQ(src.position[2], 50.0f);
}

namespace
{

// The 3D module's output on a loopback device.
struct Output3D
{
    explicit Output3D(int doppler)
    {
        saved_doppler = snd_doppler;
        // Set before the module starts, so that the start already sees the wanted Doppler setting.
        snd_doppler = doppler;
        // An ASSERT cannot be used in a constructor, so the result is kept for the test to check.
        ok = I_3D_InitSound() == 1;
    }
    ~Output3D()
    {
        I_OAL_ShutdownSound();
        snd_doppler = saved_doppler;
    }
    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's body, so the loopback device is there for both the start and the shutdown.
    LoopbackOutput loopback;
    int saved_doppler;
    bool ok;
};

} // namespace

TEST(Sound3D, DopplerOnlyForMissilesChargersAndPlayers)
{
    Scene scene;
    for (int doppler : {5, 0})
    {
        SCOPED_TRACE(doppler);
        // Opened anew in each pass and closed at the end of it, so the run with Doppler at 0
        // inherits nothing from the run at 5.
        Output3D output(doppler);
        ASSERT_TRUE(output.ok);
        struct Case
        {
            uint32_t flags;
            int type;
            bool moves;
        };
        const Case cases[] = {{MF_MISSILE, 5, true}, {MF_SKULLFLY, 5, true}, {0, 0, true}, {0, 5, false}};
        for (const Case &c : cases)
        {
            mobj_t thing = Scene::Thing(300, 0, 41);
            thing.flags = c.flags;
            thing.type = c.type;
            thing.interp = 1;
            // The old position stands for one tic ago. The thing moved 20 units east and 4 south,
            // and at 35 tics a second that is 700 along OpenAL x and, as south is positive z, 140
            // along z.
            thing.oldx = thing.x - 20 * U;
            thing.oldy = thing.y + 4 * U;
            thing.oldz = thing.z;
            sfxparams_t p = Params();
            ASSERT_EQ(I_3D_AdjustSoundParams(&scene.listener, &thing, &p), 1);
            const bool expect = c.moves && doppler > 0;
            EXPECT_FLOAT_EQ(src.velocity[0], expect ? 20.0f * 35 : 0.0f) << c.flags << " " << c.type;
            EXPECT_FLOAT_EQ(src.velocity[2], expect ? 4.0f * 35 : 0.0f);
        }
    }
}

TEST(Sound3D, ListenerFollowsTheViewUnlessFrozen)
{
    Scene scene;
    Output3D output(5);
    ASSERT_TRUE(output.ok);
    auto pose = [](float *position, float *orientation) {
        alGetListenerfv(AL_POSITION, position);
        // OpenAL returns six numbers: the "at" vector first, then the "up" vector.
        alGetListenerfv(AL_ORIENTATION, orientation);
    };
    float position[3], orientation[6];

    scene.listener.x = 10 * U;
    scene.listener.y = 20 * U;
    scene.listener.angle = ANG90;
    I_3D_UpdateListenerParams(&scene.listener);
    pose(position, orientation);
    EXPECT_FLOAT_EQ(position[0], 10.0f);
    // The height comes from the player's viewz, as the listener's own z is 0 here.
    EXPECT_FLOAT_EQ(position[1], 41.0f);
    EXPECT_FLOAT_EQ(position[2], -20.0f);
    // Facing north (map +y) is OpenAL -z; flat, "up" straight up.
    EXPECT_NEAR(orientation[0], 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(orientation[1], 0.0f);
    EXPECT_NEAR(orientation[2], -1.0f, 1e-3);
    EXPECT_FLOAT_EQ(orientation[3], 0.0f);
    EXPECT_FLOAT_EQ(orientation[4], 1.0f);
    EXPECT_FLOAT_EQ(orientation[5], 0.0f);

    // A view pitch of -0x10000000 (22.5 degrees) facing east tilts "at" and
    // "up" by that angle.
    scene.listener.angle = 0;
    // angle_t is unsigned, so the negative pitch wraps to 0xF0000000.
    players[0].pitch = static_cast<angle_t>(-0x10000000);
    I_3D_UpdateListenerParams(&scene.listener);
    pose(position, orientation);
    const float s = std::sin(static_cast<float>(M_PI) / 8), c = std::cos(static_cast<float>(M_PI) / 8);
    EXPECT_NEAR(orientation[0], c, 1e-3);
    // The negative height of "at" means the view looks down. "at" is (c, -s, 0) and "up" is (s, c,
    // 0), about 0.924 and 0.383, which stay at right angles.
    EXPECT_NEAR(orientation[1], -s, 1e-3);
    EXPECT_NEAR(orientation[3], s, 1e-3);
    EXPECT_NEAR(orientation[4], c, 1e-3);

    // A menu in a single-player game freezes the listener; in a network
    // game it keeps moving.
    menuactive = 1;
    scene.listener.x = 500 * U;
    I_3D_UpdateListenerParams(&scene.listener);
    pose(position, orientation);
    EXPECT_FLOAT_EQ(position[0], 10.0f);
    // The menu is still open here, so the network game alone lets the listener move on to 500.
    netgame = 1;
    I_3D_UpdateListenerParams(&scene.listener);
    pose(position, orientation);
    EXPECT_FLOAT_EQ(position[0], 500.0f);
}

TEST(Sound3D, StartSetsThePositionedSourceOrTheCentredOne)
{
    Scene scene;
    Output3D output(5);
    ASSERT_TRUE(output.ok);
    sfxinfo_t none{};
    mobj_t detached = Scene::Thing(300, 0, 0);
    detached.thinker.function = reinterpret_cast<void (*)(thinker_t *)>(P_DegenMobjThinker);
    sfxparams_t p = Params();
    // The placement is left in the shared src rather than in p, so this call has to come before
    // the update and start of channel 3 that use it.
    ASSERT_EQ(I_3D_AdjustSoundParams(&scene.listener, &detached, &p), 1);
    I_3D_UpdateSoundParams(3, &p);
    I_3D_StartSound(3, &none, &p);
    const ALuint source = oal->sources[3];
    // The marks are values no correct answer has. OpenAL leaves the variable alone when a query
    // fails, and a 0 in relative would then pass for AL_FALSE.
    ALint relative = -1, reference = -1, maximum = -1;
    ALfloat position[3], gain = 0, radius = -1;
    alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
    alGetSourcei(source, AL_REFERENCE_DISTANCE, &reference);
    alGetSourcei(source, AL_MAX_DISTANCE, &maximum);
    alGetSourcefv(source, AL_POSITION, position);
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_EQ(relative, AL_FALSE);
    // The close distance becomes the reference distance and the clipping distance becomes the
    // maximum distance.
    EXPECT_EQ(reference, 200);
    EXPECT_EQ(maximum, 1200);
    EXPECT_FLOAT_EQ(position[0], 300.0f);
    EXPECT_FLOAT_EQ(position[1], 41.0f);
    // 300 units away leaves 127 * 900 / 1000, cut to 114, out of 127.
    EXPECT_FLOAT_EQ(gain, 114.0f / 127.0f);
    // The radius belongs to an OpenAL extension, so it is asked for only where the output has it.
    if (oal->source_radius)
    {
        alGetSourcef(source, AL_SOURCE_RADIUS, &radius);
        EXPECT_FLOAT_EQ(radius, 32.0f);
    }

    // The listener's own sound goes back to the centre.
    ASSERT_EQ(I_3D_AdjustSoundParams(&scene.listener, &scene.listener, &p), 1);
    // Channel 3 still holds the position 300 units east, and no update is made in between, so the
    // start itself must put the source back to the centre.
    I_3D_StartSound(3, &none, &p);
    alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
    alGetSourcefv(source, AL_POSITION, position);
    EXPECT_EQ(relative, AL_TRUE);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
}

namespace
{

// Two zero bytes, the number of steps as 16 bits with the low byte first, then one tone byte for
// each step. 400 steps are stored as 0x90, 0x01; a count above 65535 would lose its upper bits.
std::vector<uint8_t> SpeakerTones(int steps, uint8_t tone)
{
    std::vector<uint8_t> lump = {0, 0, static_cast<uint8_t>(steps), static_cast<uint8_t>(steps >> 8)};
    lump.insert(lump.end(), static_cast<size_t>(steps), tone);
    return lump;
}

} // namespace

TEST(SoundModules, SwitchingThroughAllModulesWhileSoundsAndMusicPlay)
{
    Scene scene;
    LoopbackOutput loopback;
    TempDir dir;
    // One sound named "low" in two forms, a digital sample lasting two seconds and a list of
    // speaker tones, so there is data for it under both lump prefixes.
    LoadWad(dir.File("sounds.wad"),
            {{"DSLOW", MakeDigitalSound(11025, ToUnsigned8(Sine(500, 11025, 11025 * 2, 0.8)))},
             {"DPLOW", SpeakerTones(400, 20)}});
    sfxinfo_t table[2]{};
    table[0].name = "none";
    table[1].name = "low";
    for (sfxinfo_t &row : table)
    {
        // -1 means the lump has not been looked up yet.
        row.lumpnum = -1;
        row.priority = 64;
    }
    sfxinfo_t *const saved_sfx = S_sfx;
    const int saved_num = num_sfx, saved_channels = snd_channels, saved_nomusic = nomusicparm;
    mobj_t *const saved_mo = players[displayplayer].mo;
    char *const saved_dirs = soundfont_dirs;
    void *handle = nullptr;
    bool music_started = false;
    // The music and the sound stop and the settings go back however the
    // test ends.
    const m_scope_end_t put_back{[&] {
        // Runs before the locals declared above it are destroyed, so the table, the folder and the
        // listener still exist. The song goes before the music module that plays it.
        if (handle != nullptr)
        {
            music_oal_module.StopSong(handle);
            music_oal_module.UnRegisterSong(handle);
        }
        if (music_started)
        {
            I_ShutdownMusic();
            midi_module = nullptr;
            I_ResetMusicDeviceLists();
        }
        // The test's value points into the path held by dir, which is gone once the test ends.
        soundfont_dirs = saved_dirs;
        // Channels are emptied and the output closed while S_sfx still points to the test's table,
        // whose rows the playing sounds use.
        S_EvictChannels();
        I_ShutdownSound();
        S_sfx = saved_sfx;
        num_sfx = saved_num;
        snd_channels = saved_channels;
        nomusicparm = saved_nomusic;
        players[displayplayer].mo = saved_mo;
    }};
    S_sfx = table;
    num_sfx = 2;
    snd_channels = 8;
    nomusicparm = 1;
    snd_module = 0;
    players[displayplayer].mo = &scene.listener;
    scene.listener.player = &players[displayplayer];
    I_InitSound();
    S_Init(15, 0);
    ASSERT_EQ(snd_init, 1);

    // Music from the OpenAL music module's own source.
    soundfont_dirs = const_cast<char *>(dir.path.c_str());
    I_ResetMusicDeviceLists();
    midi_player_menu = 0;
    // Music was held off while the sound started; it is allowed only now that the soundfont folder
    // is set.
    nomusicparm = 0;
    music_started = true;
    I_InitMusic();
    const std::vector<uint8_t> song = MakeTrackerModule();
    handle = music_oal_module.RegisterSong(const_cast<uint8_t *>(song.data()), static_cast<int>(song.size()));
    ASSERT_NE(handle, nullptr);
    music_oal_module.SetMusicVolume(8);
    // Looped, so the song keeps playing through all the module changes.
    music_oal_module.PlaySong(handle, true);

    mobj_t things[3] = {Scene::Thing(100, 0, 41), Scene::Thing(0, 300, 41), Scene::Thing(-150, 0, 41)};
    // The game starts on module 0, so the passes play on modules 0, 1 and 2 in turn and switch to
    // 1, 2 and back to 0.
    for (int module : {1, 2, 0})
    {
        SCOPED_TRACE(module);
        for (mobj_t &thing : things)
        {
            StartSoundEx(&thing, 1, 0, 0, nullptr);
        }
        S_UpdateSounds();
        // The sounds and the music are heard before the module changes.
        EXPECT_TRUE(WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(1024), 0) > 0.0; }));
        ASSERT_EQ(I_AllowReinitSound(), 1);
        // The channels are emptied while the old module is still the current one. The song is
        // neither stopped nor registered again, so its handle must outlast each switch.
        S_EvictChannels();
        snd_module = module;
        I_SetSoundModule();
        EXPECT_EQ(sound_module, sound_modules[module]);
    }
    // Back on the Standard module the sound is heard again.
    ASSERT_EQ(StartSoundEx(nullptr, 1, 0, 0, nullptr), 1);
    S_UpdateSounds();
    // Measuring at 500 Hz, the pitch of the digital sample, tells the sound apart from the music
    // that is still playing.
    EXPECT_GT(ToneLevel(RenderFrames(4410), 0, 500), 0.02);
}

} // namespace kvtest
