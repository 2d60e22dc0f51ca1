// Fuzzes the readers of settings text: the input is read as the
// configuration file (every entry first set to its default, then each
// "name value" line applied) and then as an add-on's OPTIONS lump, which
// changes only the entries an add-on may set.  A number entry must end at
// its default or within its limits, a string entry must hold a string.
// The file is written as at exit and read again: every entry must have the
// value it had in effect, and writing it once more must give the same file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "frame/m_settings.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"

namespace
{

// The registry as start-up makes it, read from a configuration file that
// is the input.  Returns that file's path.
const std::string &Setup()
{
    static char program[] = "kestro-vark", config[] = "-config";
    static std::string path = kvfuzz::TempPath("input.cfg");
    static char *args[] = {program, config, path.data(), nullptr};
    myargc = 3;
    myargv = args;
    // The preferences folder, where the file written at exit is made first.
    const std::string home = kvfuzz::TempPath("data");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/kestro-vark");
    M_InitConfig();
    return path;
}

// The value in effect of every entry the file carries, as text.
std::vector<std::string> Values(void)
{
    std::vector<std::string> values;
    for (const default_t *d = defaults; d && d->name; ++d)
    {
        switch (d->kind)
        {
        case CFG_NUMBER:
            values.push_back(std::to_string(*d->variable.i));
            break;
        case CFG_STRING:
            values.push_back(*d->variable.s);
            break;
        case CFG_INPUT:
            values.push_back(config_input.to_text ? config_input.to_text(d->input_number) : "");
            break;
        case CFG_MENU:
            break;
        }
    }
    return values;
}

std::string FileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckEntries(void)
{
    for (const default_t *d = defaults; d && d->name; ++d)
    {
        if (d->kind == CFG_NUMBER)
        {
            // A default may lie outside the limits (an automatic choice).
            const int value = *d->variable.i;
            kvfuzz::Check(value == d->default_value.i || d->min_value == CFG_UNBOUNDED || value >= d->min_value);
            kvfuzz::Check(value == d->default_value.i || d->max_value == CFG_UNBOUNDED || value <= d->max_value);
        }
        else if (d->kind == CFG_STRING)
        {
            kvfuzz::Check(*d->variable.s != nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string &path = Setup();
    verbosity = PRINT_ALWAYS;
    kvfuzz::WriteInput(path, data, size);
    kvfuzz::RunCatchingFatal([&] {
        M_LoadDefaults();
        CheckEntries();
        // Written over the input as at exit, and read back.
        const std::vector<std::string> in_effect = Values();
        M_SaveDefaults();
        const std::string written = FileText(path);
        M_LoadDefaults();
        kvfuzz::Check(Values() == in_effect);
        M_SaveDefaults();
        kvfuzz::Check(FileText(path) == written);
        M_ParseOptionsText(reinterpret_cast<const char *>(data), size);
        CheckEntries();
    });
    return 0;
}
