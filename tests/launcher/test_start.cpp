// Starting the game program: the response file written from the settings
// (created privately under a fresh name, passed as "@" + its path, gone
// once the game has ended), the base data file given by the path where it
// was found, names that the game's reader takes back whole, the launcher's
// own arguments passed on, where the game program is looked for, and a game
// program that cannot be started.  Each start ends the launcher, so it runs
// in a child process with a fake game program that records what it was
// given.

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/m_argv.h"
#include "launcher_env.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"

namespace
{

using launchtest::Launcher;

// Presses a key in the launcher's top window as the main loop does.
void PressKey(SDL_Scancode scancode)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&ev);
    TXT_DispatchEvents();
}

std::vector<std::string> FilesIn(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str()))
    {
        while (const dirent *ent = readdir(d))
        {
            if (ent->d_name[0] != '.')
            {
                names.emplace_back(ent->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

TEST_F(Launcher, F10InTheStartDialogRunsTheGameWithAPrivateResponseFile)
{
    AddWad("vark2.wad", {"MAP01"});
    InstallFakeGame(bin_dir);
    // A link planted at a fixed name in the shared folder is never followed.
    const std::string victim = root.File("victim");
    kvtest::WriteFile(victim, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(symlink(victim.c_str(), (tmp_dir + "/kestro-vark.rsp").c_str()), 0);

    const kvtest::ProcessResult r = RunLauncherChild([] {
        StartMultiGame(nullptr, nullptr);
        PressKey(SDL_SCANCODE_F10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Out("response"), "-iwad \"" + wad_dir + "/vark2.wad\"\n-skill 3\n-warp 1\n-server\n-port 2342\n");
    EXPECT_EQ(Out("mode"), "600\n");

    // One argument: "@" and the file's path, a fresh name in TMPDIR, which
    // is removed once the game has ended.
    const std::string argument = Out("args");
    const std::string prefix = "@" + tmp_dir + "/kestro-vark-";
    EXPECT_EQ(argument.rfind(prefix, 0), 0u) << argument;
    EXPECT_EQ(argument.size(), prefix.size() + 6 + 4 + 1) << argument;
    EXPECT_EQ(argument.substr(argument.size() - 5), ".rsp\n");
    EXPECT_EQ(FilesIn(tmp_dir), std::vector<std::string>{"kestro-vark.rsp"});
    EXPECT_EQ(launchtest::Text(kvtest::ReadFile(victim)), "keep");
    struct stat st;
    ASSERT_EQ(lstat((tmp_dir + "/kestro-vark.rsp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Launcher, EverySettingBecomesItsLineAndLauncherArgumentsFollow)
{
    AddWad("vark1.wad", {"E1M1"});
    InstallFakeGame(bin_dir);
    SetArguments({"-nomusic", "my dir/x y.wad"});
    const kvtest::ProcessResult r = RunLauncherChild([] {
        StartMultiGame(nullptr, nullptr);
        extra_params[1] = strdup("-nosound -width 640");
        wads[0] = strdup("a.wad");
        wads[3] = strdup("my b.wad");
        skill = 4;
        nomonsters = 1;  // "Monsters enabled" unchecked
        fast = respawn = 1;
        SetExMyWarp(nullptr, (void *)12);
        deathmatch = 2;
        timer = 10;
        udpport = 2400;
        privateserver = 1;  // "Register with master server" unchecked
        StartServerGame(nullptr, nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Out("response"), "-nosound -width 640\n-iwad \"" + wad_dir +
                                   "/vark1.wad\"\n-skill 5\n-nomonsters\n-fast\n-respawn\n"
                                   "-warp 1 2\n-server\n-port 2400\n-altdeath\n-timer 10\n-privateserver\n"
                                   "-file\n\"a.wad\"\n\"my b.wad\"\n-nomusic\n\"my dir/x y.wad\"\n");
}

// The base data file here is known by its header alone, under a name with
// a blank: it reaches the game as one argument.
TEST_F(Launcher, JoiningWritesTheAddressFirst)
{
    AddWad("my free.wad", {"MAP01"});
    InstallFakeGame(bin_dir);
    const kvtest::ProcessResult r = RunLauncherChild([] {
        JoinMultiGame(nullptr, nullptr);
        connect_address = strdup("192.0.2.7:2342");
        wads[0] = strdup("a.wad");
        PressKey(SDL_SCANCODE_F10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Out("response"),
              "-connect 192.0.2.7:2342\n-iwad \"" + wad_dir + "/my free.wad\"\n-file\n\"a.wad\"\n");
}

// The response file as the game program splits it.
std::vector<std::string> ReadBack(std::string text)
{
    text.push_back('\0');  // room for the last terminator
    std::vector<char *> args;
    M_SplitResponseText(text.data(), text.size() - 1, args);
    return std::vector<std::string>(args.begin(), args.end());
}

// The game program opens the file the launcher offered, by the path where
// it was found: an add-on of the same name in the current folder is not
// taken instead.  Both dialogs, with the file alone and picked from a list.
TEST_F(Launcher, TheGameIsGivenThePathOfTheOfferedBaseDataFile)
{
    AddWad("my free.wad", {"MAP01"});
    const std::string cwd = root.File("cwd");
    mkdir(cwd.c_str(), 0755);
    kvtest::WriteFile(cwd + "/my free.wad", kvtest::WadWith({"MAP01"}));  // an add-on
    InstallFakeGame(bin_dir);
    const std::string found = wad_dir + "/my free.wad";

    const struct
    {
        const char *what;
        bool join;
        bool with_other;  // another base data file, so the selector is a list
    } cases[] = {
        {"start, one file", false, false},
        {"join, one file", true, false},
        {"start, picked from a list", false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.with_other)
        {
            AddWad("vark2.wad", {"MAP01"});
        }
        const kvtest::ProcessResult r = RunLauncherChild([&] {
            ASSERT_EQ(chdir(cwd.c_str()), 0);
            if (c.join)
            {
                JoinMultiGame(nullptr, nullptr);
                connect_address = strdup("192.0.2.7");
            }
            else
            {
                StartMultiGame(nullptr, nullptr);
            }
            if (c.with_other)
            {
                found_iwad_selected = 1;  // "my free.wad", after the table's row
                IWADSelected(nullptr, nullptr);
            }
            PressKey(SDL_SCANCODE_F10);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> args = ReadBack(Out("response"));
        const size_t at = (size_t)(std::find(args.begin(), args.end(), "-iwad") - args.begin());
        ASSERT_LT(at + 1, args.size()) << Out("response");
        EXPECT_EQ(args[at + 1], found);
    }
}

// Every name reaches the game program whole, read back by its own reader:
// the base data file's path, the add-on files and the launcher's arguments.
TEST_F(Launcher, NamesReachTheGameWhole)
{
    const std::vector<std::string> names = {
        "my free.wad",
        "my \"best\".wad",
        "\"quoted\" at the start.wad",
        "ends in a quote\"",
        "\"",
        "no\"blank\".wad",
        "back\\slash\\dir\\x.wad",
        "a\\\" b.wad",
        "trailing backslash\\",
        "\xc3\x9c" "ber Kl\xc3\xa4nge/\xe6\xb5\x8b\xe8\xaf\x95 ~{x|y}.wad",
    };
    const std::string odd_dir = root.File("base \"data\" \xc3\xa4\\");
    mkdir(odd_dir.c_str(), 0755);
    kvtest::WriteFile(odd_dir + "/vark2.wad", kvtest::WadWith({"MAP01"}, true));
    kvtest::ScopedEnv odd_env("VARKWADDIR", odd_dir.c_str());
    InstallFakeGame(bin_dir);
    std::vector<std::string> launcher_args = names;
    launcher_args.push_back("");
    SetArguments(launcher_args);

    const kvtest::ProcessResult r = RunLauncherChild([&] {
        StartMultiGame(nullptr, nullptr);
        for (size_t i = 0; i < names.size(); i++)
        {
            wads[i] = strdup(names[i].c_str());
        }
        PressKey(SDL_SCANCODE_F10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected = {"-iwad", odd_dir + "/vark2.wad", "-skill", "3", "-warp", "1",
                                         "-server", "-port", "2342", "-file"};
    expected.insert(expected.end(), names.begin(), names.end());
    expected.insert(expected.end(), launcher_args.begin(), launcher_args.end());
    EXPECT_EQ(ReadBack(Out("response")), expected) << Out("response");
}

// No response file can hold a control byte: a name with a line break is
// shown in a message box, and no game is started with another name.
TEST_F(Launcher, ANameNoResponseFileCanHoldIsRefused)
{
    InstallFakeGame(bin_dir);
    const kvtest::ProcessResult r = RunLauncherChild([] {
        StartMultiGame(nullptr, nullptr);
        wads[0] = strdup("two\nlines.wad");
        StartServerGame(nullptr, nullptr);
        txt_window_t *box = all_windows[num_windows - 1];
        std::printf("[%s]\n", box->title);
        for (int i = 0; i < box->num_widgets; i++)
        {
            if (box->widgets[i] != nullptr && box->widgets[i]->widget_class == &txt_label_class)
            {
                const auto *label = static_cast<txt_label_t *>(box->widgets[i]);
                for (unsigned int line = 0; line < label->height; line++)
                {
                    std::printf("%s\n", label->lines[line]);
                }
            }
        }
    });
    EXPECT_EQ(r.status, 99) << r.err;  // the launcher goes on
    EXPECT_NE(r.out.find("[Cannot start the game]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("two?lines.wad"), std::string::npos) << r.out;
    EXPECT_TRUE(FilesIn(tmp_dir).empty());
    EXPECT_TRUE(FilesIn(out_dir).empty());
}

TEST_F(Launcher, TheGameProgramIsFoundThroughPathWhenTheLauncherWas)
{
    InstallFakeGame(bin_dir);
    SetArguments({}, "kestro-vark-setup");
    const std::string path = bin_dir + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    kvtest::ScopedEnv path_env("PATH", path.c_str());
    const kvtest::ProcessResult r = RunLauncherChild([] { StartServerGame(nullptr, nullptr); });
    EXPECT_EQ(r.status, 0) << r.err;
    // No dialog was opened, so no base data file was chosen.
    EXPECT_EQ(Out("response").rfind("-skill 3\n", 0), 0u);
}

// Stands in for the keyboard while the launcher waits for a key: once the
// screen has been drawn, writes its rows to standard output and presses
// Escape.  Each call queues an event, so the main loop never sleeps.
int CloseAfterShowing(void)
{
    static int calls = 0;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
    switch (calls++)
    {
    case 0:
        return -1;  // nothing drawn yet
    case 1:
        for (int y = 0; y < TXT_SCREEN_H; y++)
        {
            for (int x = 0; x < TXT_SCREEN_W; x++)
            {
                std::putchar(screendata[(y * TXT_SCREEN_W + x) * 2]);
            }
            std::putchar('\n');
        }
        return TXT_KEY_ESCAPE;
    default:
        return -1;
    }
}

// A game program that cannot be started is reported in a message box naming
// where it was looked for (beside the launcher, or through PATH); the
// launcher then ends with failure and the response file is gone.
TEST_F(Launcher, AMissingGameProgramIsReportedAndEndsTheLauncherWithFailure)
{
    const std::string empty = root.File("empty");
    mkdir(empty.c_str(), 0755);
    const struct
    {
        std::string launcher;
        std::string where[2];  // two lines of the message
    } cases[] = {
        {empty + "/kestro-vark-setup", {"It was looked for beside the launcher, as", empty + "/kestro-vark"}},
        {"kestro-vark-setup", {"It was looked for as \"kestro-vark\"", "in the folders of PATH."}},
    };
    kvtest::ScopedEnv path_env("PATH", empty.c_str());
    for (const auto &c : cases)
    {
        SetArguments({}, c.launcher);
        const kvtest::ProcessResult r = RunLauncherChild([] {
            StartMultiGame(nullptr, nullptr);
            txt_hooks.get_char = CloseAfterShowing;
            StartServerGame(nullptr, nullptr);
        });
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.status, 99);
        EXPECT_NE(r.err.find("Failed to start "), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("The game program could not be started."), std::string::npos) << r.out;
        for (const std::string &line : c.where)
        {
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        }
        EXPECT_TRUE(FilesIn(tmp_dir).empty());
    }
}

TEST_F(Launcher, AResponseFileThatCannotBeCreatedEndsTheLauncher)
{
    kvtest::ScopedEnv missing("TMPDIR", root.File("no/such/folder").c_str());
    const kvtest::ProcessResult r = RunLauncherChild([] { StartServerGame(nullptr, nullptr); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Error opening response file\n");
}

TEST_F(Launcher, EscapeInTheMainMenuQuits)
{
    const kvtest::ProcessResult r = RunLauncherChild([] {
        L_BuildMainMenu();
        PressKey(SDL_SCANCODE_ESCAPE);
    });
    EXPECT_EQ(r.status, 0) << r.err;
}

// Escape only closes the window on top; a quit request from the window
// system ends the launcher from any window.
TEST_F(Launcher, QuitRequestEndsTheLauncherFromAnyWindow)
{
    struct Case
    {
        const char *what;
        void (*open)(void);
        bool term; // SIGTERM, else the window's close
    };
    const Case cases[] = {
        {"main menu, window closed", [] {}, false},
        {"start window, window closed", [] { StartMultiGame(nullptr, nullptr); }, false},
        {"start window, SIGTERM", [] { StartMultiGame(nullptr, nullptr); }, true},
        {"join window, window closed", [] { JoinMultiGame(nullptr, nullptr); }, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const kvtest::ProcessResult r = RunLauncherChild([&c] {
            L_BuildMainMenu();
            c.open();
            if (c.term)
            {
                kill(getpid(), SIGTERM); // SDL turns it into a quit request
                SDL_PumpEvents();
            }
            else
            {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            TXT_DispatchEvents();
        });
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

} // namespace
