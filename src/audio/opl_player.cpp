// The FM music player.  Each track of the song has a cursor and one pending
// driver callback that plays its next event and schedules the one after;
// tempo changes rescale the pending callbacks.  Notes take voices from the
// free list (lower chips first, so higher chips sleep while few notes
// sound), or steal one when none is free.  Channel records use the score
// numbering of the game's own music: the percussion channel 9 is record 15
// and channel 15 is record 9.  Data bytes index the tables only through a
// 7-bit mask, whatever the reader let through.

#include "audio/opl_player.h"

#include <cstdlib>

#include "audio/opl3_frequency.h"
#include "audio/opl_driver.h"
#include "core/i_system.h"

// OPL_InitVoices fixes each voice's chip and bank from this mode, and GetFreeVoice divides by the
// matching 18 or 9, so a change of mode needs the voices laid out again.
int opl_opl3mode;
int num_opl_voices;
int opl_stereo_correct;
const genmidi_instr_t *main_instrs;
const genmidi_instr_t *percussion_instrs;
opl_voice_t voices[OPL_NUM_VOICES_MAX];
// Each voice that OPL_InitVoices lays out is in exactly one of the two lists. Order matters in
// both: the free list is searched from the front and refilled at the end, and ReplaceExistingVoice
// lets later entries of the allocated list win ties.
opl_voice_t *voice_free_list[OPL_NUM_VOICES_MAX];
opl_voice_t *voice_alloced_list[OPL_NUM_VOICES_MAX];
int voice_free_num;
int voice_alloced_num;

namespace
{

// Row 0 holds the modulator offsets and row 1 the carrier offsets, by channel within a bank. A
// carrier lies three above its modulator: channel 3 uses 0x08 and 0x0B.
constexpr int voice_operators[2][9] = {
    {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12},
    {0x03, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x13, 0x14, 0x15},
};

// Maps a 7-bit volume to a 7-bit loudness and lifts the middle of the range: 64 becomes 89, 100
// becomes 114, while 0 and 127 stay put. SetVoiceVolume applies it to the channel's and the note's
// volume alike.
constexpr unsigned int volume_mapping_table[128] = {
    0,   1,   3,   5,   6,   8,   10,  11,  13,  14,  16,  17,  19,  20,  22,  23,  25,  26,  27,  29,  30,  32,
    33,  34,  36,  37,  39,  41,  43,  45,  47,  49,  50,  52,  54,  55,  57,  59,  60,  61,  63,  64,  66,  67,
    68,  69,  71,  72,  73,  74,  75,  76,  77,  79,  80,  81,  82,  83,  84,  84,  85,  86,  87,  88,  89,  90,
    91,  92,  92,  93,  94,  95,  96,  96,  97,  98,  99,  99,  100, 101, 101, 102, 103, 103, 104, 105, 105, 106,
    107, 107, 108, 109, 109, 110, 110, 111, 112, 112, 113, 113, 114, 114, 115, 115, 116, 117, 117, 118, 118, 119,
    119, 120, 120, 121, 121, 122, 122, 123, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127,
};

// The wait between the end of the last track and the next pass of a looping song. As it is not 0,
// the clock moves on between passes even if the tracks have no length.
constexpr uint64_t RESTART_DELAY_US = 5000;

opl_channel_t opl_channels[OPL_NUM_CHANNELS];

const midi_file_t *midifile;
// Null while no song is loaded, which is how OPL_StartSong knows whether to stop one first.
midi_cursor_t **tracks;
unsigned int num_tracks;
// Tracks that have not yet reached their end-of-track event; the one that brings this to 0
// restarts a looping song.
unsigned int running_tracks;
bool song_looping;
unsigned int ticks_per_beat;
unsigned int us_per_beat;
int current_music_volume = 127;
int start_music_volume = 127;

void SetCallback(uint64_t us, opl_callback_t callback, void *data)
{
    if (driver)
    {
        driver->SetCallback(us, callback, data);
    }
}

// Register writes of a voice go to its chip and register bank.
void WriteVoice(const opl_voice_t *voice, int reg, int value)
{
    // The array value carries both parts: 768 is 1 * 512 + 256, so a write to 0xB0 goes to chip 1
    // as register 0x1B0.
    OPL_WriteRegister(voice->array / 512, reg | (voice->array & 0x100), value);
}

const genmidi_voice_t *VoiceData(const opl_voice_t *voice)
{
    return &voice->current_instr->voices[voice->current_instr_voice];
}

// The result is in score numbering, so percussion counts as 15, the highest, when
// ReplaceExistingVoice compares channels.
int ChannelIndex(const opl_channel_t *channel)
{
    return static_cast<int>(channel - opl_channels);
}

// The channel record of a MIDI channel: 9 and 15 trade places.
opl_channel_t *ChannelRecord(unsigned int midi_channel)
{
    midi_channel &= 0x0F;
    if (midi_channel == 9)
    {
        midi_channel = 15;
    }
    else if (midi_channel == 15)
    {
        midi_channel = 9;
    }
    return &opl_channels[midi_channel];
}

// The four data bytes go to registers 0x20, 0x60, 0x80 and 0xE0 in that order. The level comes
// separately because the callers work it out instead of copying it from the bank.
void LoadOperatorData(const opl_voice_t *voice, int op, const uint8_t data[4], int level)
{
    WriteVoice(voice, 0x40 + op, level);
    WriteVoice(voice, 0x20 + op, data[0]);
    WriteVoice(voice, 0x60 + op, data[1]);
    WriteVoice(voice, 0x80 + op, data[2]);
    WriteVoice(voice, 0xE0 + op, data[3]);
}

void SetVoiceInstrument(opl_voice_t *voice, const genmidi_instr_t *instr, int instr_voice)
{
    // A released voice keeps its instrument and its register values, so a repeated note skips the
    // reload. This relies on car_volume and mod_volume still matching what was last written to the
    // chip.
    if (voice->current_instr == instr && voice->current_instr_voice == instr_voice)
    {
        return;
    }
    voice->current_instr = instr;
    voice->current_instr_voice = instr_voice;
    const genmidi_voice_t *data = &instr->voices[instr_voice];

    // The carrier starts silent; the note's volume sets it.
    voice->car_volume = data->c_ksl | 0x3F;
    const uint8_t carrier[4] = {data->c_am_vibrato_eg, data->c_attack_decay, data->c_sustain_release,
                                data->c_waveform};
    LoadOperatorData(voice, voice->op2, carrier, voice->car_volume);

    // An additive modulator is heard too: it also starts silent.
    voice->mod_volume = (data->feedback & 0x01) ? (data->m_ksl | 0x3F) : (data->m_ksl | data->m_level);
    const uint8_t modulator[4] = {data->m_am_vibrato_eg, data->m_attack_decay, data->m_sustain_release,
                                  data->m_waveform};
    LoadOperatorData(voice, voice->op1, modulator, voice->mod_volume);

    WriteVoice(voice, 0xC0 + voice->index, data->feedback | voice->reg_pan);
}

// Combines the channel's and the note's volume into the carrier's level. The register holds
// attenuation, so 0 is loudest and 63 quietest. With channel volume 100 and note volume 64 the
// table gives 114 and 89; (115 * 89 * 2) >> 9 is 39, and the level is 63 - 39 = 24. The largest
// inputs give 63, so the level stays within 0-63.
void SetVoiceVolume(opl_voice_t *voice, unsigned int volume)
{
    voice->note_volume = static_cast<int>(volume & 0x7F);
    const genmidi_voice_t *data = VoiceData(voice);
    const unsigned int full_volume =
        ((volume_mapping_table[voice->channel->volume & 0x7F] + 1) * volume_mapping_table[voice->note_volume] * 2) >>
        9;
    const int car_volume = 63 - static_cast<int>(full_volume);
    // An unchanged carrier level means the modulator, which follows from it, is unchanged too. A
    // new voice starts at 63, so a note whose volume works out to 0 writes nothing and stays
    // silent.
    if (car_volume == (voice->car_volume & 0x3F))
    {
        return;
    }
    voice->car_volume = (voice->car_volume & 0xC0) | car_volume;
    WriteVoice(voice, 0x40 + voice->op2, voice->car_volume);

    // Only an additive modulator is heard directly and has to follow the volume; otherwise its
    // level shapes the timbre and is left alone. The larger attenuation wins, so the modulator
    // never gets louder than the bank's own level, and one stored at 0x3F stays silent.
    if ((data->feedback & 0x01) && data->m_level != 0x3F)
    {
        int mod_volume = data->m_level > car_volume ? data->m_level : car_volume;
        mod_volume |= voice->mod_volume & 0xC0;
        if (mod_volume != voice->mod_volume)
        {
            voice->mod_volume = mod_volume;
            WriteVoice(voice, 0x40 + voice->op1, (data->m_ksl & 0xC0) | mod_volume);
        }
    }
}

// Returns the block in bits 10-12 above the F-number. The curve index has 32 steps a semitone:
// note 60 without bend gives 64 + 32 * 60 = 1984, and a bend of -64 to 63 moves it by about two
// semitones either way.
unsigned int FrequencyForVoice(const opl_voice_t *voice)
{
    const genmidi_voice_t *data = VoiceData(voice);
    int note = voice->note;
    if (!(voice->current_instr->flags & GENMIDI_FLAG_FIXED))
    {
        note += data->base_note_offset;
    }
    // Notes outside 0-95 are folded back by whole octaves, which keeps their pitch class: 100
    // becomes 88 and -3 becomes 9.
    while (note < 0)
    {
        note += 12;
    }
    while (note > 95)
    {
        note -= 12;
    }
    int i = 64 + 32 * note + voice->channel->bend;
    // Only the second voice is detuned. A fine_tuning of 128 is neutral, and the byte's range
    // shifts the index by -64 to 63.
    if (voice->current_instr_voice != 0)
    {
        i += voice->current_instr->fine_tuning / 2 - 64;
    }
    // A low note bent and detuned downwards can go below the table: note 0 with both at -64 gives
    // -64.
    if (i < 0)
    {
        return frequency_curve[0];
    }
    if (i < FREQUENCY_CURVE_OCTAVE_START)
    {
        return frequency_curve[static_cast<size_t>(i)];
    }
    // Past the start section one octave of the curve serves all higher ones: the remainder picks
    // the entry and the quotient becomes the block, capped at 7 because the field has three bits.
    const int sub = i - FREQUENCY_CURVE_OCTAVE_START;
    int octave = sub / FREQUENCY_CURVE_OCTAVE_STEPS;
    octave = octave > 7 ? 7 : octave;
    const int entry = FREQUENCY_CURVE_OCTAVE_START + sub % FREQUENCY_CURVE_OCTAVE_STEPS;
    return frequency_curve[static_cast<size_t>(entry)] | (static_cast<unsigned int>(octave) << 10);
}

// Splits the value over two registers: 0x12AE puts 0xAE in 0xA0 and 0x12 | 0x20 = 0x32 in 0xB0.
// Bit 0x20 is key-on, so this both starts a new note and, on a voice already keyed on, moves the
// pitch without striking it again.
void UpdateVoiceFrequency(opl_voice_t *voice)
{
    const unsigned int freq = FrequencyForVoice(voice);
    if (voice->freq != freq)
    {
        WriteVoice(voice, 0xA0 + voice->index, static_cast<int>(freq & 0xFF));
        WriteVoice(voice, 0xB0 + voice->index, static_cast<int>((freq >> 8) | 0x20));
        voice->freq = freq;
    }
}

// Takes an index into the allocated list, not a voice. The entries behind it move down by one, so
// a loop over the list must look at the same index again after a call.
void ReleaseVoice(int position)
{
    opl_voice_t *voice = voice_alloced_list[position];
    // Writing the high byte without 0x20 is the key-off; the block and F-number bits stay, so the
    // release fades at the note's own pitch.
    WriteVoice(voice, 0xB0 + voice->index, static_cast<int>(voice->freq >> 8));
    voice->channel = nullptr;
    voice->note = 0;
    --voice_alloced_num;
    for (int i = position; i < voice_alloced_num; ++i)
    {
        voice_alloced_list[i] = voice_alloced_list[i + 1];
    }
    // Added at the end, so that among voices on equally eligible chips the one released longest
    // ago is reused first and fading notes get the most time.
    voice_free_list[voice_free_num++] = voice;
}

// Takes the first free voice on a chip the sounding voices have reached.
opl_voice_t *GetFreeVoice(void)
{
    // With 20 voices sounding in OPL3 mode the limit is 20 / 18 = 1, so chips 0 and 1 qualify. The
    // chips up to the limit hold more voices than are sounding, so the search fails only when the
    // free list is empty.
    const int limit = voice_alloced_num / (opl_opl3mode ? 18 : 9);
    for (int i = 0; i < voice_free_num; ++i)
    {
        opl_voice_t *voice = voice_free_list[i];
        if (voice->array / 512 > limit)
        {
            continue;
        }
        --voice_free_num;
        // Closing the gap by shifting, not by moving the last entry in, keeps the list in its
        // order.
        for (int j = i; j < voice_free_num; ++j)
        {
            voice_free_list[j] = voice_free_list[j + 1];
        }
        voice_alloced_list[voice_alloced_num++] = voice;
        return voice;
    }
    return nullptr;
}

// Starts one voice of a note, or does nothing if no voice is free. The order counts: the pan is
// set before the instrument load that writes it, the volume needs the instrument's data, and the
// frequency comes last because writing it keys the note on.
void VoiceKeyOn(opl_channel_t *channel, const genmidi_instr_t *instrument, int instrument_voice, int note,
                int key, unsigned int volume)
{
    opl_voice_t *voice = GetFreeVoice();
    if (!voice)
    {
        return;
    }
    voice->channel = channel;
    // The key as played is kept beside the note that sounds, so a note-off finds percussion and
    // fixed-pitch voices as well.
    voice->key = key;
    voice->note = (instrument->flags & GENMIDI_FLAG_FIXED) ? instrument->fixed_note : note;
    voice->reg_pan = channel->pan;
    SetVoiceInstrument(voice, instrument, instrument_voice);
    SetVoiceVolume(voice, volume);
    // Clears the remembered pitch; otherwise a voice reused at the same pitch would look unchanged
    // and UpdateVoiceFrequency would not write the key-on.
    voice->freq = 0;
    UpdateVoiceFrequency(voice);
}

// Releases the channel's voices with this key, or all of them if any_key is set. Both voices of a
// two-voice instrument share the key and go together.
void ReleaseChannelVoices(const opl_channel_t *channel, bool any_key, unsigned int key)
{
    for (int i = 0; i < voice_alloced_num;)
    {
        const opl_voice_t *voice = voice_alloced_list[i];
        if (voice->channel == channel && (any_key || static_cast<unsigned int>(voice->key) == key))
        {
            // The index stays as it is, since the next entry has just moved into this place.
            ReleaseVoice(i);
        }
        else
        {
            ++i;
        }
    }
}

// Frees one voice by a single pass in which the last qualifying entry wins. An entry qualifies if
// it is the second voice of an instrument or if its channel is not below the current candidate's.
// Without second voices this gives the latest entry of the highest channel, percussion first. At
// least one voice must be allocated.
void ReplaceExistingVoice(void)
{
    int result = 0;
    for (int i = 0; i < voice_alloced_num; ++i)
    {
        const opl_voice_t *voice = voice_alloced_list[i];
        if (voice->current_instr_voice != 0 ||
            ChannelIndex(voice->channel) >= ChannelIndex(voice_alloced_list[result]->channel))
        {
            result = i;
        }
    }
    ReleaseVoice(result);
}

void NoteOnEvent(const midi_event_t *event)
{
    const unsigned int midi_channel = event->data.channel.channel & 0x0F;
    const unsigned int key = event->data.channel.param1 & 0x7F;
    const unsigned int volume = event->data.channel.param2 & 0x7F;
    opl_channel_t *channel = ChannelRecord(midi_channel);
    const genmidi_instr_t *instrument;
    int note;
    if (midi_channel == 9)
    {
        // Keys 35 to 81 have an instrument; key 38 is entry 3. Others are dropped here, before a
        // sounding voice could be given up for them.
        if (key < GENMIDI_FIRST_PERCUSSION || key >= GENMIDI_FIRST_PERCUSSION + GENMIDI_NUM_PERCUSSION)
        {
            return;
        }
        instrument = &percussion_instrs[key - GENMIDI_FIRST_PERCUSSION];
        // The key has already chosen the instrument, so a percussion instrument without a fixed
        // pitch is played from note 60.
        note = 60;
    }
    else
    {
        instrument = channel->instrument;
        note = static_cast<int>(key);
    }
    // Only one voice is freed, so when the pool is full a two-voice instrument sounds with its
    // first voice alone: the second VoiceKeyOn finds none and returns.
    if (voice_free_num == 0 && voice_alloced_num > 0)
    {
        ReplaceExistingVoice();
    }
    VoiceKeyOn(channel, instrument, 0, note, static_cast<int>(key), volume);
    if (instrument->flags & GENMIDI_FLAG_2VOICE)
    {
        VoiceKeyOn(channel, instrument, 1, note, static_cast<int>(key), volume);
    }
}

// Keeps the controller value in volume_base, uses the smallest of it and the two music volumes,
// and recalculates the channel's sounding voices from their stored note volumes. Free voices have
// a null channel and are passed over.
void SetChannelVolume(opl_channel_t *channel, int volume)
{
    channel->volume_base = volume;
    int effective = volume < current_music_volume ? volume : current_music_volume;
    effective = effective < start_music_volume ? effective : start_music_volume;
    channel->volume = effective;
    for (int i = 0; i < num_opl_voices; ++i)
    {
        if (voices[i].channel == channel)
        {
            SetVoiceVolume(&voices[i], static_cast<unsigned int>(voices[i].note_volume));
        }
    }
}

void SetChannelPan(opl_channel_t *channel, int pan)
{
    if (opl_stereo_correct)
    {
        // Mirrors the value so that the two thresholds trade places: 48 becomes 96 and 96 becomes
        // 48, while 64 becomes 80 and stays in the middle.
        pan = 144 - pan;
    }
    if (!opl_opl3mode)
    {
        return;
    }
    // Panning has three positions: one output bit at either end, both bits between 49 and 95.
    const int reg_pan = pan >= 96 ? 0x10 : pan <= 48 ? 0x20 : 0x30;
    if (channel->pan == reg_pan)
    {
        return;
    }
    channel->pan = reg_pan;
    for (int i = 0; i < num_opl_voices; ++i)
    {
        opl_voice_t *voice = &voices[i];
        if (voice->channel == channel)
        {
            voice->reg_pan = reg_pan;
            WriteVoice(voice, 0xC0 + voice->index, VoiceData(voice)->feedback | reg_pan);
        }
    }
}

void ControllerEvent(const midi_event_t *event)
{
    opl_channel_t *channel = ChannelRecord(event->data.channel.channel);
    const unsigned int controller = event->data.channel.param1 & 0x7F;
    const int value = static_cast<int>(event->data.channel.param2 & 0x7F);
    switch (controller)
    {
        case 7: SetChannelVolume(channel, value); break;
        case 10: SetChannelPan(channel, value); break;
        case 123: ReleaseChannelVoices(channel, true, 0); break;
        default: I_Printf(PRINT_DEBUG, "Unknown MIDI controller type: %u", controller); break;
    }
}

void PitchBendEvent(unsigned int midi_channel, int value)
{
    opl_channel_t *channel = ChannelRecord(midi_channel);
    // Only the upper data byte is used. 64 is the centre; 80 gives 16, half a semitone at 32 steps
    // each.
    channel->bend = (value & 0x7F) - 64;

    // The bent voices go to the end of the list, after the other channels'.
    opl_voice_t *others[OPL_NUM_VOICES_MAX];
    opl_voice_t *bent[OPL_NUM_VOICES_MAX];
    int num_others = 0, num_bent = 0;
    for (int i = 0; i < voice_alloced_num; ++i)
    {
        opl_voice_t *voice = voice_alloced_list[i];
        if (voice->channel == channel)
        {
            UpdateVoiceFrequency(voice);
            bent[num_bent++] = voice;
        }
        else
        {
            others[num_others++] = voice;
        }
    }
    // Both groups keep their inner order and together fill the same number of entries. The new
    // order matters to ReplaceExistingVoice, where a later entry wins over an equal one.
    for (int i = 0; i < num_others; ++i)
    {
        voice_alloced_list[i] = others[i];
    }
    for (int i = 0; i < num_bent; ++i)
    {
        voice_alloced_list[num_others + i] = bent[i];
    }
}

void MetaEvent(const midi_event_t *event)
{
    const midi_meta_event_data_t *meta = &event->data.meta;
    switch (meta->type)
    {
        case MIDI_META_SET_TEMPO:
        {
            if (meta->length != 3)
            {
                break;
            }
            // The three bytes are big-endian microseconds per beat: 07 A1 20 is 500000.
            const unsigned int tempo = (meta->data[0] << 16) | (meta->data[1] << 8) | meta->data[2];
            // A tempo of 0 would play every later event at once.
            if (tempo == 0)
            {
                break;
            }
            if (driver)
            {
                // The driver divides the waits by this factor: going from 500000 to 250000 gives
                // 2, and a wait of 10000 us becomes 5000. It needs the old tempo, so us_per_beat
                // changes afterwards. The track that sent the event has no callback queued at this
                // point; its next wait is worked out with the new tempo and is not scaled twice.
                driver->AdjustCallbacks(static_cast<float>(us_per_beat) / static_cast<float>(tempo));
            }
            us_per_beat = tempo;
            break;
        }
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        // Nothing to do here: TrackTimerCallback handles the end of a track after ProcessEvent
        // returns.
        case MIDI_META_END_OF_TRACK:
        case 0x7F: break;
        default: I_Printf(PRINT_DEBUG, "Unknown MIDI meta event type: %u", meta->type); break;
    }
}

void ProcessEvent(const midi_event_t *event)
{
    switch (event->event_type)
    {
        case MIDI_EVENT_NOTE_OFF:
            ReleaseChannelVoices(ChannelRecord(event->data.channel.channel), false,
                                 event->data.channel.param1 & 0x7F);
            break;
        case MIDI_EVENT_NOTE_ON:
            // By MIDI convention a note-on with velocity 0 is a note-off.
            if ((event->data.channel.param2 & 0x7F) == 0)
            {
                ReleaseChannelVoices(ChannelRecord(event->data.channel.channel), false,
                                     event->data.channel.param1 & 0x7F);
            }
            else
            {
                NoteOnEvent(event);
            }
            break;
        case MIDI_EVENT_CONTROLLER: ControllerEvent(event); break;
        case MIDI_EVENT_PROGRAM_CHANGE:
            // Takes effect from the next note; sounding voices keep the instrument they started
            // with. NoteOnEvent does not read this field for MIDI channel 9.
            ChannelRecord(event->data.channel.channel)->instrument =
                &main_instrs[event->data.channel.param1 & 0x7F];
            break;
        case MIDI_EVENT_PITCH_BEND:
            PitchBendEvent(event->data.channel.channel, static_cast<int>(event->data.channel.param2));
            break;
        case MIDI_EVENT_SYSEX:
        case MIDI_EVENT_SYSEX_SPLIT: break;
        case MIDI_EVENT_META: MetaEvent(event); break;
        default: I_Printf(PRINT_DEBUG, "Unknown MIDI event type %i", static_cast<int>(event->event_type)); break;
    }
}

uint64_t TicksToUs(uint32_t ticks)
{
    // The product needs 64 bits: at 500000 us a beat, 32 bits would wrap from 8590 ticks. With 96
    // ticks a beat, 48 ticks give 250000 us. The divisor is at least 1, as TicksPerBeat ensures.
    return static_cast<uint64_t>(ticks) * us_per_beat / ticks_per_beat;
}

void InitChannels(void)
{
    for (opl_channel_t &channel : opl_channels)
    {
        channel.instrument = &main_instrs[0];
        channel.volume = current_music_volume < 100 ? current_music_volume : 100;
        channel.volume_base = 100;
        channel.pan = 0x30;
        channel.bend = 0;
    }
}

void RestartSong(void *);

// Plays one event of a track and queues the next, so a track has at most one callback pending.
// Once it stops queueing, the track is finished.
void TrackTimerCallback(void *data)
{
    midi_cursor_t *cursor = static_cast<midi_cursor_t *>(data);
    const midi_event_t *event = MIDI_NextEvent(cursor);
    if (!event)
    {
        return;
    }
    ProcessEvent(event);
    if (event->event_type == MIDI_EVENT_META && event->data.meta.type == MIDI_META_END_OF_TRACK)
    {
        --running_tracks;
        if (running_tracks == 0 && song_looping)
        {
            SetCallback(RESTART_DELAY_US, RestartSong, nullptr);
        }
        return;
    }
    SetCallback(TicksToUs(MIDI_NextDelta(cursor)), TrackTimerCallback, cursor);
}

// Rewinds the cursors and queues each track's first event after its own delta. The tempo and ticks
// per beat must be set before, since TicksToUs uses them.
void ScheduleTracks(void)
{
    for (unsigned int i = 0; i < num_tracks; ++i)
    {
        tracks[i]->position = 0;
        tracks[i]->loop_position = 0;
        SetCallback(TicksToUs(MIDI_NextDelta(tracks[i])), TrackTimerCallback, tracks[i]);
    }
}

void RestartSong(void *)
{
    running_tracks = num_tracks;
    start_music_volume = current_music_volume;
    ScheduleTracks();
    // The emulated driver's SetCallback only queues, so this reset still comes before the first
    // event, even one with a delta of 0.
    InitChannels();
}

// Queued callbacks point at these cursors, so they must be cleared first, as OPL_StopSong does.
// With no song loaded this is harmless: the loop does not run and free accepts null.
void FreeTracks(void)
{
    for (unsigned int i = 0; i < num_tracks; ++i)
    {
        std::free(tracks[i]);
    }
    std::free(tracks);
    tracks = nullptr;
    num_tracks = 0;
    running_tracks = 0;
}

// Ticks per beat of the header: a timecode division counts frames per
// second times ticks per frame.
unsigned int TicksPerBeat(const midi_file_t *file)
{
    const uint16_t division = MIDI_TimeDivision(file);
    unsigned int ticks = division;
    if (division & 0x8000)
    {
        // The high byte is the negative frame rate: for 0xE728 it is 0xE7, or -25, and 25 * 0x28
        // gives 1000 ticks.
        const int fps = -static_cast<int8_t>(division >> 8);
        ticks = static_cast<unsigned int>(fps) * (division & 0xFF);
    }
    // The reader refuses a division of 0; keep any other file from dividing
    // by it.
    return ticks ? ticks : 1;
}

} // namespace

// Resets only the player's records and writes no register. Clearing them also forgets the loaded
// instruments, so the next note on each voice writes its operators in full, as a freshly reset
// chip needs.
void OPL_InitVoices(void)
{
    voice_free_num = 0;
    voice_alloced_num = 0;
    const int count = num_opl_voices < 0 ? 0 : num_opl_voices > OPL_NUM_VOICES_MAX ? OPL_NUM_VOICES_MAX : num_opl_voices;
    for (int i = 0; i < count; ++i)
    {
        opl_voice_t *voice = &voices[i];
        *voice = {};
        voice->index = i % 9;
        voice->op1 = voice_operators[0][i % 9];
        voice->op2 = voice_operators[1][i % 9];
        // In OPL3 mode nine voices fill a bank, otherwise a chip. Voice 30 has index 3 and i / 9 =
        // 3: that is 768, chip 1's second bank, or 1536, chip 3.
        voice->array = opl_opl3mode ? (i / 9) * 256 : (i / 9) * 512;
        voice_free_list[voice_free_num++] = voice;
    }
}

void OPL_StartSong(const midi_file_t *file, bool looping)
{
    if (tracks)
    {
        OPL_StopSong();
    }
    midifile = file;
    current_music_volume = 127;
    for (opl_channel_t &channel : opl_channels)
    {
        channel.volume = channel.volume_base < current_music_volume ? channel.volume_base : current_music_volume;
    }
    for (int i = 0; i < voice_alloced_num; ++i)
    {
        SetVoiceVolume(voice_alloced_list[i], static_cast<unsigned int>(voice_alloced_list[i]->note_volume));
    }

    num_tracks = file->num_tracks;
    running_tracks = num_tracks;
    song_looping = looping;
    ticks_per_beat = TicksPerBeat(file);
    // The MIDI default of 120 beats a minute, in force until the song sets a tempo.
    us_per_beat = 500000;
    start_music_volume = current_music_volume;

    // Asks for at least one slot, so a file without tracks does not lead to a request for 0 bytes.
    tracks = static_cast<midi_cursor_t **>(I_Realloc(nullptr, (num_tracks ? num_tracks : 1) * sizeof(midi_cursor_t *)));
    for (unsigned int i = 0; i < num_tracks; ++i)
    {
        tracks[i] = static_cast<midi_cursor_t *>(I_Realloc(nullptr, sizeof(midi_cursor_t)));
        *tracks[i] = {&file->tracks[i], 0, 0};
    }
    ScheduleTracks();
    InitChannels();
}

void OPL_StopSong(void)
{
    if (driver)
    {
        // Must come before FreeTracks, because a callback left in the queue would run with a freed
        // cursor.
        driver->ClearCallbacks();
    }
    // An allocated voice belongs to one of these records, so going through them empties the
    // allocated list.
    for (const opl_channel_t &channel : opl_channels)
    {
        ReleaseChannelVoices(&channel, true, 0);
    }
    FreeTracks();
    midifile = nullptr;
}
