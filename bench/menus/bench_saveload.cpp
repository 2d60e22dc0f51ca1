// One page turn of the load menu: the descriptions, dates and thumbnails
// of eight compressed saves of several megabytes each are read (the target
// is under 50 ms a page).
#include <benchmark/benchmark.h>

#include <string>

#include "menus/m_menu.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"

namespace
{

// A save whose level state is about size bytes of JSON numbers.
std::vector<uint8_t> BigSave(int slot, size_t size)
{
    std::string level = "[";
    for (size_t i = 0; level.size() < size; i++)
    {
        level += std::to_string((i * 2654435761u) % 100000) + ",";
    }
    level += "0]";
    const std::string text = "{\"savedescription\": \"SLOT " + std::to_string(slot) + "\", \"snapshot\": \"" +
                             kvtest::Base64Image(64000) + "\", \"level\": {\"things\": " + level + "}}";
    std::vector<uint8_t> json(text.begin(), text.end());
    json.push_back(0);
    return kvtest::CompressedSave(json);
}

void LoadPageOfBigSaves(benchmark::State &state)
{
    kvtest::MenuWorld world;
    for (int slot = 0; slot < 8; slot++)
    {
        kvtest::WriteFile(world.dir.File("kestsav" + std::to_string(slot) + ".dsg"), BigSave(slot, 4 << 20));
    }
    MN_StartControlPanel();
    M_LoadGame(0);
    for (auto _ : state)
    {
        M_ReadSaveStrings();
        benchmark::DoNotOptimize(snapshots[7]);
    }
    if (LoadMenu[7].status != 1 || !snapshots[7])
    {
        state.SkipWithError("the saves were not read");
    }
    MN_ClearMenus();
}
BENCHMARK(LoadPageOfBigSaves)->Unit(benchmark::kMillisecond);

} // namespace
