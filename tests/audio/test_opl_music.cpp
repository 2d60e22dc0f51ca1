// The OPL music: the emulation driver's clock and callback heap, its budget
// of callbacks a render, its timers and sleeping chips; the stream module's
// start-up (driver choice, OPL3 mode, the instrument bank and the fallback
// when it is missing or short); and the FM player's pitch, voices,
// stealing, panning and tempo, driven by songs built in code with a
// synthetic bank.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/i_music.h"
#include "audio/i_sound.h"
#include "audio/opl_driver.h"
#include "audio/opl_player.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "state/d_gameopts.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/music_builder.h"
#include "support/test_env.h"

namespace kvtest
{

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr double FRAME_US = 1e6 / OPL3_SAMPLE_RATE;

Bytes NoteOn(uint8_t delta, int channel, int key, int velocity)
{
    return {delta, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}

Bytes Join(const std::vector<Bytes> &parts)
{
    Bytes out;
    for (const Bytes &p : parts)
    {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<float> ToFloat(const std::vector<int16_t> &pcm)
{
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
    {
        out[i] = pcm[i] / 32768.0f;
    }
    return out;
}

// The strongest frequency of a channel between 100 and 2000 Hz.
double PeakHz(const std::vector<int16_t> &pcm, int channel)
{
    const std::vector<float> stereo = ToFloat(pcm);
    double best = 0, best_hz = 0;
    for (double hz = 100; hz <= 2000; hz += 1)
    {
        const double level = ToneLevel(stereo, channel, hz, OPL3_SAMPLE_RATE);
        if (level > best)
        {
            best = level;
            best_hz = hz;
        }
    }
    return best_hz;
}

// Records the order and clock time of driver callbacks.
struct Fired
{
    int id;
    uint64_t time;
};
std::vector<Fired> fired;
int ids[OPL_MAX_CALLBACKS + 1];

void Record(void *data)
{
    fired.push_back({*static_cast<int *>(data), current_time});
}

void RecordAndChain(void *data)
{
    Record(data);
    opl_emu_driver.SetCallback(0, Record, &ids[1]);
}

std::vector<int16_t> Render(int frames)
{
    std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
    OPL_EMU_Render(pcm.data(), frames);
    return pcm;
}

// The driver alone, without a bank or a song.
class OplDriver : public testing::Test
{
  protected:
    void SetUp() override
    {
        fired.clear();
        for (int i = 0; i <= OPL_MAX_CALLBACKS; ++i)
        {
            ids[i] = i;
        }
        ASSERT_TRUE(opl_emu_driver.Init(0x388, 1));
        driver = &opl_emu_driver;
    }
    void TearDown() override
    {
        opl_emu_driver.Shutdown();
        driver = nullptr;
    }
};

TEST_F(OplDriver, CallbacksRunInTimeOrderOnTheFirstFrameAtOrAfterTheirTime)
{
    const uint64_t times[] = {5000, 120, 120, 90000, 0, 777, 20, 64000, 3, 4500};
    for (int i = 0; i < 10; ++i)
    {
        opl_emu_driver.SetCallback(times[i], Record, &ids[i]);
    }
    // 0 us is due now: it runs before the first frame.
    Render(1);
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired[0].id, 4);
    EXPECT_EQ(fired[0].time, 0u);
    Render(49716 * 2);
    ASSERT_EQ(fired.size(), 10u);
    for (size_t i = 0; i < fired.size(); ++i)
    {
        const uint64_t due = times[fired[i].id];
        EXPECT_GE(fired[i].time, due) << i;
        EXPECT_LT(fired[i].time, due + 2 * FRAME_US) << i;
        if (i > 0)
        {
            EXPECT_LE(times[fired[i - 1].id], due) << i;
        }
    }
}

TEST_F(OplDriver, CallbackDueAtTheBatchEndRunsInTheSameFill)
{
    // One frame advances the clock by 20 us: the callback due then runs in
    // that call, and one it schedules 0 us ahead runs before another frame.
    opl_emu_driver.SetCallback(20, RecordAndChain, &ids[0]);
    Render(1);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].id, 0);
    EXPECT_EQ(fired[1].id, 1);
    EXPECT_EQ(fired[0].time, 20u);
    EXPECT_EQ(fired[1].time, 20u);
    EXPECT_EQ(current_time, 20u);

    // Nothing is produced, and the clock stays, for a request of 0 frames.
    EXPECT_EQ(stream_opl_module.FillStream(nullptr, 0), 0);
    EXPECT_EQ(current_time, 20u);
}

namespace
{

// A callback that schedules itself again at once, 100000 times in all, as
// a track of that many notes at one tick does.
int chained;

void Chain(void *)
{
    if (++chained < 100000)
    {
        opl_emu_driver.SetCallback(0, Chain, nullptr);
    }
}

} // namespace

// A render runs at most a quarter as many callbacks as it has frames (and
// at least as many as the queue holds); the rest run late, in the next
// render, so that a burst of events never holds the render.
TEST_F(OplDriver, RenderRunsABoundedNumberOfCallbacks)
{
    chained = 0;
    opl_emu_driver.SetCallback(0, Chain, nullptr);
    Render(4096);
    EXPECT_EQ(chained, 1024);
    Render(16);
    EXPECT_EQ(chained, 1024 + OPL_MAX_CALLBACKS);
}

TEST_F(OplDriver, AdjustCallbacksRescalesTheWaitFromNow)
{
    struct Case
    {
        float factor;
        uint64_t due;
    };
    // After 20 frames the clock is at 402 us; a callback at 1000 us has
    // 598 us left.
    for (const Case c : {Case{2.0f, 402 + 299}, Case{0.5f, 402 + 1196}, Case{1.0f, 1000}})
    {
        SetUp();
        opl_emu_driver.SetCallback(1000, Record, &ids[0]);
        Render(20);
        ASSERT_EQ(current_time, 402u);
        opl_emu_driver.AdjustCallbacks(c.factor);
        Render(200);
        ASSERT_EQ(fired.size(), 1u) << c.factor;
        EXPECT_GE(fired[0].time, c.due) << c.factor;
        EXPECT_LT(fired[0].time, c.due + FRAME_US + 1) << c.factor;
    }
}

TEST_F(OplDriver, SixtyFifthCallbackIsRefused)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i <= OPL_MAX_CALLBACKS; ++i)
    {
        opl_emu_driver.SetCallback(100 + static_cast<uint64_t>(i), Record, &ids[i]);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "OPL_Queue_Push: Exceeded maximum callbacks\n");
    Render(100);
    ASSERT_EQ(fired.size(), static_cast<size_t>(OPL_MAX_CALLBACKS));
    for (const Fired &f : fired)
    {
        EXPECT_NE(f.id, OPL_MAX_CALLBACKS);
    }
}

TEST_F(OplDriver, TimersRaiseTheStatusWhenTheyExpire)
{
    // Timer 1 ticks at 80 us, timer 2 at 320 us; a start value of 0xFF
    // expires after one tick.
    OPL_WriteRegister(0, 0x02, 0xFF);
    OPL_WriteRegister(0, 0x03, 0xFF);
    OPL_WriteRegister(0, 0x04, 0x01);
    EXPECT_EQ(opl_emu_driver.PortRead(0, OPL_REGISTER_PORT), 0);
    Render(5); // 100 us
    EXPECT_EQ(opl_emu_driver.PortRead(0, OPL_REGISTER_PORT), 0xC0);
    OPL_WriteRegister(0, 0x04, 0x02 | 0x40); // timer 2 on, timer 1 kept
    Render(20);
    EXPECT_EQ(opl_emu_driver.PortRead(0, OPL_REGISTER_PORT), 0xE0);
    EXPECT_EQ(opl_emu_driver.PortRead(0, OPL_REGISTER_PORT_OPL3), 0xFF);
    OPL_WriteRegister(0, 0x04, 0x80);
    EXPECT_EQ(opl_emu_driver.PortRead(0, OPL_REGISTER_PORT), 0);
    // The timer registers never reach the chip: nothing is queued.
    EXPECT_FALSE(OPL3_WritePending(&opl_chips[0]));
}

// The stream module over a lump directory holding the synthetic bank.
class OplStream : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_chips_ = num_opl_chips;
        saved_correct_ = opl_stereo_correct;
        num_opl_chips = 1;
        opl_stereo_correct = 0;
    }
    void TearDown() override
    {
        stream_opl_module.CloseStream();
        stream_opl_module.ShutdownStream();
        W_ResetDirectory();
        num_opl_chips = saved_chips_;
        opl_stereo_correct = saved_correct_;
    }
    bool Start(std::vector<Lump> lumps = {{"GENMIDI", MakeOplBank()}}, int device = 0)
    {
        stream_opl_module.ShutdownStream(); // the bank goes with the directory
        LoadWad(dir_.File("opl.wad"), lumps);
        testing::internal::CaptureStdout();
        const bool ok = stream_opl_module.InitStream(device);
        out_ = testing::internal::GetCapturedStdout();
        return ok;
    }
    // Opens and starts a song; false when the module refuses it.
    bool Play(const Bytes &song, bool looping = false)
    {
        song_ = song;
        int format = 0, rate = 0, frame_size = 0;
        if (!stream_opl_module.OpenStream(song_.data(), static_cast<int>(song_.size()), &format, &rate, &frame_size))
        {
            return false;
        }
        EXPECT_EQ(format, MUSIC_AL_FORMAT_STEREO16);
        EXPECT_EQ(rate, OPL3_SAMPLE_RATE);
        EXPECT_EQ(frame_size, 4);
        stream_opl_module.PlayStream(looping);
        return true;
    }
    std::vector<int16_t> Fill(int frames)
    {
        std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
        EXPECT_EQ(stream_opl_module.FillStream(pcm.data(), frames), frames);
        return pcm;
    }
    TempDir dir_;
    ScopedEnv driver_env_{"OPL_DRIVER", nullptr};
    ScopedEnv option_env_{"DMXOPTION", nullptr};
    std::string out_;
    Bytes song_;
    int saved_chips_ = 1, saved_correct_ = 0;
};

TEST_F(OplStream, NoteSixtyNineSoundsAt440Hz)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(out_, "OPL_Init: Using driver 'Software Emulation' with 1 chip(s).\n");
    ASSERT_TRUE(Play(MakeMidiFile({NoteOn(0, 0, 69, 127)})));
    EXPECT_STREQ(stream_opl_module.MusicFormat(), "MIDI (OPL)");
    const std::vector<int16_t> pcm = Fill(4096);
    EXPECT_NEAR(PeakHz(pcm, 0), 440.0, 440.0 * 0.02);
    EXPECT_NEAR(PeakHz(pcm, 1), 440.0, 440.0 * 0.02);

    // MUS plays through the converter; other data is left to the next module.
    stream_opl_module.CloseStream();
    ASSERT_TRUE(Play(MakeMusScore(1)));
    EXPECT_STREQ(stream_opl_module.MusicFormat(), "MUS (OPL)");
    int peak = 0;
    for (int16_t s : Fill(8192))
    {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GT(peak, 500);
    stream_opl_module.CloseStream();
    EXPECT_FALSE(Play(Bytes{'M', 'T', 'h', 'd'}));
    EXPECT_FALSE(Play(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Play(Bytes{'M', 'U', 'S', 0x1A, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("I_OPL_RegisterSong: Failed to load MID."),
              std::string::npos);
}

TEST_F(OplStream, SecondChipSleepsUntilTheNineteenthVoice)
{
    num_opl_chips = 2;
    ASSERT_TRUE(Start());
    EXPECT_EQ(num_opl_voices, 36);
    std::vector<Bytes> events;
    for (int i = 0; i < 18; ++i)
    {
        events.push_back(NoteOn(0, 0, 40 + i, 100));
    }
    events.push_back(NoteOn(96, 0, 70, 100)); // a beat later: 24858 frames
    ASSERT_TRUE(Play(MakeMidiFile({Join(events)})));

    Fill(8192); // the start-up writes have reached the second chip
    const uint64_t clocked = opl_chips[1].timing.timer;
    Fill(8192);
    EXPECT_EQ(voice_alloced_num, 18);
    EXPECT_EQ(opl_chips[1].timing.timer, clocked);
    EXPECT_GT(opl_chip_timeouts[1], OPL_SLEEP_SAMPLES);
    EXPECT_GT(opl_chips[0].timing.timer, 16000u);

    Fill(12000);
    ASSERT_EQ(voice_alloced_num, 19);
    EXPECT_EQ(voice_alloced_list[18]->array / 512, 1);
    EXPECT_GT(opl_chips[1].timing.timer, clocked);
    EXPECT_LE(opl_chip_timeouts[1], OPL_SLEEP_SAMPLES);
    // It joined the first chip's clocks when it woke.
    EXPECT_EQ(opl_chips[1].timing.vib_pos, opl_chips[0].timing.vib_pos);
    EXPECT_EQ(opl_chips[1].timing.eg_timer, opl_chips[0].timing.eg_timer);
}

TEST_F(OplStream, DriverChoiceByEnvironment)
{
    {
        ScopedEnv env("OPL_DRIVER", "Software Emulation");
        EXPECT_TRUE(Start());
        EXPECT_EQ(out_, "OPL_Init: Using driver 'Software Emulation' with 1 chip(s).\n");
        stream_opl_module.ShutdownStream();
        EXPECT_EQ(driver, nullptr);
    }
    ScopedEnv env("OPL_DRIVER", "bogus");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out_, "OPL_Init: unknown driver: 'bogus'.\n");
    EXPECT_NE(err.find("Dude.  The Adlib isn't responding."), std::string::npos) << err;
    EXPECT_EQ(driver, nullptr);
}

TEST_F(OplStream, DmxOptionSetsOpl3ModeAndReverse)
{
    struct Case
    {
        const char *option;
        int opl3;
        int reverse;
    };
    const Case cases[] = {
        {nullptr, 1, 0}, {"", 0, 0}, {"-opl3", 1, 0}, {"-reverse", 0, 1}, {"-opl3 -reverse", 1, 1},
    };
    for (const Case &c : cases)
    {
        opl_stereo_correct = 0;
        ScopedEnv env("DMXOPTION", c.option);
        ASSERT_TRUE(Start()) << (c.option ? c.option : "unset");
        EXPECT_EQ(opl_opl3mode, c.opl3) << (c.option ? c.option : "unset");
        EXPECT_EQ(num_opl_voices, c.opl3 ? 18 : 9);
        EXPECT_EQ(opl_stereo_correct, c.reverse);
        EXPECT_EQ(opl_chips[0].newm, 0); // not yet applied: it is a buffered write
        Fill(4096);
        EXPECT_EQ(opl_chips[0].newm, c.opl3);
        stream_opl_module.ShutdownStream();
    }
}

TEST_F(OplStream, MissingOrShortBankFailsWithAWarning)
{
    struct Case
    {
        std::vector<Lump> lumps;
        int device;
        const char *warning;
    };
    const Case cases[] = {
        {{{"GENMIDI", MakeOplBank(6307)}}, 0, "The GENMIDI instrument bank is too short (6307 bytes, 6308 needed)"},
        {{{"GENMIDI", MakeOplBank()}}, 1, "No DMXOPL instrument bank found"},
        {{{"DMXOPL", MakeOplBank()}}, 0, "No GENMIDI instrument bank found"},
    };
    for (const Case &c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Start(c.lumps, c.device));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        EXPECT_EQ(driver, nullptr);
    }
    EXPECT_TRUE(Start({{"DMXOPL", MakeOplBank()}}, 1));
    EXPECT_TRUE(Start({{"GENMIDI", MakeOplBank(7000)}}, 0));
}

TEST_F(OplStream, PercussionKeysAndReleases)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        int key;
        bool sounds;
        int note;
    };
    for (const Case c : {Case{34, false, 0}, Case{82, false, 0}, Case{35, true, 60}, Case{36, true, 50},
                         Case{81, true, 60}})
    {
        ASSERT_TRUE(Play(MakeMidiFile({NoteOn(0, 9, c.key, 100)})));
        Fill(16);
        ASSERT_EQ(voice_alloced_num, c.sounds ? 1 : 0) << c.key;
        if (c.sounds)
        {
            EXPECT_EQ(voice_alloced_list[0]->current_instr, &percussion_instrs[c.key - 35]);
            EXPECT_EQ(voice_alloced_list[0]->note, c.note);
        }
        stream_opl_module.CloseStream();
    }

    // A velocity of 0 releases like a note-off: the key goes up.
    ASSERT_TRUE(Play(MakeMidiFile({Join({NoteOn(0, 3, 60, 100), NoteOn(0, 3, 62, 100), NoteOn(10, 3, 60, 0)})})));
    Fill(16);
    ASSERT_EQ(voice_alloced_num, 2);
    const uint32_t first = 1u << voice_alloced_list[0]->index;
    const uint32_t second = 1u << voice_alloced_list[1]->index;
    EXPECT_EQ(opl_chip_keys[0], first | second);
    Fill(3000);
    ASSERT_EQ(voice_alloced_num, 1);
    EXPECT_EQ(voice_alloced_list[0]->key, 62);
    EXPECT_EQ(opl_chip_keys[0], second);
}

TEST_F(OplStream, StealingPrefersSecondVoicesThenHighRecords)
{
    ScopedEnv env("DMXOPTION", ""); // 9 voices
    ASSERT_TRUE(Start());
    // Keys tell the notes apart: the stolen voice is the one whose key is
    // gone after the tenth note.
    struct Case
    {
        const char *name;
        std::vector<Bytes> fill;
        int stolen_key;
        int stolen_voice;
    };
    const Bytes program1 = {0x00, 0xC2, 0x01};
    std::vector<Bytes> second_voice = {NoteOn(0, 9, 35, 100), program1, NoteOn(0, 2, 50, 100)};
    std::vector<Bytes> records = {NoteOn(0, 3, 53, 100), NoteOn(0, 5, 55, 100), NoteOn(0, 4, 54, 100)};
    std::vector<Bytes> equal = {NoteOn(0, 3, 53, 100), NoteOn(0, 3, 54, 100)};
    for (int i = 0; i < 6; ++i)
    {
        second_voice.push_back(NoteOn(0, 0, 70 + i, 100));
        records.push_back(NoteOn(0, 0, 70 + i, 100));
        equal.push_back(NoteOn(0, 0, 70 + i, 100));
    }
    equal.push_back(NoteOn(0, 0, 76, 100));
    const Case cases[] = {
        {"second voice of record 2 after record 15", second_voice, 50, 1},
        {"records 3, 5, 4", records, 55, 0},
        {"records 3, 3: the later one", equal, 54, 0},
    };
    for (const Case &c : cases)
    {
        std::vector<Bytes> events = c.fill;
        events.push_back(NoteOn(0, 1, 90, 100));
        ASSERT_TRUE(Play(MakeMidiFile({Join(events)})));
        Fill(16);
        ASSERT_EQ(voice_alloced_num, 9) << c.name;
        bool stolen_gone = true;
        int newest = -1;
        for (int i = 0; i < voice_alloced_num; ++i)
        {
            const opl_voice_t *v = voice_alloced_list[i];
            if (v->key == c.stolen_key && v->current_instr_voice == c.stolen_voice)
            {
                stolen_gone = false;
            }
            if (v->key == 90)
            {
                newest = i;
            }
        }
        EXPECT_TRUE(stolen_gone) << c.name;
        EXPECT_EQ(newest, 8) << c.name;
        stream_opl_module.CloseStream();
    }
}

TEST_F(OplStream, PanControllerPicksTheOutputs)
{
    struct Case
    {
        const char *option;
        int correct;
        int pan;
        int bits;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0x20}, {nullptr, 0, 127, 0x10}, {nullptr, 1, 0, 0x10}, {nullptr, 1, 127, 0x20},
        {nullptr, 0, 64, 0x30}, {nullptr, 0, 48, 0x20}, {nullptr, 0, 96, 0x10}, {"", 0, 0, 0x30},
    };
    for (const Case &c : cases)
    {
        ScopedEnv env("DMXOPTION", c.option);
        ASSERT_TRUE(Start());
        opl_stereo_correct = c.correct;
        // One note sounding before the pan, one keyed after it.
        ASSERT_TRUE(Play(MakeMidiFile({Join({NoteOn(0, 0, 60, 127), {0x00, 0xB0, 0x0A, static_cast<uint8_t>(c.pan)},
                                             NoteOn(0, 0, 64, 127)})})));
        const std::vector<int16_t> pcm = Fill(4096);
        ASSERT_EQ(voice_alloced_num, 2);
        double left = 0, right = 0;
        for (size_t i = 2048; i < pcm.size(); i += 2)
        {
            left += std::abs(pcm[i]);
            right += std::abs(pcm[i + 1]);
        }
        const std::string name = std::string(c.option ? "opl3 " : "opl2 ") + std::to_string(c.pan);
        EXPECT_EQ(left > 0, (c.bits & 0x10) != 0) << name;
        EXPECT_EQ(right > 0, (c.bits & 0x20) != 0) << name;
        for (int i = 0; i < voice_alloced_num; ++i)
        {
            EXPECT_EQ(voice_alloced_list[i]->reg_pan, c.bits) << name;
        }
        stream_opl_module.ShutdownStream();
    }
}

TEST_F(OplStream, NotesFoldIntoTheEightOctaves)
{
    ASSERT_TRUE(Start());
    // With the bank's base offset of -12, key 112 plays note 100, folded to
    // 88 (key 100), and key 7 plays -5, folded to 7 (key 19).
    ASSERT_TRUE(Play(MakeMidiFile({Join({NoteOn(0, 0, 112, 100), NoteOn(0, 1, 100, 100), NoteOn(0, 2, 7, 100),
                                         NoteOn(0, 3, 19, 100)})})));
    Fill(16);
    ASSERT_EQ(voice_alloced_num, 4);
    EXPECT_EQ(voice_alloced_list[0]->freq, voice_alloced_list[1]->freq);
    EXPECT_EQ(voice_alloced_list[2]->freq, voice_alloced_list[3]->freq);
    EXPECT_NE(voice_alloced_list[0]->freq, voice_alloced_list[2]->freq);
}

TEST_F(OplStream, PitchBendRetunesAndMovesTheChannelsVoicesLast)
{
    ASSERT_TRUE(Start());
    // A bend of +32 steps (second byte 0x60) is one semitone: key 60 bent
    // sounds as key 61 on an unbent channel.
    const Bytes bend = {0x00, 0xE0, 0x00, 0x60};
    ASSERT_TRUE(Play(MakeMidiFile(
        {Join({NoteOn(0, 0, 60, 100), NoteOn(0, 1, 61, 100), NoteOn(0, 0, 64, 100), NoteOn(0, 2, 70, 100), bend})})));
    Fill(16);
    ASSERT_EQ(voice_alloced_num, 4);
    const int order[] = {61, 70, 60, 64};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(voice_alloced_list[i]->key, order[i]) << i;
    }
    EXPECT_EQ(voice_alloced_list[2]->freq, voice_alloced_list[0]->freq);
}

TEST_F(OplStream, TempoChangeRescalesThePendingEvents)
{
    struct Case
    {
        const char *name;
        Bytes tempo;
        double note_us;
    };
    // A note a beat (96 ticks) in on the second track; the first track
    // changes the tempo half a beat in.  Half the tempo (250000 us per beat)
    // leaves the remaining half beat 125000 us.
    const Case cases[] = {
        {"half", {48, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, 375000},
        {"double", {48, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, 750000},
        {"two bytes", {48, 0xFF, 0x51, 0x02, 0x03, 0xD0}, 500000},
        {"zero", {48, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, 500000},
    };
    ASSERT_TRUE(Start());
    for (const Case &c : cases)
    {
        const double start = static_cast<double>(current_time);
        ASSERT_TRUE(Play(MakeMidiFile({c.tempo, NoteOn(96, 0, 60, 100)})));
        while (voice_alloced_num == 0 && current_time - start < 2000000)
        {
            Fill(16);
        }
        EXPECT_NEAR(static_cast<double>(current_time) - start, c.note_us, 1000) << c.name;
        stream_opl_module.CloseStream();
    }
}

TEST_F(OplStream, LoopingSongStartsAgainAfterItsEnd)
{
    ASSERT_TRUE(Start());
    const Bytes note_off = {96, 0x80, 60, 0};
    ASSERT_TRUE(Play(MakeMidiFile({Join({NoteOn(0, 0, 60, 100), note_off})}), true));
    Fill(16);
    EXPECT_EQ(voice_alloced_num, 1);
    Fill(25400); // past the end of the song: released, then keyed again
    EXPECT_EQ(voice_alloced_num, 1);
    EXPECT_EQ(voice_alloced_list[0]->key, 60);
    stream_opl_module.CloseStream();
    EXPECT_EQ(voice_alloced_num, 0);

    ASSERT_TRUE(Play(MakeMidiFile({Join({NoteOn(0, 0, 60, 100), note_off})}), false));
    Fill(30000);
    EXPECT_EQ(voice_alloced_num, 0);
}

// The music player choice over the OPL devices when the bank is missing or
// the driver refused.
class OplPlayerChoice : public OplStream
{
  protected:
    void SetUp() override
    {
        OplStream::SetUp();
        saved_nosfx_ = nosfxparm;
        saved_nomusic_ = nomusicparm;
        saved_dirs_ = soundfont_dirs;
        nosfxparm = 1;
        nomusicparm = 0;
        I_InitSound();
    }
    void TearDown() override
    {
        I_ShutdownMusic();
        midi_module = nullptr;
        I_ResetMusicDeviceLists();
        I_ShutdownSound();
        OplStream::TearDown();
        nosfxparm = saved_nosfx_;
        nomusicparm = saved_nomusic_;
        soundfont_dirs = saved_dirs_;
    }
    std::string Choose(const std::vector<Lump> &lumps, int menu, const char *font_dirs = nullptr)
    {
        // The player chosen before holds the bank of the data loaded before.
        if (midi_module)
        {
            midi_module->ShutdownMusic();
            midi_module = nullptr;
        }
        I_ShutdownMusic();
        LoadWad(dir_.File("opl.wad"), lumps);
        soundfont_dirs = const_cast<char *>(font_dirs ? font_dirs : fonts_.path.c_str());
        I_ResetMusicDeviceLists();
        midi_player_menu = menu;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        I_InitMusic();
        out_ = testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }

    LoopbackOutput loopback_;
    TempDir fonts_; // no sound fonts
    int saved_nosfx_ = 0, saved_nomusic_ = 0;
    char *saved_dirs_ = nullptr;
};

// A configured player that cannot start gives way to the first one that
// can, for this run only: one line names both, and the configured name
// stays as the user set it.
TEST_F(OplPlayerChoice, FallbackKeepsTheConfiguredPlayer)
{
    const SoundFont font = InstalledSoundFont();
    ASSERT_FALSE(font.path.empty());
    const std::string font_dir = font.path.substr(0, font.path.rfind('/'));
    struct Case
    {
        const char *what;
        std::vector<Lump> lumps;
        const char *font_dirs;
        const char *configured;
        const char *why;
        std::string standing;
    };
    const Case cases[] = {
        {"no DMXOPL bank", {{"GENMIDI", MakeOplBank()}}, nullptr, "OPL3 Emulation: DMXOPL",
         "No DMXOPL instrument bank found", "OPL3 Emulation: GENMIDI"},
        {"damaged GENMIDI", {{"GENMIDI", MakeOplBank(100)}}, font_dir.c_str(), "OPL3 Emulation: GENMIDI",
         "The GENMIDI instrument bank is too short", font.device},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        free(midi_player_string);
        midi_player_string = M_StringDuplicate(c.configured);
        const std::string err = Choose(c.lumps, 0, c.font_dirs);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("I_SetMidiPlayer: " + c.standing + " plays the music in place of " + c.configured +
                           ", which did not start."),
                  std::string::npos)
            << err;
        ASSERT_EQ(midi_module, &music_oal_module);
        EXPECT_EQ(midi_player_menu, 0);
        EXPECT_STREQ(midi_player_string, c.configured);
        // An option of the player in use changed: it starts again, still
        // for this run only.
        testing::internal::CaptureStderr();
        I_RestartMidiPlayer();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(midi_module, &music_oal_module);
        EXPECT_STREQ(midi_player_string, c.configured);
    }
}

TEST_F(OplPlayerChoice, NothingLeftMeansSilenceWithOneWarning)
{
    struct Case
    {
        const char *driver;
        std::vector<Lump> lumps;
        const char *why;
    };
    const Case cases[] = {
        {"bogus", {{"GENMIDI", MakeOplBank()}}, "Dude.  The Adlib isn't responding."},
        {nullptr, {{"GENMIDI", MakeOplBank(6307)}}, "The GENMIDI instrument bank is too short"},
    };
    for (const Case &c : cases)
    {
        ScopedEnv env("OPL_DRIVER", c.driver);
        nomusicparm = 0;
        const std::string err = Choose(c.lumps, 0);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("No music module could be initialized"), std::string::npos) << err;
        EXPECT_EQ(midi_module, nullptr);
        I_ShutdownMusic();
    }
}

} // namespace

} // namespace kvtest
