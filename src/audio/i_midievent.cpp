// What the native MIDI player sends for each song event: the plain
// processor that plays only notes, programs and a few controllers, the
// standard one with loop markers, EMIDI, filtered controllers and (at the
// full level) SysEx, the device reset, the capital-tone fallback of invalid
// instruments, and the volume messages that apply the module's volume.
// Every data byte is masked to seven bits before it indexes a table or
// leaves as part of a message, so a damaged song never sends a status byte.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/i_midimusic.h"
#include "core/i_system.h"

namespace midi_native
{

namespace
{

// ResetDevice picks one of these three messages by midi_reset_type and sends it as it stands. The
// array size serves as both the message length and the length of the automatic wait, so the arrays
// must hold exactly the bytes to send.
constexpr uint8_t gm_system_on[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t gs_reset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t xg_system_on[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

typedef std::array<std::array<uint8_t, 128>, 128> preset_table_t;

// The sound canvas's variation tones: for each bank MSB, the programs that
// exist there; the table entry is the MSB itself where a tone exists.
constexpr preset_table_t MakePresets()
{
    // Value initialisation makes every entry 0, which stands for no tone. The loop below only
    // fills in the tones that exist.
    preset_table_t t{};
    struct Bank
    {
        uint8_t msb;
        // The list has a fixed size and its unused slots are 0, which is also a valid program
        // number. The count keeps those slots from being entered as program 0, so it must match
        // the list when a tone is added or removed.
        uint8_t count;
        uint8_t programs[40];
    };
    constexpr Bank banks[] = {
        {1, 16, {38, 57, 60, 80, 81, 98, 102, 104, 120, 121, 122, 123, 124, 125, 126, 127}},
        {2, 8, {102, 120, 122, 123, 124, 125, 126, 127}},
        {3, 6, {122, 123, 124, 125, 126, 127}},
        {4, 4, {122, 124, 125, 126}},
        {5, 4, {122, 124, 125, 126}},
        {6, 1, {125}},
        {7, 1, {125}},
        {8, 37, {0,  1,  2,  3,  4,  5,  6,  11, 12, 14, 16, 17,  19,  21,  24,  25,  26,  27,  28,
                 30, 31, 38, 39, 40, 48, 50, 61, 62, 63, 80, 81, 107, 115, 116, 117, 118, 125}},
        {9, 3, {14, 118, 125}},
        {16, 12, {0, 4, 5, 6, 16, 19, 24, 25, 28, 39, 62, 63}},
        {24, 2, {4, 6}},
        {32, 4, {16, 17, 24, 52}},
    };
    for (const Bank &b : banks)
    {
        for (int i = 0; i < b.count; ++i)
        {
            t[b.msb][b.programs[i]] = b.msb;
        }
    }
    return t;
}

constexpr preset_table_t presets = MakePresets();

constexpr std::array<uint8_t, 128> MakeDrums()
{
    std::array<uint8_t, 128> d{};
    // Each existing drum set maps to its own number and the other entries stay 0.
    // SendProgramChange therefore tests for a set by comparing the entry with its index.
    for (uint8_t set : {8, 16, 24, 25, 32, 40, 48, 56})
    {
        d[set] = set;
    }
    return d;
}

constexpr std::array<uint8_t, 128> drums = MakeDrums();

// Applies the module's volume to one value. The product is rounded to the nearest integer and then
// capped, so 100 at a factor of 0.5 gives 50, and 100 at a factor of 2 gives 127 when the limit is
// 127. Callers that keep the volume store the unscaled value, not this result.
unsigned Scaled(unsigned value, unsigned limit)
{
    return std::min(limit, static_cast<unsigned>(std::lround(static_cast<float>(value) * volume_factor)));
}

// A byte of a SysEx message, 0 past its end.
unsigned SysExByte(const midi_event_t *event, unsigned i)
{
    return i < event->data.sysex.length ? event->data.sysex.data[i] : 0;
}

// Sends a three-byte message without touching channel_used. Callers that act for the song mark the
// channel themselves, while RestoreVolumes relies on it staying unmarked.
void Send3(unsigned status, unsigned a, unsigned b)
{
    const uint8_t msg[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(a & 0x7F),
                            static_cast<uint8_t>(b & 0x7F)};
    SendMessage(msg, 3);
}

// The event's channel, first and second data byte, masked.
unsigned Channel(const midi_event_t *e)
{
    return e->data.channel.channel & 0x0F;
}
unsigned Param1(const midi_event_t *e)
{
    return e->data.channel.param1 & 0x7F;
}
unsigned Param2(const midi_event_t *e)
{
    return e->data.channel.param2 & 0x7F;
}

// Deselects the registered parameter by setting both halves of its number to 127. Data entry
// (controllers 6 and 38) is still forwarded after a filtered parameter number, and without this it
// would change whichever parameter was selected before.
void SendNullRpn(unsigned channel)
{
    Send3(0xB0 | channel, 100, 127);
    Send3(0xB0 | channel, 101, 127);
    channel_used[channel] = 1;
}

void TempoChange(const midi_event_t *event)
{
    // A short event has no tempo, and a tempo of 0 would play every
    // following event at once: both are ignored.
    if (event->data.meta.length < 3)
    {
        return;
    }
    const uint8_t *d = event->data.meta.data;
    const uint32_t tempo = (static_cast<uint32_t>(d[0]) << 16) | (static_cast<uint32_t>(d[1]) << 8) | d[2];
    if (tempo == 0)
    {
        return;
    }
    us_per_beat = tempo;
    if (ticks_per_beat)
    {
        // The timer is set to the time the elapsed ticks would have taken at the new tempo, so
        // that later ticks can be timed with the one current tempo. With 960 ticks elapsed, 480
        // ticks per beat and 500000 us per beat this is 1000000 us. The product is formed in 64
        // bits because it can exceed 32, and a division of 0 ticks per beat is skipped.
        RestartTimer(static_cast<int64_t>(static_cast<uint64_t>(song.elapsed) * us_per_beat / ticks_per_beat));
    }
}

void LoopMarker(const midi_event_t *event)
{
    const uint32_t length = event->data.meta.length;
    const uint8_t *d = event->data.meta.data;
    // The length is compared first, so memcmp reads no further than the text, which needs no
    // terminator. The match is exact and case-sensitive.
    if (length == 9 && !std::memcmp(d, "loopStart", 9))
    {
        SetLoopPoint();
        song.loop_start_seen = 1;
    }
    else if (length == 7 && !std::memcmp(d, "loopEnd", 7) && song.loop_start_seen)
    {
        song.loop_end_hit = 1;
    }
}

// Handles the meta events both processors share. The plain processor passes markers as false, so
// loop markers take effect only in the standard one.
void MetaEvent(const midi_event_t *event, native_track_t *track, bool markers)
{
    switch (event->data.meta.type)
    {
        case MIDI_META_END_OF_TRACK:
            track->end_of_track = 1;
            break;
        case MIDI_META_SET_TEMPO:
            TempoChange(event);
            break;
        case 0x06:
            if (markers)
            {
                LoopMarker(event);
            }
            break;
        default:
            break;
    }
}

// Runs the EMIDI loop controllers: 116 and 117 loop a single track, 118 and 119 the whole song.
// Both kinds share one counter per track, where -1 repeats without end and 0 means no repeats are
// left.
void EmidiLoop(unsigned number, unsigned value, native_track_t *track)
{
    switch (number)
    {
        case 116:
            // The value counts the jumps back, not the times played. A value of 2 lets controller
            // 117 jump twice, taking the counter from 2 to 1 to 0, and pass the third time, so the
            // section is heard three times. A value of 0 becomes -1, which is not counted down.
            track->emidi_loop_count = value ? static_cast<int>(value) : -1;
            track->cursor.loop_position = track->cursor.position;
            break;
        case 117:
            if (value == 127 && track->emidi_loop_count != 0)
            {
                track->cursor.position = track->cursor.loop_position;
                if (track->emidi_loop_count > 0)
                {
                    --track->emidi_loop_count;
                }
            }
            break;
        case 118:
        {
            const int count = value ? static_cast<int>(value) : -1;
            for (uint32_t i = 0; i < song.num_tracks; ++i)
            {
                song.tracks[i].emidi_loop_count = count;
            }
            SetLoopPoint();
            break;
        }
        case 119:
            if (value != 127)
            {
                break;
            }
            // Each track with repeats left goes back to its saved position, end flag and elapsed
            // time; a track whose counter is 0 plays on. The song clock and timer are set back
            // inside the loop, so they stay untouched when no track has repeats left.
            for (uint32_t i = 0; i < song.num_tracks; ++i)
            {
                native_track_t *t = &song.tracks[i];
                if (t->emidi_loop_count == 0)
                {
                    continue;
                }
                t->cursor.position = t->cursor.loop_position;
                t->end_of_track = t->saved_end_of_track;
                t->elapsed = t->saved_elapsed;
                song.elapsed = song.loop_start;
                if (ticks_per_beat)
                {
                    RestartTimer(
                        static_cast<int64_t>(static_cast<uint64_t>(song.loop_start) * us_per_beat / ticks_per_beat));
                }
                if (t->emidi_loop_count > 0)
                {
                    --t->emidi_loop_count;
                }
            }
            break;
        default:
            break;
    }
}

// Filters and rewrites the controllers of a designated track. Numbers without a case of their own
// are forwarded only at the full level, so a controller that must be held back at that level needs
// its own case.
void StandardController(const midi_event_t *event, native_track_t *track, bool full)
{
    const unsigned channel = Channel(event);
    const unsigned number = Param1(event);
    const unsigned value = Param2(event);
    switch (number)
    {
        case 0:
            if (allow_bank_select)
            {
                if (midi_ctf)
                {
                    // The bank is remembered as the song asked for it and sent unchanged. Whether
                    // the tone exists can only be judged once the program is known, so
                    // SendProgramChange makes the correction.
                    bank_msb[channel] = static_cast<uint8_t>(value);
                }
                SendControl(channel, 0, value);
            }
            else
            {
                SendControl(channel, 0, 0);
            }
            break;
        case 1:
        case 6:
        case 10:
        case 11:
        case 38:
        case 64:
        case 67:
        case 91:
        case 93:
        case 126:
            SendControl(channel, number, value);
            break;
        case 7:
            // A track with emidi_volume set takes its volume from controller 113 and ignores
            // controller 7; other tracks do the reverse. Controller 112 and ordinary program
            // changes are divided the same way by emidi_program.
            if (!track->emidi_volume)
            {
                SendVolumeMsg(event);
            }
            break;
        case 32:
            // With the fallback on, a nonzero bank LSB is replaced by 0. When bank selection is
            // not allowed, 0 is sent as well, but without the debug message.
            if (allow_bank_select && midi_ctf && value != 0)
            {
                I_Printf(PRINT_DEBUG, "midifallback: ch=%d [lsb=%d] to [lsb=%d]", channel, value, 0);
                SendControl(channel, 32, 0);
            }
            else
            {
                SendControl(channel, 32, allow_bank_select ? value : 0);
            }
            break;
        case 39:
        case 110:
        case 114:
        case 115:
            // These are dropped at both levels; without the cases the default would forward them
            // at the full level.
            break;
        case 98:
        case 99:
            if (full)
            {
                SendControl(channel, number, value);
            }
            else
            {
                // Below the full level a non-registered parameter is not merely dropped: the null
                // parameter is selected in its place, so that the data entry that follows has no
                // target.
                SendNullRpn(channel);
            }
            break;
        case 100:
            // Below the full level only parameter numbers 0 to 2 (pitch bend range, fine tuning
            // and coarse tuning) and the null value 127 pass. Controller 101, the upper half of
            // the number, accordingly passes only 0 and 127.
            if (full || value <= 2 || value == 127)
            {
                SendControl(channel, number, value);
            }
            else
            {
                SendNullRpn(channel);
            }
            break;
        case 101:
            if (full || value == 0 || value == 127)
            {
                SendControl(channel, number, value);
            }
            else
            {
                SendNullRpn(channel);
            }
            break;
        case 111:
            if (song.ctrl111_loop)
            {
                SetLoopPoint();
            }
            break;
        case 112:
            if (track->emidi_program)
            {
                SendProgramChange(channel, value);
            }
            break;
        case 113:
            if (track->emidi_volume)
            {
                SendVolumeMsg(event);
            }
            break;
        case 116:
        case 117:
        case 118:
        case 119:
            EmidiLoop(number, value, track);
            break;
        case 120:
        case 121:
        case 123:
        case 127:
            // The song's value is replaced by 0 for these channel mode messages. Controller 126 is
            // forwarded with its value above, because there the value is a number of channels.
            SendControl(channel, number, 0);
            break;
        case 124:
        case 125:
            if (full)
            {
                SendControl(channel, number, 0);
            }
            break;
        default:
            if (full)
            {
                SendControl(channel, number, value);
            }
            break;
    }
}

// Runs only at the full level. It keeps the fallback state and the stored volumes in step with
// what the song's SysEx messages tell the device, and replaces volume messages with scaled ones
// where the module's volume has to be applied.
void SysExEvent(const midi_event_t *event)
{
    const midi_sysex_event_data_t *x = &event->data.sysex;
    const unsigned channel = x->channel & 0x0F;
    switch (x->kind)
    {
        case MIDI_SYSEX_RESET:
            if (midi_ctf)
            {
                // A reset returns the device to its default banks and to drums on channel 10
                // (index 9), so the fallback state has to follow or later program changes would be
                // judged by the old banks.
                std::memset(bank_msb, 0, sizeof bank_msb);
                std::memset(drum_map, 0, sizeof drum_map);
                drum_map[9] = 1;
            }
            SendMessage(x->data, x->length);
            // The volumes must come after the reset message, which would otherwise undo them.
            RestoreVolumes();
            std::memset(channel_used, 0, sizeof channel_used);
            break;
        case MIDI_SYSEX_MASTER_VOLUME:
            if (midi_sysex_volume)
            {
                // Byte 6 holds the upper and byte 5 the lower seven bits of the volume: 127 and
                // 127 give 16383, 64 and 0 give 8192. The masks drop the top bit of each byte, and
                // a byte missing from a short message counts as 0.
                SendMasterVolumeMsg(((SysExByte(event, 6) * 128) & 0x3F80) | (SysExByte(event, 5) & 0x7F));
            }
            else
            {
                SendMessage(x->data, x->length);
            }
            break;
        case MIDI_SYSEX_GS_MASTER_VOLUME:
        case MIDI_SYSEX_XG_MASTER_VOLUME:
            if (midi_sysex_volume)
            {
                // These messages carry a single seven-bit volume, at a different offset in each
                // format. It becomes the upper half of the 14-bit value, so 127 gives 16256.
                const unsigned at = x->kind == MIDI_SYSEX_GS_MASTER_VOLUME ? 8 : 7;
                SendMasterVolumeMsg((SysExByte(event, at) * 128) & 0x3F80);
            }
            else
            {
                SendMessage(x->data, x->length);
            }
            break;
        case MIDI_SYSEX_RHYTHM_PART:
            if (midi_ctf)
            {
                // Any nonzero value makes SendProgramChange treat the channel as drums, and 0
                // turns it back into a melodic one.
                drum_map[channel] = static_cast<uint8_t>(SysExByte(event, 8));
            }
            SendMessage(x->data, x->length);
            break;
        case MIDI_SYSEX_PART_LEVEL:
            if (midi_sysex_volume)
            {
                SendMessage(x->data, x->length);
            }
            else
            {
                // When the module's volume is applied per channel, the part level is sent as a
                // scaled controller 7 instead. A level of 100 at a factor of 0.5 sends 50, while
                // channel_volume keeps 100.
                const unsigned level = SysExByte(event, 8) & 0x7F;
                Send3(0xB0 | channel, 7, Scaled(level, 127));
                channel_volume[channel] = static_cast<uint8_t>(level);
            }
            channel_used[channel] = 1;
            break;
        case MIDI_SYSEX_OTHER:
            SendMessage(x->data, x->length);
            break;
        default:
            break;
    }
}

// Waits the time the bytes take at the MIDI rate, when waits are automatic.
void AutoWait(unsigned bytes)
{
    if (midi_reset_delay == -1)
    {
        // MIDI runs at 31250 bits per second with ten bits to a byte, which is 320 us per byte; 96
        // bytes take 30720 us.
        SleepMicroseconds(320ull * bytes);
    }
}

} // namespace

void SendControl(unsigned channel, unsigned number, unsigned value)
{
    Send3(0xB0 | (channel & 0x0F), number, value);
    channel_used[channel & 0x0F] = 1;
}

// Sends a program change, first replacing a drum set or bank variation that the tables do not list
// when midi_ctf is on. A drum channel changes its program number, while a melodic channel keeps
// the program and changes its bank.
void SendProgramChange(unsigned channel, unsigned program)
{
    channel &= 0x0F;
    program &= 0x7F;
    if (midi_ctf && drum_map[channel])
    {
        if (program != 0 && drums[program] != program)
        {
            // Rounding down to a multiple of 8 finds the base set of the group: 26 becomes 24 and
            // 57 becomes 56. Where that set is not listed either the entry is 0, so 70 becomes 64
            // and then 0.
            const unsigned fallback = drums[program & ~7u];
            I_Printf(PRINT_DEBUG, "midifallback: ch=%d (drums) [pc=%d] to [pc=%d]", channel, program, fallback);
            program = fallback;
        }
    }
    else if (midi_ctf)
    {
        const unsigned m = bank_msb[channel] & 0x7F;
        if (m != 0 && presets[m][program] != m)
        {
            // The fallback tries the bank rounded down to a multiple of 8, then bank 0. Bank 9
            // with program 0 goes to bank 8, which has that tone; bank 9 with program 7 goes to
            // bank 0. Banks above 63 and programs above 119 go straight to bank 0.
            const unsigned fallback = m <= 63 && program <= 119 ? presets[m & ~7u][program] : 0;
            I_Printf(PRINT_DEBUG, "midifallback: ch=%d pc=%d [msb=%d] to [msb=%d]", channel, program, m, fallback);
            // The bank must go out before the program change, because a device applies a bank
            // selection at the next program change. bank_msb keeps the bank the song asked for, so
            // the next program is again looked up in that one.
            Send3(0xB0 | channel, 0, fallback);
        }
    }
    const uint8_t msg[2] = {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)};
    SendMessage(msg, 2);
    channel_used[channel] = 1;
}

// Reads only the channel and the value and always sends controller 7, so it serves controller 113
// as well. With midi_sysex_volume set the module's volume goes through the master volume message,
// and scaling here too would apply it twice.
void SendVolumeMsg(const midi_event_t *event)
{
    const unsigned channel = Channel(event);
    const unsigned volume = Param2(event);
    if (midi_sysex_volume)
    {
        Send3(0xB0 | channel, 7, volume);
    }
    else
    {
        Send3(0xB0 | channel, 7, Scaled(volume, 127));
        channel_volume[channel] = static_cast<uint8_t>(volume);
    }
    channel_used[channel] = 1;
}

void SendMasterVolumeMsg(unsigned volume)
{
    // The 14-bit result is split into two seven-bit bytes, low one first. Full volume at a factor
    // of 0.5 is 8191.5, rounded to 8192, and is sent as 0 and 64. master_volume keeps the unscaled
    // 16383.
    const unsigned value = Scaled(volume, 16383);
    const uint8_t msg[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, static_cast<uint8_t>(value & 0x7F),
                            static_cast<uint8_t>(value >> 7), 0xF7};
    SendMessage(msg, 8);
    master_volume = static_cast<uint16_t>(volume);
}

// The event type supplies the upper half of the status byte. Two data bytes are sent in each case,
// so messages with one, such as program changes and channel aftertouch, must not come through
// here.
void SendChannelMsg(const midi_event_t *event)
{
    const unsigned channel = Channel(event);
    Send3(event->event_type | channel, Param1(event), Param2(event));
    channel_used[channel] = 1;
}

// Sets the default volumes with the current volume_factor, through the master volume or through
// controller 7 at 100 on all 16 channels. channel_used is left alone.
void RestoreVolumes(void)
{
    if (midi_sysex_volume)
    {
        SendMasterVolumeMsg(16383);
        return;
    }
    for (unsigned c = 0; c < 16; ++c)
    {
        Send3(0xB0 | c, 7, Scaled(100, 127));
        channel_volume[c] = 100;
    }
}

// Plays each track whether or not it is designated, and ignores SysEx and aftertouch. Bank
// selections are sent as 0 and the song's bank is not recorded for the fallback.
void ProcessEvent_Vanilla(const midi_event_t *event, native_track_t *track)
{
    switch (event->event_type)
    {
        case MIDI_EVENT_NOTE_OFF:
        case MIDI_EVENT_NOTE_ON:
        case MIDI_EVENT_PITCH_BEND:
            SendChannelMsg(event);
            break;
        case MIDI_EVENT_CONTROLLER:
        {
            const unsigned channel = Channel(event);
            const unsigned number = Param1(event);
            switch (number)
            {
                case 0:
                case 32:
                case 120:
                case 121:
                case 123:
                    SendControl(channel, number, 0);
                    break;
                case 1:
                case 10:
                case 11:
                case 64:
                case 67:
                case 91:
                case 93:
                    SendControl(channel, number, Param2(event));
                    break;
                case 7:
                    SendVolumeMsg(event);
                    break;
                default:
                    break;
            }
            break;
        }
        case MIDI_EVENT_PROGRAM_CHANGE:
            SendProgramChange(Channel(event), Param1(event));
            break;
        case MIDI_EVENT_META:
            MetaEvent(event, track, false);
            break;
        default:
            break;
    }
}

void ProcessEvent_Standard(const midi_event_t *event, native_track_t *track)
{
    const bool full = midi_complevel >= 2;
    // Meta and SysEx events are handled before the designation test, so a track that is not
    // designated can still change the tempo, set loop markers and reach its end.
    if (event->event_type == MIDI_EVENT_META)
    {
        MetaEvent(event, track, true);
        return;
    }
    if (event->event_type == MIDI_EVENT_SYSEX)
    {
        if (full)
        {
            SysExEvent(event);
        }
        return;
    }
    if (event->event_type == MIDI_EVENT_SYSEX_SPLIT || !track->designated)
    {
        return;
    }
    switch (event->event_type)
    {
        case MIDI_EVENT_NOTE_OFF:
        case MIDI_EVENT_NOTE_ON:
        case MIDI_EVENT_PITCH_BEND:
            SendChannelMsg(event);
            break;
        case MIDI_EVENT_AFTERTOUCH:
            if (full)
            {
                SendChannelMsg(event);
            }
            break;
        case MIDI_EVENT_CHAN_AFTERTOUCH:
            if (full)
            {
                const unsigned channel = Channel(event);
                const uint8_t msg[2] = {static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(Param1(event))};
                SendMessage(msg, 2);
                channel_used[channel] = 1;
            }
            break;
        case MIDI_EVENT_PROGRAM_CHANGE:
            if (!track->emidi_program)
            {
                SendProgramChange(Channel(event), Param1(event));
            }
            break;
        case MIDI_EVENT_CONTROLLER:
            StandardController(event, track, full);
            break;
        default:
            break;
    }
}

// Brings the device to a known state: the reset itself, then pitch bend range, then volumes, with
// waits between so the device can keep up. A midi_reset_delay of -1 waits by the bytes sent, a
// positive one waits that many milliseconds once at the end, and 0 does not wait.
void ResetDevice(void)
{
    AutoWait(96);
    if (midi_ctf)
    {
        std::memset(bank_msb, 0, sizeof bank_msb);
        std::memset(drum_map, 0, sizeof drum_map);
        drum_map[9] = 1;
    }
    switch (midi_reset_type)
    {
        case 0:
            for (unsigned c = 0; c < 16; ++c)
            {
                SendControl(c, 121, 0);
                SendControl(c, 10, 64);
                SendControl(c, 0, 0);
                SendControl(c, 32, 0);
                SendProgramChange(c, 0);
                SendControl(c, 91, 40);
                SendControl(c, 93, 0);
            }
            // Each channel took six controllers of three bytes and a program change of two: 20
            // bytes, or 320 for 16 channels.
            AutoWait(320);
            break;
        case 1:
            SendMessage(gm_system_on, sizeof gm_system_on);
            AutoWait(sizeof gm_system_on);
            break;
        case 2:
            SendMessage(gs_reset, sizeof gs_reset);
            AutoWait(sizeof gs_reset);
            break;
        default:
            SendMessage(xg_system_on, sizeof xg_system_on);
            AutoWait(sizeof xg_system_on);
            break;
    }
    if (midi_reset_type != 0 && midi_reset_delay == -1)
    {
        // A SysEx reset needs time to be carried out, beyond the time its bytes take to arrive,
        // before the device is ready for more messages.
        SleepMicroseconds(60000);
    }
    for (unsigned c = 0; c < 16; ++c)
    {
        // Registered parameter 0, the pitch bend range, is selected, set to 2 semitones and 0
        // cents, and deselected again so that stray data entry cannot alter it. The order matters,
        // as data entry acts on the parameter selected at that moment. This makes 18 bytes per
        // channel, 288 in all.
        SendControl(c, 100, 0);
        SendControl(c, 101, 0);
        SendControl(c, 6, 2);
        SendControl(c, 38, 0);
        SendControl(c, 100, 127);
        SendControl(c, 101, 127);
    }
    AutoWait(288);
    if (midi_state == MIDI_STATE_STARTUP || midi_reset_type == 0)
    {
        if (midi_state != MIDI_STATE_STARTUP)
        {
            // The factor has to be set before RestoreVolumes, which scales by it. Outside startup
            // the device is thus left at the plain default volumes, while startup keeps the
            // current factor.
            volume_factor = 1.0f;
        }
        RestoreVolumes();
        AutoWait(48);
    }
    if (midi_reset_delay > 0)
    {
        SleepMicroseconds(static_cast<uint64_t>(midi_reset_delay) * 1000);
    }
    // The SendControl calls above have marked all 16 channels as used, so the flags are cleared
    // last, leaving only channels touched from here on marked.
    std::memset(channel_used, 0, sizeof channel_used);
}

} // namespace midi_native
