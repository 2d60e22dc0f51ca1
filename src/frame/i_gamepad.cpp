// The gamepad: opening, hot-plug bookkeeping and the device list; button
// names by platform and the menu confirm/cancel choice; reading the sticks
// and triggers; the stick pipeline (dead zones, curves, faster diagonals,
// the outer-edge ramp, the flick stick) and its turn and look into the
// ticcmd; the gamepad settings.  SDL opens a controller by device index and
// reports removals by instance number, so the open pad is tracked by its
// instance and positions are counted over the devices that are controllers.

#include "frame/i_gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "audio/s_rumble.h"
#include "audio/s_sound.h"
#include "audio/i_oalsound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "frame/d_event.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/i_gyro.h"
#include "frame/i_video.h"
#include "frame/m_input.h"
#include "menus/m_menu.h"
#include "state/d_state.h"
#include "state/v_screen.h"

// I_ResetGamepad turns the dead zones, curves and speeds below into the fields of the sticks, so a
// change to one of those counts after the next reset.
int joy_enable = 1;
// A position in I_GamepadDeviceList: 0 is none and 1 the first controller. It is not the SDL
// device index.
int joy_device = 1;
// Keeps the position of the last opened pad, because CloseGamepad sets joy_device to 0 but leaves
// this alone.
int last_joy_device;
int joy_platform;
int joy_confirm;
int joy_stick_layout = 1;
int joy_forward_sensitivity = 10, joy_strafe_sensitivity = 10;
int joy_turn_speed = 240, joy_look_speed = 135;
// The extra speeds are added to the normal ones at the outer edge. The ramp time counts steps of
// 10 ms, so 20 is 200 ms.
int joy_outer_turn_speed, joy_outer_look_speed, joy_outer_ramp_time = 20;
// Curves are in tenths: 10 gives exponent 1.0 and 20 gives 2.0.
int joy_movement_type = 1, joy_movement_curve = 10, joy_camera_curve = 20;
int joy_movement_deadzone_type = 1, joy_camera_deadzone_type = 1;
int joy_movement_inner_deadzone = 15, joy_camera_inner_deadzone = 15;
int joy_movement_outer_deadzone = 2, joy_camera_outer_deadzone = 2, joy_trigger_deadzone = 15;
int joy_invert_forward, joy_invert_strafe, joy_invert_turn, joy_invert_look;

// Null while no pad is open, which the other functions test before they read the pad.
SDL_GameController *gamepad;
// Has meaning just while gamepad is set. CloseGamepad puts 0 here, which SDL can also give to a
// real device.
SDL_JoystickID gamepad_instance;

stick_t movement, camera;
flick_t flick;
float axes[4];
// The turn axis before G_PrepGamepadTiccmd uses it up and sets it to zero.
float axis_turn_tic;
// The share of a tic that the current stick reading stands for, at most 1.
double deltatics = 1.0;
double joy_scale_angle, joy_scale_pitch;
int trigger_threshold;
int platform;
char joyb_platform_names[37][JOYB_NAME_SIZE];

// Holds the readings for the menu display, ordered as movement x, movement y, camera x, camera y.
static int32_t raw[4];
static int32_t *raw_ptr[4] = {&raw[0], &raw[1], &raw[2], &raw[3]};
// Indexed by physical axis (left x, left y, right x, right y). Each entry points to the field that
// the layout feeds from it, so storing a value applies the layout.
static int32_t *axes_data[4] = {&movement.x, &movement.y, &camera.x, &camera.y};
// The state last posted for each trigger, so that events go out when it changes.
static int left_trigger_on, right_trigger_on;
// The button now held by each axis, or -1. One number per axis is enough, since the two directions
// cannot be held together.
static int axisbuttons[4] = {-1, -1, -1, -1};
// Valid while camera.ramp_active is set.
static uint64_t ramp_start;
static const char **gamepad_strings;

static void (*CalcMovement)(stick_t *, float *, float *) = I_CalcRadial;
static void (*CalcCamera)(stick_t *, float *, float *) = I_CalcRadial;

constexpr float pi_f = std::numbers::pi_v<float>;
// These are the buttons of the negative directions. The positive direction is the next number, as
// AxisToButton assumes: 29 is left stick up and 30 is down.
constexpr int PAD_LT = 27, PAD_RT = 28, PAD_LSUP = 29, PAD_RSUP = 33;
constexpr int PAD_LSLEFT = 31, PAD_RSLEFT = 35;

// The limits matter to the stick code. With an inner dead zone up to 50 and an outer one up to 30,
// the edges stay at 0.5 or below and 0.7 or above, so the divisor between them cannot be zero.
static const config_row_t gamepad_rows[] = {
    CFG_Bool("joy_enable", &joy_enable, nullptr, 1, SETUP_SCREEN_GEN, 0, "Enable gamepad"),
    CFG_WhereUsed(CFG_Num("joy_device", &joy_device, nullptr, 1, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Gamepad device (do not modify)")),
    CFG_Num("joy_platform", &joy_platform, nullptr, 0, 0, 6, SETUP_SCREEN_GEN, "Gamepad platform (0 = Auto; 1 = Xbox 360; 2 = Xbox One/Series; 3 = Playstation 3; 4 = Playstation 4; 5 = Playstation 5; 6 = Switch)"),
    CFG_Num("joy_confirm", &joy_confirm, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Confirm/cancel button preference (0 = Auto; 1 = South/East; 2 = East/South)"),
    CFG_Num("joy_stick_layout", &joy_stick_layout, nullptr, 1, 0, 6, SETUP_SCREEN_PADADV, "Analog stick layout (0 = Off; 1 = Default; 2 = Southpaw; 3 = Legacy; 4 = Legacy Southpaw; 5 = Flick Stick; 6 = Flick Stick Southpaw)"),
    CFG_Num("joy_forward_sensitivity", &joy_forward_sensitivity, nullptr, 10, 0, 40, SETUP_SCREEN_PADADV, "Forward sensitivity (0 = 0.0x; 40 = 4.0x)"),
    CFG_Num("joy_strafe_sensitivity", &joy_strafe_sensitivity, nullptr, 10, 0, 40, SETUP_SCREEN_PADADV, "Strafe sensitivity (0 = 0.0x; 40 = 4.0x)"),
    CFG_Num("joy_turn_speed", &joy_turn_speed, nullptr, 240, 0, 720, SETUP_SCREEN_GEN, "Turn speed [degrees/second]"),
    CFG_Num("joy_look_speed", &joy_look_speed, nullptr, 135, 0, 720, SETUP_SCREEN_GEN, "Look speed [degrees/second]"),
    CFG_Num("joy_outer_turn_speed", &joy_outer_turn_speed, nullptr, 0, 0, 720, SETUP_SCREEN_PADADV, "Extra turn speed at outer deadzone [degrees/second]"),
    CFG_Num("joy_outer_look_speed", &joy_outer_look_speed, nullptr, 0, 0, 720, SETUP_SCREEN_PADADV, "Extra look speed at outer deadzone [degrees/second]"),
    CFG_Num("joy_outer_ramp_time", &joy_outer_ramp_time, nullptr, 20, 0, 100, SETUP_SCREEN_PADADV, "Ramp time for extra speed (0 = Instant; 100 = 1000 ms)"),
    CFG_Num("joy_movement_type", &joy_movement_type, nullptr, 1, 0, 1, SETUP_SCREEN_PADADV, "Movement type (0 = Normalized; 1 = Faster Diagonals)"),
    CFG_Num("joy_movement_curve", &joy_movement_curve, nullptr, 10, 10, 30, SETUP_SCREEN_PADADV, "Movement response curve (10 = Linear; 20 = Squared; 30 = Cubed)"),
    CFG_Num("joy_camera_curve", &joy_camera_curve, nullptr, 20, 10, 30, SETUP_SCREEN_PADADV, "Camera response curve (10 = Linear; 20 = Squared; 30 = Cubed)"),
    CFG_Num("joy_movement_deadzone_type", &joy_movement_deadzone_type, nullptr, 1, 0, 1, SETUP_SCREEN_PADADV, "Movement deadzone type (0 = Axial; 1 = Radial)"),
    CFG_Num("joy_camera_deadzone_type", &joy_camera_deadzone_type, nullptr, 1, 0, 1, SETUP_SCREEN_PADADV, "Camera deadzone type (0 = Axial; 1 = Radial)"),
    CFG_Num("joy_movement_inner_deadzone", &joy_movement_inner_deadzone, nullptr, 15, 0, 50, SETUP_SCREEN_GEN, "Movement inner deadzone [percent]"),
    CFG_Num("joy_camera_inner_deadzone", &joy_camera_inner_deadzone, nullptr, 15, 0, 50, SETUP_SCREEN_GEN, "Camera inner deadzone [percent]"),
    CFG_Num("joy_movement_outer_deadzone", &joy_movement_outer_deadzone, nullptr, 2, 0, 30, SETUP_SCREEN_PADADV, "Movement outer deadzone [percent]"),
    CFG_Num("joy_camera_outer_deadzone", &joy_camera_outer_deadzone, nullptr, 2, 0, 30, SETUP_SCREEN_PADADV, "Camera outer deadzone [percent]"),
    CFG_Num("joy_trigger_deadzone", &joy_trigger_deadzone, nullptr, 15, 0, 50, SETUP_SCREEN_PADADV, "Trigger deadzone [percent]"),
    CFG_Bool("joy_invert_forward", &joy_invert_forward, nullptr, 0, SETUP_SCREEN_PADADV, 0, "Invert forward axis"),
    CFG_Bool("joy_invert_strafe", &joy_invert_strafe, nullptr, 0, SETUP_SCREEN_PADADV, 0, "Invert strafe axis"),
    CFG_Bool("joy_invert_turn", &joy_invert_turn, nullptr, 0, SETUP_SCREEN_PADADV, 0, "Invert turn axis"),
    CFG_Bool("joy_invert_look", &joy_invert_look, nullptr, 0, SETUP_SCREEN_GEN, 0, "Invert look axis"),
};

void I_BindGamepadVariables(void)
{
    M_RegisterRows(gamepad_rows);
}

// ---------------------------------------------------------------------------
// Devices.

uint64_t I_GamepadTimeUS(void)
{
    const uint64_t counter = I_PerformanceCounter();
    // The first caller sets the zero point if nothing has set it yet, and then gets a time of 0.
    if (basecounter == 0)
    {
        basecounter = counter;
    }
    const uint64_t frequency = I_PerformanceFrequency();
    const uint64_t ticks = counter - basecounter;
    // Whole seconds and the rest apart, so that the product cannot wrap.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

int I_GamepadDeviceCount(void)
{
    int count = 0;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++)
    {
        count += SDL_IsGameController(i) == SDL_TRUE;
    }
    return count;
}

// Returns -1 without a pad, because the stored 0 could pass for a real instance.
int I_GamepadInstanceId(void)
{
    return gamepad ? gamepad_instance : -1;
}

// Joysticks that are not controllers are passed over: for a plain joystick, pad A and pad B, pad B
// is at position 2. Returns 0 when the instance is no longer connected, which is how I_OpenGamepad
// notices a removed pad.
int I_GamepadPositionInList(int instance)
{
    int position = 0;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++)
    {
        if (SDL_IsGameController(i))
        {
            position++;
            if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            {
                return position;
            }
        }
    }
    return 0;
}

// The array is shared and refilled by the next call, so callers should not keep it. Entry 0 is the
// choice of no device, and controllers follow in the order of I_GamepadPositionInList.
const char **I_GamepadDeviceList(void)
{
    array_clear(gamepad_strings);
    joy_device = std::clamp(joy_device, 0, LAST_GAMEPAD_DEVICE);
    array_push(gamepad_strings, "None");
    if (joy_enable)
    {
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; i++)
        {
            if (SDL_IsGameController(i))
            {
                const char *name = SDL_GameControllerNameForIndex(i);
                // SDL may have no name for a device and return null, and the list needs text in
                // each place.
                array_push(gamepad_strings, name ? name : "Unknown Device");
            }
        }
    }
    // Fills the list until joy_device is a valid index. With joy_device 3 and one pad connected,
    // the list ends with four entries.
    while (array_size(gamepad_strings) < joy_device + 1)
    {
        array_push(gamepad_strings, "None");
    }
    return gamepad_strings;
}

// The events for adding and removing a device are not in the list, so hot-plugging still works
// while pad input is off.
void DisableGamepadEvents(void)
{
    static const Uint32 types[] = {
        SDL_JOYHATMOTION,         SDL_JOYBUTTONDOWN,          SDL_JOYBUTTONUP,
        SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,     SDL_CONTROLLERTOUCHPADDOWN,
        SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE, SDL_JOYAXISMOTION,
        SDL_JOYBALLMOTION,        SDL_JOYBATTERYUPDATED,      SDL_CONTROLLERAXISMOTION,
        SDL_CONTROLLERDEVICEREMAPPED, SDL_CONTROLLERTOUCHPADMOTION,
    };
    for (Uint32 type : types)
    {
        SDL_EventState(type, SDL_IGNORE);
    }
    I_SetSensorsEnabled(false);
}

// Needs an open pad, since it asks for the touchpads. Axis motion stays ignored, because
// I_UpdateGamepad polls sticks and triggers instead.
static void EnableGamepadEvents(void)
{
    static const Uint32 types[] = {
        SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,
    };
    for (Uint32 type : types)
    {
        SDL_EventState(type, SDL_ENABLE);
    }
    if (SDL_GameControllerGetNumTouchpads(gamepad) > 0)
    {
        SDL_EventState(SDL_CONTROLLERTOUCHPADDOWN, SDL_ENABLE);
        SDL_EventState(SDL_CONTROLLERTOUCHPADUP, SDL_ENABLE);
    }
}

// The device list is rebuilt before the menu items are refreshed. Clearing the slot state drops a
// slot chosen with a button of the former pad.
static void RefreshMenus(void)
{
    I_GamepadDeviceList();
    WS_UpdateSlots();
    WS_Reset();
    MN_UpdateAllGamepadItems();
}

// Keeps a pad that is still connected and just brings its position up to date, since other devices
// may have come or gone. If the open pad has vanished, it is closed first and the new one takes
// its place.
void I_OpenGamepad(int device_index)
{
    if (gamepad)
    {
        const int position = I_GamepadPositionInList(gamepad_instance);
        if (position > 0)
        {
            joy_device = last_joy_device = position;
            MN_UpdateAllGamepadItems();
            return;
        }
        CloseGamepad();
    }

    // SDL's index counts all joysticks here, unlike joy_device, which counts controllers.
    gamepad = SDL_GameControllerOpen(device_index);
    if (gamepad == nullptr)
    {
        I_Printf(PRINT_ERROR, "I_OpenGamepad: Could not open gamepad: %s", SDL_GetError());
        // The menus still need a refresh, as the former pad may have been closed just above.
        RefreshMenus();
        return;
    }
    I_Printf(PRINT_INFO, "I_OpenGamepad: Found a valid gamepad, named: %s", SDL_GameControllerName(gamepad));
    // Device indices shift when devices come and go. The instance number stays with this pad until
    // it is removed.
    gamepad_instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad));
    const int position = I_GamepadPositionInList(gamepad_instance);
    joy_device = last_joy_device = position > 0 ? position : 1;

    rumble.pad = gamepad;
    rumble.supported = SDL_GameControllerHasRumble(gamepad) == SDL_TRUE;
    // A setting of 5 gives the full 65535, and 3 gives 39321.
    rumble.strength = joy_rumble * 0.2f * 65535.0f;
    rumble.enabled = joy_rumble != 0 && rumble.supported;
    if (rumble.supported)
    {
        I_StopAllRumble();
    }

    // Runs before the events are enabled and flushes what is queued, so old button events do not
    // reach the new pad's state.
    I_ResetGamepad();
    UpdatePlatform();
    EnableGamepadEvents();
    I_SetSensorsEnabled(gyro_enable != 0);
    SDL_GameControllerSetPlayerIndex(gamepad, 0);
    if (gyro_supported)
    {
        I_LoadGyroCalibration();
    }
    RefreshMenus();
}

// Also works with no pad open: the handle is left alone and the rest of the state is still reset.
void CloseGamepad(void)
{
    if (gamepad)
    {
        // Rumble has to stop while the handle is still valid.
        I_StopAllRumble();
        SDL_GameControllerClose(gamepad);
    }
    // Must be null before UpdatePlatform below, which would otherwise ask the closed pad for its
    // type.
    gamepad = nullptr;
    gamepad_instance = 0;
    // A pad opened later starts with nothing held.
    left_trigger_on = right_trigger_on = 0;
    std::fill(std::begin(axisbuttons), std::end(axisbuttons), -1);
    rumble.pad = nullptr;
    rumble.supported = rumble.enabled = 0;
    // Selects the "None" entry. last_joy_device keeps the old position.
    joy_device = 0;
    DisableGamepadEvents();
    UpdatePlatform();
    I_ResetGamepad();
}

void I_ShutdownGamepad(void)
{
    if (!joy_enable)
    {
        return;
    }
    if (rumble.pad)
    {
        SDL_GameControllerRumble(rumble.pad, 0, 0, 0);
    }
    for (int i = 0; i < num_sfx; i++)
    {
        free(S_sfx[i].rumble_low);
        free(S_sfx[i].rumble_high);
        // Nulling the pointers after the free makes a second shutdown harmless for these buffers.
        S_sfx[i].rumble_low = S_sfx[i].rumble_high = nullptr;
        S_sfx[i].rumble_length = 0;
    }
    rumble.count = 0;
    for (rumble_channel_t &entry : rumble.channels)
    {
        entry = rumble_channel_t{};
    }
    FreeFFT();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// ---------------------------------------------------------------------------
// Platform and button names.

namespace
{

struct name_change_t
{
    int button;
    const char *name;
};

// Overwrites the listed names and keeps the rest, so a later call can correct an earlier one.
// Longer names are cut to JOYB_NAME_SIZE.
void Rename(std::initializer_list<name_change_t> changes)
{
    for (const name_change_t &c : changes)
    {
        std::snprintf(joyb_platform_names[c.button], JOYB_NAME_SIZE, "%s", c.name);
    }
}

void RenamePlaystation(void)
{
    Rename({{0, "cross"}, {1, "circle"}, {2, "square"}, {3, "triangle"}, {4, "select"}, {5, "psbutton"},
            {7, "L3"}, {8, "R3"}, {9, "L1"}, {10, "R1"}, {27, "L2"}, {28, "R2"}});
}

// Button 0 is marked b here and button 1 is marked a. UpdatePlatform therefore confirms with
// button 1 on platforms 8 to 11 when the choice is automatic.
void RenameSwitch(void)
{
    Rename({{0, "padb"}, {1, "pada"}, {2, "pady"}, {3, "padx"}, {4, "pad-"}, {5, "padhome"}, {6, "pad+"},
            {15, "capture"}, {27, "ZL"}, {28, "ZR"}});
}

// The single Switch value of the setting becomes 9, 10 or 11 for left, right or paired Joy-Cons,
// and 8 for any other type.
int SwitchPlatform(SDL_GameControllerType type)
{
    switch (type)
    {
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
            return 9;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
            return 10;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
            return 11;
        default:
            return 8;
    }
}

} // namespace

// Settles the platform first, then the confirm and cancel buttons that depend on it, then the
// button names. It runs when a pad is opened or closed, so the menu inputs follow the pad.
void UpdatePlatform(void)
{
    // With the automatic setting, a type that the switch does not list leaves 0, which keeps the
    // default names.
    platform = joy_platform;
    if (gamepad)
    {
        const SDL_GameControllerType type = SDL_GameControllerGetType(gamepad);
        if (joy_platform == 0)
        {
            switch (type)
            {
                case SDL_CONTROLLER_TYPE_XBOXONE:
                    platform = 2;
                    break;
                case SDL_CONTROLLER_TYPE_PS3:
                    platform = 3;
                    break;
                case SDL_CONTROLLER_TYPE_PS4:
                    platform = 4;
                    break;
                case SDL_CONTROLLER_TYPE_PS5:
                    platform = 5;
                    break;
                case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
                case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
                case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
                case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
                    platform = SwitchPlatform(type);
                    break;
                default:
                    break;
            }
        }
        else if (joy_platform == 6)
        {
            // Even when Switch is forced by the setting, the pad's type picks the variant.
            platform = SwitchPlatform(type);
        }
    }
    else if (joy_platform == 6)
    {
        // With no pad to ask, the plain Switch names are used.
        platform = 8;
    }

    // Choice 2 forces button 1 to confirm, and choice 0 does so on Switch platforms. Cancel takes
    // the other of the two buttons.
    const bool east_confirms = joy_confirm == 2 || (joy_confirm == 0 && platform >= 8 && platform <= 11);
    gamepad_confirm = east_confirms ? 1 : 0;
    gamepad_cancel = east_confirms ? 0 : 1;
    // The key and mouse entries are listed again beside the pad button because InputSet receives
    // the binding as one list of three.
    const input_t backspace[] = {{INPUT_KEY, 127}, {INPUT_GAMEPAD_BUTTON, gamepad_cancel}, {INPUT_MOUSE_BUTTON, 1}};
    const input_t enter[] = {{INPUT_KEY, 13}, {INPUT_GAMEPAD_BUTTON, gamepad_confirm}, {INPUT_MOUSE_BUTTON, 0}};
    InputSet(input_menu_backspace, backspace, 3);
    InputSet(input_menu_enter, enter, 3);

    // Restores the default names first. Otherwise names from the former platform would remain
    // wherever the new one changes nothing.
    for (int i = 0; i < NUM_GAMEPAD_BUTTONS; i++)
    {
        std::snprintf(joyb_platform_names[i], JOYB_NAME_SIZE, "%s", joyb_names[i]);
    }
    switch (platform)
    {
        case 2:
            Rename({{4, "view"}, {5, "xbbutton"}, {6, "menu"}});
            break;
        case 3:
            RenamePlaystation();
            break;
        case 4:
            // The shared names go first and the corrections after them: button 4 becomes "select"
            // and then "share".
            RenamePlaystation();
            Rename({{4, "share"}, {6, "options"}});
            break;
        case 5:
            RenamePlaystation();
            Rename({{4, "create"}, {6, "options"}, {15, "mute"}, {16, "RB"}, {17, "LB"}, {18, "R.Fn"},
                    {19, "L.Fn"}});
            break;
        case 8:
            RenameSwitch();
            break;
        case 9:
            RenameSwitch();
            Rename({{5, "capture"}, {6, "pad-"}, {9, "L.SL"}, {10, "L.SR"}, {17, "L.LB"}, {19, "L.ZL"}});
            break;
        case 10:
            RenameSwitch();
            Rename({{9, "R.SL"}, {10, "R.SR"}, {16, "R.RB"}, {18, "R.ZR"}});
            break;
        case 11:
            RenameSwitch();
            Rename({{16, "R.SR"}, {17, "L.SL"}, {18, "R.SL"}, {19, "L.SR"}});
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Reading the controller.

static void PostButton(event_type_t type, int button)
{
    const event_t ev = {type, button, 0, 0, 0};
    D_PostEvent(&ev);
}

// A third of full deflection presses the direction's button.
static void AxisToButton(int value, int *state, int negative_button)
{
    // The limit is the same for pressing and releasing. Coming back inside it releases whichever
    // direction was held.
    if (value > -10921 && value < 10921)
    {
        if (*state >= 0)
        {
            PostButton(EVENT_GAMEPAD_BUTTON_UP, *state);
            *state = -1;
        }
        return;
    }
    // The positive direction has the next button number: for the left y axis, 29 is negative and
    // 30 positive.
    const int wanted = value < 0 ? negative_button : negative_button + 1;
    if (wanted == *state)
    {
        return;
    }
    // A fast move can jump from one side to the other between two polls. The old direction is
    // released first, so both are not down together.
    if (*state >= 0)
    {
        PostButton(EVENT_GAMEPAD_BUTTON_UP, *state);
    }
    PostButton(EVENT_GAMEPAD_BUTTON_DOWN, wanted);
    *state = wanted;
}

// Works on changes, so a held trigger posts one press. A value equal to the threshold counts as
// released, which lets a trigger at rest be released even with a dead zone of 0.
static void TriggerToButton(SDL_GameControllerAxis axis, int *on, int button)
{
    const int value = SDL_GameControllerGetAxis(gamepad, axis);
    if (value > trigger_threshold && !*on)
    {
        PostButton(EVENT_GAMEPAD_BUTTON_DOWN, button);
        *on = 1;
    }
    else if (value <= trigger_threshold && *on)
    {
        PostButton(EVENT_GAMEPAD_BUTTON_UP, button);
        *on = 0;
    }
}

// Polls the pad and posts one event with the four stick values, followed by button events for
// sticks and triggers if wanted. Layout 0 silences the sticks except for menu events.
void I_UpdateGamepad(event_type_t type, bool with_buttons)
{
    if (!gamepad)
    {
        return;
    }
    if (joy_stick_layout != 0 || type == EVENT_GAMEPAD_AXES_MENU)
    {
        static const SDL_GameControllerAxis sticks[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                         SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
        int value[4];
        for (int i = 0; i < 4; i++)
        {
            value[i] = SDL_GameControllerGetAxis(gamepad, sticks[i]);
        }
        const event_t ev = {type, value[0], value[1], value[2], value[3]};
        D_PostEvent(&ev);
        if (!with_buttons)
        {
            return;
        }
        // Same order as the sticks table, so that index i means the same axis in both and in
        // axisbuttons.
        static const int negative[4] = {PAD_LSLEFT, PAD_LSUP, PAD_RSLEFT, PAD_RSUP};
        for (int i = 0; i < 4; i++)
        {
            AxisToButton(value[i], &axisbuttons[i], negative[i]);
        }
    }
    if (with_buttons)
    {
        TriggerToButton(SDL_CONTROLLER_AXIS_TRIGGERLEFT, &left_trigger_on, PAD_LT);
        TriggerToButton(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &right_trigger_on, PAD_RT);
    }
}

// Takes the values in the order in which I_UpdateGamepad posted them. They wait in movement and
// camera until I_CalcGamepadAxes uses them and clears them.
void I_StoreGamepadAxes(const event_t *ev)
{
    const int values[4] = {ev->data1, ev->data2, ev->data3, ev->data4};
    for (int i = 0; i < 4; i++)
    {
        *axes_data[i] = values[i];
    }
}

// ---------------------------------------------------------------------------
// Dead zones and curves.

static float Normalize(int32_t v)
{
    // The raw range is uneven, so each side has its own divisor: 32767 gives exactly 1 and -32768
    // exactly -1.
    return v > 0 ? v / 32767.0f : v / 32768.0f;
}

static float Sign(float v)
{
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// Rescales the part between the dead zones to 0 to 1 before the curve. With edges 0.15 and 0.98,
// 0.565 becomes 0.5, and exponent 2 makes that 0.25. The sign is put back last because the power
// needs a positive base.
static float AxialValue(const stick_t *stick, float v)
{
    const float a = std::fabs(v);
    if (a <= stick->inner_deadzone)
    {
        return 0;
    }
    if (a >= stick->outer_deadzone)
    {
        return Sign(v);
    }
    return Sign(v) *
           std::pow((a - stick->inner_deadzone) / (stick->outer_deadzone - stick->inner_deadzone), stick->exponent);
}

// Each axis has its own dead zone, so a small sideways drift is removed during a forward push. The
// outer edge is still judged by the length of both, as in I_CalcRadial.
void CalcAxial(stick_t *stick, float *xo, float *yo)
{
    const float x = Normalize(stick->x);
    const float y = Normalize(stick->y);
    *xo = AxialValue(stick, x);
    *yo = AxialValue(stick, y);
    stick->at_outer = std::sqrt(x * x + y * y) >= stick->outer_deadzone;
}

// Treats the stick as one vector: its length is reshaped and its direction is kept, so the dead
// zone does not pull towards the axes.
void I_CalcRadial(stick_t *stick, float *xo, float *yo)
{
    const float x = Normalize(stick->x);
    const float y = Normalize(stick->y);
    const float m = std::sqrt(x * x + y * y);
    // The inner dead zone is above zero, so a centred stick ends here and the divisions by m below
    // are not reached with 0.
    if (m <= stick->inner_deadzone)
    {
        *xo = *yo = 0;
        stick->at_outer = 0;
    }
    else if (m >= stick->outer_deadzone)
    {
        *xo = x / m;
        *yo = y / m;
        stick->at_outer = 1;
    }
    else
    {
        // Dividing by m makes x and y a unit vector. With edges 0.15 and 0.98 and exponent 1, the
        // point 0.339, 0.452 has length 0.565, which becomes 0.5, and the result is 0.3, 0.4.
        const float scale =
            std::pow((m - stick->inner_deadzone) / (stick->outer_deadzone - stick->inner_deadzone), stick->exponent) /
            m;
        *xo = x * scale;
        *yo = y * scale;
        stick->at_outer = 0;
    }
}

// Stretches the round stick range to a square, so that diagonals reach
// full speed on both axes.
static void FasterDiagonals(float *x, float *y)
{
    // For 0.6, 0.8: t is 0.48, r is 1, d is 0.0784, q is 0.36 and root is 0.6. The result is 0.75,
    // 1, so the longer axis reaches full speed.
    const float t = *x * *y;
    const float s = Sign(t);
    const float r = *x * *x + *y * *y;
    const float d = (r - 4 * t * t) * r;
    const float q = (r - std::sqrt(std::max(d, 0.0f))) / 2;
    if (d > 0 && q > 0)
    {
        const float root = std::sqrt(q);
        // Divides by each axis, so neither may be zero; I_CalcGamepadAxes checks that before the
        // call. The factor s gives each result the sign of its own input.
        const float nx = std::clamp(s * root / *y, -1.0f, 1.0f);
        const float ny = std::clamp(s * root / *x, -1.0f, 1.0f);
        *x = nx;
        *y = ny;
    }
}

// ---------------------------------------------------------------------------
// Flick stick.

static bool FlickLayout(void)
{
    return joy_stick_layout == 5 || joy_stick_layout == 6;
}

// Brings an angle above -pi and up to pi. A stick passing the back from 3.1 to -3.1 gives a
// difference of -6.2, which becomes about 0.083, a small step instead of nearly a full turn.
static float WrapAngle(float a)
{
    while (a > pi_f)
    {
        a -= 2 * pi_f;
    }
    while (a <= -pi_f)
    {
        a += 2 * pi_f;
    }
    return a;
}

// The stick's turn in units of 1/65536 of a turn.
static float CalcFlick(uint64_t now)
{
    // Resets are requested through a flag and done here, at the next use. A target of 0 means that
    // no old flick goes on afterwards.
    if (flick.reset)
    {
        flick.reset = 0;
        flick.engaged = 0;
        flick.last_x = flick.last_y = 0;
        flick.start_time = 0;
        flick.target = flick.progress = 0;
        flick.index = 0;
        std::fill(std::begin(flick.samples), std::end(flick.samples), 0.0f);
    }

    float x, y;
    // Radial dead zones are used whatever the camera setting says. The curve is linear in these
    // layouts because I_ResetGamepad passes 10 for it.
    I_CalcRadial(&camera, &x, &y);
    const float magnitude = std::sqrt(x * x + y * y);
    // Engages at the outer edge but lets go just below flick.deadzone, so a slight slackening of
    // the stick does not start a new flick.
    const bool engaged = camera.at_outer || (flick.engaged && magnitude >= flick.deadzone);

    float rotation = 0;
    if (engaged && !flick.engaged)
    {
        flick.engaged = 1;
        // Mode 2 leaves out the flick and mode 1, tested further down, the rotation. Other modes
        // do both.
        if (flick.mode != 2)
        {
            flick.start_time = now;
            // The stick's y is negative when pushed forward, so forward is 0 and right is a
            // quarter turn, pi / 2.
            float a = std::atan2(x, -y);
            if (!strictmode && flick.snap > 0)
            {
                // With a snap of 45 degrees, a push at 50 degrees is 1.11 steps, rounds to 1 and
                // turns by 45.
                a = flick.snap * std::round(a / flick.snap);
            }
            // A push that is nearly forward starts rotation without a flick.
            if (std::fabs(a) <= flick.forward_deadzone)
            {
                a = 0;
            }
            flick.target = a;
            flick.progress = 0;
            flick.index = 0;
            // Smoothed movement from an earlier engagement must not leak into this one.
            std::fill(std::begin(flick.samples), std::end(flick.samples), 0.0f);
        }
    }
    else if (engaged)
    {
        if (flick.mode != 1)
        {
            // Relative to the last call, so engaging turns nothing by itself and just the movement
            // along the rim counts.
            const float d = WrapAngle(std::atan2(x, -y) - std::atan2(flick.last_x, -flick.last_y)) *
                            flick.rotation_speed;
            // The lower limit avoids a division by zero in the rate, and the upper one keeps the
            // sample count below at 1 or more.
            const uint64_t dt = std::clamp<uint64_t>(now - camera.last_time, 1, 64000);
            // Turns per second: 0.0628 radians in 10000 microseconds is about 1.
            const float rate = std::fabs(d) * 1000000.0f / (dt * 2 * pi_f);
            float direct, smoothed;
            // With no smoothing range the whole movement goes through directly, which also avoids
            // dividing by zero in the blend below.
            if (flick.smooth_upper - flick.smooth_lower <= 0 || rate > flick.smooth_upper)
            {
                direct = d;
                smoothed = 0;
            }
            else if (rate < flick.smooth_lower)
            {
                direct = 0;
                smoothed = d;
            }
            else
            {
                // Between the limits the movement is shared out. With limits 0.2 and 0.4, a rate
                // of 0.3 sends half directly and half through the average, so there is no jump at
                // either limit.
                const float f = (rate - flick.smooth_lower) / (flick.smooth_upper - flick.smooth_lower);
                direct = d * f;
                smoothed = d * (1 - f);
            }
            // The ring is filled backwards, from 0 to 255, so the newest sample is at index and
            // older ones follow it.
            flick.index = (flick.index + 255) % 256;
            flick.samples[flick.index] = smoothed;
            // As many samples as cover 64 ms, rounded up: 4 at 16000 microseconds per call and 64
            // at 1000. The size of the ring caps it.
            const int n = static_cast<int>(std::clamp<uint64_t>((64000 + dt - 1) / dt, 1, 256));
            float sum = 0;
            for (int i = 0; i < n; i++)
            {
                sum += flick.samples[(flick.index + i) % 256];
            }
            // Each smoothed sample is counted in n calls at one n-th, so at an even frame rate the
            // full movement still arrives, spread over time.
            rotation = sum / n + direct;
        }
    }
    else
    {
        // Letting go ends the rotation, but a flick already started still runs to its target
        // below.
        flick.engaged = 0;
    }

    float step = 0;
    if (flick.mode != 2)
    {
        const float t = (now - flick.start_time) / flick.time;
        // Starts fast and slows down: halfway through the time, 0.75 of the flick is done.
        const float eased = t < 0 ? 0 : (t > 1 ? 1 : 1 - (1 - t) * (1 - t));
        // Adds just the progress since the last call, so the steps sum up to the target whatever
        // the frame rate.
        step = (eased - flick.progress) * flick.target;
        flick.progress = eased;
    }
    motion.stick_active = flick.engaged;
    flick.last_x = x;
    flick.last_y = y;
    // Converts radians to turn units: pi becomes 32768, half a turn.
    return (step + rotation) * 32768.0f / pi_f;
}

// ---------------------------------------------------------------------------
// Computing the axes.

void I_CalcGamepadAxes(bool strafe)
{
    CalcMovement(&movement, &axes[AXES_STRAFE], &axes[AXES_FORWARD]);
    // FasterDiagonals divides by both axes, and a stick pushed straight along one axis needs no
    // stretching.
    if (movement.faster_diagonals && std::fabs(axes[AXES_STRAFE]) > 0.000001f &&
        std::fabs(axes[AXES_FORWARD]) > 0.000001f)
    {
        FasterDiagonals(&axes[AXES_STRAFE], &axes[AXES_FORWARD]);
    }
    axes[AXES_STRAFE] *= movement.x_scale;
    axes[AXES_FORWARD] *= movement.y_scale;

    const uint64_t now = I_GamepadTimeUS();
    camera.time = now;

    // While strafe is held, a flick layout uses the ordinary camera path. The reset flag makes
    // flicking start afresh afterwards.
    if (!FlickLayout() || strafe)
    {
        CalcCamera(&camera, &axes[AXES_TURN], &axes[AXES_LOOK]);
        motion.stick_active = axes[AXES_TURN] != 0 || axes[AXES_LOOK] != 0;
        flick.reset = 1;

        if ((joy_outer_turn_speed > 0 || joy_outer_look_speed > 0) && camera.at_outer)
        {
            // A ramp time of 0 gives the full extra speed at once. Otherwise the first call at the
            // edge starts the clock at 0 and later ones rise evenly: 50 ms of 200 gives 0.25.
            // Leaving the edge starts it over.
            if (camera.ramp_time == 0)
            {
                camera.ramp_fraction = 1;
            }
            else if (!camera.ramp_active)
            {
                camera.ramp_active = 1;
                ramp_start = now;
                camera.ramp_fraction = 0;
            }
            else
            {
                camera.ramp_fraction =
                    static_cast<float>(std::min(now - ramp_start, camera.ramp_time)) / camera.ramp_time;
            }
        }
        else
        {
            camera.ramp_active = 0;
            camera.ramp_fraction = 0;
        }
        if (axes[AXES_TURN] != 0 || axes[AXES_LOOK] != 0)
        {
            // With a turn speed of 240 and an extra of 120, the scales are 1 and 0.5. Halfway up
            // the ramp the factor is 1.25, or 300 degrees per second.
            axes[AXES_TURN] *= camera.x_scale + camera.ramp_fraction * camera.x_outer_scale;
            axes[AXES_LOOK] *= camera.y_scale + camera.ramp_fraction * camera.y_outer_scale;
            if (!freelook || FlickLayout())
            {
                axes[AXES_LOOK] = 0;
            }
        }
    }
    else
    {
        axes[AXES_TURN] = CalcFlick(now);
        axes[AXES_LOOK] = 0;
    }

    // The readings are used up. Until new ones are stored, the next calculation sees centred
    // sticks.
    movement.x = movement.y = camera.x = camera.y = 0;
    deltatics = 1.0;
    if (uncapped && raw_input)
    {
        // A tic is about 28571 microseconds, so 7143 since the last call gives about 0.25. The
        // limit of 1 keeps a long frame from causing a big jump.
        deltatics = std::min(1.0, (now - camera.last_time) * 35.0 / 1000000.0);
    }
    // Has to come last, since CalcFlick and deltatics both measure from the previous time.
    camera.last_time = now;
}

static double CalcGamepadAngle_Standard(void)
{
    return axes[AXES_TURN] * joy_scale_angle * deltatics;
}

// CalcFlick already returns the turn made since its last call, in turn units, so speed and
// deltatics are not applied again.
static double CalcGamepadAngle_Flick(void)
{
    return direction[joy_invert_turn != 0] * axes[AXES_TURN];
}

// G_UpdateGamepadVariables swaps this when the layout changes between flick and ordinary.
double (*G_CalcGamepadAngle)(void) = CalcGamepadAngle_Standard;

// Adds the stick's turn and look to the local view and writes the totals into basecmd. With strafe
// held the turn axis keeps its value and the view does not turn.
void G_PrepGamepadTiccmd(void)
{
    G_ComputeTurnModifiers();
    const bool strafe = M_InputGameActive(input_strafe);
    I_CalcGamepadAxes(strafe);
    axis_turn_tic = axes[AXES_TURN];

    if (axes[AXES_TURN] != 0 && !strafe)
    {
        localview.angle -= G_CalcGamepadAngle() / mouse_h_modifier;
        basecmd.angleturn = G_CarryAngle(localview.angle);
        // Marks the turn as used, so the same push is not applied twice.
        axes[AXES_TURN] = 0;
    }

    if (axes[AXES_LOOK] != 0 && !strictmode && freelook)
    {
        localview.pitch -= axes[AXES_LOOK] * joy_scale_pitch * deltatics / mouse_v_modifier;
        // The command holds whole units, so the remainder goes on: with v 10.4 and p 10, 0.4 is
        // carried and not lost.
        const double v = localview.pitch + prevcarry.pitch;
        const int p = G_RoundInt16(v);
        basecmd.pitch = static_cast<int16_t>(p);
        localview.rawpitch = static_cast<int32_t>(static_cast<uint32_t>(p) << 16);
        carry.pitch = v - p;
        axes[AXES_LOOK] = 0;
    }
}

// ---------------------------------------------------------------------------
// Resets.

void G_UpdateGamepadVariables(void)
{
    // The standard scales are zeroed because flick turns do not use them.
    if (FlickLayout())
    {
        joy_scale_angle = joy_scale_pitch = 0;
        G_CalcGamepadAngle = CalcGamepadAngle_Flick;
        return;
    }
    // 240 degrees per second in turn units per tic.
    constexpr double speed = 240.0 * 65536.0 / (360.0 * 35.0);
    // About 1248 units per tic at full deflection. The speed settings enter elsewhere, as camera
    // scales relative to the same 240.
    joy_scale_angle = direction[joy_invert_turn != 0] * speed;
    joy_scale_pitch = direction[joy_invert_look != 0] * speed;
    if (correct_aspect_ratio)
    {
        joy_scale_angle /= 1.2;
        joy_scale_pitch /= 1.2;
    }
    G_CalcGamepadAngle = CalcGamepadAngle_Standard;
}

// Drops current motion and keeps everything derived from the settings. The flick itself is cleared
// later, through its flag.
void I_ResetGamepadState(void)
{
    for (stick_t *stick : {&movement, &camera})
    {
        stick->x = stick->y = 0;
        stick->at_outer = 0;
        stick->ramp_active = 0;
        stick->ramp_fraction = 0;
    }
    std::fill(std::begin(axes), std::end(axes), 0.0f);
    flick.reset = 1;
    I_ResetGyroState();
}

static void SetDeadzones(stick_t *stick, int inner, int outer, int curve)
{
    // The minimum is just under one raw step, 1 / 32768, so the smallest movement can still count
    // while a centred stick does not.
    stick->inner_deadzone = std::max(0.00003f, inner / 100.0f);
    stick->outer_deadzone = 1.0f - outer / 100.0f;
    stick->exponent = curve / 10.0f;
}

// Derives the working values from the settings, so it must run after they change. Motion is
// cleared first, so that no reading stored under the old layout is used with the new one.
void I_ResetGamepad(void)
{
    I_ResetGamepadState();

    // Source stick axis (left x, left y, right x, right y) of strafe,
    // forward, turn and look, by layout.
    static const int sources[7][4] = {
        {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 3, 0, 1}, {2, 1, 0, 3}, {0, 3, 2, 1}, {0, 1, 2, 3}, {2, 3, 0, 1},
    };
    int32_t *fields[4] = {&movement.x, &movement.y, &camera.x, &camera.y};
    const int layout = std::clamp(joy_stick_layout, 0, 6);
    for (int value = 0; value < 4; value++)
    {
        // Layout 3 has the sources 2, 1, 0, 3: strafe comes from right x, forward from left y,
        // turn from left x and look from right y. Each row names all four axes, so no pointer of
        // the old layout remains.
        axes_data[sources[layout][value]] = fields[value];
        raw_ptr[sources[layout][value]] = &raw[value];
    }

    CalcMovement = joy_movement_deadzone_type ? I_CalcRadial : CalcAxial;
    CalcCamera = joy_camera_deadzone_type ? I_CalcRadial : CalcAxial;
    // In microseconds, like I_GamepadTimeUS: a setting of 20 becomes 200000.
    camera.ramp_time = static_cast<uint64_t>(joy_outer_ramp_time) * 10000u;
    movement.faster_diagonals = joy_movement_type > 0;
    movement.x_scale = joy_strafe_sensitivity / 10.0f;
    movement.y_scale = joy_forward_sensitivity / 10.0f;
    camera.x_scale = joy_turn_speed / 240.0f;
    camera.x_outer_scale = joy_outer_turn_speed / 240.0f;
    camera.y_scale = joy_look_speed / 240.0f;
    camera.y_outer_scale = joy_outer_look_speed / 240.0f;
    // On the raw trigger scale: 15 percent is 4915.
    trigger_threshold = joy_trigger_deadzone * 32767 / 100;
    SetDeadzones(&movement, joy_movement_inner_deadzone, joy_movement_outer_deadzone, joy_movement_curve);
    // Flick layouts need the plain length of the stick, so their exponent is fixed at 1.
    SetDeadzones(&camera, joy_camera_inner_deadzone, joy_camera_outer_deadzone,
                 FlickLayout() ? 10 : joy_camera_curve);

    flick.mode = joy_flick_mode;
    // Also in microseconds, with the setting in steps of 10 ms.
    flick.time = joy_flick_time * 10000.0f;
    // The lower limit is half the upper: a setting of 4 smooths fully below 0.2 turns per second
    // and not at all above 0.4.
    flick.smooth_lower = joy_flick_rotation_smooth / 20.0f;
    flick.smooth_upper = joy_flick_rotation_smooth / 10.0f;
    flick.rotation_speed = joy_flick_rotation_speed / 10.0f;
    flick.deadzone = std::min(joy_flick_deadzone / 100.0f, 0.999999f);
    flick.forward_deadzone = joy_flick_forward_deadzone * pi_f / 180.0f;
    // A setting of 1 snaps to quarter turns and 2 to eighths. At 0 snapping is off.
    flick.snap = joy_flick_snap ? pi_f / static_cast<float>(1 << joy_flick_snap) : 0.0f;

    I_ResetGyro();
    G_UpdateGamepadVariables();

    static const Uint32 pending[] = {SDL_JOYHATMOTION,         SDL_JOYBUTTONDOWN,      SDL_JOYBUTTONUP,
                                     SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, SDL_CONTROLLERTOUCHPADDOWN,
                                     SDL_CONTROLLERTOUCHPADUP};
    // Discards button and touchpad events queued before the reset, which were made under the
    // former settings.
    for (Uint32 type : pending)
    {
        SDL_FlushEvent(type);
    }
    // Pumping first brings waiting sensor readings into the queue, so that the flush below removes
    // them too.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_CONTROLLERSENSORUPDATE);
}

// Reads the pad directly instead of using movement and camera, so the menu display does not
// disturb the values kept for play. Going through raw_ptr shows the sticks with the layout
// applied.
void I_GetRawAxesScaleMenu(bool is_camera, float *value, float *scale)
{
    static const SDL_GameControllerAxis sticks[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                     SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
    for (int i = 0; i < 4; i++)
    {
        *raw_ptr[i] = gamepad ? SDL_GameControllerGetAxis(gamepad, sticks[i]) : 0;
    }
    const int first = is_camera ? 2 : 0;
    const float x = Normalize(raw[first]);
    const float y = Normalize(raw[first + 1]);
    // The display covers the first half of the stick's travel: a length of 0.25 gives 0.5, and
    // anything above 0.5 gives 1. The dead zone is doubled to match, so its largest setting, 50
    // percent, fills the scale.
    const float m = std::sqrt(x * x + y * y);
    *value = m > 0.5f ? 1.0f : 2 * m;
    *scale = 2 * (is_camera ? camera.inner_deadzone : movement.inner_deadzone);
}
