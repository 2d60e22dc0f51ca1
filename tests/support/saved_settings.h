// Every number and string of the settings registry kept for a scope and put
// back afterwards.  Loading the configuration file sets every entry of the
// program, not only those a test is about; a fixture that loads it holds one
// of these so that later tests find the values they would have found without
// it.  Input bindings are not kept.  Also what a written configuration file
// gives for a key.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvtest
{

struct SavedSettings
{
    // The registry must exist (M_InitConfig has run).
    SavedSettings();
    ~SavedSettings();
    SavedSettings(const SavedSettings &) = delete;
    SavedSettings &operator=(const SavedSettings &) = delete;

  private:
    struct Entry
    {
        int number = 0, current_number = 0, saved_number = 0;
        std::optional<std::string> text, current_text, saved_text;
        int wad_changed = 0;
    };
    std::vector<Entry> entries_;
    int loaded_ = 0;
};

// The value of key's line in the text of a configuration file, as written
// after the key and its blanks; empty when no line has the key.
std::string WrittenValue(const std::string &file, const std::string &key);

} // namespace kvtest
