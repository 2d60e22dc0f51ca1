// MUS to MIDI conversion: golden bytes of a small score, the channel map,
// remembered note volumes, controller values, and the scores it refuses.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/midifile.h"
#include "audio/mus2mid.h"
#include "core/m_memio.h"

namespace test_midi_mus
{

namespace
{

using Bytes = std::vector<uint8_t>;

// A MUS lump: header, a one-entry instrument list, then the score.
Bytes Mus(const Bytes &score)
{
    const uint16_t start = 16;
    const uint16_t length = static_cast<uint16_t>(score.size());
    Bytes out = {'M', 'U', 'S', 0x1A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), 3, 0, 0, 0, 1, 0, 0, 0};
    for (uint8_t b : score)
    {
        out.push_back(b);
    }
    return out;
}

Bytes Head(Bytes data, size_t n)
{
    data.resize(n);
    return data;
}

struct Result
{
    int status;
    Bytes midi;
};

Result Convert(const Bytes &mus)
{
    mem_stream_t *in = mem_fopen_read(mus.data(), mus.size());
    mem_stream_t *out = mem_fopen_write(1024);
    Result r;
    r.status = mus2mid(in, out);
    void *buf;
    size_t len;
    mem_get_buf(out, &buf, &len);
    r.midi.assign(static_cast<uint8_t *>(buf), static_cast<uint8_t *>(buf) + len);
    mem_fclose(in);
    mem_fclose(out);
    return r;
}

// Gives every MIDI channel the remembered note volume v: one note with a
// volume on each of the 16 MUS channels.
void RememberVolume(uint8_t v)
{
    Bytes score;
    for (uint8_t ch = 0; ch < 16; ++ch)
    {
        score.insert(score.end(), {static_cast<uint8_t>(0x10 | ch), 0x80 | 60, v});
    }
    score.push_back(0x60);
    ASSERT_EQ(Convert(Mus(score)).status, 0);
}

// The channel events of the converted song's track, as (status, data1,
// data2) triples.
std::vector<std::array<uint32_t, 3>> ChannelEvents(const Bytes &midi)
{
    std::vector<std::array<uint32_t, 3>> out;
    midi_file_t *file = MIDI_LoadFile(midi.data(), midi.size());
    EXPECT_NE(file, nullptr);
    if (!file)
    {
        return out;
    }
    for (int i = 0; i < file->tracks[0].num_events; ++i)
    {
        const midi_event_t &e = file->tracks[0].events[i];
        if (e.event_type < 0xF0)
        {
            out.push_back({e.event_type | e.data.channel.channel, e.data.channel.param1, e.data.channel.param2});
        }
    }
    MIDI_FreeFile(file);
    return out;
}

} // namespace

TEST(Mus2Mid, GoldenBytes)
{
    RememberVolume(127);
    // A failed conversion that leaves a delay pending: the next song starts
    // at time 0 all the same.
    EXPECT_EQ(Convert(Mus({0x90, 0x3C | 0x80, 0x64, 0x7F})).status, 1);

    const Bytes score = {
        0x90, 0xBC, 0x64, 0x10, // play note 60 at volume 100 on channel 0, then 16 ticks
        0x11, 0x40,             // play note 64 on channel 1, remembered volume
        0xCF, 0x03, 0xC8, 0x81, 0x00, // volume 200 on channel 15, then 128 ticks
        0x1F, 0x24,             // play note 36 on channel 15
        0x00, 0x3C,             // release note 60 on channel 0
        0x60,                   // score end
    };
    const Result r = Convert(Mus(score));
    ASSERT_EQ(r.status, 0);
    const Bytes expected = {
        'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x46, // header
        'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x21,                                      // 33 bytes
        0x00, 0xB0, 0x7B, 0x00, // first use of channel 0: all notes off
        0x00, 0x90, 0x3C, 0x64, //
        0x10, 0xB1, 0x7B, 0x00, // first use of channel 1, after the delay
        0x00, 0x91, 0x40, 0x7F, //
        0x00, 0xB9, 0x07, 0x7F, // MUS channel 15 is MIDI channel 9; 200 becomes 127
        0x81, 0x00, 0x99, 0x24, 0x7F, //
        0x00, 0x80, 0x3C, 0x00, //
        0x00, 0xFF, 0x2F, 0x00, // end of track
    };
    EXPECT_EQ(r.midi, expected);
}

TEST(Mus2Mid, ChannelsControllersAndVolumes)
{
    // Ten melodic channels: the tenth becomes MIDI channel 10 (9 is kept for
    // percussion); channels are numbered by first use.
    Bytes score;
    for (uint8_t ch : {3, 0, 1, 2, 4, 5, 6, 7, 8, 9})
    {
        score.insert(score.end(), {static_cast<uint8_t>(0x10 | ch), 0x80 | 50, 90});
    }
    score.insert(score.end(), {
                                  0x29, 0x81,       // pitch wheel 0x81 on MUS channel 9
                                  0x43, 0x00, 0x85, // instrument 5 (bit 7 dropped) on MUS channel 3
                                  0x40, 0x08, 0x7F, // sustain pedal
                                  0x30, 0x0E,       // system event 14: reset all controllers
                                  0x60,
                              });
    const Result r = Convert(Mus(score));
    ASSERT_EQ(r.status, 0);
    const std::vector<std::array<uint32_t, 3>> events = ChannelEvents(r.midi);
    std::vector<uint32_t> note_channels;
    for (const auto &e : events)
    {
        if ((e[0] & 0xF0) == 0x90)
        {
            note_channels.push_back(e[0] & 0x0F);
            EXPECT_EQ(e[2], 90u);
        }
    }
    EXPECT_EQ(note_channels, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
    ASSERT_GE(events.size(), 4u);
    const std::vector<std::array<uint32_t, 3>> tail(events.end() - 4, events.end());
    EXPECT_EQ(tail[0], (std::array<uint32_t, 3>{0xEA, 0x40, 0x40}));
    EXPECT_EQ(tail[1][0], 0xC0u);
    EXPECT_EQ(tail[1][1], 5u);
    EXPECT_EQ(tail[2], (std::array<uint32_t, 3>{0xB1, 64, 127}));
    EXPECT_EQ(tail[3], (std::array<uint32_t, 3>{0xB1, 121, 0}));

    // A note without a volume takes the last one given on its MIDI channel,
    // also in a later song.
    RememberVolume(127);
    ASSERT_EQ(Convert(Mus({0x10, 0x80 | 40, 33, 0x60})).status, 0);
    const Result later = Convert(Mus({0x10, 41, 0x11, 42, 0x60}));
    ASSERT_EQ(later.status, 0);
    const std::vector<std::array<uint32_t, 3>> notes = ChannelEvents(later.midi);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1], (std::array<uint32_t, 3>{0x90, 41, 33}));
    EXPECT_EQ(notes[3], (std::array<uint32_t, 3>{0x91, 42, 127}));
}

TEST(Mus2Mid, Refuses)
{
    struct Case
    {
        const char *name;
        Bytes mus;
        const char *why;
    };
    Bytes start_beyond = Mus({0x60});
    start_beyond[6] = 18;
    // The instrument list (two bytes an entry, after the 14-byte header)
    // must fit before the score: the fixture's score starts at byte 16.
    Bytes all_instruments = Mus({0x60});
    all_instruments[12] = 0xFF;
    all_instruments[13] = 0xFF;
    Bytes two_instruments = Mus({0x60});
    two_instruments[12] = 2;
    const Case cases[] = {
        {"no score end", Mus({0x10, 60}), "score ends without its end event"},
        {"empty score", Mus({}), "score ends without its end event"},
        {"measure end", Mus({0x50, 0x60}), "unknown event type 5"},
        {"event type 7", Mus({0x70, 0x60}), "unknown event type 7"},
        {"system event 9", Mus({0x30, 0x09, 0x60}), "unknown system event 9"},
        {"system event 15", Mus({0x30, 0x0F, 0x60}), "unknown system event 15"},
        {"controller 10", Mus({0x40, 0x0A, 0x00, 0x60}), "unknown controller 10"},
        {"note volume missing", Mus({0x10, 0x80 | 60}), "score ends inside an event"},
        {"delay cut short", Mus({0x90, 60, 0x81}), "score ends inside a delay"},
        {"delay beyond a MIDI delta time", Mus({0x90, 60, 0x81, 0x80, 0x80, 0x80, 0x00, 0x60}),
         "a delay of more than 268435455 ticks"},
        {"header of 13 bytes", Head(Mus({}), 13), "header cut short (13 bytes)"},
        {"score start beyond the data", start_beyond, "score start 18 lies beyond the 17 bytes"},
        {"65535 instruments", all_instruments, "65535 instruments do not fit before the score at byte 16"},
        {"2 instruments", two_instruments, "2 instruments do not fit before the score at byte 16"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(Convert(c.mus).status, 1) << c.name;
        EXPECT_NE(std::string(mus2mid_error()).find(c.why), std::string::npos) << c.name << ": " << mus2mid_error();
    }
    EXPECT_EQ(Convert(Mus({0x60})).status, 0);
    EXPECT_STREQ(mus2mid_error(), "");
    // Not a read stream.
    mem_stream_t *out = mem_fopen_write(16);
    mem_stream_t *other = mem_fopen_write(16);
    EXPECT_EQ(mus2mid(other, out), 1);
    mem_fclose(out);
    mem_fclose(other);
}

TEST(Mus2Mid, WriteTime)
{
    struct Case
    {
        uint32_t time;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case &c : cases)
    {
        mem_stream_t *out = mem_fopen_write(1);
        EXPECT_EQ(WriteTime(c.time, out), 0);
        void *buf;
        size_t len;
        mem_get_buf(out, &buf, &len);
        EXPECT_EQ(Bytes(static_cast<uint8_t *>(buf), static_cast<uint8_t *>(buf) + len), c.bytes) << c.time;
        mem_fclose(out);
    }
    const uint8_t data[1] = {0};
    mem_stream_t *in = mem_fopen_read(data, 1);
    EXPECT_EQ(WriteTime(5, in), 1);
    EXPECT_EQ(WriteChangeController_Valued(0, 7, 200, in), 1);
    mem_fclose(in);
}

} // namespace test_midi_mus
