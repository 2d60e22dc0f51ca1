// The options-screen world of the menu tests (see setup_fixture.h).
#include "support/setup_fixture.h"

#include <cstring>

#include "audio/s_rumble.h"
#include "core/m_array.h"
#include "menus/mn_setup.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/v_screen.h"

namespace kvtest
{

namespace
{

// Puts the options screens in a known state for one test and answers their frame hooks from a
// SetupWorld. The constructor builds the menu world, installs OptionsFrame and Devices, which
// reach the settable values through this pointer, sets the switches and resets the menus. The
// destructor clears the rows and puts the hooks back. The pointer, the saved hooks and the device
// array are shared by the file, so one SetupWorld may be alive at a time.
SetupWorld *world;
frame_hooks_t saved_hooks;
const char **device_list;

int OptionsFrame(int what, int arg)
{
    // Recorded before the switch, so a request that falls to the default and gets 0 is in the list
    // too.
    world->options_calls.push_back(what);
    switch (what)
    {
        case OF_GAMEPAD_OPEN: return world->pad_open;
        case OF_GYRO_SUPPORTED: return world->gyro;
        case OF_MAX_VIDEO_HEIGHT: return world->max_height;
        case OF_OUTPUT_WIDTH: return 1440;
        case OF_OUTPUT_HEIGHT: return world->max_height;
        case OF_CALIBRATION_STATE: return world->calibration;
        // Steps run 0, 1, 2, 3 and back to 0.
        case OF_CALIBRATION_STEP: world->calibration = (world->calibration + 1) % 4; return 0;
        case OF_OPEN_GAMEPAD: return 0;
        default: (void)arg; return 0;
    }
}

const char **Devices(void)
{
    // Rebuilt on each call, so a change to devices shows at the next one. The entries point into
    // the strings of devices and hold only while those stay unchanged.
    array_free(device_list);
    for (const std::string &name : world->devices)
    {
        array_push(device_list, name.c_str());
    }
    return device_list;
}

// The lumps asked for plus a grey PLAYPAL, which the translucency maps of
// the crosshair preview are made from.
std::vector<Lump> WithPalette(const std::vector<Lump> &extra)
{
    std::vector<Lump> lumps = extra;
    std::vector<uint8_t> palette(14 * 768);
    for (size_t i = 0; i < palette.size(); i++)
    {
        // Three bytes in a row get one value: bytes 765 to 767 of a palette are all 255, its last
        // colour.
        palette[i] = static_cast<uint8_t>((i % 768) / 3);
    }
    lumps.push_back({"PLAYPAL", palette});
    return lumps;
}

} // namespace

SetupWorld::SetupWorld(const std::vector<std::string> &lumps_without, const std::vector<Lump> &extra)
    : menus(lumps_without, WithPalette(extra))
{
    // Set before the hooks are installed, since both read through it.
    world = this;
    saved_hooks = frame_hooks;
    frame_hooks.options_frame = OptionsFrame;
    frame_hooks.gamepad_devices = Devices;
    force_complevel = -1;
    default_complevel = 3;
    strictmode = critical = 0;
    casual_play = 1;
    nosfxparm = nomusicparm = 1;
    options_active = 1;
    setup_active = setup_active_secondary = set_keybnd_active = set_weapon_active = 0;
    setup_select = setup_gather = default_verify = block_input = 0;
    print_warning_about_changes = 0;
    warning_about_changes = 0;
    setup_cancel = -1;
    active_thermo = nullptr;
    current_video_height = 600;
    MN_InitMenuStrings();
    MN_SetupResetMenu();
    // Drops any request made during the set-up, so a test finds only its own.
    options_calls.clear();
}

SetupWorld::~SetupWorld()
{
    // Rows keep their run-time bits between screens; a new world starts
    // every screen at its first page and row.
    for (int screen = 0; screen < NUM_SETUP_SCREENS; screen++)
    {
        for (setup_item_t **page = setup_screens[screen]; *page; ++page)
        {
            setup_item_t *row = *page;
            for (; !(row->flags & SETUP_END); ++row)
            {
                row->flags &= ~(SETUP_HIGHLIGHT | SETUP_SELECT);
            }
            row->x = row->y = 0;
        }
    }
    setup_active = setup_active_secondary = set_keybnd_active = set_weapon_active = 0;
    current_menu = nullptr;
    current_tabs = nullptr;
    rumble.supported = 0;
    frame_hooks = saved_hooks;
    array_free(device_list);
    device_list = nullptr;
    world = nullptr;
}

} // namespace kvtest
