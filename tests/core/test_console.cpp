// Console output, fatal errors, exit functions, the fatal-signal handler and
// the quit signals' handler with its look at the window system.
// Every case runs in a child process, because the console state, the error
// text and the exit lists belong to the whole program.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "core/i_system.h"
#include "support/test_env.h"

namespace
{

using kvtest::ProcessResult;

enum class Outputs
{
    Pipes,      // standard output and standard error are separate pipes
    BothTty,    // both are the same terminal; everything lands in out
    OutTtyOnly, // standard output is a terminal, standard error a pipe
};

// Runs body in a forked child with its output captured.  The child ends
// with status 0 when body returns.
ProcessResult RunInChild(const std::function<void()> &body, Outputs outputs = Outputs::Pipes)
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    int master = -1;
    int slave = -1;

    if (outputs != Outputs::BothTty)
    {
        EXPECT_EQ(pipe(err_pipe), 0);
    }
    if (outputs == Outputs::Pipes)
    {
        EXPECT_EQ(pipe(out_pipe), 0);
    }
    else
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        // Raw mode: no newline translation, so the bytes arrive as written.
        termios tio;
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }

    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        int out_fd = outputs == Outputs::Pipes ? out_pipe[1] : slave;
        int err_fd = outputs == Outputs::BothTty ? slave : err_pipe[1];
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], master, slave})
        {
            if (fd > STDERR_FILENO)
            {
                close(fd);
            }
        }
        // As at start-up: standard output unbuffered before anything prints,
        // and nothing known yet of the outputs or the exit functions (the
        // fork copies what earlier tests left).
        setvbuf(stdout, nullptr, _IONBF, 0);
        I_ResetSystemState();
        kvtest::DefaultSignals();
        body();
        fflush(stdout);
        _exit(0);
    }

    int out_read = outputs == Outputs::Pipes ? out_pipe[0] : master;
    int err_read = outputs == Outputs::BothTty ? -1 : err_pipe[0];
    for (int fd : {out_pipe[1], err_pipe[1], slave})
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }

    return kvtest::CollectChild(pid, out_read, err_read);
}

// Program arguments for the message-box checks.
void SetArgs(std::vector<const char *> args)
{
    static std::vector<char *> storage;
    storage.clear();
    for (const char *a : args)
    {
        storage.push_back(const_cast<char *>(a));
    }
    storage.push_back(nullptr);
    myargc = static_cast<int>(args.size());
    myargv = storage.data();
}

// ---------------------------------------------------------------------------
// Levels and line discipline

struct Step
{
    print_level_t level;
    const char *text; // a format, or for I_PutChar a single character
    bool putchar = false;
};

struct PrintCase
{
    const char *name;
    print_level_t verbosity;
    std::vector<Step> steps;
    std::string out;
    std::string err;
};

} // namespace

// Formats come from the table, so the calls go through a non-literal format
// on purpose; the table holds no conversion specifiers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace
{

void PrintSteps(const PrintCase &c)
{
    verbosity = c.verbosity;
    for (const Step &s : c.steps)
    {
        if (s.putchar)
        {
            I_PutChar(s.level, s.text[0]);
        }
        else
        {
            I_Printf(s.level, s.text);
        }
    }
}
#pragma GCC diagnostic pop

const std::vector<PrintCase> &PrintCases()
{
    static const std::vector<PrintCase> cases = {
        {"streams_by_level", PRINT_ALL,
         {{PRINT_ALWAYS, "always"}, {PRINT_ERROR, "error"}, {PRINT_WARNING, "warn"}, {PRINT_INFO, "info"},
          {PRINT_DEBUG, "debug"}, {PRINT_ALL, "all"}},
         "always\ninfo\nall\n", "error\nwarn\ndebug\n"},
        {"open_line_continued_by_info", PRINT_INFO, {{PRINT_INFO, "Loading "}, {PRINT_INFO, "done"}},
         "Loading done\n", ""},
        {"open_line_closed_by_warning", PRINT_INFO, {{PRINT_INFO, "Info "}, {PRINT_WARNING, "Warn"}}, "Info ",
         "\nWarn\n"},
        {"open_line_closed_by_always", PRINT_INFO, {{PRINT_INFO, "x "}, {PRINT_ALWAYS, "y"}}, "x \ny\n", ""},
        {"open_line_not_closed_by_debug", PRINT_ALL, {{PRINT_INFO, "x "}, {PRINT_DEBUG, "d"}}, "x ", "d\n"},
        {"empty_format_leaves_line_open", PRINT_INFO, {{PRINT_INFO, ""}, {PRINT_ERROR, "e"}}, "", "\ne\n"},
        {"trailing_newline_gives_empty_line", PRINT_INFO, {{PRINT_INFO, "a\n"}, {PRINT_INFO, "b"}}, "a\n\nb\n",
         ""},
        {"putchar_newline_closes_line", PRINT_INFO,
         {{PRINT_INFO, "a "}, {PRINT_INFO, "\n", true}, {PRINT_WARNING, "w"}}, "a \n", "w\n"},
        {"putchar_other_opens_line", PRINT_INFO, {{PRINT_INFO, ".", true}, {PRINT_WARNING, "w"}}, ".", "\nw\n"},
        {"default_hides_debug_and_all", PRINT_INFO, {{PRINT_DEBUG, "d"}, {PRINT_ALL, "a"}, {PRINT_INFO, "i"}},
         "i\n", ""},
        {"quiet_keeps_errors_and_always", PRINT_ERROR,
         {{PRINT_WARNING, "w"}, {PRINT_INFO, "i"}, {PRINT_INFO, ".", true}, {PRINT_DEBUG, "d"},
          {PRINT_ERROR, "e"}, {PRINT_ALWAYS, "a"}},
         "a\n", "e\n"},
        // Text from data files must not drive the terminal: control bytes
        // are shown as escapes, line breaks and tabs stay.
        {"control_bytes_shown_as_escapes", PRINT_INFO,
         {{PRINT_WARNING, "key \x1b]0;title\x07 and \x1b[2J\tend\x7f"}, {PRINT_INFO, "a\nb\r"}},
         "a\nb\\x0d\n", "key \\x1b]0;title\\x07 and \\x1b[2J\tend\\x7f\n"},
        {"silenced_message_keeps_line_state", PRINT_ERROR,
         {{PRINT_ALWAYS, "a "}, {PRINT_INFO, "hidden"}, {PRINT_ERROR, "e"}}, "a ", "\ne\n"},
    };
    return cases;
}

class PrintTest : public testing::TestWithParam<PrintCase>
{
};

TEST_P(PrintTest, RedirectedOutputIsPlainText)
{
    const PrintCase &c = GetParam();
    ProcessResult r = RunInChild([&] { PrintSteps(c); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Levels, PrintTest, testing::ValuesIn(PrintCases()),
                         [](const testing::TestParamInfo<PrintCase> &info) { return std::string(info.param.name); });

TEST(Console, ColoursOnlyWhenBothStreamsAreTerminals)
{
    struct Case
    {
        std::vector<Step> steps;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{PRINT_WARNING, "w"}}, "\033[33mw\033[0m\n"},
        {{{PRINT_ERROR, "e"}}, "\033[31me\033[0m\n"},
        {{{PRINT_DEBUG, "d"}}, "\033[36md\033[0m\n"},
        {{{PRINT_INFO, "i"}, {PRINT_ALWAYS, "a"}, {PRINT_ALL, "l"}}, "i\na\nl\n"},
        // The open line is closed before the colour starts.
        {{{PRINT_INFO, "Info "}, {PRINT_WARNING, "Warn"}}, "Info \n\033[33mWarn\033[0m\n"},
        // Debug messages continue an open line.
        {{{PRINT_INFO, "x "}, {PRINT_DEBUG, "d"}}, "x \033[36md\033[0m\n"},
        // A format ending with a space: the reset comes before the open line.
        {{{PRINT_WARNING, "w "}, {PRINT_INFO, "i"}}, "\033[33mw \033[0mi\n"},
    };
    for (const Case &c : cases)
    {
        ProcessResult r = RunInChild(
            [&] {
                PrintSteps({"", PRINT_ALL, c.steps, "", ""});
            },
            Outputs::BothTty);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected);
    }

    // Only standard output on a terminal: no colour on either stream.
    ProcessResult r = RunInChild(
        [] {
            verbosity = PRINT_ALL;
            I_Printf(PRINT_WARNING, "w");
            I_Printf(PRINT_INFO, "i");
        },
        Outputs::OutTtyOnly);
    EXPECT_EQ(r.out, "i\n");
    EXPECT_EQ(r.err, "w\n");
}

// The bar opens with its label and fills from the left: the caller's dots
// and its closing bracket follow in order, with nothing to overwrite (a log
// file reads as the terminal does).
TEST(Console, ProgressBarFillsInOrder)
{
    ProcessResult bar = RunInChild([] {
        M_ProgressBarStart(300, "Textures");
        for (int i = 0; i < 3; ++i)
            I_PutChar(PRINT_INFO, '.');
        I_PutChar(PRINT_INFO, ']');
        I_PutChar(PRINT_INFO, '\n');
    });
    EXPECT_EQ(bar.out, " Textures: [...]\n");
    EXPECT_EQ(bar.err, "");

    // A quiet console shows no bar at all, and the label leaves no open line
    // behind for an error.
    ProcessResult r = RunInChild([] {
        verbosity = PRINT_ERROR;
        M_ProgressBarStart(1000, "Sprites");
        I_Printf(PRINT_ERROR, "e");
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "e\n");
}

// ---------------------------------------------------------------------------
// Fatal errors and the exit sequence

template <char C> void Mark()
{
    fputc(C, stdout);
}

void ShowErrorText()
{
    printf("[%s]", I_ErrorText());
}

TEST(Fatal, ErrorEndsWithStatus255OnAFreshLine)
{
    ProcessResult r = RunInChild([] {
        SetArgs({"prog", "-nogui"});
        I_Printf(PRINT_INFO, "Loading ");
        I_Error("bad lump %d in %s", 7, "x.wad");
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Loading ");
    EXPECT_EQ(r.err, "\nbad lump 7 in x.wad\n");
}

TEST(Fatal, ExitFunctionsRunByPriorityNewestFirst)
{
    auto register_all = [] {
        SetArgs({"prog", "-NOGUI"});
        I_AtExitPrio(Mark<'3'>, true, "three", 3);
        I_AtExitPrio(Mark<'a'>, true, "a", 1);
        I_AtExitPrio(Mark<'s'>, false, "save", 2);
        I_AtExitPrio(Mark<'0'>, true, "zero", 0);
        I_AtExitPrio(Mark<'b'>, true, "b", 1);
        I_AtExitPrio(Mark<'v'>, true, "video", 2);
    };

    ProcessResult normal = RunInChild([&] {
        register_all();
        I_SafeExit(0);
    });
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(normal.out, "0bavs3");

    // Any non-zero status skips the functions not meant to run on error.
    for (int status : {-1, 1})
    {
        ProcessResult failed = RunInChild([&] {
            register_all();
            I_SafeExit(status);
        });
        EXPECT_EQ(failed.status, status & 0xff);
        EXPECT_EQ(failed.out, "0bav3");
    }

    ProcessResult fatal = RunInChild([&] {
        register_all();
        I_Error("bad lump");
    });
    EXPECT_EQ(fatal.status, 255);
    EXPECT_EQ(fatal.out, "0bav3");
    EXPECT_EQ(fatal.err, "bad lump\n");
}

TEST(Fatal, VerboseLogsEachExitFunction)
{
    ProcessResult r = RunInChild([] {
        verbosity = PRINT_ALL;
        I_AtExitPrio(Mark<'x'>, true, "ExitX", 1);
        I_AtExitPrio(Mark<'s'>, false, "SkipMe", 2);
        I_AtExitPrio(Mark<'y'>, true, "ExitY", 3);
        I_SafeExit(-1);
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "xy");
    EXPECT_EQ(r.err, "Exit Sequence[1]: ExitX (-1)\nExit Sequence[3]: ExitY (-1)\n");
}

void FailInExit()
{
    fputc('f', stdout);
    I_Error("second");
}

void ExitInExit()
{
    fputc('e', stdout);
    I_SafeExit(3);
}

TEST(Fatal, ExitFunctionThatEndsTheProgramRunsOnce)
{
    // A fatal error inside an exit function: the sequence carries on under
    // the error status, the text accumulates, and nothing runs twice.
    ProcessResult fatal = RunInChild([] {
        SetArgs({"prog", "-nogui"});
        I_AtExitPrio(ShowErrorText, true, "show", 3);
        I_AtExitPrio(Mark<'s'>, false, "save", 2);
        I_AtExitPrio(Mark<'a'>, true, "after", 1);
        I_AtExitPrio(FailInExit, true, "fail", 1);
        I_AtExitPrio(Mark<'0'>, true, "zero", 0);
        I_Error("first");
    });
    EXPECT_EQ(fatal.status, 255);
    EXPECT_EQ(fatal.out, "0fa[first\nsecond\n]");
    EXPECT_EQ(fatal.err, "first\nsecond\n");

    // A normal exit that an exit function turns into another status.
    ProcessResult nested = RunInChild([] {
        I_AtExitPrio(Mark<'s'>, false, "save", 2);
        I_AtExitPrio(Mark<'k'>, true, "kept", 2);
        I_AtExitPrio(ExitInExit, true, "exit", 1);
        I_SafeExit(0);
    });
    EXPECT_EQ(nested.status, 3);
    EXPECT_EQ(nested.out, "ek");
}

// The writes (I_AtExitWrites) run on the ordinary exit and after a fatal
// error of memory or a thread the system refused, not after another one.
TEST(Fatal, TheWritesRunAfterARefusedResourcesFatalErrorAlone)
{
    const struct
    {
        const char *what;
        void (*end)(void);
        int status;
        const char *out;
    } cases[] = {
        {"ordinary exit", [] { I_SafeExit(0); }, 0, "ews"},
        {"fatal error", [] { I_Error("bad lump"); }, 255, "e"},
        {"refused resource", [] { I_ErrorRefused("Out of memory"); }, 255, "ew"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        static void (*end)(void);
        end = c.end;
        ProcessResult r = RunInChild([] {
            SetArgs({"prog", "-nogui"});
            I_AtExitPrio(Mark<'s'>, false, "save", 2);
            I_AtExitWrites(Mark<'w'>, "writes", 2);
            I_AtExitPrio(Mark<'e'>, true, "every", 1);
            end();
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

// An exit function the system refuses memory or a thread: told, passed
// over, and the exit goes on under its own status.
TEST(Fatal, AnExitFunctionRefusedMemoryOrAThreadIsToldAndTheExitGoesOn)
{
    const struct
    {
        void (*refused)(void);
        const char *told;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "refused: Out of memory\n"},
        {[] { throw std::system_error(EAGAIN, std::generic_category()); },
         "refused: Resource temporarily unavailable\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.told);
        static void (*refused)(void);
        refused = c.refused;
        ProcessResult r = RunInChild([] {
            I_AtExitPrio(Mark<'a'>, true, "after", 1);
            I_AtExitPrio(refused, true, "refused", 1);
            I_AtExitPrio(Mark<'0'>, true, "zero", 0);
            I_SafeExit(0);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "0a");
        EXPECT_EQ(r.err, c.told);
    }
}

void PrintErrorLength()
{
    printf("%zu", strlen(I_ErrorText()));
}

std::string second_text;

void FailWithSecondText()
{
    I_Error("%s", second_text.c_str());
}

TEST(Fatal, ErrorTextIsLimitedTo2047Characters)
{
    struct Case
    {
        size_t first;
        size_t second; // 0: no second error
        size_t expected;
    };
    const Case cases[] = {
        {10, 20, 32},
        {3000, 0, 2047},  // cut to 2046 characters, then the newline
        {2000, 100, 2047}, // the second is cut to what fits
        {2046, 5, 2047},  // full after the first; nothing more
        {3000, 5, 2047},
    };
    for (const Case &c : cases)
    {
        ProcessResult r = RunInChild([&] {
            SetArgs({"prog", "-nogui"});
            I_AtExitPrio(PrintErrorLength, true, "len", 3);
            if (c.second > 0)
            {
                second_text.assign(c.second, 'b');
                I_AtExitPrio(FailWithSecondText, true, "again", 1);
            }
            I_Error("%s", std::string(c.first, 'a').c_str());
        });
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, std::to_string(c.expected)) << c.first << " + " << c.second;
        // The first text is printed as it was stored: cut, never overrun.
        EXPECT_EQ(r.err.find('\n'), std::min<size_t>(c.first, 2046));
    }
}

TEST(Fatal, MessageBoxesWithoutADisplayReturn)
{
    // Without a display the boxes cannot appear; the calls must still return
    // and the exit sequence must finish.
    ProcessResult r = RunInChild([] {
        setenv("DISPLAY", "", 1);
        unsetenv("WAYLAND_DISPLAY");
        SetArgs({"prog"});
        I_MessageBox("Timed %u gametics in %u realtics = %-.1f frames per second", 10u, 20u, 17.5);
        I_AtExitPrio(I_ErrorMsg, true, "I_ErrorMsg", 3);
        I_AtExitPrio(Mark<'z'>, true, "last", 3);
        I_Error("no display");
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "z");
    EXPECT_EQ(r.err.find("no display\n"), 0u);
}

TEST(Fatal, MessageBoxTextEchoedOnlyOnTerminals)
{
    const std::string long_text(3000, 'm');
    ProcessResult tty = RunInChild(
        [&] {
            SetArgs({"prog", "-noGUI"});
            I_MessageBox("Error loading FluidSynth soundfont: %s", "x.sf2");
            I_MessageBox("%s", long_text.c_str());
        },
        Outputs::BothTty);
    EXPECT_EQ(tty.out, "Error loading FluidSynth soundfont: x.sf2\n" + std::string(2047, 'm') + "\n");

    ProcessResult piped = RunInChild([] {
        SetArgs({"prog", "-nogui"});
        I_MessageBox("Error loading FluidSynth soundfont: %s", "x.sf2");
    });
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, "");
}

// ---------------------------------------------------------------------------
// Fatal signals

void SignalMarkA()
{
    fputs("A", stdout);
}

void SignalMarkB()
{
    fputs("B", stdout);
}

void RaiseAbort()
{
    fputs("R", stdout);
    raise(SIGABRT);
    fputs("r", stdout);
}

void Hang()
{
    fputs("H", stdout);
    for (;;)
    {
        pause();
    }
}

TEST(Signal, AtSignalFunctionsRunNewestFirstThenSignalIsRaised)
{
    ProcessResult r = RunInChild([] {
        I_AtExitPrio(Mark<'x'>, true, "exit", 1);
        I_AtSignal(SignalMarkA);
        I_AtSignal(SignalMarkB);
        signal(SIGSEGV, I_SignalHandler);
        raise(SIGSEGV);
        fputs("survived", stdout);
    });
    EXPECT_EQ(r.status, 128 + SIGSEGV);
    EXPECT_EQ(r.out, "BA");
}

TEST(Signal, SecondSignalInsideTheHandlerEndsTheProcess)
{
    // An at-signal function that itself crashes: nothing runs twice and
    // the process still ends by a signal.
    ProcessResult r = RunInChild([] {
        I_AtSignal(SignalMarkA);
        I_AtSignal(RaiseAbort);
        signal(SIGSEGV, I_SignalHandler);
        signal(SIGABRT, I_SignalHandler);
        raise(SIGSEGV);
        fputs("survived", stdout);
    });
    EXPECT_EQ(r.status, 128 + SIGABRT);
    EXPECT_EQ(r.out, "R");
}

TEST(Signal, HungAtSignalFunctionIsEndedByTheWatchdog)
{
    EXPECT_EQ(i_signal_watchdog_ms, 10000u); // the program's own limit; the child shortens it
    ProcessResult r = RunInChild([] {
        i_signal_watchdog_ms = 50;
        I_AtSignal(Hang);
        signal(SIGFPE, I_SignalHandler);
        raise(SIGFPE);
    });
    EXPECT_EQ(r.status, 128 + SIGFPE);
    EXPECT_EQ(r.out, "H");
}

// ---------------------------------------------------------------------------
// The quit signals' handler and the poll of the window system

int box_signal;

// Stands for the fatal error's message box, which waits for the player: a
// quit signal arrives while it shows.
void SignalWhileTheBoxShows()
{
    fputs("box ", stdout);
    raise(box_signal); // delivered to this thread before raise returns
    fputs("outlived the signal", stdout);
}

// Stands for the exit's wait for the saves under way: the quit signal
// comes, twice, while it waits.
void SignalTwiceWhileTheSavesAreFinished()
{
    raise(box_signal);
    raise(box_signal);
    printf("saves finished, flag %d; ", I_QuitSignalled() ? 1 : 0);
}

TEST(QuitSignals, TheExitWritesFirstThenTheyTakeTheirDefaultAction)
{
    // While the game runs, and in the ordinary exit until its writes are
    // done, each only raises the flag; from the release after the writes
    // on, or once a fatal error is being shown (also one inside an exit
    // function), it ends the program as it would have without the handler.
    const struct
    {
        const char *what;
        void (*body)(void);
        const char *out;
    } cases[] = {
        {"a fatal error's box",
         [] {
             SetArgs({"prog"});
             I_CatchQuitSignals();
             raise(box_signal);
             printf("flag %d, ", I_QuitSignalled() ? 1 : 0);
             I_AtExitPrio(SignalWhileTheBoxShows, true, "message box", 3);
             I_Error("MAP45 not found!");
         },
         "flag 1, box "},
        {"a fatal error inside an exit function",
         [] {
             SetArgs({"prog"});
             I_CatchQuitSignals();
             I_AtExitPrio(SignalWhileTheBoxShows, true, "message box", 3);
             I_AtExitPrio(FailInExit, true, "fail", 1);
             I_SafeExit(0);
         },
         "fbox "},
        {"the ordinary exit, signalled before and after its writes",
         [] {
             I_CatchQuitSignals();
             I_AtExitPrio(SignalWhileTheBoxShows, true, "after the writes", 3);
             I_AtExitPrio(I_ReleaseQuitSignals, true, "I_ReleaseQuitSignals", 2);
             I_AtExitPrio(Mark<'w'>, false, "write the configuration", 2);
             I_AtExitPrio(SignalTwiceWhileTheSavesAreFinished, true, "wait for the saves", 0);
             I_SafeExit(0);
         },
         "saves finished, flag 1; wbox "},
    };
    for (const int sig : {SIGTERM, SIGINT})
    {
        box_signal = sig;
        for (const auto &c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig));
            ProcessResult r = RunInChild(c.body);
            EXPECT_EQ(r.status, 128 + sig);
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST(QuitSignals, ASignalIgnoredAtStartStaysIgnored)
{
    // A background job of a non-interactive shell starts with SIGINT
    // ignored: the program runs on after it, to the end of its exit.
    const struct
    {
        int ignored, caught;
    } cases[] = {{SIGINT, SIGTERM}, {SIGTERM, SIGINT}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.ignored);
        box_signal = c.ignored;
        static int caught;
        caught = c.caught;
        ProcessResult r = RunInChild([] {
            signal(box_signal, SIG_IGN);
            I_CatchQuitSignals();
            raise(box_signal);
            printf("ignored: flag %d; ", I_QuitSignalled() ? 1 : 0);
            raise(caught);
            printf("caught: flag %d; ", I_QuitSignalled() ? 1 : 0);
            I_AtExitPrio(SignalWhileTheBoxShows, true, "exit function", 2);
            I_SafeExit(0);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "ignored: flag 0; caught: flag 1; box outlived the signal");
    }
}

int polls;
bool close_waits;
bool CountedPoll()
{
    ++polls;
    return close_waits;
}

void NoAnswer()
{
    fputs("the answer ran", stdout);
}

// One step on the armed thread, as the main loop sees it: "step" when it
// came back, "unwound" when it threw the quit.
const char *Step()
{
    try
    {
        I_QuitStep();
    }
    catch (const quit_unwind_t &)
    {
        return "unwound";
    }
    return "step";
}

TEST(QuitPoll, ADueLookAsksThePollOnceOnTheArmedThreadAndACloseUnwinds)
{
    ProcessResult r = RunInChild([] {
        // The test makes the looks due itself: the timer marks none.
        i_quit_poll_ms = 3600 * 1000;
        I_SetQuitPoll(CountedPoll);
        printf("timer %d; ", I_QuitPollTimerRunning() ? 1 : 0); // nothing armed
        I_ArmQuitAnswer(NoAnswer);
        printf("armed: timer %d; ", I_QuitPollTimerRunning() ? 1 : 0);
        I_ArmQuitAnswer(nullptr);
        printf("disarmed: timer %d; ", I_QuitPollTimerRunning() ? 1 : 0);
        I_SetQuitPoll(nullptr);
        I_ArmQuitAnswer(NoAnswer);
        printf("no poll: timer %d; ", I_QuitPollTimerRunning() ? 1 : 0);
        I_SetQuitPoll(CountedPoll);
        printf("poll set: timer %d; ", I_QuitPollTimerRunning() ? 1 : 0);

        const char *s = Step();
        printf("not due: %s, polls %d; ", s, polls);
        // Another thread's steps never look: the window system is the
        // main thread's.
        I_MarkQuitPollDue();
        std::thread other([] { I_QuitStep(); });
        other.join();
        printf("other thread: polls %d; ", polls);
        s = Step();
        printf("due: %s, polls %d; ", s, polls);
        s = Step();
        printf("looked: %s, polls %d; ", s, polls);
        close_waits = true;
        I_MarkQuitPollDue();
        {
            quit_hold_t hold; // a save the player asked for
            s = Step();
            printf("held: %s, polls %d, flag %d; ", s, polls, I_QuitSignalled() ? 1 : 0);
            s = Step();
            printf("%s, polls %d; ", s, polls);
        }
        s = Step();
        printf("released: %s, polls %d; ", s, polls);
        I_RunQuitAnswer();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "timer 0; armed: timer 1; disarmed: timer 0; no poll: timer 0; poll set: timer 1; "
                     "not due: step, polls 0; other thread: polls 0; due: step, polls 1; looked: step, polls 1; "
                     "held: step, polls 2, flag 1; step, polls 2; released: unwound, polls 2; the answer ran");
}

TEST(QuitPoll, TheTimerMarksLooksDueUntilTheExit)
{
    // Waits for the timer's mark (the test's limit ends a timer that never
    // marks), then exits: the exit stops and joins the timer.
    ProcessResult r = RunInChild([] {
        I_SetQuitPoll(CountedPoll);
        I_ArmQuitAnswer(NoAnswer);
        while (polls == 0)
        {
            I_QuitStep();
            usleep(1000);
        }
        printf("looked; ");
        I_AtExitPrio([] { printf("timer %d", I_QuitPollTimerRunning() ? 1 : 0); }, true, "exit", 1);
        I_SafeExit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "looked; timer 0");
}

} // namespace
