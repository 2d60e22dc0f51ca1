// The program's whole start-up, from its first step to the first title
// frame, over a base data file shaped like a full commercial one: 32 maps,
// 900 wall textures, 230 flats, about 1,300 sprite pictures (some of them
// true-colour PNG pictures), sounds, music, menu and status bar pictures,
// a few thousand lumps in all; with the resource package, as a player's run
// finds it.  Each run is a fresh process: the benchmark program starts
// itself again (fork and exec), and this file's `main` sees the request in
// the environment and runs the start-up instead of the benchmarks, so that
// the start-up meets a fresh heap and no state of an earlier run, as a
// player's start does.  The translucency maps are cached by an untimed
// first run (warm), as on every start after the first.  The child times
// itself from the first start-up step to the end of the first frame and
// sends the time back; the process creation is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "actors/p_deh.h"
#include "core/i_system.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "support/map_builder.h"
#include "support/music_builder.h"
#include "support/png_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

using Clock = std::chrono::steady_clock;
using kvtest::Lump;

std::vector<int> Pixels(int w, int h, int seed)
{
    std::vector<int> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); i++)
    {
        pixels[i] = (i % size_t(w)) % 9 == 8 ? -1 : int((i * 7 + size_t(seed)) % 200) + 16;
    }
    return pixels;
}

// A true-colour picture with an alpha channel, as add-on and package
// pictures are.
std::vector<uint8_t> TrueColourPng(int w, int h, int seed)
{
    kvtest::PngImage image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.color_type = 6;
    image.bit_depth = 8;
    for (int i = 0; i < w * h; i++)
    {
        const int v = i * 13 + seed * 101;
        image.samples.push_back(uint8_t(v));
        image.samples.push_back(uint8_t(v >> 3));
        image.samples.push_back(uint8_t(v * 5));
        image.samples.push_back(i % 11 == 0 ? 0 : 255);
    }
    return kvtest::MakePng(image);
}

std::vector<Lump> FullBaseData(void)
{
    std::vector<kvtest::MapData> maps;
    for (int m = 1; m <= 32; m++)
    {
        char name[8];
        snprintf(name, sizeof(name), "MAP%02d", m);
        maps.push_back(kvtest::SquareRoomMap(name, 512));
    }
    std::vector<Lump> lumps = kvtest::BaseDataLumps(maps);

    std::vector<Lump> more;
    more.push_back({"TITLEPIC", kvtest::MakePatch(320, 200, Pixels(320, 200, 1))});
    more.push_back({"INTERPIC", kvtest::MakePatch(320, 200, Pixels(320, 200, 2))});
    for (const char *name : {"CREDIT", "HELP", "BOSSBACK", "STBAR", "STARMS"})
    {
        more.push_back({name, kvtest::MakePatch(320, 32, Pixels(320, 32, 3))});
    }
    // Menu, status bar and intermission pictures.
    for (int i = 0; i < 220; i++)
    {
        char name[9];
        snprintf(name, sizeof(name), "%s%d", i < 80 ? "M_PIC" : i < 150 ? "STPIC" : "WIPIC", i);
        more.push_back({name, kvtest::MakePatch(24, 16, Pixels(24, 16, i))});
    }
    for (int i = 0; i < 110; i++)
    {
        char name[9];
        snprintf(name, sizeof(name), "DSSND%d", i);
        more.push_back({name, kvtest::MakeDigitalSound(11025, std::vector<uint8_t>(4000 + 40 * i, uint8_t(128 + i)))});
    }
    for (int i = 0; i < 35; i++)
    {
        char name[9];
        snprintf(name, sizeof(name), "D_MUS%d", i);
        more.push_back({name, kvtest::MakeMusScore(60)});
    }
    std::vector<std::string> walls;
    for (int i = 0; i < 900; i++)
    {
        walls.push_back("WALL" + std::to_string(i));
    }
    for (const Lump &l : kvtest::MakeTextureLumps(walls))
    {
        more.push_back(l);
    }
    more.push_back({"F_START", {}});
    for (int i = 0; i < 230; i++)
    {
        more.push_back({"FLOOR" + std::to_string(i), kvtest::MakeFlat(uint8_t(i))});
    }
    more.push_back({"F_END", {}});
    more.push_back({"S_START", {}});
    int count = 0;
    for (int s = 0; s < NUM_ORIGINAL_SPRITES && count < 1300; s++)
    {
        for (char frame = 'A'; frame <= 'I'; frame++, count++)
        {
            const std::string name = std::string(original_sprnames[s]) + frame + "0";
            more.push_back({name, count % 20 == 7 ? TrueColourPng(40, 56, count)
                                                   : kvtest::MakePatch(40, 56, Pixels(40, 56, count), 20, 52)});
        }
    }
    more.push_back({"S_END", {}});
    lumps.insert(lumps.end(), more.begin(), more.end());
    return lumps;
}

struct StartFiles
{
    kvtest::TempDir dir;
    std::string base;
    int lumps = 0;
    StartFiles()
    {
        const std::vector<Lump> lumps_made = FullBaseData();
        lumps = int(lumps_made.size());
        base = kvtest::WriteFile(dir.File("vark2.wad"), kvtest::BuildWad(lumps_made, true));
        // The package where a player's installation keeps it: the
        // preferences folder (the run's private one).
        const std::filesystem::path pref = std::filesystem::path(getenv("XDG_DATA_HOME")) / "kestro-vark";
        std::filesystem::create_directories(pref);
        std::filesystem::copy_file(kvtest::Pk3Path(), pref / "kestro-vark.pk3",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

constexpr const char *CHILD_PIPE = "KV_STARTUP_BENCH_PIPE";
constexpr const char *CHILD_IWAD = "KV_STARTUP_BENCH_IWAD";

// The child's side: the start-up to the end of the first frame over the
// base data file named in the environment, its time in seconds written to
// the pipe.  Never returns.
[[noreturn]] void RunStartChild(int fd, const char *iwad)
{
    std::vector<std::string> args = {"kestro-vark", "-iwad", iwad, "-nogui", "-quiet"};
    static std::vector<char *> argv;
    for (std::string &a : args)
    {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    myargc = int(args.size());
    myargv = argv.data();
    const auto start = Clock::now();
    D_StartupEarly();
    D_StartupToMainLoop();
    D_RunFrame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    _exit(write(fd, &seconds, sizeof(seconds)) == sizeof(seconds) ? 0 : 1);
}

// One start in a fresh process; the child's time from the first start-up
// step to the end of the first frame, in seconds, or a negative number when
// it failed.
double TimedStart(const StartFiles &files)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return -1;
    }
    const std::string fd_text = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        setenv(CHILD_PIPE, fd_text.c_str(), 1);
        setenv(CHILD_IWAD, files.base.c_str(), 1);
        char self[] = "bench_frame";
        char *const argv[] = {self, nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    close(fds[1]);
    double seconds = -1;
    if (pid < 0 || read(fds[0], &seconds, sizeof(seconds)) != sizeof(seconds))
    {
        seconds = -1;
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0)
    {
        waitpid(pid, &status, 0);
    }
    return seconds;
}

void BM_ProgramStartupToTitleFrame(benchmark::State &state)
{
    static StartFiles files;
    if (TimedStart(files) < 0) // the cached translucency maps of a later start
    {
        state.SkipWithError("the start-up failed");
        return;
    }
    for (auto _ : state)
    {
        const double seconds = TimedStart(files);
        if (seconds < 0)
        {
            state.SkipWithError("the start-up failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["lumps"] = files.lumps;
}
BENCHMARK(BM_ProgramStartupToTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark program's entry: a child started by TimedStart runs the
// start-up; otherwise the benchmarks run as in every other benchmark
// program.
int main(int argc, char **argv)
{
    const char *pipe_fd = getenv(CHILD_PIPE);
    const char *iwad = getenv(CHILD_IWAD);
    if (pipe_fd != nullptr && iwad != nullptr)
    {
        RunStartChild(atoi(pipe_fd), iwad);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
