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

// The accumulated text of fatal errors (for tests and the exit screen).
const char *I_ErrorText(void);

void I_MessageBox(const char *format, ...) PRINTF_ATTR(1, 2);

typedef void (*atexit_func_t)(void);

// Registers an exit function at priority 0..3.  Within one priority the
// newest runs first; with a non-zero exit status only functions registered
// with run_on_error run.
void I_AtExitPrio(atexit_func_t func, bool run_on_error, const char *name, int priority);
#define I_AtExit(func, run_on_error) I_AtExitPrio(func, run_on_error, #func, 2)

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
// The flag: set by the handler, read and written with atomic operations
// only (a relaxed load is all a step pays).
extern int i_quit_signalled;
// What a step throws to unwind a quit to the main loop.  Nothing catches
// it on the way but to put back what it changed and throw it on.
struct quit_unwind_t
{
};
// Installs the handler for SIGTERM and SIGINT.  Installed before the
// window system's library starts, which then leaves both alone.
void I_CatchQuitSignals(void);
// The quit answered by the main loop, run on the calling thread; null
// disarms.
void I_ArmQuitAnswer(void (*answer)(void));
// Throws quit_unwind_t when the flag is up, this is the armed thread and
// no hold is in force (it is disarmed first, so that the exit's own steps
// do not unwind again).
void I_AnswerQuitSignal(void);
// Runs the armed answer, from the main loop that caught the unwinding (or
// after a hold ends there); returns when none is armed.
void I_RunQuitAnswer(void);
// Work that must be finished before a quit is answered (a save the player
// asked for) runs between these: its steps leave the flag up and do not
// unwind until the last hold is released.  Nested holds count.
void I_HoldQuit(void);
void I_ReleaseQuit(void);
// Whether a hold is in force on this thread.
bool I_QuitHeld(void);
inline bool I_QuitSignalled(void)
{
    return __atomic_load_n(&i_quit_signalled, __ATOMIC_RELAXED) != 0;
}
inline void I_QuitStep(void)
{
    if (I_QuitSignalled()) [[unlikely]]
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
// a quit signalled with its armed answer.
// For a process whose outputs were just redirected and that starts over
// (a forked child in the tests).
void I_ResetSystemState(void);
