// The platform event pump and the game's event queue: the window system's
// keyboard, mouse and text events are translated into the game's own events
// and queued for the responders, which empty the queue before each tic.
#include "frame/i_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "state/d_state.h"
#include "frame/g_ticcmd.h"
#include "frame/i_video.h"
#include "frame/d_endvark.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_palette.h"
#include "frame/m_input.h"
#include "menus/m_menu.h"
#include "audio/s_music.h"

// ---------------------------------------------------------------------------
// Event queue

event_t events[MAXEVENTS];
// eventhead is the next slot to write and eventtail the next to read. Equal indices mean empty, so
// one slot stays unused to tell a full ring from an empty one.
int eventhead;
int eventtail;

void D_PostEvent(const event_t *ev)
{
    // With uncapped and raw_input both set, motion skips the queue and goes into the command at
    // once, so it does not wait for the next tic. Buttons and keys still queue and keep their
    // order.
    if (uncapped && raw_input
        && (ev->type == EVENT_GAMEPAD_AXES || ev->type == EVENT_GYRO || ev->type == EVENT_MOUSE_MOTION))
    {
        G_MovementResponder(ev);
        if (ev->type == EVENT_MOUSE_MOTION)
        {
            G_PrepMouseTiccmd();
        }
        else if (gamepad)
        {
            // The pad may have been closed since the reading was taken; the responder has run, but
            // no command is prepared. Of the three motion types only gyro remains for the else
            // branch.
            if (ev->type == EVENT_GAMEPAD_AXES)
            {
                G_PrepGamepadTiccmd();
            }
            else
            {
                G_PrepGyroTiccmd();
            }
        }
        return;
    }

    const int next = (eventhead + 1) % MAXEVENTS;
    if (next == eventtail)
    {
        // Full: keep the pending events (a lost release would leave a key
        // held) and drop this one.
        I_Printf(PRINT_DEBUG, "D_PostEvent: event queue full, event dropped");
        return;
    }
    events[eventhead] = *ev;
    eventhead = next;
}

// Returns a pointer into the ring, not a copy. The slot counts as free at once, so the event
// should be used before later posts can overwrite it.
event_t *D_PopEvent(void)
{
    if (eventtail == eventhead)
    {
        return nullptr;
    }
    event_t *ev = &events[eventtail];
    eventtail = (eventtail + 1) % MAXEVENTS;
    return ev;
}

void D_ClearEvents(void)
{
    // Old entries stay in the array; equal indices alone make the queue empty.
    eventhead = eventtail = 0;
}

// ---------------------------------------------------------------------------
// Key translation

// clang-format off
const byte scancode_translate_table[NUM_SCANCODES_TRANSLATED] = {
    0, 0, 0, 0,
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
    13, 27, 127, 9, 32,
    '-', '=', '[', ']', '\\',
    0,
    ';', '\'', '`', ',', '.', '/',
    143,
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
    146, 145, 255,
    151, 147, 149, 152, 148, 150,
    174, 172, 175, 173,
    144,
    163, 166, 165, 164, 13,
    154, 155, 156, 157, 158, 159, 160, 161, 162,
    153, 167,
    168,
    0, 0,
    61,
};
// clang-format on

static constexpr std::array<char, 128> MakeShiftXform()
{
    // Starts as the identity, so characters without a shifted form map to themselves, and then
    // overrides letters, digits and punctuation.
    std::array<char, 128> t{};
    for (int i = 0; i < 128; ++i)
    {
        t[i] = static_cast<char>(i);
    }
    for (int c = 'a'; c <= 'z'; ++c)
    {
        t[c] = static_cast<char>(c - 'a' + 'A');
    }
    // Indexed by digit value, so the string begins with the shifted form of 0: '0' gives ')' and
    // '2' gives '@'.
    const char digits[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d)
    {
        t['0' + d] = digits[d];
    }
    t['\''] = '"';
    t[','] = '<';
    t['-'] = '_';
    t['.'] = '>';
    t['/'] = '?';
    t[';'] = ':';
    t['='] = '+';
    t['\\'] = '!';
    t['^'] = '"';
    t['`'] = '\'';
    return t;
}

static constexpr std::array<char, 128> shiftxform_table = MakeShiftXform();
// Spreads the computed table into a plain array at compile time; sixteen groups of eight fill all
// 128 entries.
const char shiftxform[128] = {
#define X(i) shiftxform_table[i]
#define X8(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7)
    X8(0),  X8(8),  X8(16), X8(24), X8(32), X8(40),  X8(48),  X8(56),
    X8(64), X8(72), X8(80), X8(88), X8(96), X8(104), X8(112), X8(120),
#undef X8
#undef X
};

// Returns 0 for a key the game has no code for, and both callers drop it. Left and right modifiers
// share one code, so the game cannot tell them apart.
int TranslateKey(int scancode)
{
    switch (scancode)
    {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return 140;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return 141;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return 142;
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
            return 0;
        default:
            break;
    }
    // The range is checked before indexing, because scancodes can lie beyond the end of the table.
    if (scancode < 0 || scancode >= NUM_SCANCODES_TRANSLATED)
    {
        return 0;
    }
    // The index is the SDL scancode, a physical key position: SDL_SCANCODE_A is 4, and four zeros
    // precede 'a'.
    return scancode_translate_table[scancode];
}

// ---------------------------------------------------------------------------
// The pump

event_t delay_event;
int window_focused = 1;
int screenvisible = 1;
int vanilla_keyboard_mapping;
int mute_unfocused = 1;

static uint32_t touch_time;
// Nanoseconds of the previous gyro event; zero means there has been none yet.
static uint64_t last_gyro_timestamp;

static void Post(event_type_t type, int data1, int data2 = 0, int data3 = 0, int data4 = 0)
{
    event_t ev = {type, data1, data2, data3, data4};
    D_PostEvent(&ev);
}

static void HandleKeyDown(const SDL_KeyboardEvent &key)
{
    const SDL_Scancode sc = key.keysym.scancode;
    // Alt with Enter is consumed here: it flips the fullscreen setting, raises the request flag
    // and posts no key press.
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT))
    {
        toggle_fullscreen = 1;
        fullscreen = !fullscreen;
        return;
    }
    const int code = TranslateKey(sc);
    if (code == 0)
    {
        return;
    }
    int data2;
    if (vanilla_keyboard_mapping)
    {
        data2 = code;
    }
    else
    {
        const SDL_Keycode sym = key.keysym.sym;
        // data1 carries the key position and data2 the layout's character. SDL keycodes for keys
        // without a character lie far above 127 and become 0.
        data2 = (sym >= 0 && sym <= 127) ? sym : 0;
    }
    Post(EVENT_KEY_DOWN, code, data2);

    // In this mode text is derived from the key code here, so Shift and the 2 key give '@'. The
    // test against 127 keeps the index inside the 128 entries of shiftxform.
    if (vanilla_keyboard_mapping && text_input_enabled)
    {
        int ch = code;
        if ((key.keysym.mod & KMOD_SHIFT) && ch <= 127)
        {
            ch = static_cast<unsigned char>(shiftxform[ch]);
        }
        Post(EVENT_TEXT, ch);
    }
}

static void HandleKeyUp(const SDL_KeyboardEvent &key)
{
    const int code = TranslateKey(key.keysym.scancode);
    if (code != 0)
    {
        Post(EVENT_KEY_UP, code, 0);
    }
}

static void HandleMouseButton(const SDL_MouseButtonEvent &button, bool down)
{
    if (!window_focused)
    {
        return;
    }
    int number;
    // Right becomes 1 and middle 2, the reverse of SDL's order. Further buttons 4 to 9 become 3 to
    // 8, and anything else is ignored.
    switch (button.button)
    {
        case SDL_BUTTON_LEFT:
            number = 0;
            break;
        case SDL_BUTTON_MIDDLE:
            number = 2;
            break;
        case SDL_BUTTON_RIGHT:
            number = 1;
            break;
        default:
            if (button.button >= 4 && button.button <= 9)
            {
                number = button.button - 1;
                break;
            }
            return;
    }
    if (down)
    {
        // The click count travels in data2, so a responder can recognise a double click.
        Post(EVENT_MOUSE_BUTTON_DOWN, number, button.clicks);
    }
    else
    {
        Post(EVENT_MOUSE_BUTTON_UP, number, 0);
    }
}

// A wheel step has no release of its own, so it is posted as a button press now, with the release
// left in delay_event for the next I_GetEvent. Vertical movement wins when both axes moved.
static void HandleWheel(const SDL_MouseWheelEvent &wheel)
{
    if (!window_focused)
    {
        return;
    }
    const float x = wheel.preciseX;
    const float y = wheel.preciseY;
    int button;
    if (y > 0)
    {
        button = 5;
    }
    else if (y < 0)
    {
        button = 6;
    }
    else if (x < 0)
    {
        button = 7;
    }
    else if (x > 0)
    {
        button = 8;
    }
    else
    {
        return;
    }
    Post(EVENT_MOUSE_BUTTON_DOWN, button, 0);
    // Wheel buttons run from 5 to 8, so data1 is never zero here; I_GetEvent relies on that to see
    // that a release is waiting.
    delay_event = {EVENT_MOUSE_BUTTON_UP, button, 0, 0, 0};
}

static void HandleGamepadRemoved(int instance)
{
    if (!gamepad)
    {
        MN_UpdateAllGamepadItems();
        return;
    }
    // The open pad itself has gone: close it before trying the first one that remains, and refresh
    // the menu items directly only when none is left.
    if (instance == I_GamepadInstanceId())
    {
        CloseGamepad();
        if (I_GamepadDeviceCount() > 0)
        {
            I_OpenGamepad(0);
        }
        else
        {
            MN_UpdateAllGamepadItems();
        }
        return;
    }
    // Another pad was removed, which can shift the open one's place in the list, so both device
    // variables are set to its present position.
    const int position = I_GamepadPositionInList(I_GamepadInstanceId());
    if (position > 0)
    {
        joy_device = last_joy_device = position;
    }
    MN_UpdateAllGamepadItems();
}

static void HandleSensor(const SDL_ControllerSensorEvent &sensor)
{
    if (!gamepad)
    {
        return;
    }
    // Acceleration is only stored, while a gyro sample posts an event, so each rotation is
    // processed with the latest acceleration seen before it.
    if (sensor.sensor == SDL_SENSOR_ACCEL)
    {
        constexpr float standard_gravity = 9.80665f;
        I_SetGyroAccel(sensor.data[0] / standard_gravity, sensor.data[1] / standard_gravity,
                       sensor.data[2] / standard_gravity);
    }
    else if (sensor.sensor == SDL_SENSOR_GYRO)
    {
        // SDL2 reports microseconds (0 when unknown); keep nanoseconds.
        uint64_t timestamp = sensor.timestamp_us * 1000u;
        if (timestamp == 0)
        {
            // Whole seconds and the remainder apart, so that the product
            // cannot wrap however long the machine has been up.
            const uint64_t counter = SDL_GetPerformanceCounter();
            const uint64_t frequency = SDL_GetPerformanceFrequency();
            // With a frequency of 10,000,000 and a counter of 25,000,000 this gives 2 s plus
            // 500,000,000 ns, or 2.5 s.
            timestamp = counter / frequency * 1000000000u + counter % frequency * 1000000000u / frequency;
        }
        double dt = static_cast<double>(timestamp - last_gyro_timestamp) * 1e-9;
        // A first sample, a clock that went backwards or a gap beyond 0.05 s all count as 0.05 s.
        // The unsigned difference above wraps when time runs backwards, which the first test
        // catches.
        if (timestamp < last_gyro_timestamp || last_gyro_timestamp == 0 || dt > 0.05)
        {
            dt = 0.05;
        }
        last_gyro_timestamp = timestamp;
        // The duration goes along in the fourth word; I_UpdateGyroData takes it as dt only while
        // calibrating.
        Post(EVENT_GYRO, D_FloatToEventWord(sensor.data[0]), D_FloatToEventWord(sensor.data[1]),
             D_FloatToEventWord(sensor.data[2]), D_FloatToEventWord(static_cast<float>(dt)));
    }
}

static void HandleWindow(const SDL_WindowEvent &window)
{
    // Without a game window no event is for it.
    if (screen == nullptr || window.windowID != SDL_GetWindowID(screen))
    {
        return;
    }
    switch (window.event)
    {
        case SDL_WINDOWEVENT_MOVED:
        {
            const int index = SDL_GetWindowDisplayIndex(screen);
            if (index < 0)
            {
                I_ErrorInternal("UpdateDisplayIndex", "Failed to get display: %s", SDL_GetError());
            }
            // Display identifiers are indices plus one (0 means none).
            const int id = index + 1;
            if (id != video_display_id)
            {
                video_display_id = id;
                const int count = SDL_GetNumVideoDisplays();
                if (count < 0)
                {
                    I_ErrorInternal("GetDisplayIndexFromID", "Failed to get display list: %s",
                                    SDL_GetError());
                }
                // Falls back to the first display if the list has become shorter than the index
                // just obtained.
                video_display = index < count ? index : 0;
            }
            break;
        }
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Only windowed sizes are remembered, so going fullscreen does not overwrite the size
            // to return to.
            if (!fullscreen)
            {
                window_width = window.data1;
                window_height = window.data2;
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            screenvisible = 0;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            screenvisible = 1;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            window_focused = 1;
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
            if (mute_unfocused)
            {
                I_UnmuteSound();
                // Music resumes only if it was paused and the game itself is not, so regaining
                // focus does not start music in a paused game.
                if (S_MusicPlayingLump() >= 0 && mus_paused && !paused)
                {
                    I_ResumeSong();
                    mus_paused = 0;
                }
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            window_focused = 0;
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_NORMAL);
            if (mute_unfocused)
            {
                I_MuteSound();
                // Music that is already paused is left alone, so mus_paused changes only together
                // with a real pause.
                if (S_MusicPlayingLump() >= 0 && !mus_paused)
                {
                    I_PauseSong();
                    mus_paused = 1;
                }
            }
            break;
        default:
            break;
    }
    // Reached by every event of the game window, including those the switch ignores; only events
    // for other windows return earlier.
    I_ResetDRS();
}

// Looks for a close request without removing it, so the pump still finds the SDL_QUIT later. SDL's
// event system has to be running before it can be pumped, hence the test.
bool I_WindowCloseWaiting(void)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
    {
        return false;
    }
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool I_QuitRequested(void)
{
    // The signal is tested first, so SDL is not pumped when a signal has already asked to quit.
    return I_QuitSignalled() || I_WindowCloseWaiting();
}

void I_Quit(void)
{
    // Set before I_SafeExit, so that the flag already holds while the exit runs.
    fast_exit = 1;
    I_SafeExit(0);
}

// Records the request first, then chooses: with no answer armed the program exits directly through
// I_Quit, otherwise I_QuitStep carries the quit on.
void I_UnwindQuit(void)
{
    I_RaiseQuit();
    if (!I_QuitAnswerArmed())
    {
        I_Quit();
    }
    I_QuitStep();
}

// For code that runs outside the pump: it notices a signal or a waiting window close and takes the
// same route as SDL_QUIT in HandleEvent.
void I_AnswerQuitRequest(void)
{
    if (I_QuitRequested())
    {
        I_UnwindQuit();
    }
}

static void HandleEvent(const SDL_Event &sdlevent)
{
    switch (sdlevent.type)
    {
        case SDL_QUIT:
            I_UnwindQuit();
            break;
        case SDL_KEYDOWN:
            HandleKeyDown(sdlevent.key);
            break;
        case SDL_KEYUP:
            HandleKeyUp(sdlevent.key);
            break;
        case SDL_TEXTINPUT:
        {
            const unsigned char *text = reinterpret_cast<const unsigned char *>(sdlevent.text.text);
            // Accepts exactly one ASCII character. A letter such as e with an accent starts with a
            // byte of 128 or more in UTF-8 and is dropped, as are longer strings.
            if (text[0] != 0 && text[0] < 128 && text[1] == 0)
            {
                Post(EVENT_TEXT, text[0]);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(sdlevent.button, sdlevent.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(sdlevent.wheel);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (gamepad)
            {
                Post(sdlevent.type == SDL_CONTROLLERBUTTONDOWN ? EVENT_GAMEPAD_BUTTON_DOWN
                                                                : EVENT_GAMEPAD_BUTTON_UP,
                     sdlevent.cbutton.button);
            }
            break;
        case SDL_CONTROLLERTOUCHPADDOWN:
            if (gamepad)
            {
                // During play the touchpad acts as button 26, pressed and released with the
                // finger. In a menu only the time is noted and the decision waits for the release.
                if (!menuactive)
                {
                    Post(EVENT_GAMEPAD_BUTTON_DOWN, 26);
                }
                else
                {
                    touch_time = I_GetTimeMS();
                }
            }
            break;
        case SDL_CONTROLLERTOUCHPADUP:
            if (gamepad)
            {
                if (!menuactive)
                {
                    Post(EVENT_GAMEPAD_BUTTON_UP, 26);
                }
                else if (I_GetTimeMS() - touch_time > 100)
                {
                    Post(EVENT_GAMEPAD_BUTTON_DOWN, 26);
                    Post(EVENT_GAMEPAD_BUTTON_UP, 26);
                }
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // SDL gives a device index for an added pad but an instance id for a removed one, so
            // the two values are not interchangeable.
            I_OpenGamepad(sdlevent.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            HandleGamepadRemoved(sdlevent.cdevice.which);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            HandleSensor(sdlevent.csensor);
            break;
        case SDL_WINDOWEVENT:
            HandleWindow(sdlevent.window);
            break;
        default:
            break;
    }
}

void I_GetEvent(void)
{
    // The wheel release goes out before new events are read, one call after its press. Posted
    // together, both could be consumed before a tic saw the button held.
    if (delay_event.data1 != 0)
    {
        D_PostEvent(&delay_event);
        delay_event = {};
    }

    SDL_PumpEvents();
    static SDL_Event sdlevents[32];
    for (;;)
    {
        // Takes up to 32 events at a time until SDL's queue is empty. This call does not pump, so
        // the loop works on what the pump above collected; zero or an error ends it.
        const int n = SDL_PeepEvents(sdlevents, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n <= 0)
        {
            break;
        }
        for (int i = 0; i < n; ++i)
        {
            HandleEvent(sdlevents[i]);
        }
    }
}

// ---------------------------------------------------------------------------
// Readings taken once per tic or frame rather than per platform event.

void I_ReadRelativeMouse(float *dx, float *dy)
{
    // SDL reports the movement since the previous call and resets it, so a second reader would
    // take motion away from the first.
    int x = 0, y = 0;
    SDL_GetRelativeMouseState(&x, &y);
    *dx = static_cast<float>(x);
    *dy = static_cast<float>(y);
}

// Returns false and leaves the outputs untouched while there is no window or renderer. The pointer
// is in window units; density converts it to the output pixels used by rect.
bool I_GetPointerInputs(float *mouse_x, float *mouse_y, float *density, float rect[4])
{
    if (screen == nullptr || renderer == nullptr)
    {
        return false;
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    *mouse_x = static_cast<float>(x);
    *mouse_y = static_cast<float>(y);

    int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
    SDL_GetWindowSize(screen, &window_w, &window_h);
    // If the output size cannot be read, the window size stands in for it, which makes the density
    // 1. On a high-density display a 1440 wide window with 2880 output pixels gives 2.
    if (SDL_GetRendererOutputSize(renderer, &output_w, &output_h) != 0)
    {
        output_w = window_w;
        output_h = window_h;
    }
    *density = window_w > 0 && output_w > 0 ? static_cast<float>(output_w) / static_cast<float>(window_w) : 1.0f;

    // Without a logical size the frame covers the whole output; with one,
    // the viewport (kept in logical units) times the scale gives the
    // letterboxed rectangle in output pixels.
    int logical_w = 0, logical_h = 0;
    SDL_RenderGetLogicalSize(renderer, &logical_w, &logical_h);
    if (logical_w <= 0 || logical_h <= 0)
    {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = static_cast<float>(output_w);
        rect[3] = static_cast<float>(output_h);
        return true;
    }
    SDL_Rect viewport = {};
    float scale_x = 1.0f, scale_y = 1.0f;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_RenderGetScale(renderer, &scale_x, &scale_y);
    // A viewport offset of 80 logical units at a scale of 2 puts the left edge at output pixel
    // 160.
    rect[0] = static_cast<float>(viewport.x) * scale_x;
    rect[1] = static_cast<float>(viewport.y) * scale_y;
    rect[2] = static_cast<float>(viewport.w) * scale_x;
    rect[3] = static_cast<float>(viewport.h) * scale_y;
    return true;
}

// Forgets the held state of keys, mouse and pad buttons without posting release events, so
// responders are not told; a button still down counts again only after a new press event.
void I_ClearHeldInput(void)
{
    std::fill(std::begin(gamekeydown), std::end(gamekeydown), 0);
    std::fill(std::begin(mousebuttons), std::end(mousebuttons), 0);
    std::fill(std::begin(joybuttons), std::end(joybuttons), 0);
}
