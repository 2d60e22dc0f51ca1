// The OPL driver layer: the chips the FM music player programs, reached
// through the port interface of the real card (register address, data and
// status ports), a clock of emulated microseconds that advances with the
// samples produced, the queue of timed callbacks through which the player's
// tracks advance, and the two timers of the chip.  One driver exists, the
// software emulation over the project's own chip emulator; the stream module
// picks it at start-up and renders through it.
#pragma once

#include <cstdint>

#include "audio/opl3.h"

typedef void (*opl_callback_t)(void *data);

typedef struct
{
    const char *name;
    bool (*Init)(unsigned int port_base, int num_chips);
    void (*Shutdown)(void);
    uint8_t (*PortRead)(int chip, int port);
    void (*PortWrite)(int chip, int port, uint8_t value);
    void (*SetCallback)(uint64_t us, opl_callback_t callback, void *data);
    void (*ClearCallbacks)(void);
    void (*AdjustCallbacks)(float factor);
} opl_driver_t;

// Ports of a chip: register address of the first bank, data, register
// address of the second bank.
constexpr int OPL_REGISTER_PORT = 0;
constexpr int OPL_DATA_PORT = 1;
constexpr int OPL_REGISTER_PORT_OPL3 = 2;

constexpr int OPL_MAX_CHIPS = 6;
constexpr int OPL_MAX_CALLBACKS = 64;
// A chip whose outputs stayed below OPL_QUIET_LEVEL for more than
// OPL_SLEEP_SAMPLES samples (half a second) with no key held sleeps.
constexpr uint32_t OPL_SLEEP_SAMPLES = 24857;
constexpr int OPL_QUIET_LEVEL = 37;

extern const opl_driver_t opl_emu_driver;

// The driver in use: set by the stream module's start-up, null before it
// and after its shutdown.
extern const opl_driver_t *driver;

// Chips to emulate (setting "num_opl_chips", 1-6).
extern int num_opl_chips;

// Emulated microseconds since the driver's Init.
extern uint64_t current_time;

// The chips, and per chip the channels whose key-on bit is set (bit
// channel, plus 9 in the second bank) and the samples it has been quiet.
extern opl3_chip_t opl_chips[OPL_MAX_CHIPS];
extern uint32_t opl_chip_keys[OPL_MAX_CHIPS];
extern uint32_t opl_chip_timeouts[OPL_MAX_CHIPS];

// Writes a register (0-0x1FF) of a chip through the driver's ports, with
// the status reads a real card needs between the writes.  Nothing happens
// while no driver is in use.
void OPL_WriteRegister(int chip, int reg, int value);

// Produces frames of stereo 16-bit samples into buffer, running each
// callback when the clock reaches its time; frames <= 0 does nothing.  At
// most max(frames / 4, OPL_MAX_CALLBACKS) callbacks run: those due beyond
// that run late, in the next render.
void OPL_EMU_Render(int16_t *buffer, int frames);
