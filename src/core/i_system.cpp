// Console output, fatal errors, exit functions, the fatal-signal handler
// and the flag of a quit asked by a signal.  The console may be written
// from any thread (the music's player thread, a sound font's loader): one
// lock keeps each message whole and guards the open-line flag that every
// message reads and writes.  The quit flag is set from a signal handler and
// the poll's timer thread and read by any thread, as is the mark of the
// exit begun; the rest runs on the main thread.  The ordinary exit keeps
// the quit signals' handler until the game's writes are done.

#include "core/i_system.h"

#include <atomic>
#include <new>
#include <string>
#include <system_error>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include "core/kv_version.h"

int myargc;
char **myargv;

print_level_t verbosity = PRINT_INFO;

// 1 when the last console output ended a line.
static int whole_line = 1;

// Held while a message is written and the open-line flag read or written;
// a plain POSIX lock, so that a forked child can set it anew.
static pthread_mutex_t print_lock = PTHREAD_MUTEX_INITIALIZER;

// The text of every fatal error so far, one per line.
static char errmsg[2048];

// When an exit function runs besides the ordinary exit.
enum exit_on_t
{
    EXIT_NOT_ON_ERROR,
    EXIT_ON_ERROR,
    EXIT_ON_REFUSED, // after a fatal error of a refused resource too
};

struct exit_func_t
{
    atexit_func_t func;
    exit_on_t run_on_error;
    exit_func_t *next;
    const char *name;
};

static exit_func_t *exit_funcs[4];
static unsigned exit_priority;
// A fatal error of memory or a thread the system refused is under way.
static bool exit_refused;

static exit_func_t *atsignal_funcs;

int i_quit_signalled;
static_assert(__atomic_always_lock_free(sizeof(int), 0), "the signal handler stores the quit flag");
// Set once the player's quit or the exit has begun; read by any thread.
static int exit_begun;
// What answers a quit signalled; read and written only by the thread that
// armed it, the one whose answers_quit is set.
static void (*quit_answer)(void);
static thread_local bool answers_quit;
// Holds in force on the armed thread.
static thread_local int quit_holds;
// The look at the window system's queue, asked on the armed thread.
static bool (*quit_poll)(void);

// The dispositions SIGTERM and SIGINT had before the handler, put back
// once the program is ending; caught_signal says which the handler holds.
static const int quit_signals[2] = {SIGTERM, SIGINT};
static struct sigaction signal_before[2];
static bool caught_signal[2];

// The poll's timer: a thread that marks a look due every tenth of a second
// until told to stop.  Its state is the main thread's but for the stop
// request, read under the lock.
static pthread_mutex_t poll_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t poll_wake;
static pthread_t poll_thread;
static bool poll_running;
static bool poll_stop;
static pid_t poll_owner; // the process that started it: a forked child has no such thread

unsigned i_signal_watchdog_ms = 10000;
unsigned i_quit_poll_ms = 100;
// The period the running timer was started with.
static unsigned poll_period_ms;

// Arms (or with 0 disarms) the watchdog's timer; a system call, so safe in a
// signal handler.
static void SetWatchdogTimer(unsigned ms)
{
    struct itimerval timer = {};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// Whether both standard output and standard error are terminals, asked
// at each message: output sent elsewhere since the last one (a log taken
// over the descriptors) is never coloured.
static bool BothTerminals(void)
{
    return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
}

static bool NoGuiArgument(void)
{
    if (myargv == nullptr)
    {
        return false;
    }
    for (int i = 1; i < myargc; ++i)
    {
        if (myargv[i] != nullptr && strcasecmp(myargv[i], "-nogui") == 0)
        {
            return true;
        }
    }
    return false;
}

struct level_style_t
{
    FILE *(*stream)(void);
    const char *colour; // 5 bytes, or null for plain text
    bool close_line;    // a line left open is closed first
};

static FILE *StdOut(void)
{
    return stdout;
}

static FILE *StdErr(void)
{
    return stderr;
}

static constexpr level_style_t level_styles[] = {
    {StdOut, nullptr, true},     // PRINT_ALWAYS
    {StdErr, "\033[31m", true},  // PRINT_ERROR
    {StdErr, "\033[33m", true},  // PRINT_WARNING
    {StdOut, nullptr, false},    // PRINT_INFO
    {StdErr, "\033[36m", false}, // PRINT_DEBUG
    {StdOut, nullptr, false},    // PRINT_ALL
};

// Writes a formatted message.  Messages carry text from data files (lump
// names, file names, keys of definition lumps), so control bytes other
// than line breaks and tabs are written as visible escapes ("\x1b"): an
// escape sequence in a data file must not retitle or clear the terminal.
static void WriteVisible(FILE *stream, const char *text, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
        {
            fwrite(text + start, 1, i - start, stream);
            fprintf(stream, "\\x%02x", c);
            start = i + 1;
        }
    }
    fwrite(text + start, 1, length - start, stream);
}

void I_Printf(print_level_t level, const char *format, ...)
{
    if (level > verbosity || level >= arrlen(level_styles))
    {
        return;
    }

    const level_style_t &style = level_styles[level];
    FILE *stream = style.stream();
    size_t length = strlen(format);

    char small[1024];
    std::string large;
    const char *text = small;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int written = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (written < 0)
    {
        written = 0;
        small[0] = '\0';
    }
    else if (static_cast<size_t>(written) >= sizeof(small))
    {
        large.resize(static_cast<size_t>(written) + 1);
        vsnprintf(large.data(), large.size(), format, again);
        text = large.c_str();
    }
    va_end(again);

    pthread_mutex_lock(&print_lock);
    if (style.close_line && !whole_line)
    {
        fputc('\n', stream);
    }
    const bool colour = BothTerminals() && style.colour != nullptr;
    if (colour)
    {
        fwrite(style.colour, 1, 5, stream);
    }
    WriteVisible(stream, text, static_cast<size_t>(written));
    if (colour)
    {
        fwrite("\033[0m", 1, 4, stream);
    }

    if (length > 0 && format[length - 1] != ' ')
    {
        fputc('\n', stream);
        whole_line = 1;
    }
    else
    {
        whole_line = 0;
    }
    pthread_mutex_unlock(&print_lock);
}

void I_PutChar(print_level_t level, int c)
{
    if (level <= verbosity)
    {
        pthread_mutex_lock(&print_lock);
        putchar(c);
        whole_line = (c == '\n');
        pthread_mutex_unlock(&print_lock);
    }
}

// Opens the bar; the caller writes a dot per step and the closing "]", so
// that the bar fills from left to right whatever the output is (a log file
// shows it as a terminal does).
void M_ProgressBarStart(int total, const char *name)
{
    (void)total;
    I_Printf(PRINT_INFO, " %s: ", name);
    I_PutChar(PRINT_INFO, '[');
}

const char *I_ErrorText(void)
{
    return errmsg;
}

// Appends a fatal error's text to the error buffer: where it starts.
PRINTF_ATTR(1, 0) static size_t AppendError(const char *format, va_list args)
{
    size_t n = strlen(errmsg);
    constexpr size_t limit = sizeof(errmsg) - 1; // 2047 characters

    if (n < limit)
    {
        size_t room = limit - n; // bytes for the text and its terminator
        int written = vsnprintf(errmsg + n, room, format, args);

        if (written < 0)
        {
            // Nothing usable was formatted; keep the earlier text intact.
            errmsg[n] = '\0';
        }
    }
    return n;
}

// Prints the fatal error's text that starts at n, ends its line in the
// buffer and runs the exit.
NORETURN static void EndWithError(size_t n)
{
    I_Printf(PRINT_ERROR, "%s", errmsg + n);

    size_t len = strlen(errmsg);
    if (len + 1 < sizeof(errmsg))
    {
        errmsg[len] = '\n';
        errmsg[len + 1] = '\0';
    }

    I_SafeExit(-1);
}

void I_ErrorInternal(const char *function_name, const char *format, ...)
{
    (void)function_name;
    va_list args;
    va_start(args, format);
    const size_t n = AppendError(format, args);
    va_end(args);
    EndWithError(n);
}

void I_ErrorRefusedInternal(const char *function_name, const char *format, ...)
{
    (void)function_name;
    exit_refused = true;
    va_list args;
    va_start(args, format);
    const size_t n = AppendError(format, args);
    va_end(args);
    EndWithError(n);
}

void I_MessageBox(const char *format, ...)
{
    char msgbuf[2048];

    va_list args;
    va_start(args, format);
    int written = vsnprintf(msgbuf, sizeof(msgbuf), format, args);
    va_end(args);
    if (written < 0)
    {
        msgbuf[0] = '\0';
    }

    if (BothTerminals())
    {
        I_Printf(PRINT_INFO, "%s", msgbuf);
    }

    if (!NoGuiArgument())
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, PROJECT_STRING, msgbuf, nullptr);
    }
}

void I_ErrorMsg(void)
{
    if (errmsg[0] == '\0' || NoGuiArgument() || BothTerminals())
    {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, PROJECT_STRING, errmsg, nullptr);
}

void I_ShutdownPrintf(void)
{
    // Nothing to restore on this platform.
}

static void AtExit(atexit_func_t func, exit_on_t run_on_error, const char *name, int priority)
{
    if (priority < 0 || priority >= (int)arrlen(exit_funcs))
    {
        I_Error("invalid exit priority %d for %s", priority, name);
    }

    exit_func_t *record = static_cast<exit_func_t *>(I_Realloc(nullptr, sizeof(exit_func_t)));
    record->func = func;
    record->run_on_error = run_on_error;
    record->name = name;
    record->next = exit_funcs[priority];
    exit_funcs[priority] = record;
}

void I_AtExitPrio(atexit_func_t func, bool run_on_error, const char *name, int priority)
{
    AtExit(func, run_on_error ? EXIT_ON_ERROR : EXIT_NOT_ON_ERROR, name, priority);
}

void I_AtExitWrites(atexit_func_t func, const char *name, int priority)
{
    AtExit(func, EXIT_ON_REFUSED, name, priority);
}

static void StopPollTimer(void);

void I_SafeExit(int status)
{
    __atomic_store_n(&exit_begun, 1, __ATOMIC_RELAXED);
    // The exit under way answers any quit signalled from here on.  A
    // fatal error's lets a signal end the program as it would without the
    // handler, also while its message box waits for the player; the
    // ordinary exit keeps the handler until its writes are done.
    if (status != 0)
    {
        I_ReleaseQuitSignals();
    }
    StopPollTimer();
    if (answers_quit)
    {
        quit_answer = nullptr;
    }
    // Every record is unlinked before it runs, and the priority only grows,
    // so an exit function that ends the program itself (a fatal error) does
    // not run again: the nested call carries on with what remains.
    while (exit_priority < arrlen(exit_funcs))
    {
        exit_func_t *entry = exit_funcs[exit_priority];
        if (entry == nullptr)
        {
            ++exit_priority;
            continue;
        }
        exit_funcs[exit_priority] = entry->next;

        // The record is released before its function runs, since that
        // function may end the program without coming back.
        exit_func_t record = *entry;
        free(entry);

        if (status != 0 && record.run_on_error != EXIT_ON_ERROR
            && !(record.run_on_error == EXIT_ON_REFUSED && exit_refused))
        {
            continue;
        }

        I_Printf(PRINT_DEBUG, "Exit Sequence[%d]: %s (%d)", (int)exit_priority, record.name, status);
        // One that the system refuses memory or a thread is told and
        // passed over: the steps after it still run.
        try
        {
            record.func();
        }
        catch (const std::bad_alloc &)
        {
            I_Printf(PRINT_ERROR, "%s: Out of memory", record.name);
        }
        catch (const std::system_error &e)
        {
            I_Printf(PRINT_ERROR, "%s: %s", record.name, e.what());
        }
    }

    I_ReleaseQuitSignals();
    exit(status);
}

static void FreeExitList(exit_func_t **head)
{
    while (*head != nullptr)
    {
        exit_func_t *next = (*head)->next;
        free(*head);
        *head = next;
    }
}

void I_ResetSystemState(void)
{
    // A lock another thread of the parent held stays held in the child.
    print_lock = PTHREAD_MUTEX_INITIALIZER;
    whole_line = 1;
    errmsg[0] = '\0';
    exit_refused = false;
    for (exit_func_t *&head : exit_funcs)
    {
        FreeExitList(&head);
    }
    FreeExitList(&atsignal_funcs);
    exit_priority = 0;
    StopPollTimer();
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&exit_begun, 0, __ATOMIC_RELAXED);
    quit_answer = nullptr;
    answers_quit = false;
    quit_holds = 0;
    quit_poll = nullptr;
}

void I_AtSignal(atexit_func_t func)
{
    exit_func_t *record = static_cast<exit_func_t *>(I_Realloc(nullptr, sizeof(exit_func_t)));
    record->func = func;
    record->run_on_error = EXIT_ON_ERROR;
    record->name = nullptr;
    record->next = atsignal_funcs;
    atsignal_funcs = record;
}

// The signal being handled, for the watchdog.
static volatile sig_atomic_t handled_signal;

// Runs when the at-signal functions took too long: end the process by the
// default action of the original signal.
static void SignalWatchdog(int)
{
    int sig = handled_signal;
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void I_SignalHandler(int sig)
{
    static volatile sig_atomic_t in_handler = 0;

    signal(sig, SIG_DFL);

    // A second fatal signal while the at-signal functions run (one of them
    // crashed) must not run them again: the default action ends the process
    // as soon as this handler returns.
    if (in_handler)
    {
        raise(sig);
        return;
    }
    in_handler = 1;
    handled_signal = sig;

    struct sigaction watchdog = {};
    watchdog.sa_handler = SignalWatchdog;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    SetWatchdogTimer(i_signal_watchdog_ms);

    while (atsignal_funcs != nullptr)
    {
        exit_func_t *entry = atsignal_funcs;
        atsignal_funcs = entry->next;
        entry->func();
    }

    SetWatchdogTimer(0);
    raise(sig);
}

static void QuitSignalHandler(int)
{
    I_RaiseQuit();
}

void I_RaiseQuit(void)
{
    __atomic_fetch_or(&i_quit_signalled, QUIT_RAISED, __ATOMIC_RELAXED);
}

bool I_ProgramEnding(void)
{
    return I_QuitSignalled() || __atomic_load_n(&exit_begun, __ATOMIC_RELAXED) != 0;
}

void I_CatchQuitSignals(void)
{
    struct sigaction action = {};
    action.sa_handler = QuitSignalHandler;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on: the answer comes at the next step.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < arrlen(quit_signals); ++i)
    {
        struct sigaction before = {};
        if (caught_signal[i] || sigaction(quit_signals[i], nullptr, &before) != 0)
        {
            continue;
        }
        // A signal ignored at start (a background job of a non-interactive
        // shell) was meant not to reach the program.
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN)
        {
            continue;
        }
        signal_before[i] = before;
        caught_signal[i] = sigaction(quit_signals[i], &action, nullptr) == 0;
    }
}

void I_ReleaseQuitSignals(void)
{
    for (size_t i = 0; i < arrlen(quit_signals); ++i)
    {
        if (caught_signal[i])
        {
            sigaction(quit_signals[i], &signal_before[i], nullptr);
            caught_signal[i] = false;
        }
    }
}

static void *PollTimerThread(void *)
{
    pthread_mutex_lock(&poll_lock);
    while (!poll_stop)
    {
        struct timespec due;
        clock_gettime(CLOCK_MONOTONIC, &due);
        due.tv_sec += static_cast<time_t>(poll_period_ms / 1000);
        due.tv_nsec += static_cast<long>(poll_period_ms % 1000) * 1000 * 1000;
        if (due.tv_nsec >= 1000 * 1000 * 1000)
        {
            due.tv_nsec -= 1000 * 1000 * 1000;
            ++due.tv_sec;
        }
        int waited = 0;
        while (!poll_stop && waited != ETIMEDOUT)
        {
            waited = pthread_cond_timedwait(&poll_wake, &poll_lock, &due);
        }
        if (!poll_stop)
        {
            I_MarkQuitPollDue();
        }
    }
    pthread_mutex_unlock(&poll_lock);
    return nullptr;
}

static void StartPollTimer(void)
{
    if (poll_running)
    {
        return;
    }
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&poll_wake, &attr);
    pthread_condattr_destroy(&attr);
    poll_stop = false;
    poll_period_ms = i_quit_poll_ms;
    // The timer takes no signal: a quit signal reaches a thread that acts
    // on it, and no system call of the game's is cut short for the timer.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    poll_running = pthread_create(&poll_thread, nullptr, PollTimerThread, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!poll_running)
    {
        pthread_cond_destroy(&poll_wake);
        return;
    }
    poll_owner = getpid();
}

static void StopPollTimer(void)
{
    if (!poll_running)
    {
        return;
    }
    poll_running = false;
    if (poll_owner != getpid())
    {
        // A forked child: the thread, and whatever it held, stayed with
        // the parent.
        poll_lock = PTHREAD_MUTEX_INITIALIZER;
        return;
    }
    pthread_mutex_lock(&poll_lock);
    poll_stop = true;
    pthread_cond_signal(&poll_wake);
    pthread_mutex_unlock(&poll_lock);
    pthread_join(poll_thread, nullptr);
    pthread_cond_destroy(&poll_wake);
}

// The timer runs while this thread answers a quit and has a poll to ask.
static void UpdatePollTimer(void)
{
    if (answers_quit && quit_answer != nullptr && quit_poll != nullptr)
    {
        StartPollTimer();
    }
    else
    {
        StopPollTimer();
    }
}

void I_ArmQuitAnswer(void (*answer)(void))
{
    quit_answer = answer;
    answers_quit = answer != nullptr;
    UpdatePollTimer();
}

bool I_QuitAnswerArmed(void)
{
    return answers_quit && quit_answer != nullptr;
}

void I_SetQuitPoll(bool (*poll)(void))
{
    quit_poll = poll;
    if (answers_quit)
    {
        UpdatePollTimer();
    }
}

void I_MarkQuitPollDue(void)
{
    __atomic_fetch_or(&i_quit_signalled, QUIT_POLL_DUE, __ATOMIC_RELAXED);
}

bool I_QuitPollTimerRunning(void)
{
    return poll_running;
}

void I_AnswerQuitSignal(void)
{
    if (!answers_quit || quit_answer == nullptr)
    {
        return;
    }
    const int word = __atomic_load_n(&i_quit_signalled, __ATOMIC_RELAXED);
    if ((word & QUIT_POLL_DUE) != 0)
    {
        __atomic_fetch_and(&i_quit_signalled, ~QUIT_POLL_DUE, __ATOMIC_RELAXED);
        if ((word & QUIT_RAISED) == 0 && quit_poll != nullptr && quit_poll())
        {
            I_RaiseQuit();
        }
    }
    if (quit_holds > 0 || !I_QuitSignalled())
    {
        return;
    }
    answers_quit = false;
    throw quit_unwind_t{};
}

static void ExitAnswer(void)
{
    I_SafeExit(0);
}

void I_ExitFromMainLoop(void)
{
    __atomic_store_n(&exit_begun, 1, __ATOMIC_RELAXED);
    if (answers_quit && quit_answer != nullptr && quit_holds == 0)
    {
        quit_answer = ExitAnswer;
        answers_quit = false;
        throw quit_unwind_t{};
    }
    I_SafeExit(0);
}

void I_RunQuitAnswer(void)
{
    void (*answer)(void) = quit_answer;
    quit_answer = nullptr;
    answers_quit = false;
    StopPollTimer();
    if (answer != nullptr)
    {
        answer();
    }
}

void I_HoldQuit(void)
{
    ++quit_holds;
}

void I_ReleaseQuit(void)
{
    if (quit_holds > 0)
    {
        --quit_holds;
    }
}

void *I_Realloc(void *ptr, size_t size)
{
    void *result = realloc(ptr, size);
    if (size != 0 && result == nullptr)
    {
        I_ErrorRefused("failed on reallocation");
    }
    return result;
}
