// The FM music player: turns a loaded MIDI song into register writes for the
// emulated OPL chips, with two-operator voices from an instrument bank of
// 128 melodic and 47 percussion instruments, a fixed pool of voices filling
// the chips in order, a simple stealing rule, a fixed volume curve and the
// pitch table.  Its tracks advance through timed callbacks of the OPL driver
// and run inside sample generation.
#pragma once

#include <bit>
#include <cstdint>

#include "audio/midifile.h"

static_assert(std::endian::native == std::endian::little, "the instrument bank is read in place, little-endian");

// One operator pair of an instrument, as stored in the bank.
typedef struct
{
    uint8_t m_am_vibrato_eg; // modulator register 0x20
    uint8_t m_attack_decay;  // 0x60
    uint8_t m_sustain_release; // 0x80
    uint8_t m_waveform;      // 0xE0
    uint8_t m_ksl;           // key scale, bits 6-7 of 0x40
    uint8_t m_level;         // output level 0-63
    uint8_t feedback;        // register 0xC0 bits 0-3: bit 0 set = additive
    uint8_t c_am_vibrato_eg;
    uint8_t c_attack_decay;
    uint8_t c_sustain_release;
    uint8_t c_waveform;
    uint8_t c_ksl;
    uint8_t c_level; // not used: the carrier level comes from the note
    uint8_t unused;
    int16_t base_note_offset; // semitones, not for fixed-pitch instruments
} genmidi_voice_t;

typedef struct
{
    uint16_t flags;
    uint8_t fine_tuning; // of the second voice
    uint8_t fixed_note;
    genmidi_voice_t voices[2];
} genmidi_instr_t;

static_assert(sizeof(genmidi_voice_t) == 16 && sizeof(genmidi_instr_t) == 36, "instrument bank layout");

constexpr uint16_t GENMIDI_FLAG_FIXED = 0x0001;
constexpr uint16_t GENMIDI_FLAG_2VOICE = 0x0004;

constexpr int GENMIDI_HEADER_SIZE = 8;
constexpr int GENMIDI_NUM_INSTRS = 128;
constexpr int GENMIDI_NUM_PERCUSSION = 47;
constexpr int GENMIDI_FIRST_PERCUSSION = 35;
// The bytes a bank must hold: header, melodic and percussion instruments.
constexpr int GENMIDI_LUMP_SIZE =
    GENMIDI_HEADER_SIZE + (GENMIDI_NUM_INSTRS + GENMIDI_NUM_PERCUSSION) * static_cast<int>(sizeof(genmidi_instr_t));

constexpr int OPL_NUM_VOICES_MAX = 108; // 6 chips x 18
constexpr int OPL_NUM_CHANNELS = 16;

typedef struct
{
    const genmidi_instr_t *instrument;
    int volume;      // effective volume 0-127
    int volume_base; // the last controller 7
    int pan;         // output bits of register 0xC0: 0x10, 0x20 or 0x30
    int bend;        // -64 to 63
} opl_channel_t;

typedef struct
{
    int index;    // channel 0-8 within its register bank
    int op1, op2; // operator offsets of the modulator and the carrier
    int array;    // chip * 512 + bank * 256
    const genmidi_instr_t *current_instr;
    int current_instr_voice;
    opl_channel_t *channel; // null while free
    int key;
    int note;
    unsigned int freq; // block and F-number last written
    int note_volume;
    int car_volume; // last values of the operators' register 0x40
    int mod_volume;
    int reg_pan;
} opl_voice_t;

// Settings: OPL3 mode (18 voices per chip, panning), the voices in use
// and the reversed pan direction ("opl_stereo_correct").
extern int opl_opl3mode;
extern int num_opl_voices;
extern int opl_stereo_correct;

// The bank in use: its melodic and percussion instruments.
extern const genmidi_instr_t *main_instrs;
extern const genmidi_instr_t *percussion_instrs;

extern opl_voice_t voices[OPL_NUM_VOICES_MAX];
extern opl_voice_t *voice_free_list[OPL_NUM_VOICES_MAX];
extern opl_voice_t *voice_alloced_list[OPL_NUM_VOICES_MAX];
extern int voice_free_num;
extern int voice_alloced_num;

// Lays out num_opl_voices voices over the chips, all free.
void OPL_InitVoices(void);

// Starts the song on the driver's clock.  The file stays the caller's; the
// player reads it until OPL_StopSong.
void OPL_StartSong(const midi_file_t *file, bool looping);

// Clears the callbacks, releases every voice and frees the track cursors.
void OPL_StopSong(void);
