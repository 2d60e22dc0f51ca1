// The native MIDI module on a recording output: the device reset, what the
// processors send for single events (filters, null RPN, the capital-tone
// fallback, SysEx volumes), songs stepped through the player's state machine
// on a manual clock (track order, EMIDI and marker loops, tempo events,
// looping), and one song played by the real player thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/i_midimusic.h"
#include "audio/i_music.h"
#include "core/m_array.h"
#include "support/manual_clock.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace midi_native
{

namespace
{

using Bytes = std::vector<uint8_t>;

// RecSend takes this lock for each append, and the thread test takes it while it polls, because
// there the messages come from the player thread. The tests that call MID_PlayerPass or
// ProcessEvent themselves read the list without it.
std::mutex sent_lock;
std::vector<Bytes> sent;
// Set once RecInit has added the port and cleared by the NativeMidi constructor. Without it, a
// test that starts the module several times would add the same port again at each start.
bool listed;

bool RecInit(void)
{
    if (!listed)
    {
        MID_AddPort("Test Synth", 0, 128);
        listed = true;
    }
    return true;
}
void RecCleanup(void) {}
// Any port number is accepted without a look, so a refused InitMusic in these tests is not the
// recorder's doing.
bool RecOpen(int)
{
    return true;
}
void RecSend(const uint8_t *bytes, unsigned length)
{
    std::lock_guard<std::mutex> guard(sent_lock);
    // The bytes are copied, one entry per call, so the caller may reuse its buffer and the tests
    // can compare whole messages rather than one long byte stream.
    sent.emplace_back(bytes, bytes + length);
}
const midi_output_t recorder = {RecInit, RecCleanup, RecOpen, RecSend};

// The module open on the recorder with the default settings and no waits.
struct NativeMidi
{
    // The settings are fixed here and not in Open, so a test can change one between construction
    // and Open, as the vanilla test does with midi_complevel. The old values go into saved in the
    // order in which the destructor reads them back by index; a new setting has to be added in
    // both places.
    NativeMidi()
    {
        saved = {midi_complevel, midi_reset_type, midi_reset_delay, midi_ctf, midi_sysex_volume, midi_gain};
        midi_complevel = 1;
        midi_reset_type = 1;
        midi_reset_delay = 0;
        midi_ctf = 1;
        midi_sysex_volume = 0;
        midi_gain = 0;
        listed = false;
        MID_SetOutput(&recorder);
        sent.clear();
    }
    // The module is shut down while the recorder is still its output, so whatever shutdown sends
    // goes to the recorder. Only then are the output and the six settings put back for the next
    // test.
    ~NativeMidi()
    {
        music_mid_module.ShutdownMusic();
        MID_SetOutput(nullptr);
        midi_complevel = saved[0];
        midi_reset_type = saved[1];
        midi_reset_delay = saved[2];
        midi_ctf = saved[3];
        midi_sysex_volume = saved[4];
        midi_gain = saved[5];
    }
    // Starts device 0 and sets the volume, then drops everything sent so far, so a test sees just
    // the messages it causes itself. The clear has to stay last. A false return means InitMusic
    // refused, and the tests stop there through ASSERT_TRUE.
    bool Open()
    {
        if (!music_mid_module.InitMusic(0))
        {
            return false;
        }
        music_mid_module.SetMusicVolume(15);
        sent.clear();
        return true;
    }
    std::vector<int> saved;
};

// Builds a channel event with its data stored exactly as given, not cut to seven bits, so a case
// can pass in a damaged byte such as 0xC5. The second value stays 0 for events with one data byte,
// such as program change or channel pressure.
midi_event_t Channel(uint32_t type, uint32_t channel, uint32_t a, uint32_t b = 0)
{
    midi_event_t e{};
    e.event_type = type;
    e.data.channel = {channel, a, b};
    return e;
}

midi_event_t Control(uint32_t channel, uint32_t number, uint32_t value)
{
    return Channel(MIDI_EVENT_CONTROLLER, channel, number, value);
}

// A type 1 file of the division with one track per event list (each list
// delta-timed bytes, the end of track added).
Bytes Smf(uint16_t division, const std::vector<Bytes> &tracks)
{
    // Format 1, with the track count written to the low byte alone, which limits a song to 255
    // tracks. The division goes high byte first: 96 becomes 0x00 0x60.
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks.size()),
                 static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    for (Bytes events : tracks)
    {
        // The loop variable is a copy, so the caller's list stays as it was. The end of track is
        // added before the size is taken because the chunk length must cover it: a single note of
        // 4 bytes gives a length of 8.
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        const uint32_t n = static_cast<uint32_t>(events.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        out.insert(out.end(), events.begin(), events.end());
    }
    return out;
}

// Steps the player through a song on the manual clock until it stops (or
// a pass limit); the messages sent after the start-up reset are returned.
std::vector<Bytes> Play(Bytes data, bool looping, int max_passes = 20000)
{
    kvtest::ManualClock clock;
    void *handle = music_mid_module.RegisterSong(data.data(), static_cast<int>(data.size()));
    EXPECT_NE(handle, nullptr);
    song.looping = looping;
    // Setting the state by hand, rather than calling PlaySong, keeps the song on the test's own
    // thread. The first pass then does the start-up work, and its messages are dropped by the
    // clear that follows.
    midi_state = MIDI_STATE_STARTUP;
    MID_PlayerPass();
    sent.clear();
    for (int i = 0; i < max_passes && midi_state != MIDI_STATE_STOPPED; ++i)
    {
        // A true result means there is nothing more to do at this time, so the clock moves on by
        // one millisecond. After a false result the next pass runs at the same time; such passes
        // count towards the limit too.
        if (MID_PlayerPass())
        {
            clock.Advance(1);
        }
    }
    music_mid_module.UnRegisterSong(handle);
    return sent;
}

// Picks the note-on messages of any channel by the high half of the status byte: 0x93 & 0xF0 is
// 0x90. Note-offs with status 0x8n and SysEx messages fall out, but a note-on with velocity 0
// would be counted.
std::vector<Bytes> NotesOn(const std::vector<Bytes> &messages)
{
    std::vector<Bytes> notes;
    for (const Bytes &m : messages)
    {
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90)
        {
            notes.push_back(m);
        }
    }
    return notes;
}

} // namespace

TEST(NativeMidi, GsResetThenBendRangeOnEveryChannel)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    midi_reset_type = 2;
    // In the playing state the reset sends no channel volumes; the start-up state would add 16
    // more messages and the comparison below would fail.
    midi_state = MIDI_STATE_PLAYING;
    ResetDevice();
    std::vector<Bytes> expected = {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}};
    for (uint8_t c = 0; c < 16; ++c)
    {
        const uint8_t s = 0xB0 | c;
        // Controllers 100 and 101 at 0 select the bend range, 6 and 38 set it to 2 semitones and 0
        // cents, and the closing 127 pair selects the null RPN so that a later data entry cannot
        // change the range. With the SysEx in front this makes 1 + 16 * 6 = 97 messages.
        expected.insert(expected.end(),
                        {{s, 100, 0}, {s, 101, 0}, {s, 6, 2}, {s, 38, 0}, {s, 100, 127}, {s, 101, 127}});
    }
    EXPECT_EQ(sent, expected);
    for (int c = 0; c < 16; ++c)
    {
        EXPECT_EQ(channel_used[c], 0);
    }
}

TEST(NativeMidi, ResetKindsAndTheVolumesRestoredAtSongStart)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    struct Case
    {
        int type;
        Bytes first;
        size_t count; // messages at song start
    };
    // Type 0 has no SysEx and sends 7 controllers per channel instead, 112 + 96 + 16 = 224
    // messages in all. The other two send one SysEx, so 1 + 96 + 16 = 113. The last 16 are the
    // channel volumes.
    const Case cases[] = {
        {0, {0xB0, 121, 0}, 16 * 7 + 16 * 6 + 16},
        {1, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 1 + 16 * 6 + 16},
        {3, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, 1 + 16 * 6 + 16},
    };
    volume_factor = 0.5f;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        sent.clear();
        midi_reset_type = c.type;
        midi_state = MIDI_STATE_STARTUP;
        ResetDevice();
        ASSERT_EQ(sent.size(), c.count);
        EXPECT_EQ(sent[0], c.first);
        // The wire gets the scaled volume, 100 * 0.5 = 50, while channel_volume keeps the unscaled
        // 100. Storing the scaled value would make a later volume change scale it twice.
        EXPECT_EQ(sent.back(), (Bytes{0xBF, 7, 50}));
        EXPECT_EQ(channel_volume[15], 100);
    }
    // At shutdown only the reset without SysEx sets the volumes, at full.
    midi_state = MIDI_STATE_STOPPED;
    midi_reset_type = 1;
    sent.clear();
    ResetDevice();
    EXPECT_EQ(sent.size(), 1u + 16 * 6);
    midi_reset_type = 0;
    sent.clear();
    ResetDevice();
    // volume_factor is still 0.5 here, so a 50 would mean that the shutdown reset had scaled the
    // volume.
    EXPECT_EQ(sent.back(), (Bytes{0xBF, 7, 100}));
}

TEST(NativeMidi, StandardProcessorFiltersControllers)
{
    NativeMidi midi;
    struct Case
    {
        const char *what;
        int level, reset_type;
        midi_event_t event;
        std::vector<Bytes> expected;
    };
    // Each row gives the level and reset type, the event and the exact messages expected; an empty
    // list means the event is dropped. In the last row both data bytes lose bit 7: 0xC5 becomes
    // 0x45 and 0x90 becomes 0x10.
    const Case cases[] = {
        {"NRPN becomes the null RPN", 1, 1, Control(2, 99, 5), {{0xB2, 100, 127}, {0xB2, 101, 127}}},
        {"RPN 5 becomes the null RPN", 1, 1, Control(2, 100, 5), {{0xB2, 100, 127}, {0xB2, 101, 127}}},
        {"RPN 2 passes", 1, 1, Control(2, 100, 2), {{0xB2, 100, 2}}},
        {"NRPN passes at the full level", 2, 1, Control(2, 99, 5), {{0xB2, 99, 5}}},
        {"bank MSB zeroed under a GM reset", 1, 1, Control(0, 0, 3), {{0xB0, 0, 0}}},
        {"bank MSB passes under a GS reset", 1, 2, Control(0, 0, 3), {{0xB0, 0, 3}}},
        {"bank LSB zeroed by the fallback", 1, 2, Control(0, 32, 3), {{0xB0, 32, 0}}},
        {"controller 2 only at the full level", 1, 1, Control(0, 2, 9), {}},
        {"controller 2 at the full level", 2, 1, Control(0, 2, 9), {{0xB0, 2, 9}}},
        {"controller 124 with value 0", 2, 1, Control(0, 124, 9), {{0xB0, 124, 0}}},
        {"channel pressure only at the full level", 1, 1, Channel(MIDI_EVENT_CHAN_AFTERTOUCH, 4, 70), {}},
        {"channel pressure in two bytes", 2, 1, Channel(MIDI_EVENT_CHAN_AFTERTOUCH, 4, 70), {{0xD4, 70}}},
        {"a damaged data byte never reaches the wire as a status byte", 1, 1,
         Channel(MIDI_EVENT_NOTE_ON, 1, 0xC5, 0x90), {{0x91, 0x45, 0x10}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        midi_complevel = c.level;
        midi_reset_type = c.reset_type;
        // The level and reset type are set before the module starts, and it is shut down again at
        // the end of the round, so no case runs on a module started with another row's settings.
        ASSERT_TRUE(music_mid_module.InitMusic(0));
        sent.clear();
        native_track_t track{};
        track.designated = 1;
        ProcessEvent(&c.event, &track);
        EXPECT_EQ(sent, c.expected);
        music_mid_module.ShutdownMusic();
    }
}

TEST(NativeMidi, VanillaProcessorPlaysOnlyTheBasics)
{
    NativeMidi midi;
    midi_complevel = 0;
    ASSERT_TRUE(midi.Open());
    native_track_t track{}; // not designated: the plain processor does not look
    const midi_event_t events[] = {Control(0, 0, 5), Control(0, 91, 40), Control(0, 99, 1), Control(0, 7, 100),
                                   Channel(MIDI_EVENT_AFTERTOUCH, 0, 1, 2), Channel(MIDI_EVENT_NOTE_ON, 0, 60, 64)};
    volume_factor = 0.5f;
    for (const midi_event_t &e : events)
    {
        ProcessEvent(&e, &track);
    }
    // Six events give four messages. Bank 5 goes out as bank 0, controller 91 passes unchanged,
    // controller 99 and the aftertouch are dropped, and volume 100 is halved to 50.
    const std::vector<Bytes> expected = {{0xB0, 0, 0}, {0xB0, 91, 40}, {0xB0, 7, 50}, {0x90, 60, 64}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(channel_volume[0], 100);
}

TEST(NativeMidi, CapitalToneFallback)
{
    NativeMidi midi;
    midi_reset_type = 2; // bank select allowed
    ASSERT_TRUE(midi.Open());
    midi_state = MIDI_STATE_PLAYING;
    ResetDevice();
    struct Case
    {
        unsigned channel, msb, program;
        std::vector<Bytes> expected;
    };
    // The bank message goes out as asked, and a correction follows only once the program is known.
    // Bank 10 with program 5 moves to 8, the multiple of 8 below it, while with program 7 it drops
    // to 0. Bank 3 with program 122 is left alone. On channel 9 the program itself is replaced: 26
    // becomes 24 and 127 becomes 0.
    const Case cases[] = {
        {0, 10, 5, {{0xB0, 0, 10}, {0xB0, 0, 8}, {0xC0, 5}}},
        {0, 10, 7, {{0xB0, 0, 10}, {0xB0, 0, 0}, {0xC0, 7}}},
        {0, 3, 122, {{0xB0, 0, 3}, {0xC0, 122}}},
        {0, 70, 1, {{0xB0, 0, 70}, {0xB0, 0, 0}, {0xC0, 1}}},
        {9, 0, 26, {{0xB9, 0, 0}, {0xC9, 24}}},
        {9, 0, 25, {{0xB9, 0, 0}, {0xC9, 25}}},
        {9, 0, 127, {{0xB9, 0, 0}, {0xC9, 0}}},
    };
    native_track_t track{};
    track.designated = 1;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.msb << "/" << c.program);
        sent.clear();
        const midi_event_t bank = Control(c.channel, 0, c.msb);
        const midi_event_t program = Channel(MIDI_EVENT_PROGRAM_CHANGE, c.channel, c.program);
        // The bank has to come before the program, since the replacement is chosen when the
        // program change arrives. The device is not reset between cases, so each one selects its
        // bank anew.
        ProcessEvent(&bank, &track);
        ProcessEvent(&program, &track);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(NativeMidi, SysExVolumesAtTheFullLevel)
{
    NativeMidi midi;
    midi_complevel = 2;
    midi_sysex_volume = 1;
    ASSERT_TRUE(midi.Open());
    volume_factor = 0.5f;
    // GS master volume 0x40: a universal master volume of 0x40 x 128, halved.
    uint8_t gs[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x40, 0x7C, 0xF7};
    midi_event_t e{};
    e.event_type = MIDI_EVENT_SYSEX;
    // The volume is the ninth of the 11 bytes, at index 8. That position matters for the shortened
    // message further down.
    e.data.sysex = {MIDI_SYSEX_GS_MASTER_VOLUME, 0, sizeof gs, gs};
    native_track_t track{};
    ProcessEvent(&e, &track);
    // 64 * 128 / 2 = 4096, sent low seven bits first: 4096 & 0x7F is 0 and 4096 >> 7 is 32.
    // master_volume keeps the unscaled 8192.
    const unsigned v = 0x40 * 128 / 2;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, v & 0x7F, v >> 7, 0xF7}));
    EXPECT_EQ(master_volume, 0x40 * 128);

    // A message cut short reads no byte past its end.
    e.data.sysex.length = 5;
    sent.clear();
    ProcessEvent(&e, &track);
    // With a length of 5 the volume at index 8 lies outside the message and counts as 0, though
    // the array still holds 0x40 there. A result other than 0 would show that the byte had been
    // read.
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0, 0, 0xF7}));
}

TEST(NativeMidi, EarlierTrackFirstAndNoWaitAtTheSamePosition)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    const std::vector<Bytes> notes =
        NotesOn(Play(Smf(96, {{0x00, 0x90, 61, 64, 0x60, 0x90, 63, 64}, {0x00, 0x91, 62, 64}}), false));
    // Notes 61 and 62 both fall on tick 0, where the first track goes first. Note 63 comes 96
    // ticks later, although it is in the first track.
    const std::vector<Bytes> expected = {{0x90, 61, 64}, {0x91, 62, 64}, {0x90, 63, 64}};
    EXPECT_EQ(notes, expected);
}

TEST(NativeMidi, LoopsAndTempoEvents)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    struct Case
    {
        const char *what;
        std::vector<Bytes> tracks;
        bool looping;
        // Exact number of note-ons expected, with 0 marking the case that never ends by itself and
        // is cut off by the pass limit.
        size_t notes;
        uint32_t us_per_beat;
    };
    // Two repeats after the first play give three notes in the first case. The accepted tempo,
    // 0x07A140 = 500032, differs slightly from the default 500000, so taking it can be told from
    // ignoring it. The case after it expects 500000 again, which shows that a tempo does not carry
    // over into the next song.
    const Case cases[] = {
        {"116 = 2 then 117 plays the section three times",
         {{0x00, 0xB0, 116, 2, 0x00, 0x90, 60, 64, 0x10, 0x80, 60, 0, 0x00, 0xB0, 117, 127}},
         false,
         3,
         500000},
        {"loopStart/loopEnd loop without the looping flag until the pass limit",
         {{0x00, 0xFF, 0x06, 9, 'l', 'o', 'o', 'p', 'S', 't', 'a', 'r', 't', 0x00, 0x90, 60, 64, 0x10, 0x80, 60, 0,
           0x00, 0xFF, 0x06, 7, 'l', 'o', 'o', 'p', 'E', 'n', 'd', 0x10, 0x90, 70, 64, 0x10, 0x80, 70, 0}},
         false,
         0, // checked below: many notes 60, never note 70
         500000},
        {"a tempo event of two bytes changes nothing",
         {{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x10, 0x90, 60, 64}},
         false,
         1,
         500000},
        {"a tempo of zero changes nothing",
         {{0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x10, 0x90, 60, 64}},
         false,
         1,
         500000},
        {"a tempo of three bytes is taken",
         {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x40, 0x10, 0x90, 60, 64}},
         false,
         1,
         500032},
        {"events only at tick 0 stop after one pass even when looping", {{0x00, 0x90, 60, 64}}, true, 1, 500000},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> notes = NotesOn(Play(Smf(96, c.tracks), c.looping, 3000));
        if (c.notes)
        {
            EXPECT_EQ(notes.size(), c.notes);
            // The count alone could also be met by a song still running at the pass limit; the
            // stopped state shows that it ended by itself.
            EXPECT_EQ(midi_state, MIDI_STATE_STOPPED);
        }
        else
        {
            EXPECT_GT(notes.size(), 3u);
            for (const Bytes &n : notes)
            {
                // Note 70 comes after the loopEnd marker, so hearing it would mean that playback
                // had left the loop.
                EXPECT_EQ(n[1], 60);
            }
        }
        EXPECT_EQ(us_per_beat, c.us_per_beat);
    }
}

TEST(NativeMidi, LoopingSongRestartsAndResetsOnlyUsedChannels)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    // The song lasts 16 ticks, about 83 ms at the default tempo, so 400 passes leave room for
    // several rounds.
    const std::vector<Bytes> messages = Play(Smf(96, {{0x00, 0x93, 60, 64, 0x10, 0x83, 60, 0}}), true, 400);
    EXPECT_GT(NotesOn(messages).size(), 1u);
    int resets = 0;
    for (const Bytes &m : messages)
    {
        if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 121)
        {
            // Controller 121 may appear on channel 3 alone, the one the song plays on. Resets from
            // the start-up cannot blur this, because Play drops them.
            EXPECT_EQ(m[0], 0xB3);
            ++resets;
        }
    }
    EXPECT_GT(resets, 0);
}

TEST(NativeMidi, PauseDelaysTheRestOfTheSong)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    kvtest::ManualClock clock;
    // Two notes half a second apart (96 ticks at the default tempo).
    Bytes data = Smf(96, {{0x00, 0x90, 60, 64, 0x60, 0x90, 62, 64}});
    void *handle = music_mid_module.RegisterSong(data.data(), static_cast<int>(data.size()));
    song.looping = 0;
    midi_state = MIDI_STATE_STARTUP;
    // Runs the song for the given number of milliseconds, repeating the pass until nothing is left
    // to do at the current one. It returns all notes since Open, not just those of this call.
    auto run = [&](int ms) {
        for (int i = 0; i < ms; ++i)
        {
            while (!MID_PlayerPass())
            {
            }
            clock.Advance(1);
        }
        return NotesOn(sent).size();
    };
    EXPECT_EQ(run(200), 1u);
    music_mid_module.PauseSong(handle);
    // A second note here would mean that the clock kept counting for the song while it was paused.
    EXPECT_EQ(run(1000), 1u);
    EXPECT_EQ(sent.back(), (Bytes{0xBF, 120, 0}));
    music_mid_module.ResumeSong(handle);
    // 200 ms before the pause and 290 after it make 490, just short of the 500 where the second
    // note is due. The next 20 pass that point.
    EXPECT_EQ(run(290), 1u);
    EXPECT_EQ(run(20), 2u);
    music_mid_module.UnRegisterSong(handle);
}

TEST(NativeMidi, RegisterRefusesDamagedDataWithItsReason)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    uint8_t four[] = {'M', 'T', 'h', 'd'};
    uint8_t other[] = {'R', 'I', 'F', 'F', 0, 0};
    EXPECT_EQ(music_mid_module.RegisterSong(four, 4), nullptr);
    EXPECT_EQ(music_mid_module.RegisterSong(other, 6), nullptr);

    // Damaged data of either format is refused when it is offered, the
    // reason kept for the music front end's warning.
    const struct
    {
        std::vector<uint8_t> data;
        const char *why;
    } damaged[] = {
        {{'M', 'U', 'S', 0x1A, 0, 0}, "damaged MUS data ("},
        {{'M', 'T', 'h', 'd', 0}, "damaged MIDI data ("},
        {Smf(0, {{0x00, 0x90, 60, 64}}), "damaged MIDI data (ReadFileHeader: Invalid time division"},
    };
    for (const auto &d : damaged)
    {
        SCOPED_TRACE(d.why);
        // Without the clear, a reason left by the previous case could satisfy the check below.
        I_ClearMusicRefusal();
        testing::internal::CaptureStderr();
        EXPECT_EQ(music_mid_module.RegisterSong(const_cast<uint8_t *>(d.data.data()), static_cast<int>(d.data.size())),
                  nullptr);
        testing::internal::GetCapturedStderr();
        // rfind with position 0 matches at the very start only, so the reason has to begin with
        // this text and may go on with details.
        EXPECT_EQ(std::string(I_MusicRefusalReason()).rfind(d.why, 0), 0u) << I_MusicRefusalReason();
    }
    I_ClearMusicRefusal();

    // A sound song is taken.
    Bytes song = Smf(96, {{0x00, 0x90, 60, 64}});
    EXPECT_NE(music_mid_module.RegisterSong(song.data(), static_cast<int>(song.size())), nullptr);
    EXPECT_STREQ(music_mid_module.MusicFormat(), "MIDI (Native)");
    music_mid_module.UnRegisterSong(nullptr);
}

TEST(NativeMidi, DevicesAndOpening)
{
    {
        NativeMidi midi;
        EXPECT_FALSE(music_mid_module.InitMusic(1)); // one past the last device
        EXPECT_TRUE(music_mid_module.InitMusic(0));
        const char **devices = music_mid_module.DeviceList();
        ASSERT_EQ(array_size(devices), 1);
        EXPECT_STREQ(devices[0], "Test Synth");
        EXPECT_EQ(music_mid_module.MidiPlayerType(), MIDI_PLAYER_NATIVE);
        // The combined player list ends with the port.
        I_ResetMusicDeviceLists();
        const char **all = I_DeviceList();
        ASSERT_GE(array_size(all), 1);
        // Other players may list devices ahead of it, so the test looks at the last entry and not
        // at a fixed index.
        EXPECT_STREQ(all[array_size(all) - 1], "Test Synth");
        // Cleared again so that the test port does not stay in the combined list after the
        // recorder is gone.
        I_ResetMusicDeviceLists();
    }
    // The sequencer of this machine: without one the list is empty and the
    // module cannot start.  The program says so in one line, however often
    // the list is asked for, and the sequencer library's own lines are not
    // printed.
    if (access("/dev/snd/seq", F_OK) != 0)
    {
        MID_SetOutput(nullptr);
        testing::internal::CaptureStderr();
        // The list is asked for twice on purpose: the line about the missing sequencer may appear
        // once over both calls and the failed start.
        EXPECT_EQ(array_size(music_mid_module.DeviceList()), 0);
        EXPECT_EQ(array_size(music_mid_module.DeviceList()), 0);
        EXPECT_FALSE(music_mid_module.InitMusic(0));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find("I_MID_InitMusic: No devices found."), std::string::npos);
        EXPECT_EQ(messages.find("ALSA lib"), std::string::npos) << messages;
        const std::string line = "Init: No such file or directory; the native MIDI devices are unavailable.";
        const size_t said = messages.find(line);
        EXPECT_NE(said, std::string::npos) << messages;
        // The second search begins behind the first match, so it finds nothing unless the line was
        // printed again.
        EXPECT_EQ(messages.find(line, said + line.size()), std::string::npos) << messages;
    }
}

TEST(NativeMidi, PlayerThreadPlaysPausesAndStops)
{
    NativeMidi midi;
    ASSERT_TRUE(midi.Open());
    // A note at once and one a beat (20 ms at 96 ticks and tempo 20000) later.
    Bytes data = Smf(96, {{0x00, 0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20, 0x00, 0x90, 60, 64, 0x60, 0x90, 62, 64,
                           0x83, 0x60, 0x80, 60, 0}});
    void *handle = music_mid_module.RegisterSong(data.data(), static_cast<int>(data.size()));
    music_mid_module.PlaySong(handle, true);
    // The notes are counted under the lock, because the player thread may be adding to the list at
    // the same moment.
    auto notes = [] {
        std::lock_guard<std::mutex> guard(sent_lock);
        return NotesOn(sent).size();
    };
    EXPECT_TRUE(kvtest::WaitFor(kvtest::RunDeadline(), [&] { return notes() >= 2; }));
    EXPECT_GE(notes(), 2u);
    // The player thread silences every channel, the last one last.
    music_mid_module.PauseSong(handle);
    // The pause is carried out by the player thread some time after the call returns, so the test
    // waits for its last message instead of checking at once.
    EXPECT_TRUE(kvtest::WaitFor(kvtest::RunDeadline(), [] {
        std::lock_guard<std::mutex> guard(sent_lock);
        return !sent.empty() && sent.back() == Bytes{0xBF, 120, 0};
    }));
    music_mid_module.ResumeSong(handle);
    music_mid_module.SetMusicVolume(8);
    music_mid_module.StopSong(handle);
    // Stopping ends with controllers 123 and 120 on each of the 16 channels, 32 messages, the pair
    // for channel 15 coming last.
    ASSERT_GE(sent.size(), 32u);
    EXPECT_EQ(sent[sent.size() - 2], (Bytes{0xBF, 123, 0}));
    EXPECT_EQ(sent.back(), (Bytes{0xBF, 120, 0}));
    music_mid_module.UnRegisterSong(handle);
}

} // namespace midi_native
