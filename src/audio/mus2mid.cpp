// MUS to MIDI conversion.  A MUS score is a stream of events on 16 channels
// (channel 15 is percussion) with delays in ticks of 1/140 second; it becomes
// one MIDI track at 70 ticks per quarter note (140 ticks per second at the
// default tempo), its channels mapped in order of first use with the MIDI
// percussion channel 9 kept for MUS channel 15.  The track is written
// straight into the output stream and its length patched at the end.  A
// score the converter refuses leaves the reason for the caller.

#include "audio/mus2mid.h"

#include <cstdarg>
#include <cstdio>

#include "core/kv_types.h"

namespace
{

enum : uint8_t
{
    MUS_RELEASE_KEY = 0x00,
    MUS_PRESS_KEY = 0x10,
    MUS_PITCH_WHEEL = 0x20,
    MUS_SYSTEM_EVENT = 0x30,
    MUS_CHANGE_CONTROLLER = 0x40,
    MUS_SCORE_END = 0x60,
};

enum : uint8_t
{
    MIDI_RELEASE_KEY = 0x80,
    MIDI_PRESS_KEY = 0x90,
    MIDI_CHANGE_CONTROLLER = 0xB0,
    MIDI_CHANGE_PATCH = 0xC0,
    MIDI_PITCH_WHEEL = 0xE0,
};

constexpr int MUS_PERCUSSION_CHAN = 15;
constexpr int MIDI_PERCUSSION_CHAN = 9;
constexpr long MIDI_TRACK_LENGTH_OFFSET = 18;

// MUS controller number to MIDI controller; entry 0 (instrument) is a
// program change instead.
constexpr uint8_t controller_map[15] = {0x00, 0x20, 0x01, 0x07, 0x0A, 0x0B, 0x5B, 0x5D,
                                        0x40, 0x43, 0x78, 0x7B, 0x7E, 0x7F, 0x79};

constexpr uint8_t midi_header[22] = {
    'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, // header chunk, 6 bytes
    0x00, 0x00,                                 // format 0
    0x00, 0x01,                                 // one track
    0x00, 0x46,                                 // 70 ticks per quarter note
    'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x00, // track chunk, length patched
};

// Kept from one conversion to the next: the last note volume of each MIDI
// channel.  The pending delay is cleared at the start of each conversion.
uint8_t channelvelocities[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                                 127, 127, 127, 127, 127, 127, 127, 127};
uint32_t queuedtime = 0;
uint32_t tracksize = 0;
int channel_map[16];

// Why the last conversion of this thread failed (the native player converts
// on its own thread).
thread_local char convert_error[128];

PRINTF_ATTR(1, 2) int Fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(convert_error, sizeof convert_error, format, args);
    va_end(args);
    return 1;
}

// The header: tag, score length, score start, primary and secondary channel
// counts, instrument count; the instrument list follows it.
constexpr unsigned MUS_HEADER_SIZE = 14;
// The largest delta time a MIDI file holds (four bytes of seven bits).
constexpr uint32_t MAX_DELTA_TIME = 0x0FFFFFFF;

bool WriteByte(uint8_t byte, mem_stream_t *midioutput)
{
    return mem_fwrite(&byte, 1, midioutput) == 1;
}

// Writes status, data1 and data2 after the pending delay.
int WriteEvent3(uint8_t status, uint8_t data1, uint8_t data2, mem_stream_t *midioutput)
{
    if (WriteTime(queuedtime, midioutput) || !WriteByte(status, midioutput) || !WriteByte(data1, midioutput) ||
        !WriteByte(data2, midioutput))
    {
        return 1;
    }
    tracksize += 3;
    return 0;
}

int WriteChangePatch(uint8_t channel, uint8_t patch, mem_stream_t *midioutput)
{
    if (WriteTime(queuedtime, midioutput) || !WriteByte(MIDI_CHANGE_PATCH | channel, midioutput) ||
        !WriteByte(patch & 0x7F, midioutput))
    {
        return 1;
    }
    tracksize += 2;
    return 0;
}

int WriteEndTrack(mem_stream_t *midioutput)
{
    if (WriteTime(queuedtime, midioutput) || !WriteByte(0xFF, midioutput) || !WriteByte(0x2F, midioutput) ||
        !WriteByte(0x00, midioutput))
    {
        return 1;
    }
    tracksize += 3;
    return 0;
}

// The MIDI channel of a MUS channel, allocating the next free one (and
// silencing it) on first use.  -1 when the stream cannot be written.
int GetMIDIChannel(int mus_channel, mem_stream_t *midioutput)
{
    if (mus_channel == MUS_PERCUSSION_CHAN)
    {
        return MIDI_PERCUSSION_CHAN;
    }
    if (channel_map[mus_channel] == -1)
    {
        int highest = -1;
        for (int i = 0; i < 16; ++i)
        {
            if (channel_map[i] > highest)
            {
                highest = channel_map[i];
            }
        }
        int channel = highest + 1;
        if (channel == MIDI_PERCUSSION_CHAN)
        {
            ++channel;
        }
        channel_map[mus_channel] = channel;
        if (WriteChangeController_Valued(static_cast<uint8_t>(channel), 0x7B, 0, midioutput))
        {
            return -1;
        }
    }
    return channel_map[mus_channel];
}

bool ReadMusByte(uint8_t *out, mem_stream_t *musinput)
{
    return mem_fread(out, 1, musinput) == 1;
}

bool ReadMusShort(uint16_t *out, mem_stream_t *musinput)
{
    uint8_t b[2];
    if (mem_fread(b, 2, musinput) != 2)
    {
        return false;
    }
    *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

} // namespace

int WriteTime(uint32_t time, mem_stream_t *midioutput)
{
    // Seven bits per byte, most significant group first.
    uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = time & 0x7F;
        time >>= 7;
    } while (time != 0);

    for (int i = count - 1; i >= 0; --i)
    {
        const uint8_t byte = static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0x00));
        if (!WriteByte(byte, midioutput))
        {
            return 1;
        }
    }
    tracksize += static_cast<uint32_t>(count);
    queuedtime = 0;
    return 0;
}

int WriteChangeController_Valued(uint8_t channel, uint8_t control, uint8_t value, mem_stream_t *midioutput)
{
    if (value & 0x80)
    {
        value = 0x7F;
    }
    return WriteEvent3(static_cast<uint8_t>(MIDI_CHANGE_CONTROLLER | channel), control & 0x7F, value, midioutput);
}

const char *mus2mid_error(void)
{
    return convert_error;
}

int mus2mid(mem_stream_t *musinput, mem_stream_t *midioutput)
{
    for (int &entry : channel_map)
    {
        entry = -1;
    }
    tracksize = 0;
    queuedtime = 0;
    convert_error[0] = '\0';

    if (!musinput || !midioutput || musinput->mode != MEM_STREAM_READ)
    {
        return Fail("no score to read");
    }

    uint8_t tag[4];
    uint16_t score_length, score_start, primary, secondary, instruments;
    if (mem_fread(tag, 4, musinput) != 4 || !ReadMusShort(&score_length, musinput) ||
        !ReadMusShort(&score_start, musinput) || !ReadMusShort(&primary, musinput) ||
        !ReadMusShort(&secondary, musinput) || !ReadMusShort(&instruments, musinput))
    {
        return Fail("header cut short (%zu bytes)", static_cast<size_t>(musinput->length));
    }
    if (score_start > musinput->length || mem_fseek(musinput, score_start, SEEK_SET) != 0)
    {
        return Fail("score start %u lies beyond the %zu bytes of data", score_start,
                    static_cast<size_t>(musinput->length));
    }
    // The instrument list (two bytes an entry) lies between the header and
    // the score.
    if (MUS_HEADER_SIZE + 2u * instruments > score_start)
    {
        return Fail("%u instruments do not fit before the score at byte %u", instruments, score_start);
    }

    if (mem_fwrite(midi_header, sizeof(midi_header), midioutput) != static_cast<long>(sizeof(midi_header)))
    {
        return Fail("output cannot be written");
    }

    for (;;)
    {
        uint8_t descriptor;
        if (!ReadMusByte(&descriptor, musinput))
        {
            return Fail("score ends without its end event");
        }
        const int channel = GetMIDIChannel(descriptor & 0x0F, midioutput);
        if (channel < 0)
        {
            return Fail("output cannot be written");
        }
        const uint8_t ch = static_cast<uint8_t>(channel);

        uint8_t key, value, controller;
        bool cut = false, unwritten = false;
        switch (descriptor & 0x70)
        {
            case MUS_RELEASE_KEY:
                cut = !ReadMusByte(&key, musinput);
                unwritten = !cut && WriteEvent3(MIDI_RELEASE_KEY | ch, key & 0x7F, 0, midioutput);
                break;

            case MUS_PRESS_KEY:
                cut = !ReadMusByte(&key, musinput);
                if (!cut && (key & 0x80))
                {
                    cut = !ReadMusByte(&value, musinput);
                    if (!cut)
                    {
                        channelvelocities[ch] = value & 0x7F;
                    }
                }
                unwritten = !cut && WriteEvent3(MIDI_PRESS_KEY | ch, key & 0x7F, channelvelocities[ch], midioutput);
                break;

            case MUS_PITCH_WHEEL:
                // The 8-bit MUS bend times 64 as a 14-bit MIDI bend.
                cut = !ReadMusByte(&value, musinput);
                unwritten = !cut && WriteEvent3(MIDI_PITCH_WHEEL | ch, static_cast<uint8_t>((value & 1) << 6),
                                                value >> 1, midioutput);
                break;

            case MUS_SYSTEM_EVENT:
                cut = !ReadMusByte(&controller, musinput);
                if (!cut && (controller < 10 || controller > 14))
                {
                    return Fail("unknown system event %u", controller);
                }
                unwritten = !cut && WriteChangeController_Valued(ch, controller_map[controller], 0, midioutput);
                break;

            case MUS_CHANGE_CONTROLLER:
                cut = !ReadMusByte(&controller, musinput) || !ReadMusByte(&value, musinput);
                if (!cut && controller > 9)
                {
                    return Fail("unknown controller %u", controller);
                }
                if (!cut)
                {
                    unwritten = controller == 0 ? WriteChangePatch(ch, value, midioutput)
                                                : WriteChangeController_Valued(ch, controller_map[controller], value,
                                                                               midioutput);
                }
                break;

            case MUS_SCORE_END:
            {
                if (WriteEndTrack(midioutput) || mem_fseek(midioutput, MIDI_TRACK_LENGTH_OFFSET, SEEK_SET) != 0)
                {
                    return Fail("output cannot be written");
                }
                const uint8_t length[4] = {static_cast<uint8_t>(tracksize >> 24), static_cast<uint8_t>(tracksize >> 16),
                                           static_cast<uint8_t>(tracksize >> 8), static_cast<uint8_t>(tracksize)};
                return mem_fwrite(length, 4, midioutput) == 4 ? 0 : Fail("output cannot be written");
            }

            default: // measure end and the unused type
                return Fail("unknown event type %u", (descriptor >> 4) & 7u);
        }
        if (cut)
        {
            return Fail("score ends inside an event");
        }
        if (unwritten)
        {
            return Fail("output cannot be written");
        }

        if (descriptor & 0x80)
        {
            // The delay: seven bits per byte, most significant first, bit 7
            // set while more bytes follow.  The pending time must fit the
            // four bytes of a MIDI delta time.
            uint64_t delay = 0;
            uint8_t b;
            do
            {
                if (!ReadMusByte(&b, musinput))
                {
                    return Fail("score ends inside a delay");
                }
                delay = (delay << 7) + (b & 0x7Fu);
                if (queuedtime + delay > MAX_DELTA_TIME)
                {
                    return Fail("a delay of more than %u ticks", MAX_DELTA_TIME);
                }
            } while (b & 0x80);
            queuedtime += static_cast<uint32_t>(delay);
        }
    }
}
