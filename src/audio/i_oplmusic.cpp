// The OPL stream module: plays MIDI and MUS songs on one to six emulated
// OPL3 chips through the FM music player, producing 16-bit stereo at the
// chip's own rate of 49716 Hz.  It picks the driver (OPL_DRIVER), sets the
// chips up (OPL3 mode unless DMXOPTION says otherwise), loads the
// instrument bank ("GENMIDI" for the first device, "DMXOPL" for the second)
// and hands songs to the player.  A missing or short bank fails the start-up
// with a warning, so that the music player choice moves on.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/i_music.h"
#include "audio/opl_driver.h"
#include "audio/opl_player.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

namespace
{

constexpr int OPL_RATE = OPL3_SAMPLE_RATE;
// The AdLib base port, which the driver's Init receives together with the chip count.
constexpr unsigned int OPL_PORT_BASE = 0x388;

const config_row_t opl_rows[] = {
    CFG_Num("num_opl_chips", &num_opl_chips, nullptr, 1, 1, OPL_MAX_CHIPS, SETUP_SCREEN_MUSIC,
            "[OPL3 Emulation] Number of chips to emulate"),
    CFG_Num("opl_stereo_correct", &opl_stereo_correct, nullptr, 0, 0, 1, SETUP_SCREEN_MUSIC,
            "[OPL3 Emulation] Use MIDI-correct stereo channel polarity"),
};

// Set only as the last step of a successful I_OPL_InitStream. While it is 0, opening, playing,
// closing and shutting down do nothing, so a failed start has to undo its own work.
int music_initialized;
const char *music_format = "Unknown";
// The instrument bank. main_instrs and percussion_instrs point straight into it, so it stays
// TAG_STATIC until I_OPL_ShutdownStream has finished with the player.
void *lump;
// Owns the song. The player gets only the raw pointer, so this must outlive playback: stop the
// song before resetting or replacing it.
std::shared_ptr<midi_file_t> midifile;
const char **devices;

void I_OPL_CloseStream(void);
void I_OPL_ShutdownStream(void);

// Silences one chip and brings it to a known state. The level registers come first: 0x3F is full
// attenuation, so nothing is heard while the rest is cleared, including the key-on bits in 0xB0
// and up.
void InitRegisters(int chip)
{
    for (int r = 0x40; r <= 0x55; ++r)
    {
        OPL_WriteRegister(chip, r, 0x3F);
    }
    for (int r = 0x60; r <= 0xF5; ++r)
    {
        OPL_WriteRegister(chip, r, 0x00);
    }
    for (int r = 0x01; r <= 0x3F; ++r)
    {
        OPL_WriteRegister(chip, r, 0x00);
    }
    // Reset both timers and enable their interrupts, then allow the
    // waveform selection.
    OPL_WriteRegister(chip, 0x04, 0x60);
    OPL_WriteRegister(chip, 0x04, 0x80);
    // Must follow the loop over 0x01 to 0x3F, which has just written 0 to this same register.
    OPL_WriteRegister(chip, 0x01, 0x20);
    if (opl_opl3mode)
    {
        // The second register bank, at 0x100 and up, belongs to OPL3 mode, so the mode is switched
        // on before that bank is cleared the same way as the first.
        OPL_WriteRegister(chip, 0x105, 0x01);
        for (int r = 0x140; r <= 0x155; ++r)
        {
            OPL_WriteRegister(chip, r, 0x3F);
        }
        for (int r = 0x160; r <= 0x1F5; ++r)
        {
            OPL_WriteRegister(chip, r, 0x00);
        }
        for (int r = 0x101; r <= 0x13F; ++r)
        {
            OPL_WriteRegister(chip, r, 0x00);
        }
    }
    // Keyboard split off.
    OPL_WriteRegister(chip, 0x08, 0x40);
    if (opl_opl3mode)
    {
        // The loop over 0x101 to 0x13F also passed 0x105 and cleared the mode bit, so OPL3 mode
        // has to be switched on again.
        OPL_WriteRegister(chip, 0x105, 0x01);
    }
}

// There is one driver, so OPL_DRIVER can only confirm it: unset accepts it, and any other name
// fails. The driver pointer is set only after Init succeeds, so elsewhere a null driver means that
// there are no chips to use.
bool InitDriver(void)
{
    const char *name = std::getenv("OPL_DRIVER");
    if (name && std::strcmp(name, opl_emu_driver.name) != 0)
    {
        std::printf("OPL_Init: unknown driver: '%s'.\n", name);
        std::fflush(stdout);
        I_Printf(PRINT_ERROR, "Dude.  The Adlib isn't responding.");
        return false;
    }
    if (!opl_emu_driver.Init(OPL_PORT_BASE, num_opl_chips))
    {
        if (name)
        {
            std::printf("OPL_Init: Failed to initialize driver: '%s'.\n", name);
        }
        else
        {
            std::printf("OPL_Init: Failed to find a working driver.");
        }
        std::fflush(stdout);
        I_Printf(PRINT_ERROR, "Dude.  The Adlib isn't responding.");
        return false;
    }
    driver = &opl_emu_driver;
    std::printf("OPL_Init: Using driver '%s' with %d chip(s).\n", driver->name, num_opl_chips);
    std::fflush(stdout);
    return true;
}

// Clears the pointer, so a second call does nothing and I_OPL_FillStream turns to silence.
void ShutdownDriver(void)
{
    if (driver)
    {
        driver->Shutdown();
        driver = nullptr;
    }
}

// The order matters: the driver must be up before registers are written, opl_opl3mode must be
// settled before InitRegisters and the voice count use it, and OPL_InitVoices comes after both the
// voice count and the instruments are set.
bool I_OPL_InitStream(int device)
{
    if (music_initialized)
    {
        I_OPL_ShutdownStream();
    }
    if (!InitDriver())
    {
        return false;
    }

    const char *options = std::getenv("DMXOPTION");
    if (options && std::strstr(options, "-reverse"))
    {
        opl_stereo_correct = 1;
    }
    // Without DMXOPTION the chips run in OPL3 mode; once it is set, it must contain "-opl3" to
    // keep that. "-reverse" alone therefore gives OPL2 mode.
    opl_opl3mode = !options || std::strstr(options, "-opl3");
    const int chips = std::clamp(num_opl_chips, 1, OPL_MAX_CHIPS);
    // Nine voices for each register bank: two chips give 36 voices in OPL3 mode and 18 in OPL2
    // mode.
    num_opl_voices = chips * 9 * (opl_opl3mode ? 2 : 1);
    for (int chip = 0; chip < chips; ++chip)
    {
        InitRegisters(chip);
    }

    // A bank that is missing or too short for all its instruments plays
    // nothing: the player choice moves on to the next one.
    const char *bank = device == 0 ? "GENMIDI" : "DMXOPL";
    const int lumpnum = W_CheckNumForName(bank, LUMPNS_GLOBAL);
    if (lumpnum < 0)
    {
        I_Printf(PRINT_WARNING, "I_OPL_InitStream: No %s instrument bank found.", bank);
        // music_initialized is still 0 here, so I_OPL_ShutdownStream would do nothing; the driver
        // has to be closed directly.
        ShutdownDriver();
        return false;
    }
    if (W_LumpLength(lumpnum) < GENMIDI_LUMP_SIZE)
    {
        I_Printf(PRINT_WARNING, "I_OPL_InitStream: The %s instrument bank is too short (%d bytes, %d needed).",
                 bank, W_LumpLength(lumpnum), GENMIDI_LUMP_SIZE);
        ShutdownDriver();
        return false;
    }
    lump = W_CacheLumpNum(lumpnum, TAG_STATIC);
    const auto *bytes = static_cast<const uint8_t *>(lump);
    // The bank is used in place: a header, then the main instruments, then the percussion ones.
    // The length check above keeps both tables inside the lump.
    main_instrs = reinterpret_cast<const genmidi_instr_t *>(bytes + GENMIDI_HEADER_SIZE);
    percussion_instrs = main_instrs + GENMIDI_NUM_INSTRS;

    OPL_InitVoices();
    music_initialized = 1;
    return true;
}

// Recognises the song by its first four bytes and loads it, but starts nothing; I_OPL_PlayStream
// does that. Unrecognised data is refused before the current song is closed, so that song is left
// alone.
bool I_OPL_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    if (!music_initialized || !data || size <= 4)
    {
        return false;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    const bool midi = !std::memcmp(bytes, "MThd", 4);
    const bool mus = !std::memcmp(bytes, "MUS\x1a", 4);
    if (!midi && !mus)
    {
        return false;
    }
    // Stops the player before midifile is replaced, since it may still be reading the old song.
    I_OPL_CloseStream();
    music_format = midi ? "MIDI (OPL)" : "MUS (OPL)";
    midifile = I_LoadMidiSong(data, static_cast<size_t>(size));
    if (!midifile)
    {
        I_Printf(PRINT_ERROR, "I_OPL_RegisterSong: Failed to load MID.");
        return false;
    }
    *format = MUSIC_AL_FORMAT_STEREO16;
    *freq = OPL_RATE;
    *frame_size = 4;
    return true;
}

// Returns the full count whenever frames are asked for, so the end of a song is not reported here.
// A frame is 4 bytes: two channels of 16 bits.
int I_OPL_FillStream(void *buffer, int frames)
{
    if (frames <= 0)
    {
        return 0;
    }
    auto *out = static_cast<int16_t *>(buffer);
    if (!driver)
    {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
        return frames;
    }
    OPL_EMU_Render(out, frames);
    return frames;
}

void I_OPL_PlayStream(bool looping)
{
    if (music_initialized && midifile)
    {
        OPL_StartSong(midifile.get(), looping);
    }
}

void I_OPL_CloseStream(void)
{
    if (!music_initialized)
    {
        return;
    }
    // The player is stopped first, because the reset may free the song it reads.
    OPL_StopSong();
    midifile.reset();
}

// Takes things down in reverse: the song while the driver and the bank still exist, then the
// driver, then the bank. The lump goes back to TAG_CACHE, after which the zone may discard it, so
// the instrument pointers are cleared too.
void I_OPL_ShutdownStream(void)
{
    if (!music_initialized)
    {
        return;
    }
    I_OPL_CloseStream();
    ShutdownDriver();
    Z_ChangeTag(lump, TAG_CACHE);
    lump = nullptr;
    main_instrs = nullptr;
    percussion_instrs = nullptr;
    music_initialized = 0;
}

// Built on the first call and reused afterwards. The order is the device number that
// I_OPL_InitStream takes: 0 is GENMIDI, and any other value selects DMXOPL.
const char **I_OPL_DeviceList(void)
{
    if (!devices)
    {
        array_push(devices, "OPL3 Emulation: GENMIDI");
        array_push(devices, "OPL3 Emulation: DMXOPL");
    }
    return devices;
}

void I_OPL_BindVariables(void)
{
    M_RegisterRows(opl_rows);
}

const char *I_OPL_MusicFormat(void)
{
    return music_format;
}

} // namespace

// Filled by position, so the order must match the fields of stream_module_t.
const stream_module_t stream_opl_module = {
    I_OPL_InitStream,     I_OPL_OpenStream, I_OPL_FillStream,  I_OPL_PlayStream,  I_OPL_CloseStream,
    I_OPL_ShutdownStream, I_OPL_DeviceList, I_OPL_BindVariables, I_OPL_MusicFormat,
};
