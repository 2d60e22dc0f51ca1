// OPL3 chip emulation.
//
// Each operator is a phase accumulator driving a waveform read in the log
// domain: the waveform gives an attenuation (a log-sine quarter wave, in
// 1/256 of an octave), the envelope, total level, key-scale level and
// tremolo add theirs (one envelope step of 0.1875 dB is 8 of those units),
// and an exponential table turns the sum back into a 13-bit signed level.
// The modulator's output shifts the carrier's phase (a full-scale output is
// four waveform cycles); feedback shifts the modulator's own phase by the
// mean of its last two outputs, from pi/16 (feedback 1) to 4 pi (feedback 7).
//
// The envelope is clocked every other sample.  A rate r = 4 R + key-scale
// offset (0 when R = 0) steps the envelope on a gated subset of the clock
// ticks: r / 4 below 12 steps one unit on 4, 5, 6 or 7 of each 8 gated
// ticks (the low two bits of r), with the gate halving for every unit r / 4
// falls below 11; from 12 up the steps grow to 2, 4 and 8 units per tick.
// So each rate doubles the speed of the one four below it, and a decay from
// full level to silence at R = 15 takes 64 ticks (128 samples, 2.6 ms).  The
// attack moves the attenuation by an eighth of the distance to full level
// each step, which makes it about 14 times faster than a decay at the same
// rate; R = 15 attacks at once.

#include "audio/opl3.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr uint16_t ENV_MAX = 511;
constexpr uint32_t PHASE_MASK = 0xFFFFF; // 20 bits: one waveform cycle

struct tables_t
{
    uint16_t logsin[256]; // -log2(sin) over a quarter wave, 1/256 octave units
    uint16_t exp[256];    // 4095 * 2^(-i/256)
    uint8_t ksl[16];      // key-scale level at block 7 by F-number's top 4 bits
};

tables_t MakeTables()
{
    tables_t t{};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i)
    {
        const double s = std::sin((i + 0.5) * pi / 512.0);
        t.logsin[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
        t.exp[i] = static_cast<uint16_t>(std::lround(4095.0 * std::exp2(-i / 256.0)));
    }
    // The key-scale level grows by 8 units (3 dB at the middle setting) per
    // octave of pitch: 64 at the top of block 7, less 8 per halving.
    t.ksl[0] = 0;
    for (int i = 1; i < 16; ++i)
    {
        t.ksl[i] = static_cast<uint8_t>(std::lround(64.0 + 8.0 * std::log2(i / 16.0)));
    }
    return t;
}

const tables_t tables = MakeTables();

const tables_t &Tables()
{
    return tables;
}

// Multiplier register value to twice the frequency multiple.
constexpr uint8_t mult_x2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale level setting to a shift of the table value: none, 3 dB/octave,
// 1.5 dB/octave, 6 dB/octave.
constexpr int8_t ksl_shift[4] = {-1, 1, 0, 2};

// Steps per gated tick for the low two bits of the rate, rates 4-47.
constexpr uint8_t eg_pattern_low[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};

// Extra step per tick for rates 48-59, whose base step is 1, 2 or 4.
constexpr uint8_t eg_pattern_high[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
};

constexpr int8_t vib_table[8] = {0, 1, 2, 1, 0, -1, -2, -1};

constexpr int TREM_STEPS = 210;

// The channel of an operator register offset (0x00-0x15 less the gaps) and
// whether it is the carrier; -1 for the gaps.
int OperatorIndex(int bank, int offset)
{
    if (offset >= 0x16 || (offset & 7) >= 6)
    {
        return -1;
    }
    const int group = offset >> 3;
    const int within = offset & 7;
    const int channel = bank * 9 + group * 3 + within % 3;
    return channel * 2 + (within >= 3 ? 1 : 0);
}

uint8_t EffectiveRate(const opl3_operator_t *op, uint8_t rate)
{
    if (rate == 0)
    {
        return 0;
    }
    const int r = rate * 4 + op->ksr_add;
    return static_cast<uint8_t>(r > 63 ? 63 : r);
}

// Envelope steps for rate r at this tick.
unsigned EnvelopeStep(uint8_t r, uint64_t tick, uint8_t zero_bits)
{
    const unsigned high = r >> 2, low = r & 3;
    if (high == 0)
    {
        return 0;
    }
    if (high < 12)
    {
        const unsigned shift = 11 - high;
        if (zero_bits < shift)
        {
            return 0;
        }
        return eg_pattern_low[low][(tick >> shift) & 7];
    }
    if (high >= 15)
    {
        return 8;
    }
    return (1u + eg_pattern_high[low][tick & 7]) << (high - 12);
}

// Recomputes what an operator derives from its channel's pitch: the phase
// step (vibrato aside) and the key-scale rate and level.
void UpdateOperator(const opl3_chip_t *chip, opl3_operator_t *op, const opl3_channel_t *ch)
{
    op->inc = ((uint32_t{ch->fnum} << ch->block) * mult_x2[op->mult]) >> 1;
    const unsigned note_bit = chip->nts ? (ch->fnum >> 8) & 1 : (ch->fnum >> 9) & 1;
    const unsigned ksn = (unsigned{ch->block} << 1) | note_bit;
    op->ksr_add = static_cast<uint8_t>(op->ksr ? ksn : ksn >> 2);

    const int shift = ksl_shift[op->ksl];
    if (shift < 0)
    {
        op->ksl_att = 0;
        return;
    }
    const int base = Tables().ksl[ch->fnum >> 6] - 8 * (7 - ch->block);
    op->ksl_att = static_cast<uint16_t>(base > 0 ? base << shift : 0);
}

void KeyOn(opl3_operator_t *op)
{
    op->stage = OPL3_EG_ATTACK;
    op->phase = 0;
    if (EffectiveRate(op, op->ar) >= 60)
    {
        op->env = 0;
    }
}

void KeyOff(opl3_operator_t *op)
{
    op->stage = OPL3_EG_RELEASE;
}

void ClockEnvelope(opl3_operator_t *op, uint64_t tick, uint8_t zero_bits)
{
    switch (op->stage)
    {
        case OPL3_EG_ATTACK:
        {
            const uint8_t r = EffectiveRate(op, op->ar);
            if (r >= 60)
            {
                op->env = 0;
            }
            else if (const unsigned step = EnvelopeStep(r, tick, zero_bits))
            {
                // An eighth (times the step) of the way to full level, at
                // least one unit.
                const int env = op->env;
                const int next = env + ((-(env + 1) * static_cast<int>(step)) >> 3);
                op->env = static_cast<uint16_t>(next > 0 ? next : 0);
            }
            if (op->env == 0)
            {
                op->stage = OPL3_EG_DECAY;
            }
            break;
        }
        case OPL3_EG_DECAY:
        {
            const unsigned sl = op->sl == 15 ? 31u << 4 : unsigned{op->sl} << 4;
            if (op->env >= sl)
            {
                op->stage = OPL3_EG_SUSTAIN;
                break;
            }
            const unsigned env = op->env + EnvelopeStep(EffectiveRate(op, op->dr), tick, zero_bits);
            op->env = static_cast<uint16_t>(env > ENV_MAX ? ENV_MAX : env);
            break;
        }
        case OPL3_EG_SUSTAIN:
            if (op->egt)
            {
                break; // held until key off
            }
            [[fallthrough]];
        case OPL3_EG_RELEASE:
        {
            const unsigned env = op->env + EnvelopeStep(EffectiveRate(op, op->rr), tick, zero_bits);
            op->env = static_cast<uint16_t>(env > ENV_MAX ? ENV_MAX : env);
            break;
        }
    }
}

// One operator's output for a 10-bit phase index (modulation included) and
// an attenuation in envelope steps.
int OperatorOutput(unsigned phase, unsigned ws, unsigned eg_out)
{
    const tables_t &t = Tables();
    phase &= 1023;
    unsigned att;
    bool negative = false;
    switch (ws)
    {
        case 0: // sine
            negative = phase & 512;
            att = t.logsin[(phase & 256) ? 255 - (phase & 255) : phase & 255];
            break;
        case 1: // half sine
            if (phase & 512)
            {
                return 0;
            }
            att = t.logsin[(phase & 256) ? 255 - (phase & 255) : phase & 255];
            break;
        case 2: // absolute sine
            att = t.logsin[(phase & 256) ? 255 - (phase & 255) : phase & 255];
            break;
        case 3: // rising quarters of the absolute sine
            if (phase & 256)
            {
                return 0;
            }
            att = t.logsin[phase & 255];
            break;
        case 4: // sine at twice the rate, first half of the cycle only
        {
            if (phase & 512)
            {
                return 0;
            }
            const unsigned p = (phase << 1) & 1023;
            negative = p & 512;
            att = t.logsin[(p & 256) ? 255 - (p & 255) : p & 255];
            break;
        }
        case 5: // absolute sine at twice the rate, first half only
        {
            if (phase & 512)
            {
                return 0;
            }
            const unsigned p = (phase << 1) & 1023;
            att = t.logsin[(p & 256) ? 255 - (p & 255) : p & 255];
            break;
        }
        case 6: // square
            negative = phase & 512;
            att = 0;
            break;
        default: // 7: exponential fall from full level over each half cycle
            negative = phase & 512;
            att = ((phase & 512) ? 511 - (phase & 511) : phase & 511) << 3;
            break;
    }
    att += eg_out << 3;
    const unsigned shift = att >> 8;
    if (shift > 12)
    {
        return 0;
    }
    const int level = t.exp[att & 255] >> shift;
    return negative ? -level : level;
}

// An operator that stays silent until its channel is keyed on again.
bool Silent(const opl3_operator_t *op)
{
    return op->env == ENV_MAX && (op->stage == OPL3_EG_RELEASE || (op->stage == OPL3_EG_ATTACK && op->ar == 0));
}

uint32_t PhaseIncrement(const opl3_chip_t *chip, const opl3_operator_t *op, const opl3_channel_t *ch)
{
    if (!op->vib)
    {
        return op->inc;
    }
    int fnum = ch->fnum;
    const int offset = (fnum >> 7) * vib_table[chip->timing.vib_pos];
    fnum += chip->vib_depth ? offset / 2 : offset / 4;
    return ((static_cast<uint32_t>(fnum) << ch->block) * mult_x2[op->mult]) >> 1;
}

unsigned EnvelopeOutput(const opl3_chip_t *chip, const opl3_operator_t *op)
{
    unsigned out = op->env + (unsigned{op->tl} << 2) + op->ksl_att;
    if (op->am)
    {
        const unsigned pos = chip->timing.trem_pos;
        const unsigned tri = pos < TREM_STEPS / 2 ? pos : TREM_STEPS - 1 - pos;
        out += chip->am_depth ? tri >> 2 : tri >> 4;
    }
    return out > ENV_MAX ? ENV_MAX : out;
}

unsigned Waveform(const opl3_chip_t *chip, const opl3_operator_t *op)
{
    if (chip->newm)
    {
        return op->ws & 7;
    }
    return chip->wse ? op->ws & 3 : 0;
}

void WriteOperator(opl3_chip_t *chip, int base, int index, uint8_t value)
{
    opl3_operator_t *op = &chip->op[index];
    const opl3_channel_t *ch = &chip->ch[index / 2];
    switch (base)
    {
        case 0x20:
            op->am = (value >> 7) & 1;
            op->vib = (value >> 6) & 1;
            op->egt = (value >> 5) & 1;
            op->ksr = (value >> 4) & 1;
            op->mult = value & 0x0F;
            UpdateOperator(chip, op, ch);
            break;
        case 0x40:
            op->ksl = (value >> 6) & 3;
            op->tl = value & 0x3F;
            UpdateOperator(chip, op, ch);
            break;
        case 0x60:
            op->ar = (value >> 4) & 0x0F;
            op->dr = value & 0x0F;
            break;
        case 0x80:
            op->sl = (value >> 4) & 0x0F;
            op->rr = value & 0x0F;
            break;
        case 0xE0: op->ws = value & 7; break;
        default: break;
    }
}

void WriteChannel(opl3_chip_t *chip, int base, int index, uint8_t value)
{
    opl3_channel_t *ch = &chip->ch[index];
    opl3_operator_t *mod = &chip->op[index * 2];
    opl3_operator_t *car = &chip->op[index * 2 + 1];
    switch (base)
    {
        case 0xA0:
            ch->fnum = static_cast<uint16_t>((ch->fnum & 0x300) | value);
            UpdateOperator(chip, mod, ch);
            UpdateOperator(chip, car, ch);
            break;
        case 0xB0:
        {
            ch->fnum = static_cast<uint16_t>((ch->fnum & 0xFF) | ((value & 3) << 8));
            ch->block = (value >> 2) & 7;
            UpdateOperator(chip, mod, ch);
            UpdateOperator(chip, car, ch);
            const uint8_t key = (value >> 5) & 1;
            if (key && !ch->key_on)
            {
                KeyOn(mod);
                KeyOn(car);
            }
            else if (!key && ch->key_on)
            {
                KeyOff(mod);
                KeyOff(car);
            }
            ch->key_on = key;
            break;
        }
        case 0xC0:
            ch->out_l = (value >> 4) & 1;
            ch->out_r = (value >> 5) & 1;
            ch->fb = (value >> 1) & 7;
            ch->cnt = value & 1;
            break;
        default: break;
    }
}

void ApplyDueWrites(opl3_chip_t *chip)
{
    for (;;)
    {
        opl3_writebuf_t *w = &chip->writebuf[chip->writebuf_cur];
        if (!w->pending || w->time > chip->writebuf_samplecnt)
        {
            break;
        }
        w->pending = 0;
        OPL3_WriteReg(chip, w->reg, w->data);
        chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL3_WRITEBUF_SIZE;
    }
}

} // namespace

void OPL3_Reset(opl3_chip_t *chip)
{
    memset(chip, 0, sizeof(*chip));
    for (opl3_operator_t &op : chip->op)
    {
        op.env = ENV_MAX;
        op.stage = OPL3_EG_RELEASE;
    }
}

void OPL3_WriteReg(opl3_chip_t *chip, uint16_t reg, uint8_t value)
{
    const int bank = (reg >> 8) & 1;
    const int r = reg & 0xFF;

    switch (r & 0xF0)
    {
        case 0x00:
            if (bank == 0 && r == 0x01)
            {
                chip->wse = (value >> 5) & 1;
            }
            else if (bank == 0 && r == 0x08)
            {
                chip->nts = (value >> 6) & 1;
                for (int c = 0; c < OPL3_CHANNELS; ++c)
                {
                    UpdateOperator(chip, &chip->op[c * 2], &chip->ch[c]);
                    UpdateOperator(chip, &chip->op[c * 2 + 1], &chip->ch[c]);
                }
            }
            else if (bank == 1 && r == 0x05)
            {
                chip->newm = value & 1;
            }
            // Timers, test and four-operator registers: not emulated.
            break;
        case 0x20:
        case 0x30:
        case 0x40:
        case 0x50:
        case 0x60:
        case 0x70:
        case 0x80:
        case 0x90:
        case 0xE0:
        case 0xF0:
        {
            const int index = OperatorIndex(bank, r & 0x1F);
            if (index >= 0)
            {
                WriteOperator(chip, r & 0xE0, index, value);
            }
            break;
        }
        case 0xA0:
        case 0xB0:
        case 0xC0:
            if (r == 0xBD)
            {
                if (bank == 0)
                {
                    chip->am_depth = (value >> 7) & 1;
                    chip->vib_depth = (value >> 6) & 1;
                }
            }
            else if ((r & 0x0F) < 9)
            {
                WriteChannel(chip, r & 0xF0, bank * 9 + (r & 0x0F), value);
            }
            break;
        default: break;
    }
}

void OPL3_WriteRegBuffered(opl3_chip_t *chip, uint16_t reg, uint8_t value)
{
    opl3_writebuf_t *w = &chip->writebuf[chip->writebuf_last];
    if (w->pending)
    {
        // The ring is full and this is its oldest write: apply it now.
        w->pending = 0;
        OPL3_WriteReg(chip, w->reg, w->data);
        chip->writebuf_cur = (chip->writebuf_last + 1) % OPL3_WRITEBUF_SIZE;
    }

    uint64_t time = chip->writebuf_lasttime + OPL3_WRITEBUF_DELAY;
    if (time < chip->writebuf_samplecnt)
    {
        time = chip->writebuf_samplecnt;
    }
    w->reg = reg & 0x1FF;
    w->data = value;
    w->pending = 1;
    w->time = time;
    chip->writebuf_lasttime = time;
    chip->writebuf_last = (chip->writebuf_last + 1) % OPL3_WRITEBUF_SIZE;
}

bool OPL3_WritePending(const opl3_chip_t *chip)
{
    return chip->writebuf[chip->writebuf_cur].pending != 0;
}

void OPL3_Generate(opl3_chip_t *chip, int16_t frame[2])
{
    opl3_timing_t *tm = &chip->timing;

    // The envelope clock ticks on every other sample.
    tm->eg_state ^= 1;
    const bool eg_tick = tm->eg_state != 0;
    if (eg_tick)
    {
        unsigned zero_bits = 0;
        while (zero_bits < 13 && ((tm->eg_timer >> zero_bits) & 1) == 0)
        {
            ++zero_bits;
        }
        tm->eg_timer_rem = static_cast<uint8_t>(zero_bits);
    }

    int32_t left = 0, right = 0;
    for (int c = 0; c < OPL3_CHANNELS; ++c)
    {
        opl3_channel_t *ch = &chip->ch[c];
        opl3_operator_t *mod = &chip->op[c * 2];
        opl3_operator_t *car = &chip->op[c * 2 + 1];
        if (Silent(mod) && Silent(car))
        {
            // Nothing to hear and nothing that changes until the next
            // key-on, which starts the phases over.
            ch->fb_out[0] = ch->fb_out[1] = 0;
            mod->out = car->out = 0;
            continue;
        }

        const int feedback = ch->fb ? (ch->fb_out[0] + ch->fb_out[1]) >> (9 - ch->fb) : 0;
        const int m = OperatorOutput((mod->phase >> 10) + static_cast<unsigned>(feedback), Waveform(chip, mod),
                                     EnvelopeOutput(chip, mod));
        ch->fb_out[1] = ch->fb_out[0];
        ch->fb_out[0] = static_cast<int16_t>(m);
        mod->out = static_cast<int16_t>(m);

        int out;
        if (ch->cnt == 0)
        {
            out = OperatorOutput((car->phase >> 10) + static_cast<unsigned>(m), Waveform(chip, car),
                                 EnvelopeOutput(chip, car));
            car->out = static_cast<int16_t>(out);
        }
        else
        {
            const int c_out =
                OperatorOutput(car->phase >> 10, Waveform(chip, car), EnvelopeOutput(chip, car));
            car->out = static_cast<int16_t>(c_out);
            out = m + c_out;
        }

        // Outside the OPL3 mode every channel sounds on both sides.
        if (!chip->newm || ch->out_l)
        {
            left += out;
        }
        if (!chip->newm || ch->out_r)
        {
            right += out;
        }

        mod->phase = (mod->phase + PhaseIncrement(chip, mod, ch)) & PHASE_MASK;
        car->phase = (car->phase + PhaseIncrement(chip, car, ch)) & PHASE_MASK;
        if (eg_tick)
        {
            ClockEnvelope(mod, tm->eg_timer, tm->eg_timer_rem);
            ClockEnvelope(car, tm->eg_timer, tm->eg_timer_rem);
        }
    }

    frame[0] = static_cast<int16_t>(left > 32767 ? 32767 : left < -32768 ? -32768 : left);
    frame[1] = static_cast<int16_t>(right > 32767 ? 32767 : right < -32768 ? -32768 : right);

    if (eg_tick)
    {
        tm->eg_timer = (tm->eg_timer + 1) & 0xFFFFFFFFFull; // a 36-bit counter
    }
    ++tm->timer;
    if ((tm->timer & 1023) == 0)
    {
        tm->vib_pos = (tm->vib_pos + 1) & 7;
    }
    if ((tm->timer & 63) == 0)
    {
        tm->trem_pos = static_cast<uint8_t>((tm->trem_pos + 1) % TREM_STEPS);
    }

    ApplyDueWrites(chip);
    ++chip->writebuf_samplecnt;
}

void OPL3_GetTiming(const opl3_chip_t *chip, opl3_timing_t *timing)
{
    *timing = chip->timing;
}

void OPL3_SetTiming(opl3_chip_t *chip, const opl3_timing_t *timing)
{
    chip->timing = *timing;
}
