// The stream decoders of the music: loop points of sampled music (time
// syntax, FLAC comment blocks, bad points played straight through), the
// tracker and MP3 streams looping and ending.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/i_music.h"
#include "audio/i_sndstream.h"
#include "support/music_builder.h"

namespace kvtest
{

namespace
{

// Checks the music stream modules through their function tables, and the two parsers that turn
// loop comments into frame numbers. A test builds a song in memory, opens it with OpenSong, starts
// it with PlayStream and pulls frames with FillStream, whose result counts frames and is 0 once a
// song that does not loop has ended. The sampled songs carry marker values, so a test can tell
// which source frame came out at a given position. The modules are shared objects and the tests
// call them directly, so OpenSong's scope decides how long a song stays open.
constexpr int RATE = 44100;
constexpr int CHUNK = 4096;

// Opens a song on a stream module; closes it at the end of the scope.
struct OpenSong
{
    OpenSong(const stream_module_t &m, std::vector<uint8_t> bytes) : module(m), data(std::move(bytes))
    {
        // InitStream has to come before OpenStream. The bytes are passed from the member, not from
        // the parameter, so the pointer stays valid for as long as this object lives.
        module.InitStream(0);
        ok = module.OpenStream(data.data(), static_cast<int>(data.size()), &format, &freq, &frame_size);
    }
    ~OpenSong()
    {
        // A song that failed to open is not closed, which lets the refusal tests use this type
        // too. The destructor body runs before the members are destroyed, so the bytes still exist
        // during CloseStream.
        if (ok)
        {
            module.CloseStream();
        }
    }
    const stream_module_t &module;
    std::vector<uint8_t> data;
    bool ok = false;
    int format = 0, freq = 0, frame_size = 0;
};

// Frames of a mono 16-bit song read in requests of CHUNK until `limit`
// frames came or a request returns 0.
std::vector<short> ReadMono(const stream_module_t &module, size_t limit)
{
    std::vector<short> out;
    std::vector<short> chunk(CHUNK);
    while (out.size() < limit)
    {
        // The request and its result are in frames. One frame is one short only because the song
        // is mono; a stereo song would need twice the buffer and twice the copy.
        const int got = module.FillStream(chunk.data(), CHUNK);
        if (got <= 0)
        {
            break;
        }
        // Only the frames delivered are kept, as a request may come back short. The result can
        // exceed `limit` by up to CHUNK - 1 frames, because the last request is not trimmed.
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    return out;
}

} // namespace

TEST(LoopPoints, TimesReadAsFramesOrClockTimes)
{
    struct Case
    {
        const char *text;
        int64_t frames;
    };
    // Without a colon the text is a frame count and its fraction is dropped, so "10.5" is 10. With
    // a colon it is a clock time: "0:01:30.5" is 90.5 s, or 3991050 frames.
    const Case cases[] = {
        {"441000", 441000},         {"10.5", 10},           {"0:02", 2 * RATE},       {"1:30", 90 * RATE},
        {"0:01:30.5", 90 * RATE + RATE / 2}, {"2:00:00", INT64_C(7200) * RATE}, {"0:10", 10 * RATE},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(ParseVorbisTime(RATE, c.text), c.frames) << c.text;
    }
}

// A time is -1 when its frame does not fit a 32-bit frame number at the
// song's rate, however large its fields, fraction or rate.
TEST(LoopPoints, TimesBeyondAFrameNumberAreRefused)
{
    struct Case
    {
        int64_t rate;
        const char *text;
        int64_t frames;
    };
    // The pairs sit on both sides of 2147483647. At 44100 Hz, 13:31:35.77 is 48695 s and 33957
    // frames, 2147483457 in all, while .78 gives 2147483898. At 192000 Hz, 3:06:24 is 2147328000
    // and one second more is 2147520000. The seconds accept an exponent, so ".5e1" is 5 s.
    const Case cases[] = {
        {RATE, "0:.9e99", -1},
        {RATE, "0:.9e999", -1},
        {RATE, "0:.5e1", 5 * RATE},
        {RATE, "13:31:35.77", INT64_C(48695) * RATE + 33957},
        {RATE, "13:31:35.78", -1},
        {RATE, "13:31:36", -1},
        {192000, "1099511627775:9999999999", -1},
        {192000, "0:99999999999999999999", -1},
        {192000, "3:06:24", INT64_C(11184) * 192000},
        {192000, "3:06:25", -1},
        {0, "0:01", -1},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(ParseVorbisTime(c.rate, c.text), c.frames) << c.rate << " Hz, " << c.text;
    }
}

TEST(LoopPoints, CommentsStopAtTheEndOfTheirData)
{
    // Vendor "v", two comments, the second one cut short.
    std::vector<uint8_t> block = {1, 0, 0, 0, 'v', 2, 0, 0, 0};
    const std::string first = "LOOP_START=100";
    block.insert(block.end(), {static_cast<uint8_t>(first.size()), 0, 0, 0});
    block.insert(block.end(), first.begin(), first.end());
    // This comment claims 200 bytes but only two follow. The complete comment before it must still
    // count.
    block.insert(block.end(), {200, 0, 0, 0, 'L', 'O'});
    int64_t start = 0, end = 0;
    ParseVorbisComments(block.data(), block.size(), RATE, &start, &end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 0);
    // A vendor length beyond the data reads nothing.
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    start = 0;
    ParseVorbisComments(huge, sizeof huge, RATE, &start, &end);
    EXPECT_EQ(start, 0);
}

class SampledLoop : public testing::TestWithParam<std::vector<std::string>>
{
};

// A 10.1 second FLAC song whose frames carry their own number.
std::vector<uint8_t> LoopSong(const std::vector<std::string> &comments, bool last_before = false)
{
    // The 4410 frames after 441000 make the two outcomes differ: a song that honours its end point
    // gives 441000 frames, one played straight through gives 445410.
    return MakeFlacWithComments(1, RATE, MarkedFrames(441000 + 4410), comments, last_before);
}

TEST_P(SampledLoop, LoopingGoesBackToTheStartPoint)
{
    OpenSong song(stream_snd_module, LoopSong(GetParam()));
    ASSERT_TRUE(song.ok);
    EXPECT_EQ(song.format, MUSIC_AL_FORMAT_MONO16);
    EXPECT_EQ(song.frame_size, 2);
    stream_snd_module.PlayStream(true);
    const std::vector<short> frames = ReadMono(stream_snd_module, 441000 + 2 * CHUNK);
    // Guards the indexing below, which would read outside the vector if the stream ended early.
    ASSERT_GE(frames.size(), 441000u + CHUNK);
    EXPECT_EQ(frames[440999], MarkerValue(440999));
    // The end point is exclusive: frame 440999 is still played, and the next one out is the start
    // point, 88200.
    EXPECT_EQ(frames[441000], MarkerValue(88200));
    EXPECT_EQ(frames[441001], MarkerValue(88201));
}

TEST_P(SampledLoop, NotLoopingEndsAtTheEndPoint)
{
    OpenSong song(stream_snd_module, LoopSong(GetParam()));
    ASSERT_TRUE(song.ok);
    stream_snd_module.PlayStream(false);
    // The limit lies far beyond the song, so reading stops because the stream returned 0.
    const std::vector<short> frames = ReadMono(stream_snd_module, 1000000);
    EXPECT_EQ(frames.size(), 441000u);
    std::vector<short> chunk(CHUNK);
    EXPECT_EQ(stream_snd_module.FillStream(chunk.data(), CHUNK), 0);
}

// At 44100 Hz, 0:02 is frame 88200 and 0:10 is frame 441000, so both sets must meet the same
// expectations.
INSTANTIATE_TEST_SUITE_P(FramesAndTimes, SampledLoop,
                         testing::Values(std::vector<std::string>{"LOOP_START=88200", "LOOP_END=441000"},
                                         std::vector<std::string>{"TITLE=x", "LOOP_START=0:02", "LOOP_END=0:10"}));

TEST(SampledLoop, BadLoopPointsPlayStraightThrough)
{
    // One bad point discards both, otherwise the valid end at 441000 would cut the song short. The
    // cases are a negative start, a start after the end, an empty loop, an end beyond the song, a
    // start too large for a frame number, and lower-case names.
    const std::vector<std::vector<std::string>> cases = {
        {"LOOP_START=-5", "LOOP_END=441000"},
        {"LOOP_START=200000", "LOOP_END=100000"},
        {"LOOP_START=100", "LOOP_END=100"},
        {"LOOP_START=100", "LOOP_END=99999999999"},
        {"LOOP_START=9999:00:00", "LOOP_END=441000"},
        {"loop_start=100", "loop_end=441000"},
    };
    for (const auto &comments : cases)
    {
        OpenSong song(stream_snd_module, LoopSong(comments));
        ASSERT_TRUE(song.ok);
        stream_snd_module.PlayStream(false);
        EXPECT_EQ(ReadMono(stream_snd_module, 1000000).size(), 441000u + 4410) << comments[0] << " " << comments[1];
    }
    // A comment block after the block flagged last is not read.
    OpenSong song(stream_snd_module, LoopSong({"LOOP_START=88200", "LOOP_END=441000"}, true));
    // The decoder may refuse such a file altogether, which is accepted too.
    if (song.ok)
    {
        stream_snd_module.PlayStream(false);
        EXPECT_EQ(ReadMono(stream_snd_module, 1000000).size(), 441000u + 4410);
    }
}

TEST(SampledLoop, LoopingNeverHandsOutAnEmptyBuffer)
{
    // A song of exactly four requests without loop points: at its end the
    // stream must go on from the start, not return 0 once per loop.
    OpenSong song(stream_snd_module, MakeFlacWithComments(1, RATE, MarkedFrames(4 * CHUNK), {}));
    ASSERT_TRUE(song.ok);
    stream_snd_module.PlayStream(true);
    std::vector<short> chunk(CHUNK);
    // Twenty full requests pass the end of this song several times.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_GT(stream_snd_module.FillStream(chunk.data(), CHUNK), 0) << i;
    }
}

TEST(TrackerStream, LoopsForeverOrEnds)
{
    OpenSong song(stream_xmp_module, MakeTrackerModule());
    ASSERT_TRUE(song.ok);
    EXPECT_EQ(song.format, MUSIC_AL_FORMAT_STEREO16);
    EXPECT_EQ(song.freq, 44100);
    EXPECT_STRNE(stream_xmp_module.MusicFormat(), "Unknown");
    std::vector<short> chunk(2 * CHUNK);
    stream_xmp_module.PlayStream(true);
    for (int i = 0; i < 60; ++i) // about 5.6 seconds
    {
        // A looping tracker song must fill each request completely, also across its end.
        ASSERT_EQ(stream_xmp_module.FillStream(chunk.data(), CHUNK), CHUNK);
    }
    stream_xmp_module.PlayStream(false);
    int total = 0, got;
    bool sound = false;
    // The cap of 10 seconds stops the test from hanging if the song does not end; `got` is then
    // still positive and the check after the loop fails.
    while ((got = stream_xmp_module.FillStream(chunk.data(), CHUNK)) > 0 && total < 10 * RATE)
    {
        total += got;
        for (short s : chunk)
        {
            sound |= s != 0;
        }
    }
    EXPECT_EQ(got, 0);
    EXPECT_LT(total, 3 * RATE);
    EXPECT_TRUE(sound);
}

TEST(TrackerStream, RefusesOtherData)
{
    OpenSong song(stream_xmp_module, std::vector<uint8_t>(2000, 'x'));
    EXPECT_FALSE(song.ok);
}

TEST(Mp3Stream, LoopsBackToTheFirstSample)
{
    std::vector<uint8_t> mp3 = MakeMp3(RATE, 1);
    // An empty result means that no MP3 could be encoded, so the test is skipped instead of
    // failing.
    if (mp3.empty())
    {
        GTEST_SKIP() << "libsndfile cannot write MPEG here";
    }
    OpenSong song(stream_mp3_module, mp3);
    ASSERT_TRUE(song.ok);
    EXPECT_EQ(song.format, MUSIC_AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(song.frame_size, 8);
    EXPECT_EQ(song.freq, RATE);
    EXPECT_STREQ(stream_mp3_module.MusicFormat(), "MP3");
    std::vector<float> chunk(2 * CHUNK);
    stream_mp3_module.PlayStream(false);
    int total = 0, got;
    double energy = 0;
    while ((got = stream_mp3_module.FillStream(chunk.data(), CHUNK)) > 0)
    {
        total += got;
        for (int i = 0; i < 2 * got; ++i)
        {
            energy += chunk[static_cast<size_t>(i)] * chunk[static_cast<size_t>(i)];
        }
    }
    EXPECT_GE(total, RATE);
    // MP3 encoding pads the sound, so the one-second song may come out up to a quarter second
    // longer.
    EXPECT_LT(total, RATE + RATE / 4);
    EXPECT_GT(energy / total, 0.01);
    stream_mp3_module.PlayStream(true);
    int looped = 0;
    // 40 full requests are 163840 frames, against fewer than 55125 in one pass, so exceeding
    // `total` proves that the stream went past its end.
    for (int i = 0; i < 40; ++i)
    {
        got = stream_mp3_module.FillStream(chunk.data(), CHUNK);
        ASSERT_GT(got, 0) << i;
        looped += got;
    }
    EXPECT_GT(looped, total);
}

TEST(Mp3Stream, RefusesTextAndEmptyData)
{
    OpenSong text(stream_mp3_module, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(text.ok);
    int f, r, s;
    // Called directly because OpenSong would pass an empty vector's data(), which need not be
    // null.
    EXPECT_FALSE(stream_mp3_module.OpenStream(nullptr, 0, &f, &r, &s));
}

} // namespace kvtest
