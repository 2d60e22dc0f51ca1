// The MIDI file reader: a table of well-formed and damaged files with the
// messages they give, the decoded events of a small file, running status,
// SysEx classification and the controller counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/midifile.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// The two vectors must be different objects: inserting a vector's own range into itself is
// undefined.
void Append(Bytes &to, const Bytes &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Splits the value with its highest byte first, as the file format stores numbers: 20 becomes 00
// 00 00 14.
Bytes BE32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// A track chunk around the given events.
Bytes Track(const Bytes &events)
{
    Bytes out = {'M', 'T', 'r', 'k'};
    // The length covers the events and not the 8 bytes of tag and length. The 12 bytes of the
    // notes track used below therefore make a chunk of 20.
    Append(out, BE32(static_cast<uint32_t>(events.size())));
    Append(out, events);
    return out;
}

// Delta 0, then meta type 2F with length 0.
const Bytes end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// Closes a track's events with the end of track. The argument is a copy, so the caller's bytes
// stay as they were.
Bytes Events(Bytes events)
{
    Append(events, end_of_track);
    return events;
}

// A file of the given format and division around the given track chunks.
Bytes Smf(uint16_t format, uint16_t division, const std::vector<Bytes> &tracks, int num_tracks = -1)
{
    // A negative num_tracks writes the true count; any other value goes into the header as given,
    // which lets a test announce tracks that are not there.
    const uint16_t n = static_cast<uint16_t>(num_tracks < 0 ? tracks.size() : static_cast<size_t>(num_tracks));
    // Fourteen bytes: the tag, the chunk length 6, then format, track count and division with the
    // high byte first. Tests that damage the header rely on the tag starting at index 0 and the
    // low length byte being at index 7.
    Bytes out = {'M',
                 'T',
                 'h',
                 'd',
                 0,
                 0,
                 0,
                 6,
                 static_cast<uint8_t>(format >> 8),
                 static_cast<uint8_t>(format),
                 static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n),
                 static_cast<uint8_t>(division >> 8),
                 static_cast<uint8_t>(division)};
    for (const Bytes &t : tracks)
    {
        Append(out, t);
    }
    return out;
}

// The first n bytes of data. Callers pass an n below the size; a larger one would pad with zeros.
Bytes Head(Bytes data, size_t n)
{
    data.resize(n);
    return data;
}

// Loads data and returns the file (or null) and the error output.
midi_file_t *Load(const Bytes &data, std::string *messages)
{
    // The capture has to be ended after the load, whether it succeeds or not, before another one
    // can start. A file that is returned belongs to the caller, who passes it to MIDI_FreeFile.
    testing::internal::CaptureStderr();
    midi_file_t *file = MIDI_LoadFile(data.data(), data.size());
    *messages = testing::internal::GetCapturedStderr();
    return file;
}

// There is no bounds check, so index must be below the track's num_events.
const midi_event_t &Event(const midi_file_t *file, uint32_t track, int index)
{
    return file->tracks[track].events[index];
}

} // namespace

TEST(MidiFile, AcceptsAndRefuses)
{
    // A note on at once and its note off 0x60 = 96 ticks later: 8 bytes, or 12 with the end of
    // track. The sizes in the expected messages follow from these 12.
    const Bytes notes = Events({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00});
    Bytes wrong_tag = Smf(0, 96, {Track(notes)});
    wrong_tag[1] = 'X';
    Bytes chunk_size_7 = Smf(0, 96, {Track(notes)});
    chunk_size_7[7] = 7;
    Bytes trailing = Track(notes);
    // The chunk's length field still says 12, so the reader looks for the next track's tag
    // starting at this zero.
    trailing.push_back(0x00); // a byte after the end of track, inside the chunk
    Bytes short_track = Track(notes);
    // Keeps the 8 header bytes and 7 event bytes, which leaves the note off without its last
    // parameter.
    short_track.resize(8 + 7); // inside the note off
    Bytes long_track = Track(notes);
    // Index 4 is the highest byte of the length, so the claim becomes 0x7F000000 + 12 =
    // 2130706444, the number in the expected message.
    long_track[4] = 0x7F; // a length far beyond the data, events intact

    // A refusal's reason holds its messages, or for the refusals the reader
    // prints nothing about, the given text.
    struct Case
    {
        // Each entry of messages must appear in the error output. With an empty list the output
        // must be empty too, and a refused file then needs silent_reason.
        const char *name;
        Bytes data;
        bool loads;
        std::vector<const char *> messages;
        const char *silent_reason = nullptr;
    };
    // The sizes decide which check answers. A lone meta block claims 0x8F FF FF 7F, or 33554431
    // bytes, but only 'a' and the 4 end bytes follow, so the read fails at byte 5, counted from 0.
    // In a timestamp a set top bit promises another byte: 0x81 alone runs off the end, and four
    // such bytes exceed the limit. Division 0xE728 is timecode, -25 in the high byte with 40 ticks
    // per frame; 0xE700 has no ticks and is refused.
    const Case cases[] = {
        {"type 0", Smf(0, 96, {Track(notes)}), true, {}},
        {"type 1, two tracks", Smf(1, 480, {Track(end_of_track), Track(notes)}), true, {}},
        {"timecode division", Smf(0, 0xE728, {Track(notes)}), true, {}},
        {"13 bytes", Head(Smf(0, 96, {}), 13), false, {}, "13 bytes are too few for a MIDI file"},
        {"header chunk alone", Head(Smf(0, 96, {}), 8), false, {}, "8 bytes are too few"},
        {"header without its track", Smf(0, 96, {}, 1), false, {}, "1 tracks do not fit in the 0 bytes"},
        {"65535 tracks, one there", Smf(1, 96, {Track(notes)}, 65535), false, {},
         "65535 tracks do not fit in the 20 bytes"},
        {"second track missing", Smf(1, 96, {Track(notes), Bytes{'M', 'T', 'r'}}, 2), false, {},
         "Track 2 of 2 is missing"},
        {"track length beyond the data", Smf(0, 96, {long_track}), false,
         {"ReadTrack: Track 1 claims 2130706444 bytes, only 12 are there"}},
        {"wrong tag",
         wrong_tag,
         false,
         {"CheckChunkHeader: Expected 'MThd' chunk header, got 'MXhd'",
          "ReadFileHeader: Invalid MIDI chunk header! chunk_size=6"}},
        {"chunk size 7", chunk_size_7, false, {"ReadFileHeader: Invalid MIDI chunk header! chunk_size=7"}},
        {"type 2", Smf(2, 96, {Track(notes)}), false, {"ReadFileHeader: Only type 0/1 MIDI files supported!"}},
        {"no tracks", Smf(1, 96, {}), false, {"ReadFileHeader: Only type 0/1 MIDI files supported!"}},
        {"division 0", Smf(0, 0, {Track(notes)}), false, {"ReadFileHeader: Invalid time division 0x0000"}},
        {"timecode, 0 ticks per frame", Smf(0, 0xE700, {Track(notes)}), false, {"Invalid time division 0xe700"}},
        {"bytes after the end of track", Smf(1, 96, {trailing, Track(notes)}), false,
         {"CheckChunkHeader: Expected 'MTrk' chunk header, got '"}},
        {"track cut short", Smf(0, 96, {short_track}), false,
         {"ReadByte: Unexpected end of file", "ReadChannelEvent: Error while reading channel event parameters"}},
        {"cut inside the timestamp", Smf(0, 96, {Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 1, 0x81}}), false,
         {"ReadByte: Unexpected end of file", "ReadVariableLength: Error while reading variable-length value",
          "ReadEvent: Failed to read event timestamp"}},
        {"cut before the status", Smf(0, 96, {Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 1, 0x00}}), false,
         {"ReadEvent: Failed to read event type"}},
        {"timestamp of five bytes", Smf(0, 96, {Track(Events({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 1, 1}))}), false,
         {"ReadVariableLength: Variable-length value too long: maximum of four bytes",
          "ReadEvent: Failed to read event timestamp"}},
        {"data byte without running status", Smf(0, 96, {Track(Events({0x00, 0x3C, 0x40}))}), false,
         {"ReadEvent: Unknown MIDI event type: 0x0"}},
        {"system common status", Smf(0, 96, {Track(Events({0x00, 0xF2, 0x00, 0x00}))}), false,
         {"ReadEvent: Unknown MIDI event type: 0xf2"}},
        {"SysEx longer than the data", Smf(0, 96, {Track(Events({0x00, 0xF0, 0x83, 0xFF, 0xFF, 0x7F, 0x41}))}),
         false, {"ReadByte: Unexpected end of file", "ReadSysExEvent: Failed to read event"}},
        {"SysEx length too long",
         Smf(0, 96, {Track(Events({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}))}), false,
         {"ReadSysExEvent: Failed to read length of SysEx block"}},
        {"meta longer than the data", Smf(0, 96, {Track(Events({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}))}),
         false,
         {"ReadByte: Unexpected end of file", "ReadByteSequence: Error while reading byte 5",
          "ReadMetaEvent: Failed while reading meta event"}},
        {"meta without its type", Smf(0, 96, {Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 2, 0x00, 0xFF}}), false,
         {"ReadMetaEvent: Failed to read meta event type"}},
        {"meta without its length", Smf(0, 96, {Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0xFF, 0x01}}), false,
         {"ReadMetaEvent: Failed to read length of meta event block"}},
    };
    for (const Case &c : cases)
    {
        std::string messages;
        midi_file_t *file = Load(c.data, &messages);
        EXPECT_EQ(file != nullptr, c.loads) << c.name << "\n" << messages;
        for (const char *m : c.messages)
        {
            EXPECT_NE(messages.find(m), std::string::npos) << c.name << ": missing \"" << m << "\" in\n"
                                                           << messages;
        }
        // Covers accepted files and quiet refusals alike: neither may print anything.
        if (c.messages.empty())
        {
            EXPECT_EQ(messages, "") << c.name;
        }
        if (!c.loads)
        {
            const std::string reason = MIDI_LoadError();
            // The stored reason has to contain the first listed message, the one closest to the
            // cause; the later ones need only be in the output.
            const std::string expected = c.silent_reason ? c.silent_reason : c.messages.front();
            EXPECT_NE(reason.find(expected), std::string::npos) << c.name << ": reason \"" << reason << "\"";
        }
        else
        {
            // A successful load must leave the reason empty, not merely return a file.
            EXPECT_STREQ(MIDI_LoadError(), "") << c.name;
        }
        // Runs for refused rows as well, where file is null, so freeing null has to be harmless.
        MIDI_FreeFile(file);
    }
    MIDI_FreeFile(nullptr);
    // A null buffer is refused even though the given length is not zero.
    EXPECT_EQ(MIDI_LoadFile(nullptr, 100), nullptr);
}

TEST(MidiFile, DecodesEvents)
{
    // Twelve events with the end of track. The delta 81 00 is (1 << 7) + 0 = 128. Data bytes lose
    // their top bit: EF 85 reads as 6F 05, so controller 111 occurs twice, and the pressure byte
    // 90 reads as 0x10 instead of starting a new note. A line with two delta times, such as 00 3E
    // 65, reuses the last status.
    const Bytes events = Events({
        0x00, 0xC3, 0x05,                         // program change, channel 3
        0x10, 0x93, 0x3C, 0x64,                   // note on
        0x00, 0x3E, 0x65,                         // running status: note on
        0x81, 0x00, 0xE3, 0x00, 0x40,             // delta 128: pitch bend
        0x00, 0xB3, 0x6F, 0x01,                   // controller 111
        0x00, 0xB3, 0x74, 0x00, 0x00, 0x75, 0x02, // controllers 116 and 117 (running)
        0x00, 0xB3, 0xEF, 0x85,                   // data bytes with bit 7: 111 and 5
        0x00, 0xD3, 0x90,                         // channel pressure with a status-like byte
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
        0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,
    });
    std::string messages;
    midi_file_t *file = Load(Smf(0, 0x1E0, {Track(events)}), &messages);
    ASSERT_NE(file, nullptr) << messages;
    EXPECT_EQ(MIDI_TimeDivision(file), 0x1E0);
    EXPECT_EQ(file->num_tracks, 1u);
    // Counts every event byte including the end of track, but not the chunk header.
    EXPECT_EQ(file->tracks[0].data_len, events.size());
    // Asserted because the checks below index up to event 11.
    ASSERT_EQ(file->tracks[0].num_events, 12);
    // Both appearances of controller 111 count, the second only after its top bit is removed. The
    // other count comes from controllers 116 and 117.
    EXPECT_EQ(file->loop_controller_count, 2);
    EXPECT_EQ(file->emidi_controller_count, 2);

    struct Expected
    {
        uint32_t delta, type, channel, p1, p2;
    };
    // The status byte arrives split: 0x93 is stored as type 0x90 and channel 3.
    const Expected channel_events[] = {
        {0, 0xC0, 3, 5, 0},     {0x10, 0x90, 3, 0x3C, 0x64}, {0, 0x90, 3, 0x3E, 0x65}, {128, 0xE0, 3, 0x00, 0x40},
        {0, 0xB0, 3, 111, 1},   {0, 0xB0, 3, 116, 0},        {0, 0xB0, 3, 117, 2},     {0, 0xB0, 3, 0x6F, 0x05},
        {0, 0xD0, 3, 0x10, 0},
    };
    for (int i = 0; i < 9; ++i)
    {
        const midi_event_t &e = Event(file, 0, i);
        const Expected &x = channel_events[i];
        EXPECT_EQ(e.delta_time, x.delta) << i;
        EXPECT_EQ(e.event_type, x.type) << i;
        EXPECT_EQ(e.data.channel.channel, x.channel) << i;
        EXPECT_EQ(e.data.channel.param1, x.p1) << i;
        // Program change and channel pressure carry one data byte, so param2 is not compared for
        // them.
        if (x.type != 0xC0 && x.type != 0xD0)
        {
            EXPECT_EQ(e.data.channel.param2, x.p2) << i;
        }
    }

    const midi_event_t &tempo = Event(file, 0, 9);
    EXPECT_EQ(tempo.event_type, 0xFFu);
    EXPECT_EQ(tempo.data.meta.type, 0x51u);
    // The length is asserted first because three bytes are read through the data pointer next.
    ASSERT_EQ(tempo.data.meta.length, 3u);
    // 07 A1 20 is 500000 microseconds per quarter note, or 120 beats a minute.
    EXPECT_EQ(Bytes(tempo.data.meta.data, tempo.data.meta.data + 3), (Bytes{0x07, 0xA1, 0x20}));

    const midi_event_t &sysex = Event(file, 0, 10);
    EXPECT_EQ(sysex.event_type, 0xF0u);
    // The file gives length 5, but 6 bytes are stored because the status F0 is put in front of the
    // data.
    ASSERT_EQ(sysex.data.sysex.length, 6u);
    EXPECT_EQ(Bytes(sysex.data.sysex.data, sysex.data.sysex.data + 6), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(sysex.data.sysex.kind, MIDI_SYSEX_RESET);

    // The end of track is kept.
    const midi_event_t &end = Event(file, 0, 11);
    EXPECT_EQ(end.event_type, 0xFFu);
    EXPECT_EQ(end.data.meta.type, 0x2Fu);
    EXPECT_EQ(end.data.meta.length, 0u);
    MIDI_FreeFile(file);
}

TEST(MidiFile, RunningStatusAndTracks)
{
    // Data bytes after a meta event are read as another meta event of the
    // type the first data byte gives; SysEx sets the running status too.
    // Each track starts without running status; events grow by 100.
    Bytes long_track;
    for (int i = 0; i < 250; ++i)
    {
        // The mask keeps the note number below 128, so it remains a data byte once i passes 127.
        Append(long_track, {0x00, 0x90, static_cast<uint8_t>(i & 0x7F), 0x40});
    }
    // In the first track the bytes 00 03 02 'b' 'c' have no status of their own, so FF is used
    // again: type 3, length 2. In the second, 00 02 7F 00 reuses F0 with length 2 and the data 7F
    // 00.
    const std::vector<Bytes> tracks = {
        Track(Events({0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 0x03, 0x02, 'b', 'c'})),
        Track(Events({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x02, 0x7F, 0x00})),
        Track(Events(long_track)),
    };
    std::string messages;
    midi_file_t *file = Load(Smf(1, 96, tracks), &messages);
    ASSERT_NE(file, nullptr) << messages;
    ASSERT_EQ(file->num_tracks, 3u);

    ASSERT_EQ(file->tracks[0].num_events, 3);
    EXPECT_EQ(Event(file, 0, 1).event_type, 0xFFu);
    EXPECT_EQ(Event(file, 0, 1).data.meta.type, 0x03u);
    EXPECT_EQ(Event(file, 0, 1).data.meta.length, 2u);
    EXPECT_EQ(Bytes(Event(file, 0, 1).data.meta.data, Event(file, 0, 1).data.meta.data + 2), (Bytes{'b', 'c'}));

    ASSERT_EQ(file->tracks[1].num_events, 3);
    const midi_event_t &again = Event(file, 1, 1);
    EXPECT_EQ(again.event_type, 0xF0u);
    EXPECT_EQ(again.data.sysex.length, 3u); // F0, then 7F 00
    // The block does not end in F7, so it is kept as an event but gets no usable kind.
    EXPECT_EQ(again.data.sysex.kind, MIDI_SYSEX_INVALID);

    // The 250 notes and the end of track. A capacity of 100 and then 200 is too small for 251, so
    // the next doubling gives 400.
    EXPECT_EQ(file->tracks[2].num_events, 251);
    EXPECT_EQ(file->tracks[2].num_events_mem, 400); // 100, then doubled
    // Checks that the last note survived the growth: 249 & 0x7F is 121.
    EXPECT_EQ(Event(file, 2, 249).data.channel.param1, 249u & 0x7F);
    MIDI_FreeFile(file);

    // A second track may not use the first one's running status.
    file = Load(Smf(1, 96, {Track(Events({0x00, 0x90, 0x3C, 0x40})), Track(Events({0x00, 0x3C, 0x00}))}),
                &messages);
    // The first track ends properly but its status 90 must not carry over, so the byte 3C is
    // reported as type 0x0. Nothing was returned, so nothing is freed.
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(messages.find("Unknown MIDI event type: 0x0"), std::string::npos) << messages;
}

TEST(MidiFile, SysExKinds)
{
    // channel is compared for rhythm part and part level messages only; in the other rows its 0
    // just fills the field.
    struct Case
    {
        Bytes message; // from F0 or F7 to the end
        midi_sysex_kind_t kind;
        uint32_t channel;
    };
    // For the 41 and 2B messages, address, data and checksum must add up to a multiple of 128. 40
    // 1B 15 00 sums to 0x70, so 10 is right and 11 turns the message into OTHER. The low digit of
    // the part address gives the channel: 1 is channel 0, 3 is channel 2, 0 is channel 9 and B is
    // channel 11. INVALID is about form: no closing F7, a byte with its top bit set inside the
    // message, or a start with F7.
    const Case cases[] = {
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x40, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x01, 0x00, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x01, 0x1A, 0xF7}, MIDI_SYSEX_RHYTHM_PART, 9},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x02, 0x16, 0xF7}, MIDI_SYSEX_RHYTHM_PART, 2},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1B, 0x15, 0x00, 0x10, 0xF7}, MIDI_SYSEX_RHYTHM_PART, 11},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1B, 0x15, 0x00, 0x11, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x19, 0x64, 0x32, 0xF7}, MIDI_SYSEX_PART_LEVEL, 0},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x7F, 0x3D, 0xF7}, MIDI_SYSEX_GS_MASTER_VOLUME, 0},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x04, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}, MIDI_SYSEX_MASTER_VOLUME, 0},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x50, 0xF7}, MIDI_SYSEX_XG_MASTER_VOLUME, 0},
        {{0xF0, 0x43, 0x10, 0x2B, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}, MIDI_SYSEX_RESET, 0},
        {{0xF0, 0x43, 0x10, 0x2B, 0x00, 0x00, 0x04, 0x10, 0x6C, 0xF7}, MIDI_SYSEX_XG_MASTER_VOLUME, 0},
        {{0xF0, 0x43, 0x10, 0x2B, 0x00, 0x00, 0x04, 0x10, 0x6D, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7D, 0x00, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x01, 0x02, 0x03, 0xF7}, MIDI_SYSEX_OTHER, 0},
        {{0xF0, 0x41, 0x90, 0xF7}, MIDI_SYSEX_INVALID, 0},
        {{0xF0, 0x41, 0x10}, MIDI_SYSEX_INVALID, 0},
        {{0xF0}, MIDI_SYSEX_INVALID, 0},
        {{0xF7, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, MIDI_SYSEX_INVALID, 0},
    };
    for (const Case &c : cases)
    {
        // Delta 0, the status, then the number of bytes after it: an 11-byte message gets length
        // 10. One length byte is enough because each message is far shorter than 128 bytes.
        Bytes events = {0x00, c.message[0], static_cast<uint8_t>(c.message.size() - 1)};
        // Skips the status, which is already written. For the message that is F0 alone this adds
        // nothing, and its length is 0.
        events.insert(events.end(), c.message.begin() + 1, c.message.end());
        std::string messages;
        midi_file_t *file = Load(Smf(0, 96, {Track(Events(events))}), &messages);
        ASSERT_NE(file, nullptr) << messages;
        // A reference into the loaded file, so all checks on it must come before MIDI_FreeFile.
        const midi_sysex_event_data_t &sysex = Event(file, 0, 0).data.sysex;
        // The stored block must equal the whole message with its status byte in front, including
        // the invalid ones.
        EXPECT_EQ(Bytes(sysex.data, sysex.data + sysex.length), c.message);
        EXPECT_EQ(sysex.kind, c.kind) << testing::PrintToString(c.message);
        if (c.kind == MIDI_SYSEX_RHYTHM_PART || c.kind == MIDI_SYSEX_PART_LEVEL)
        {
            EXPECT_EQ(sysex.channel, c.channel) << testing::PrintToString(c.message);
        }
        MIDI_FreeFile(file);
    }
}
