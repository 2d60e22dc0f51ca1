// A saved game of the saves' fixture level as the loader sees it: the level
// in play with the game's hooks pointed at the fixture (see save_level.h),
// the save written by the game's own writer into a private save folder, its
// JSON text as an editable tree, and loads of edited copies the way the
// load menu asks for them.  The game in play, the menu, the hooks and the
// settings a load or a demo changes are put back when it goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "state/g_hooks.h"
#include "support/json_tree.h"
#include "support/kept_settings.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace kvtest
{

// The game's save hooks pointed at a private save folder (saves named
// kestsavN.dsg, no periodic autosave, no music cheat) and a plain
// thumbnail; the hooks and the thumbnail writer are put back when it goes
// away.
class SaveHooks
{
  public:
    explicit SaveHooks(const std::string &folder);
    ~SaveHooks();
    SaveHooks(const SaveHooks &) = delete;
    SaveHooks &operator=(const SaveHooks &) = delete;

  private:
    frame_hooks_t hooks_{};
    void (*thumbnail_)(byte *) = nullptr;
    std::string folder_;
};

struct SaveGame
{
    SaveGame();
    ~SaveGame();
    SaveGame(const SaveGame &) = delete;
    SaveGame &operator=(const SaveGame &) = delete;

    // Writes the save of the game in play to kestsav0.dsg; its file, its
    // text and the play digest at that moment are kept.
    void Save();

    // The text as an uncompressed save file (the text and a NUL).
    static std::vector<uint8_t> Uncompressed(const std::string &text);
    // The text as a compressed save file, as the game writes one.
    static std::vector<uint8_t> Compressed(const std::string &text);
    // The text with count more records at the end of its thinker list:
    // friction records off every list, each an honest record of its kind,
    // 135 bytes of text each.
    static std::string WithFrictionRecords(const std::string &text, size_t count);
    // Loads the file as the load menu does (named load.dsg); DoLoadGame's
    // result.
    int Load(const std::vector<uint8_t> &file);
    int LoadTree(const JsonNode &root) { return Load(Uncompressed(WriteJson(root))); }
    // The menu's message or prompt text ("" when none).
    static std::string Prompt();

    KeptSettings settings;   // first made, last put back
    TempDir dir;
    SaveHooks hooks{dir.path};
    std::unique_ptr<TicHarness> level;
    int titles = 0;
    std::string path;          // kestsav0.dsg
    std::vector<uint8_t> file; // as written
    std::string text;          // its JSON text
    JsonNode root;             // the text as a tree
    uint64_t saved = 0;        // PlayDigest when saved

  private:
    print_level_t verbosity_ = PRINT_ALWAYS;
};

} // namespace kvtest
