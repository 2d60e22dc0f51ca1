// The saved game of the fixture level (see the header).

#include "support/save_game.h"

#include <algorithm>
#include <cstdlib>

#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "world/p_spec.h"

namespace kvtest
{

namespace
{
// Puts the fixture level in play and saves, unpacks and reloads it through the game's own
// functions. SaveHooks has to be in place before StartSaveLevelForLoads changes further hooks, and
// Save has to run before file, text and root hold anything. Edited text then goes through
// Uncompressed or Compressed into Load. The pointer below gives the hooks, which capture nothing,
// the folder of the newest SaveHooks.
std::string *save_folder;
}

SaveHooks::SaveHooks(const std::string &folder) : hooks_(frame_hooks), thumbnail_(save_thumbnail), folder_(folder)
{
    save_folder = &folder_;
    frame_hooks.save_folder = []() { return save_folder->c_str(); };
    frame_hooks.savegame_prefix = []() { return "kestsav"; };
    frame_hooks.saving_periodic_autosave = []() { return 0; };
    frame_hooks.music_cheat = []() { return -1; };
    save_thumbnail = [](byte *thumbnail) { std::fill(thumbnail, thumbnail + SNAPSHOT_SIZE, 7); };
}

// In a SaveGame the copy was taken before StartSaveLevelForLoads set its own hooks, so writing the
// whole table back undoes those too.
SaveHooks::~SaveHooks()
{
    frame_hooks = hooks_;
    save_thumbnail = thumbnail_;
}

SaveGame::SaveGame()
{
    verbosity_ = verbosity;
    verbosity = PRINT_ALWAYS;
    StartSaveLevelForLoads(&level, &titles);
    path = dir.File("kestsav0.dsg");
}

SaveGame::~SaveGame()
{
    // Members outlive this body, so without the reset the level would go only after the globals
    // below were put back.
    level.reset();
    P_ClearActiveCeilings();
    P_ClearActivePlats();
    verbosity = verbosity_;
    gameaction = GAMEACTION_NONE;
    menuactive = 0;
    messageString = nullptr;
}

void SaveGame::Save()
{
    saved = PlayDigest();
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    DoSaveGame(name.data());
    // The file is complete only after this wait, so it must come before ReadFile.
    G_WaitForSaves();
    file = ReadFile(path);
    size_t length = 0;
    byte *inflated = G_UnwrapSave(file.data(), file.size(), &length);
    text.assign(reinterpret_cast<char *>(inflated), length);
    std::free(inflated);
    root = ParseJson(text);
}

std::vector<uint8_t> SaveGame::Uncompressed(const std::string &json)
{
    std::vector<uint8_t> data(json.begin(), json.end());
    data.push_back(0);
    return data;
}

std::vector<uint8_t> SaveGame::Compressed(const std::string &json)
{
    size_t length = 0;
    byte *image = G_SaveImage(json.data(), json.size(), &length);
    std::vector<uint8_t> data(image, image + length);
    std::free(image);
    return data;
}

std::string SaveGame::WithFrictionRecords(const std::string &json, size_t count)
{
    // The leading comma means the list needs at least one record already.
    static const std::string record = ",{\"class\":18,\"thinker\":{\"thinker\":{\"prev\":-1,\"next\":-1,\"cnext\":-1,"
                                      "\"cprev\":-1,\"references\":0},\"friction\":0,\"movefactor\":0,\"affectee\":0}}";
    // Finds the bracket that closes the thinker list. Without a list the inner search gives npos,
    // the outer one fails from there, and the text comes back unchanged.
    const size_t end = json.find("],\"msecnodes\"", json.find("\"thinkers\":["));
    if (end == std::string::npos)
    {
        return json;
    }
    std::string out;
    out.reserve(json.size() + count * record.size());
    out.append(json, 0, end);
    for (size_t i = 0; i < count; ++i)
    {
        out += record;
    }
    out.append(json, end, std::string::npos);
    return out;
}

int SaveGame::Load(const std::vector<uint8_t> &data)
{
    // The load menu closes as it asks for the load.
    menuactive = 0;
    messageString = nullptr;
    const std::string load = WriteFile(dir.File("load.dsg"), data);
    G_LoadGame(load.c_str(), 0, 0);
    return DoLoadGame(0);
}

std::string SaveGame::Prompt()
{
    // A std::string cannot be built from a null pointer, hence the empty text.
    return messageString ? messageString : "";
}

} // namespace kvtest
