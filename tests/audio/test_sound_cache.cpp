// The sample cache on an OpenAL loopback device: which lumps become
// buffers and which are refused for good, in one line each (MP3 lumps and
// lumps behind an ID3v2 tag among them, and damaged streams with the
// reason the music gives for the same bytes), the mono mixdown of stereo files,
// the anti-click fades, the ambient length, hostile data, and the gamepad
// envelope drawn from a sample's spectrum.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio/i_oalsound.h"
#include "audio/i_sndfile.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/malloc_count.h"
#include "support/music_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"

namespace kvtest
{

namespace
{

std::vector<short> Interleave(const std::vector<short> &left, const std::vector<short> &right)
{
    std::vector<short> out;
    for (size_t i = 0; i < left.size(); ++i)
    {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

// One lump "DSTEST" in the directory, a sound row naming it, and the output
// open on a loopback device.
struct CacheFixture
{
    explicit CacheFixture(const std::vector<uint8_t> &lump, int flags = 0, int looping = 0)
    {
        LoadWad(dir.File("sounds.wad"), {{"DSTEST", lump}});
        row.name = "test";
        row.lumpnum = -1;
        row.flags = flags;
        row.looping = looping;
        EXPECT_EQ(I_OAL_InitSound(0), 1);
    }
    ~CacheFixture()
    {
        if (row.cached)
        {
            alDeleteBuffers(1, &row.buffer);
        }
        free(row.rumble_low);
        free(row.rumble_high);
        I_OAL_ShutdownSound();
    }
    int BufferInt(ALenum what) const
    {
        ALint v = -1;
        alGetBufferi(row.buffer, what, &v);
        return v;
    }

    LoopbackOutput loopback;
    TempDir dir;
    sfxinfo_t row{};
};

} // namespace

TEST(SoundCache, LumpsAreCachedOrRefusedForGood)
{
    std::vector<uint8_t> six_channels = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 11025,
                                                      std::vector<short>(6 * 100, 1000));
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    const std::vector<short> marked = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<uint8_t> mp3 = MakeMp3(44100, 1);
    ASSERT_FALSE(mp3.empty()) << "libsndfile cannot write MPEG here";
    // A refusal is one warning that names the lump and says why; no
    // decoding library prints anything.
    struct Case
    {
        const char *what;
        std::vector<uint8_t> lump;
        int cached;
        int bytes; // buffer size when cached; -1 for any
        const char *why; // how the reason starts: our words, up to where a library's reason goes
        int opener_lines = 0; // lines the file opener prints before the warning (its channel count line)
    };
    const Case cases[] = {
        {"count 33 in 41 bytes: one sample", MakeDigitalSound(11025, {200}, 33), 1, 1, nullptr},
        {"count 32: no samples", MakeDigitalSound(11025, {}, 32), 0, 0, "sample count 32 holds no samples"},
        {"count beyond the data", MakeDigitalSound(11025, std::vector<uint8_t>(10, 200), 100), 0, 0,
         "sample count 100 runs past the lump's 50 bytes"},
        {"count near 4 GiB", MakeDigitalSound(11025, std::vector<uint8_t>(10, 200), 0xFFFFFFF8ll), 0, 0,
         "sample count 4294967288 runs past"},
        {"zero rate", MakeDigitalSound(0, std::vector<uint8_t>(100, 200)), 0, 0, "sample rate 0"},
        {"truncated header", {3, 0, 0x11, 0x2B, 40}, 0, 0, "not a sound format ("},
        {"garbage for libsndfile", garbage, 0, 0, "not a sound format ("},
        {"Ogg Vorbis cut after its first page", MakeCutOggVorbis(), 0, 0,
         "damaged sound data ("},
        {"more than two channels", six_channels, 0, 0, "6 channels (1 or 2 are played)", 1},
        {"mono 16-bit WAV", MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::vector<short>(500, 3000)),
         1, 1000, nullptr},
        {"stereo FLAC becomes mono",
         MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050, std::vector<short>(2 * 400, -3000)), 1, 800,
         nullptr},
        // Taggers put an ID3v2 tag in front of sound files: every frame
        // behind it is read.
        {"WAV behind an ID3v2 tag", WithId3Tag(MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, marked)), 1,
         20, nullptr},
        {"FLAC behind an ID3v2 tag", WithId3Tag(MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, marked)),
         1, 20, nullptr},
        {"Ogg Vorbis behind an ID3v2 tag",
         WithId3Tag(MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, ToneFrames(1, 22050, 2205))), 0, 0,
         "Ogg data behind an ID3v2 tag ("},
        {"MP3", mp3, 1, -1, nullptr},
        {"MP3 behind an ID3v2 tag", WithId3Tag(mp3), 1, -1, nullptr},
        {"MP3 with noise in its middle", MakeMp3WithNoise(44100, 5), 0, 0,
         "damaged MP3 data ("},
        {"MP3 cut after 300 bytes", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300), 0, 0,
         "damaged MP3 data (the data ends inside a frame)"},
        // A tagger's slips: the sound behind the tag is found as the music
        // finds it.
        {"MP3 behind a tag whose size says 100 bytes too many", WithId3Tag(mp3, {.size_error = 100}), 1, -1,
         nullptr},
        {"MP3 behind a tag whose size says 100 bytes too few", WithId3Tag(mp3, {.size_error = -100}), 1, -1,
         nullptr},
        {"MP3 behind a tag whose size is not in 7-bit bytes", WithId3Tag(mp3, {.plain_size = true}), 1, -1, nullptr},
        {"MP3 behind a tag and zero bytes", WithId3Tag(mp3, {.zeros_after = 333}), 1, -1, nullptr},
        {"WAV behind a tag and zero bytes",
         WithId3Tag(MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, marked), {.zeros_after = 333}), 1, 20,
         nullptr},
        {"WAV behind a tag whose size says 100 bytes too many",
         WithId3Tag(MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, marked), {.size_error = 100}), 1, 20,
         nullptr},
        {"a tag alone", WithId3Tag({}), 0, 0, "only an ID3v2 tag, with no sound data behind it"},
        {"a tag and zero bytes alone", WithId3Tag({}, {.zeros_after = 50}), 0, 0,
         "only an ID3v2 tag, with no sound data behind it"},
        {"Ogg Vorbis behind a tag whose size is not in 7-bit bytes",
         WithId3Tag(MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, ToneFrames(1, 22050, 2205)),
                    {.plain_size = true}),
         0, 0, "Ogg data behind an ID3v2 tag ("},
        // MPEG audio in a WAV file goes to the quiet decoder too.
        {"MP3 in WAV", MakeMp3InWav(mp3, 44100, 2), 1, -1, nullptr},
        {"MP3 in WAV with noise in its middle", MakeMp3InWav(MakeMp3WithNoise(44100, 5), 44100, 2), 0, 0,
         "damaged MP3 data ("},
        // The bytes decide, as they do for songs: MPEG audio in a
        // WAVE_FORMAT_EXTENSIBLE file, bare or behind a tag, and behind
        // bytes of noise.
        {"MP3 in an extensible WAV", MakeMp3InWav(mp3, 44100, 2, true), 1, -1, nullptr},
        {"MP3 in an extensible WAV behind a tag", WithId3Tag(MakeMp3InWav(mp3, 44100, 2, true)), 1, -1, nullptr},
        {"MP3 behind 600 bytes of noise", WithNoiseInFront(mp3, 600), 1, -1, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        CacheFixture fixture(c.lump);
        testing::internal::CaptureStderr();
        EXPECT_EQ(I_OAL_CacheSound(&fixture.row), c.cached);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.why)
        {
            EXPECT_NE(err.find(std::string(" I_OAL_CacheSound: DSTEST: ") + c.why), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1 + c.opener_lines) << err;
        }
        else
        {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(fixture.row.cached, c.cached);
        if (c.cached)
        {
            EXPECT_GE(fixture.row.lumpnum, 0);
            if (c.bytes >= 0)
            {
                EXPECT_EQ(fixture.BufferInt(AL_SIZE), c.bytes);
            }
            else
            {
                EXPECT_GT(fixture.BufferInt(AL_SIZE), 0);
            }
            EXPECT_EQ(fixture.BufferInt(AL_CHANNELS), 1);
        }
        else
        {
            EXPECT_EQ(fixture.row.lumpnum, -2);
            // Never tried again.
            EXPECT_EQ(I_OAL_CacheSound(&fixture.row), 0);
            EXPECT_EQ(fixture.row.lumpnum, -2);
        }
    }
}

// A streamed song damaged in its middle, or cut, as a sound effect: it is
// refused with the reason the music gives when the same bytes stop as a
// song, in one line.
TEST(SoundCache, DamagedStreamsAreRefusedWithTheMusicsReason)
{
    for (const DamagedStream &song : DamagedStreams())
    {
        SCOPED_TRACE(song.what);
        const std::string why = song.why;
        const std::string reason = why.substr(why.find(": ") + 2);
        CacheFixture fixture(song.data);
        testing::internal::CaptureStderr();
        EXPECT_EQ(I_OAL_CacheSound(&fixture.row), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LinesSayingWhy(err, " I_OAL_CacheSound: DSTEST: ", reason), 1) << reason << "\n" << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find("No Error"), std::string::npos) << err;
    }
}

TEST(SoundCache, StereoBecomesTheTruncatedMeanOfItsChannels)
{
    const std::vector<short> left = {100, -100, 7, 32767, -32768};
    const std::vector<short> right = {301, -301, -8, 32767, -32767};
    const std::vector<uint8_t> wav = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 11025, Interleave(left, right));
    oal_sample_t sample;
    ASSERT_TRUE(I_OAL_DecodeSound(wav.data(), wav.size(), "DSTEST", 1, &sample));
    ASSERT_EQ(sample.format, AL_FORMAT_MONO16);
    ASSERT_EQ(sample.bytes.size(), left.size() * 2);
    std::vector<short> mono(left.size());
    std::memcpy(mono.data(), sample.bytes.data(), sample.bytes.size());
    EXPECT_EQ(mono, (std::vector<short>{200, -200, 0, 32767, -32767}));
}

TEST(SoundCache, FadesOneMillisecondAtEachEndUnlessLooping)
{
    // 11025 Hz: 11 samples make 1 ms.
    const std::vector<uint8_t> lump = MakeDigitalSound(11025, std::vector<uint8_t>(100, 200));
    oal_sample_t faded, looped;
    ASSERT_TRUE(I_OAL_DecodeSound(lump.data(), lump.size(), "DSTEST", 0, &faded));
    ASSERT_TRUE(I_OAL_DecodeSound(lump.data(), lump.size(), "DSTEST", 1, &looped));
    EXPECT_EQ(faded.bytes[0], 128);
    EXPECT_EQ(faded.bytes[5], 128 + 72 * 5 / 11);
    EXPECT_EQ(faded.bytes[11], 200);
    EXPECT_EQ(faded.bytes[99], 128);
    EXPECT_EQ(faded.bytes[94], 128 + 72 * 5 / 11);
    EXPECT_EQ(looped.bytes, std::vector<uint8_t>(100, 200));

    // A sound starting in silence gets no fade-in.
    std::vector<uint8_t> quiet_start(100, 200);
    quiet_start[0] = 128;
    const std::vector<uint8_t> lump2 = MakeDigitalSound(11025, quiet_start);
    oal_sample_t s;
    ASSERT_TRUE(I_OAL_DecodeSound(lump2.data(), lump2.size(), "DSTEST", 0, &s));
    EXPECT_EQ(s.bytes[5], 200);
}

TEST(SoundCache, AmbientRowsGetTheirLength)
{
    CacheFixture fixture(MakeDigitalSound(11025, std::vector<uint8_t>(11025 / 2, 200)), SFX_AMBIENT, 1);
    ASSERT_EQ(I_OAL_CacheSound(&fixture.row), 1);
    EXPECT_FLOAT_EQ(fixture.row.length, 5512.0f / 11025.0f);
}

// Data the sound library refused is refused again with the same reason,
// without asking the library (which keeps memory of each failed open).
TEST(SoundCache, DataRefusedOnceIsNotOpenedAgain)
{
    if (!MallocCountAvailable())
    {
        GTEST_SKIP() << "needs the address sanitizer's allocator";
    }
    const std::vector<uint8_t> ogg = MakeCutOggVorbis();
    ASSERT_FALSE(ogg.empty());
    sndfile_t file;
    StartMallocCount();
    EXPECT_EQ(OpenFile(&file, ogg.data(), ogg.size()), 0);
    CloseFile(&file);
    EXPECT_GT(StopMallocCount(), 0);
    const std::string why = file.why;
    EXPECT_TRUE(file.recognised);

    StartMallocCount();
    EXPECT_EQ(OpenFile(&file, ogg.data(), ogg.size()), 0);
    CloseFile(&file);
    EXPECT_EQ(StopMallocCount(), 0);
    EXPECT_EQ(file.why, why);
    EXPECT_TRUE(file.recognised);
}

TEST(SoundCache, SixChannelFileIsRefusedByTheOpener)
{
    const std::vector<uint8_t> data =
        MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 11025, std::vector<short>(6 * 10, 1));
    sndfile_t file;
    EXPECT_EQ(OpenFile(&file, data.data(), data.size()), 0);
    CloseFile(&file);

    const std::vector<uint8_t> wav24 = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 11025,
                                                     std::vector<short>(2 * 10, 1));
    LoopbackOutput loopback;
    ASSERT_EQ(I_OAL_InitSound(0), 1);
    ASSERT_EQ(OpenFile(&file, wav24.data(), wav24.size()), 1);
    const bool has_float = alIsExtensionPresent("AL_EXT_FLOAT32");
    EXPECT_EQ(file.sample_type, has_float ? 1 : 0);
    EXPECT_EQ(file.al_format, has_float ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_STEREO16);
    CloseFile(&file);
    I_OAL_ShutdownSound();
}

TEST(SoundRumble, EnvelopeFollowsLengthAndPitch)
{
    constexpr int rate = 11025;
    struct Case
    {
        const char *what;
        double freq;
        int samples;
        double amplitude;
        int length;     // entries, 0 = no envelope
        bool low_wins;  // the low motor leads
    };
    const Case cases[] = {
        {"3 s tone: 70 entries", 440, rate * 3, 0.5, 70, true},
        {"shorter than a tic: none", 440, rate / 35 - 1, 0.5, 0, true},
        {"quiet 200 Hz favours the low motor", 200, rate / 2, 0.05, 18, true},
        {"quiet 2 kHz favours the high motor", 2000, rate / 2, 0.05, 18, false},
        {"silence: none", 200, rate / 2, 0.0, 0, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> samples = ToUnsigned8(Sine(c.freq, rate, c.samples, c.amplitude));
        sfxinfo_t row{};
        I_OAL_MakeRumble(&row, AL_FORMAT_MONO8, samples.data(), static_cast<int>(samples.size()), rate);
        ASSERT_EQ(row.rumble_length, c.length);
        if (c.length)
        {
            EXPECT_EQ(row.rumble_low[c.length - 1], 0.0f);
            EXPECT_EQ(row.rumble_high[c.length - 1], 0.0f);
            if (c.amplitude < 0.1)
            {
                EXPECT_EQ(row.rumble_low[3] > row.rumble_high[3], c.low_wins);
            }
            EXPECT_LE(row.rumble_low[0], 0.2512f);
        }
        free(row.rumble_low);
        free(row.rumble_high);
    }
    FreeFFT();
}

} // namespace kvtest
