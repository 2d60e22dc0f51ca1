// The "Software Emulation" OPL driver: up to six emulated OPL3 chips behind
// the card's port interface, a clock of emulated microseconds, a min-heap of
// timed callbacks and the two chip timers.  Rendering advances the clock by
// the samples produced and runs each callback on the first frame boundary at
// or after its time, so the music's timing follows the samples exactly; a
// render runs a bounded number of callbacks, so that a song with more
// events at once plays more slowly instead of holding the player thread.
// Chips that have been quiet for half a second with no key held are not
// clocked, so extra chips cost nothing until the player needs them.

#include "audio/opl_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

const opl_driver_t *driver;
int num_opl_chips = 1;
uint64_t current_time;
opl3_chip_t opl_chips[OPL_MAX_CHIPS];
uint32_t opl_chip_keys[OPL_MAX_CHIPS];
uint32_t opl_chip_timeouts[OPL_MAX_CHIPS];

namespace
{

typedef struct
{
    opl_callback_t callback;
    void *data;
    uint64_t time;
} opl_queue_entry_t;

typedef struct
{
    unsigned int rate; // ticks per second
    int enabled;
    unsigned int value;
    uint64_t expire_time;
} opl_timer_t;

int register_num;
opl_queue_entry_t callback_queue[OPL_MAX_CALLBACKS];
int callback_queue_num;
opl_timer_t timer1 = {12500, 0, 0, 0};
opl_timer_t timer2 = {3125, 0, 0, 0};

int UsedChips(void)
{
    return num_opl_chips < 1 ? 1 : num_opl_chips > OPL_MAX_CHIPS ? OPL_MAX_CHIPS : num_opl_chips;
}

// The callback queue: a binary min-heap on the time, entry 0 the earliest.

void QueuePush(opl_callback_t callback, void *data, uint64_t time)
{
    if (callback_queue_num >= OPL_MAX_CALLBACKS)
    {
        std::fprintf(stderr, "OPL_Queue_Push: Exceeded maximum callbacks\n");
        return;
    }
    int entry = callback_queue_num++;
    while (entry > 0)
    {
        const int parent = (entry - 1) / 2;
        if (time >= callback_queue[parent].time)
        {
            break;
        }
        callback_queue[entry] = callback_queue[parent];
        entry = parent;
    }
    callback_queue[entry] = {callback, data, time};
}

opl_queue_entry_t QueuePop(void)
{
    const opl_queue_entry_t result = callback_queue[0];
    const opl_queue_entry_t moved = callback_queue[--callback_queue_num];
    int entry = 0;
    for (;;)
    {
        const int left = entry * 2 + 1;
        const int right = left + 1;
        if (left >= callback_queue_num)
        {
            break;
        }
        int child = left;
        if (right < callback_queue_num && callback_queue[right].time < callback_queue[left].time)
        {
            child = right;
        }
        if (callback_queue[child].time >= moved.time)
        {
            break;
        }
        callback_queue[entry] = callback_queue[child];
        entry = child;
    }
    callback_queue[entry] = moved;
    return result;
}

void RestartTimer(opl_timer_t *timer)
{
    timer->expire_time = current_time + (256u - timer->value) * 1000000ull / timer->rate;
}

void SetTimerValue(opl_timer_t *timer, uint8_t value)
{
    timer->value = value;
    if (timer->enabled)
    {
        RestartTimer(timer);
    }
}

void SetTimerControl(uint8_t value)
{
    if (value & 0x80)
    {
        timer1.enabled = 0;
        timer2.enabled = 0;
        return;
    }
    if (!(value & 0x40))
    {
        timer1.enabled = value & 0x01;
        if (timer1.enabled)
        {
            RestartTimer(&timer1);
        }
    }
    if (!(value & 0x20))
    {
        timer2.enabled = (value >> 1) & 0x01;
        if (timer2.enabled)
        {
            RestartTimer(&timer2);
        }
    }
}

void WriteRegister(int chip, unsigned int reg, uint8_t value)
{
    switch (reg)
    {
        case 0x02:
            if (chip == 0)
            {
                SetTimerValue(&timer1, value);
            }
            return;
        case 0x03:
            if (chip == 0)
            {
                SetTimerValue(&timer2, value);
            }
            return;
        case 0x04: SetTimerControl(value); return;
        case 0x105:
            if (chip == 0)
            {
                for (int i = 0; i < UsedChips(); ++i)
                {
                    OPL3_WriteRegBuffered(&opl_chips[i], 0x105, value);
                }
            }
            return;
        default: break;
    }
    const unsigned int low = reg & 0xFF;
    if (low >= 0xB0 && low <= 0xB8)
    {
        const uint32_t bit = 1u << ((reg & 0x0F) + ((reg & 0x100) ? 9 : 0));
        if (value & 0x20)
        {
            opl_chip_keys[chip] |= bit;
        }
        else
        {
            opl_chip_keys[chip] &= ~bit;
        }
    }
    OPL3_WriteRegBuffered(&opl_chips[chip], static_cast<uint16_t>(reg), value);
}

bool Asleep(int chip)
{
    return opl_chip_timeouts[chip] > OPL_SLEEP_SAMPLES;
}

void GenerateFrame(int16_t *frame)
{
    const int chips = UsedChips();
    for (int i = 0; i < chips; ++i)
    {
        if (opl_chip_keys[i] == 0)
        {
            continue;
        }
        if (Asleep(i))
        {
            // A chip waking up joins the others' envelope, vibrato and
            // tremolo clocks, so that it plays in step with them.
            for (int j = 0; j < chips; ++j)
            {
                if (j != i && !Asleep(j))
                {
                    opl3_timing_t timing;
                    OPL3_GetTiming(&opl_chips[j], &timing);
                    OPL3_SetTiming(&opl_chips[i], &timing);
                    break;
                }
            }
        }
        opl_chip_timeouts[i] = 0;
    }

    int32_t left = 0, right = 0;
    for (int i = 0; i < chips; ++i)
    {
        if (Asleep(i) && !OPL3_WritePending(&opl_chips[i]))
        {
            continue;
        }
        int16_t out[2];
        OPL3_Generate(&opl_chips[i], out);
        left += out[0];
        right += out[1];
        const bool quiet = out[0] > -OPL_QUIET_LEVEL && out[0] < OPL_QUIET_LEVEL && out[1] > -OPL_QUIET_LEVEL &&
                           out[1] < OPL_QUIET_LEVEL;
        opl_chip_timeouts[i] = quiet ? opl_chip_timeouts[i] + 1 : 0;
    }
    frame[0] = static_cast<int16_t>(left > 32767 ? 32767 : left < -32768 ? -32768 : left);
    frame[1] = static_cast<int16_t>(right > 32767 ? 32767 : right < -32768 ? -32768 : right);
}

// Frames until time: ceil((time - current_time) * rate / 1e6).  A time far
// ahead (a huge delta of a damaged song) must not wrap to a short wait.
uint64_t FramesUntil(uint64_t time)
{
    if (time <= current_time)
    {
        return 0;
    }
    const unsigned __int128 us = time - current_time;
    const unsigned __int128 frames = (us * OPL3_SAMPLE_RATE + 999999u) / 1000000u;
    return frames > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(frames);
}

bool OPL_EMU_Init(unsigned int, int)
{
    current_time = 0;
    callback_queue_num = 0;
    register_num = 0;
    timer1.enabled = timer2.enabled = 0;
    for (int i = 0; i < UsedChips(); ++i)
    {
        OPL3_Reset(&opl_chips[i]);
    }
    for (int i = 0; i < OPL_MAX_CHIPS; ++i)
    {
        opl_chip_keys[i] = 0;
        opl_chip_timeouts[i] = OPL_SLEEP_SAMPLES + 1;
    }
    return true;
}

void OPL_EMU_Shutdown(void)
{
    callback_queue_num = 0;
}

uint8_t OPL_EMU_PortRead(int chip, int port)
{
    if (port == OPL_REGISTER_PORT_OPL3)
    {
        return 0xFF;
    }
    if (chip != 0)
    {
        return 0;
    }
    uint8_t result = 0;
    if (timer1.enabled && current_time > timer1.expire_time)
    {
        result |= 0x80 | 0x40;
    }
    if (timer2.enabled && current_time > timer2.expire_time)
    {
        result |= 0x80 | 0x20;
    }
    return result;
}

void OPL_EMU_PortWrite(int chip, int port, uint8_t value)
{
    if (chip < 0 || chip >= UsedChips())
    {
        return;
    }
    switch (port)
    {
        case OPL_REGISTER_PORT: register_num = value; break;
        case OPL_REGISTER_PORT_OPL3: register_num = value | 0x100; break;
        case OPL_DATA_PORT: WriteRegister(chip, static_cast<unsigned int>(register_num), value); break;
        default: break;
    }
}

void OPL_EMU_SetCallback(uint64_t us, opl_callback_t callback, void *data)
{
    QueuePush(callback, data, current_time + us);
}

void OPL_EMU_ClearCallbacks(void)
{
    callback_queue_num = 0;
}

void OPL_EMU_AdjustCallbacks(float factor)
{
    // The rescaled waits stay within the clock's range whatever the factor.
    constexpr float max_wait = 4.0e18f;
    for (int i = 0; i < callback_queue_num; ++i)
    {
        const int64_t offset = static_cast<int64_t>(callback_queue[i].time - current_time);
        float scaled = static_cast<float>(offset) / factor;
        if (!(scaled >= -max_wait))
        {
            scaled = std::isnan(scaled) ? 0.0f : -max_wait;
        }
        else if (scaled > max_wait)
        {
            scaled = max_wait;
        }
        callback_queue[i].time = current_time + static_cast<uint64_t>(static_cast<int64_t>(scaled));
    }
}

} // namespace

const opl_driver_t opl_emu_driver = {
    "Software Emulation", OPL_EMU_Init,       OPL_EMU_Shutdown,       OPL_EMU_PortRead,
    OPL_EMU_PortWrite,    OPL_EMU_SetCallback, OPL_EMU_ClearCallbacks, OPL_EMU_AdjustCallbacks,
};

void OPL_WriteRegister(int chip, int reg, int value)
{
    if (driver)
    {
        driver->PortWrite(chip, (reg & 0x100) ? OPL_REGISTER_PORT_OPL3 : OPL_REGISTER_PORT, static_cast<uint8_t>(reg));
    }
    for (int i = 0; i < 6 && driver; ++i)
    {
        driver->PortRead(chip, OPL_DATA_PORT);
    }
    if (driver)
    {
        driver->PortWrite(chip, OPL_DATA_PORT, static_cast<uint8_t>(value));
    }
    for (int i = 0; i < 24 && driver; ++i)
    {
        driver->PortRead(chip, OPL_REGISTER_PORT);
    }
}

void OPL_EMU_Render(int16_t *buffer, int frames)
{
    // At most a quarter as many callbacks as frames run a render (and at
    // least as many as the queue holds): a song with more events at once
    // plays more slowly, its late callbacks running in the next render,
    // instead of holding the player thread and every stop that waits for it.
    int budget = frames / 4 > OPL_MAX_CALLBACKS ? frames / 4 : OPL_MAX_CALLBACKS;
    int done = 0;
    while (done < frames)
    {
        uint64_t batch = static_cast<uint64_t>(frames - done);
        if (callback_queue_num > 0 && budget > 0)
        {
            const uint64_t until = FramesUntil(callback_queue[0].time);
            batch = until < batch ? until : batch;
        }
        for (uint64_t i = 0; i < batch; ++i)
        {
            GenerateFrame(buffer + 2 * (static_cast<size_t>(done) + i));
        }
        current_time += batch * 1000000u / OPL3_SAMPLE_RATE;
        done += static_cast<int>(batch);

        for (; budget > 0 && callback_queue_num > 0 && current_time >= callback_queue[0].time; --budget)
        {
            const opl_queue_entry_t entry = QueuePop();
            entry.callback(entry.data);
        }
    }
}
