// The project's OPL3 FM synthesis chip, emulated sample by sample at the
// chip's native rate of 49716 Hz through its register interface: 18
// two-operator channels in two register banks, with feedback and the FM or
// additive connection, eight waveforms, envelopes with key-scale rate and
// level, tremolo and vibrato, and the stereo output bits of the OPL3 mode.
// The music player programs it through immediate or buffered register
// writes; buffered writes take effect as samples are generated, spaced the
// way a real chip needs its writes spaced.  Four-operator and rhythm modes
// are not emulated.
#pragma once

#include <cstdint>

constexpr int OPL3_SAMPLE_RATE = 49716;
constexpr int OPL3_CHANNELS = 18;
constexpr int OPL3_OPERATORS = 36;
constexpr int OPL3_WRITEBUF_SIZE = 1024;
constexpr uint64_t OPL3_WRITEBUF_DELAY = 2; // samples between buffered writes

typedef enum : uint8_t
{
    OPL3_EG_ATTACK = 0,
    OPL3_EG_DECAY = 1,
    OPL3_EG_SUSTAIN = 2,
    OPL3_EG_RELEASE = 3,
} opl3_eg_stage_t;

typedef struct
{
    // Register 0x20: tremolo, vibrato, sustained envelope, key-scale rate,
    // multiplier.
    uint8_t am, vib, egt, ksr, mult;
    uint8_t ksl, tl;  // register 0x40
    uint8_t ar, dr;   // register 0x60
    uint8_t sl, rr;   // register 0x80
    uint8_t ws;       // register 0xE0

    opl3_eg_stage_t stage;
    uint16_t env;     // attenuation 0 (loud) to 511 (silent), 0.1875 dB steps
    uint16_t ksl_att; // key-scale level attenuation, envelope steps
    uint8_t ksr_add;  // rate offset from the key-scale rate
    uint32_t phase;   // 20-bit phase: one waveform cycle
    uint32_t inc;     // phase step per sample without vibrato
    int16_t out;      // last output
} opl3_operator_t;

typedef struct
{
    uint16_t fnum;  // 10-bit F-number
    uint8_t block;  // octave 0-7
    uint8_t key_on;
    uint8_t fb;     // feedback 0-7
    uint8_t cnt;    // 0 FM, 1 additive
    uint8_t out_l, out_r; // output bits A and B of register 0xC0
    int16_t fb_out[2];    // the modulator's last two outputs
} opl3_channel_t;

// The chip-wide timing state, which chips that play together keep equal.
typedef struct
{
    uint64_t timer;       // samples generated
    uint64_t eg_timer;    // envelope clock ticks (one every other sample)
    uint8_t eg_timer_rem; // low zero bits of eg_timer at this tick (rate gate)
    uint8_t eg_state;     // which half of the envelope clock this sample is
    uint8_t vib_pos;      // vibrato step 0-7, one step per 1024 samples
    uint8_t trem_pos;     // tremolo step 0-209, one step per 64 samples
} opl3_timing_t;

typedef struct
{
    uint16_t reg;  // register 0-0x1FF
    uint8_t data;
    uint8_t pending;
    uint64_t time; // sample count at which it is due
} opl3_writebuf_t;

typedef struct
{
    opl3_operator_t op[OPL3_OPERATORS]; // operator 2c is channel c's modulator, 2c+1 its carrier
    opl3_channel_t ch[OPL3_CHANNELS];
    opl3_timing_t timing;

    uint8_t newm;     // OPL3 mode (register 0x105 bit 0)
    uint8_t wse;      // waveform select enable (register 0x01 bit 5)
    uint8_t nts;      // note select (register 0x08 bit 6)
    uint8_t am_depth; // register 0xBD bit 7: 4.8 dB instead of 1 dB
    uint8_t vib_depth; // register 0xBD bit 6: 14 cent instead of 7 cent

    opl3_writebuf_t writebuf[OPL3_WRITEBUF_SIZE];
    uint32_t writebuf_cur;  // read position
    uint32_t writebuf_last; // write position
    uint64_t writebuf_samplecnt;
    uint64_t writebuf_lasttime;
} opl3_chip_t;

// Power-on state: every register 0, every envelope silent, no writes queued.
void OPL3_Reset(opl3_chip_t *chip);

// Writes register reg (0-0x1FF; 0x100 and up is the second bank) now.
void OPL3_WriteReg(opl3_chip_t *chip, uint16_t reg, uint8_t value);

// Queues a register write to take effect at least OPL3_WRITEBUF_DELAY samples
// after the previous queued write.  When the ring is full, its oldest write
// is applied at once to make room.
void OPL3_WriteRegBuffered(opl3_chip_t *chip, uint16_t reg, uint8_t value);

// Generates one stereo frame, then applies the queued writes that are due.
void OPL3_Generate(opl3_chip_t *chip, int16_t frame[2]);

// Whether a queued write waits at the ring's read position.
bool OPL3_WritePending(const opl3_chip_t *chip);

void OPL3_GetTiming(const opl3_chip_t *chip, opl3_timing_t *timing);
void OPL3_SetTiming(opl3_chip_t *chip, const opl3_timing_t *timing);
