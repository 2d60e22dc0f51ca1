// A quit request while the file dialog is open.  The launcher runs its own
// main loop in a real window on a virtual X server, with the start window
// and its Add WADs window open; Enter typed into the window on a file field
// opens a stand-in dialog that stays open until it is ended.  SIGTERM to
// the launcher, or the window's close as a window manager sends it, must,
// once the request has reached the launcher, end the dialog and the
// launcher at once (within one turn of the dialog's wait, counted on the
// launcher's own clock: neither the machine's load nor how soon the X
// server passes a close on plays a part), with status 0, leaving the
// game's configuration file as it was.  Skipped when Xvfb or xdotool is
// missing.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_cfgfile.h"
#include "launcher_env.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "support/window_close.h"
#include "support/xvfb_screen.h"
#include "textui/txt_fileselect.h"

namespace
{

using launchtest::Launcher;

bool HaveTools()
{
    return kvtest::RunProcess({"sh", "-c", "command -v Xvfb && command -v xdotool"}).status == 0;
}

// The turns the launcher's waits begin (on the toolkit's clock) from the
// moment the quit request has reached the launcher, that is SDL has queued
// it at a pump of the window system's events (a close passed on by the X
// server, or SIGTERM), to the quit handler.  The dialog's wait looks for
// the request at every turn.
std::atomic<bool> request_queued{false};
int turns_since_request = 0;

int WatchForTheRequest(void *, SDL_Event *event)
{
    if (event->type == SDL_QUIT)
    {
        request_queued = true;
    }
    return 1;
}

void CountingDelay(uint32_t ms)
{
    if (request_queued)
    {
        turns_since_request++;
    }
    SDL_Delay(ms);
}

// The launcher's process writes here the turns counted when its quit
// handler (which ends it) takes up the request: the exit's own work, the
// screen's shut-down and the sanitizers' leak check, comes after it.
int quit_note_fd = -1;
void (*launcher_quit)(void) = nullptr;

void NoteQuit()
{
    if (write(quit_note_fd, &turns_since_request, sizeof turns_since_request) != (ssize_t)sizeof turns_since_request)
    {
        _exit(98);
    }
    launcher_quit();
}

// Whether process pid is still at work (a zombie has ended).
bool Running(pid_t pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr)
    {
        return false;
    }
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const char *name_end = std::strrchr(text, ')');
    return name_end != nullptr && name_end + 2 < text + n && name_end[2] != 'Z';
}

int64_t Modified(const std::string &path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

TEST_F(Launcher, AQuitEndsTheLauncherWhileItsFileDialogIsOpen)
{
    if (!HaveTools())
    {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    const std::string fb_dir = root.File("fb");
    mkdir(fb_dir.c_str(), 0755);
    kvtest::VirtualScreen server;
    ASSERT_TRUE(server.Start(fb_dir));

    // The game's file, which the launcher reads for its own keys.
    const std::string config = root.File("game.cfg");
    const std::string text = "screenblocks 10\nnet_player_name \"Player Two\"\nunknown_key 3\n";
    kvtest::WriteFile(config, std::vector<uint8_t>(text.begin(), text.end()));
    const int64_t config_time = Modified(config);
    SetArguments({"-config", config});

    // The stand-in dialog: it says it is open (its process number), then
    // stays open.
    const std::string opened = root.File("dialog-open");
    const std::string dialog = root.File("file-dialog");
    const std::string script = "#!/bin/sh\n"
                               "[ \"$1\" = --help ] && exit 0\n"
                               "echo $$ > '" + opened + ".new' && mv '" + opened + ".new' '" + opened + "'\n"
                               "exec sleep " + std::to_string(kvtest::SecondsLeft()) + "\n";
    kvtest::WriteFile(dialog, std::vector<uint8_t>(script.begin(), script.end()));
    chmod(dialog.c_str(), 0755);

    for (const bool term : {true, false})
    {
        SCOPED_TRACE(term ? "SIGTERM" : "the window closed");
        unlink(opened.c_str());
        const std::string log = root.File("launcher.log");
        // Not inherited by the dialog, and read once the launcher has ended.
        int note[2];
        ASSERT_EQ(pipe2(note, O_CLOEXEC | O_NONBLOCK), 0);
        std::fflush(nullptr);
        const pid_t launcher = fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0)
        {
            close(note[0]);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            // The fixture's screen is on SDL's dummy driver, and its event
            // reads end without SDL's poll sentinel; the launcher's are
            // SDL's own.
            TXT_Shutdown();
            // SDL catches the test's SIGTERM where it is not ignored.
            kvtest::DefaultSignals();
            SDL_ResetHint(SDL_HINT_POLL_SENTINEL);
            setenv("DISPLAY", server.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            txt_file_dialog = dialog.c_str();
            std::free(defaultfile);
            defaultfile = nullptr;
            quit_note_fd = note[1];
            txt_clock.delay = CountingDelay;
            // The launcher on the game's file, with the start window and
            // its Add WADs window open, drawn before the main loop reads
            // the first key as they are for a user who opens them.
            L_LoadSettings();
            L_BuildMainMenu();
            launcher_quit = txt_quit;
            txt_quit = NoteQuit;
            if (!L_OpenScreen())
            {
                _exit(97);
            }
            SDL_AddEventWatch(WatchForTheRequest, nullptr);
            StartMultiGame(nullptr, nullptr);
            OpenWadsWindow(nullptr, nullptr);
            TXT_DrawDesktop();
            TXT_RunMainLoop();
            std::fflush(nullptr);
            _exit(99);
        }
        close(note[1]);

        // The window, and Enter typed into it on the first file field.
        const kvtest::ProcessResult keys = kvtest::RunProcess(
            {"sh", "-c",
             "w=$(timeout " + std::to_string(kvtest::SecondsLeft()) + " xdotool search --sync --onlyvisible --pid " + std::to_string(launcher) +
                 " | head -n 1) && [ -n \"$w\" ] && "
                 "xdotool windowfocus --sync \"$w\" key --window \"$w\" Return && echo \"$w\""},
            {"DISPLAY=" + server.display});
        const bool typed = keys.status == 0 && !keys.out.empty();
        const bool dialog_open = typed && kvtest::WaitFor(kvtest::RunDeadline(), [&] { return access(opened.c_str(), F_OK) == 0; });

        int status = -1;
        bool ended = false;
        if (dialog_open)
        {
            if (term)
            {
                kill(launcher, SIGTERM);
            }
            else
            {
                EXPECT_TRUE(kvtest::CloseWindowAsTheUser(server.display, std::stoul(keys.out)));
            }
            ended = kvtest::WaitFor(kvtest::RunDeadline(), [&] { return waitpid(launcher, &status, WNOHANG) == launcher; }, 10);
        }
        if (!ended)
        {
            kill(launcher, SIGKILL);
            waitpid(launcher, &status, 0);
        }
        int turns = -1;
        const bool noted = read(note[0], &turns, sizeof turns) == (ssize_t)sizeof turns;
        close(note[0]);
        const std::vector<uint8_t> said = kvtest::ReadFile(log);
        const std::string output(said.begin(), said.end());
        // The dialog is not left behind.
        pid_t dialog_pid = 0;
        if (dialog_open)
        {
            const std::vector<uint8_t> number = kvtest::ReadFile(opened);
            dialog_pid = (pid_t)std::atoi(std::string(number.begin(), number.end()).c_str());
        }
        const bool left = dialog_pid > 0 && Running(dialog_pid);
        if (left)
        {
            kill(dialog_pid, SIGKILL);
        }

        ASSERT_TRUE(dialog_open) << keys.out << keys.err << output;
        EXPECT_TRUE(ended) << output;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output;
        EXPECT_TRUE(noted) << output;
        if (noted)
        {
            EXPECT_LE(turns, 1) << output;
        }
        EXPECT_GT(dialog_pid, 0);
        EXPECT_FALSE(left);
        EXPECT_EQ(launchtest::Text(kvtest::ReadFile(config)), text);
        EXPECT_EQ(Modified(config), config_time);
    }
}

} // namespace
