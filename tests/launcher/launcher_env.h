// The launcher tests' surroundings: the text screen on SDL's dummy video
// driver, a private folder holding the search folder for base data files
// (VARKWADDIR), TMPDIR, the preferences folder and a folder for the launcher's own path with a fake
// game program beside it that records the response file it was given, the
// settings at their start values, and a way to run what ends the launcher in
// a child process.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/i_paths.h"
#include "core/i_system.h"
#include "launcher/launcher.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "textui/txt_desktop.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

namespace launchtest
{

inline std::string Text(const std::vector<uint8_t> &data)
{
    return std::string(data.begin(), data.end());
}

class Launcher : public testing::Test
{
  protected:
    // SDL, started for each test, turns the tests' SIGTERM into a quit
    // request, whatever the test program was started with.
    kvtest::SignalNotIgnored term{SIGTERM};
    kvtest::TempDir root;
    std::string wad_dir = root.File("wads");
    std::string tmp_dir = root.File("tmp");
    std::string bin_dir = root.File("bin");
    std::string out_dir = root.File("out");
    kvtest::ScopedEnv wad_env{"VARKWADDIR", wad_dir.c_str()};
    kvtest::ScopedEnv path_env{"VARKWADPATH", nullptr};
    kvtest::ScopedEnv data_env{"XDG_DATA_DIRS", root.File("nothing").c_str()};
    kvtest::ScopedEnv tmp_env{"TMPDIR", tmp_dir.c_str()};
    // The game's configuration file the launcher reads: none, in a private folder.
    kvtest::ScopedEnv data_home_env{"XDG_DATA_HOME", root.File("data-home").c_str()};
    std::string launcher_path = bin_dir + "/kestro-vark-setup";
    std::vector<char *> args;

    void SetUp() override
    {
        for (const std::string &dir : {wad_dir, tmp_dir, bin_dir, out_dir})
        {
            mkdir(dir.c_str(), 0755);
        }
        D_ResetVarkPrefDir();
        SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        ASSERT_EQ(TXT_Init(), 1) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        L_ResetIWADDirList();
        found_iwad_selected = -1;
        iwadfile = nullptr;
        skill = 2;
        warptype = 1;
        warpepisode = warpmap = 1;
        deathmatch = timer = nomonsters = fast = respawn = privateserver = 0;
        udpport = 2342;
        for (int i = 0; i < NUM_WADS; i++)
        {
            std::free(wads[i]);
            wads[i] = nullptr;
            std::free(extra_params[i]);
            extra_params[i] = nullptr;
        }
        std::free(connect_address);
        connect_address = nullptr;
        SetArguments({});
    }

    void TearDown() override
    {
        while (num_windows > 0)
        {
            TXT_CloseWindow(all_windows[num_windows - 1]);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        TXT_Shutdown();
        L_ResetIWADDirList();
        D_ResetVarkPrefDir();
    }

    // The launcher's command line: its path in bin_dir, then extra.
    void SetArguments(const std::vector<std::string> &extra, const std::string &program = "")
    {
        static std::vector<std::string> storage;
        storage = {program.empty() ? launcher_path : program};
        storage.insert(storage.end(), extra.begin(), extra.end());
        args.clear();
        for (std::string &s : storage)
        {
            args.push_back(s.data());
        }
        args.push_back(nullptr);
        myargc = (int)storage.size();
        myargv = args.data();
    }

    void AddWad(const std::string &name, const std::vector<std::string> &lumps, bool iwad = true)
    {
        kvtest::WriteFile(wad_dir + "/" + name, kvtest::WadWith(lumps, iwad));
    }

    // The fake game program: copies the response file, its mode and its
    // own arguments into out_dir.
    void InstallFakeGame(const std::string &dir)
    {
        const std::string script = "#!/bin/sh\n"
                                   "f=\"${1#@}\"\n"
                                   "cp \"$f\" '" + out_dir + "/response'\n"
                                   "stat -c %a \"$f\" > '" + out_dir + "/mode'\n"
                                   "printf '%s\\n' \"$@\" > '" + out_dir + "/args'\n";
        const std::string path = dir + "/kestro-vark";
        kvtest::WriteFile(path, std::vector<uint8_t>(script.begin(), script.end()));
        chmod(path.c_str(), 0755);
    }

    std::string Out(const char *name)
    {
        return Text(kvtest::ReadFile(out_dir + "/" + name));
    }

    // Runs body in a child process, which the launcher ends with its own
    // exit status; 99 when body returns.
    kvtest::ProcessResult RunLauncherChild(const std::function<void()> &body)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
        {
            return {-1, "", ""};
        }
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            body();
            std::fflush(nullptr);
            _exit(99);
        }
        close(out[1]);
        close(err[1]);
        return kvtest::CollectChild(pid, out[0], err[0]);
    }
};

} // namespace launchtest
