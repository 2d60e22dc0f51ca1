// Console output, fatal errors, exit functions and a quit asked by a signal.
#pragma once

#include <cstddef>

#include "core/kv_types.h"

typedef enum : unsigned
{
    PRINT_ALWAYS = 0,
    PRINT_ERROR = 1,
    PRINT_WARNING = 2,
    PRINT_INFO = 3,
    PRINT_DEBUG = 4,
    PRINT_ALL = 5,
} print_level_t;

// Highest level that is printed (PRINT_INFO at start).
extern print_level_t verbosity;

void I_Printf(print_level_t level, const char *format, ...) PRINTF_ATTR(2, 3);
void I_PutChar(print_level_t level, int c);
void M_ProgressBarStart(int total, const char *name);

// Fatal error: appends the text to the error buffer, runs the exit functions
// and ends the process with status 255.  Never returns.
NORETURN void I_ErrorInternal(const char *function_name, const char *format, ...) PRINTF_ATTR(2, 3);
#define I_Error(...) I_ErrorInternal(__func__, __VA_ARGS__)

// A fatal error for memory or a thread the system refused ("Out of memory",
// or what could not be had): as I_Error, and its exit also runs the exit
// functions registered with I_AtExitWrites (the configuration's write): the
// player's settings are sound, only the room to go on is missing.
NORETURN void I_ErrorRefusedInternal(const char *function_name, const char *format, ...) PRINTF_ATTR(2, 3);
#define I_ErrorRefused(...) I_ErrorRefusedInternal(__func__, __VA_ARGS__)

// The accumulated text of fatal errors (for tests and the exit screen).
const char *I_ErrorText(void);

void I_MessageBox(const char *format, ...) PRINTF_ATTR(1, 2);

typedef void (*atexit_func_t)(void);

// Registers an exit function at priority 0..3.  Within one priority the
// newest runs first; with a non-zero exit status only functions registered
// with run_on_error run.  One left by memory or a thread the system refused
// (std::bad_alloc, std::system_error) is told in a line, and the exit goes
// on with the next.
void I_AtExitPrio(atexit_func_t func, bool run_on_error, const char *name, int priority);
#define I_AtExit(func, run_on_error) I_AtExitPrio(func, run_on_error, #func, 2)
// An exit function that runs on the ordinary exit and after a fatal error
// of a refused resource (I_ErrorRefused), not after any other error.
void I_AtExitWrites(atexit_func_t func, const char *name, int priority);

NORETURN void I_SafeExit(int status);
void I_ErrorMsg(void);
void I_ShutdownPrintf(void);

// Functions run from the fatal-signal handler, newest first.
void I_AtSignal(atexit_func_t func);
void I_SignalHandler(int sig);
// How long the at-signal functions may take before the process is ended
// anyway by the signal's default action (a function that hangs on a damaged
// heap must not keep a crashed program alive): 10 seconds.
extern unsigned i_signal_watchdog_ms;

// A quit asked by a signal (SIGTERM, SIGINT) or by the window system.  The
// game program's handler only raises a flag; the main thread's long loops
// look at it at each of their steps (a thinker run, a unit of a tic's cost,
// a subsector walked, a sprite drawn) with I_QuitStep, one relaxed load,
// and once it is up unwind to the main loop: the step throws
// quit_unwind_t, every frame between it and the main loop puts back what
// it changed as it unwinds, and the main loop then runs the answer the game
// armed, its ordinary quit.  So a quit is answered at the next step of
// whatever runs, however long the tic or the frame, and the exit never
// runs from inside a step.  Only the thread that armed the answer unwinds:
// the worker pool and the save writer never do.  Before an answer is armed
// the flag only waits.
// The window's close reaches no signal handler: it waits in the window
// system's queue, which only the main thread may read.  While an answer is
// armed with a poll set (I_SetQuitPoll), a timer thread marks a look due
// every tenth of a second (QUIT_POLL_DUE), so that the next step takes the
// slow path once, asks the poll, and answers a close it reports as a
// signal is answered.  The clock decides only when to look.
// The flag word: set by the handler and the timer, read and written with
// atomic operations only (a relaxed load is all a step pays).
extern int i_quit_signalled;
constexpr int QUIT_RAISED = 1;   // a quit was asked
constexpr int QUIT_POLL_DUE = 2; // the window system's queue is due a look
// What a step throws to unwind a quit to the main loop.  Nothing catches
// it on the way but to put back what it changed and throw it on.
struct quit_unwind_t
{
};
// Installs the handler for SIGTERM and SIGINT.  Installed before the
// window system's library starts, which then leaves both alone.  A signal
// ignored when the program starts (a background job of a non-interactive
// shell) stays ignored.
void I_CatchQuitSignals(void);
// Puts back the dispositions SIGTERM and SIGINT had before the handler, so
// that a signal ends the program as it would have without the game.  The
// ordinary exit writes first: until the saves under way are finished and
// the configuration is written the handler stays, a signal only raises the
// flag (a step that waits for the player, the exit screen, ends on it) and
// the exit goes on to status 0; the game runs this as the exit function
// after its writes.  An exit with a non-zero status (a fatal error, also
// one inside an exit function) does this first, so that a signal ends a
// fatal error's message box; I_SafeExit does it last in any case.
void I_ReleaseQuitSignals(void);
// Raises the flag as the signal handler does: a quit asked elsewhere (the
// window's close read by the event pump, the menu's quit) is answered as a
// signal is, by unwinding to the main loop.
void I_RaiseQuit(void);
// The quit answered by the main loop, run on the calling thread; null
// disarms.  Arming starts the poll's timer when a poll is set; disarming
// (and the exit) stops it.
void I_ArmQuitAnswer(void (*answer)(void));
// Whether this thread answers a quit (an answer is armed here).
bool I_QuitAnswerArmed(void);
// The look at the window system the steps make when QUIT_POLL_DUE is up,
// on the armed thread: true when a close waits.  It must leave every event
// queued.  Set before arming; null sets none.
void I_SetQuitPoll(bool (*poll)(void));
// How often the timer marks a look due, in milliseconds: 100.  Read when
// the timer starts; tests lengthen it to count the looks they make due.
extern unsigned i_quit_poll_ms;
// What the timer does each tenth of a second: marks a look due.  Tests
// call it to make one due without waiting.
void I_MarkQuitPollDue(void);
// Whether the poll's timer thread runs.
bool I_QuitPollTimerRunning(void);
// The slow path of I_QuitStep: on the armed thread, asks the poll when a
// look is due, then throws quit_unwind_t when a quit is raised and no hold
// is in force (it is disarmed first, so that the exit's own steps do not
// unwind again).
void I_AnswerQuitSignal(void);
// The ordinary exit (I_SafeExit(0)) asked inside a step, a quit the player
// chose (the menu's quit, leaving the network lobby): unwinds to the main
// loop at once, as a quit raised does but without raising the flag (the
// exit screen waits for a key while a flag would end it), and the main
// loop then exits (the program is marked ending at once, I_ProgramEnding);
// where no answer is armed on this thread or a hold is in force, exits on
// the spot.
NORETURN void I_ExitFromMainLoop(void);
// Runs the armed answer, from the main loop that caught the unwinding (or
// after a hold ends there); returns when none is armed.
void I_RunQuitAnswer(void);
// Work that must be finished before a quit is answered (a save the player
// asked for) runs between these: its steps leave the flag up and do not
// unwind until the last hold is released.  Nested holds count.
void I_HoldQuit(void);
void I_ReleaseQuit(void);
inline bool I_QuitSignalled(void)
{
    return (__atomic_load_n(&i_quit_signalled, __ATOMIC_RELAXED) & QUIT_RAISED) != 0;
}
// Whether the program is ending: a quit raised, the player's quit
// (I_ExitFromMainLoop) or the exit under way.  What gives work up for any
// quit alike (the save writer's autosave) asks this, from any thread; the
// exit screen asks I_QuitSignalled, since the player's quit must not end it.
bool I_ProgramEnding(void);
inline void I_QuitStep(void)
{
    if (__atomic_load_n(&i_quit_signalled, __ATOMIC_RELAXED) != 0) [[unlikely]]
    {
        I_AnswerQuitSignal();
    }
}
// Holds the quit for the lifetime of a scope.
struct quit_hold_t
{
    quit_hold_t() { I_HoldQuit(); }
    ~quit_hold_t() { I_ReleaseQuit(); }
    quit_hold_t(const quit_hold_t &) = delete;
    quit_hold_t &operator=(const quit_hold_t &) = delete;
};

// realloc that never returns null for a non-zero size.
void *I_Realloc(void *ptr, size_t size);

// The program's arguments, kept by the entry point and read by the command
// line helpers and the message-box checks.
extern int myargc;
extern char **myargv;

// Forgets what this process knows of its console and its ending: whether
// both outputs are terminals (asked again at the next output), the open
// line, the fatal messages so far, every exit and at-signal function, and
// a quit signalled with its armed answer, poll and timer.
// For a process whose outputs were just redirected and that starts over
// (a forked child in the tests).
void I_ResetSystemState(void);
