// Page turns of the load menu: the descriptions, dates and thumbnails of
// eight compressed saves of several megabytes each are read (the target is
// under 50 ms a page).  Turning back to a page finds the saves read before;
// the first reading of a page (saves the menu has not seen) inflates and
// parses every save and is measured apart.  The smoke run's saves hold 64 KB
// of level state.
#include <benchmark/benchmark.h>

#include <string>

#include "core/i_threads.h"
#include "menus/m_menu.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"

#include "bench_state.h"

namespace
{

// The size of a save's level state.
const size_t kSaveBytes = kvbench::Smoke() ? 64 << 10 : 4 << 20;

// A save whose level state is about size bytes of JSON numbers.
std::vector<uint8_t> BigSave(const std::string &description, size_t size)
{
    std::string level = "[";
    for (size_t i = 0; level.size() < size; i++)
    {
        level += std::to_string((i * 2654435761u) % 100000) + ",";
    }
    level += "0]";
    const std::string text = "{\"savedescription\": \"" + description + "\", \"snapshot\": \"" +
                             kvtest::Base64Image(64000) + "\", \"level\": {\"things\": " + level + "}}";
    std::vector<uint8_t> json(text.begin(), text.end());
    json.push_back(0);
    return kvtest::CompressedSave(json);
}

std::string SlotFile(const kvtest::MenuWorld &world, int number)
{
    return world.dir.File("kestsav" + std::to_string(number) + ".dsg");
}

// Writes the eight saves of each of the first pages pages.
void WriteSaves(const kvtest::MenuWorld &world, int pages, const std::vector<uint8_t> &save)
{
    for (int page = 0; page < pages; page++)
    {
        for (int slot = 0; slot < 8; slot++)
        {
            kvtest::WriteFile(SlotFile(world, slot + 10 * page), save);
        }
    }
}

void CheckRead(benchmark::State &state)
{
    if (LoadMenu[7].status != 1 || !snapshots[7])
    {
        state.SkipWithError("the saves were not read");
    }
}

// Turning between two pages already seen.
void LoadPageTurn(benchmark::State &state)
{
    kvtest::MenuWorld world;
    WriteSaves(world, 2, BigSave("TURNED", kSaveBytes));
    MN_StartControlPanel();
    M_LoadGame(0);
    savepage = 1;
    M_ReadSaveStrings();
    for (auto _ : state)
    {
        savepage ^= 1;
        M_ReadSaveStrings();
        benchmark::DoNotOptimize(snapshots[7]);
    }
    CheckRead(state);
    savepage = 0;
    MN_ClearMenus();
}
BENCHMARK(LoadPageTurn)->Unit(benchmark::kMillisecond);

// The first reading of a page: before each reading every save is
// replaced by one the menu has not read (two saves told apart by their
// descriptions, written in turn).
void LoadPageFirstRead(benchmark::State &state)
{
    kvtest::MenuWorld world;
    const std::vector<uint8_t> saves[2] = {BigSave("FIRST", kSaveBytes), BigSave("SECOND", kSaveBytes)};
    int next = 0;
    I_InitThreading(); // the worker pool, as the program starts it
    MN_StartControlPanel();
    M_LoadGame(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        WriteSaves(world, 1, saves[next]);
        next ^= 1;
        state.ResumeTiming();
        M_ReadSaveStrings();
        benchmark::DoNotOptimize(snapshots[7]);
    }
    CheckRead(state);
    MN_ClearMenus();
    I_ShutdownThreading();
}
BENCHMARK(LoadPageFirstRead)->Unit(benchmark::kMillisecond);

} // namespace
