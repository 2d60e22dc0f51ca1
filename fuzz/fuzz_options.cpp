// Fuzzes the readers of settings text: the input is read as the
// configuration file (every entry first set to its default, then each
// "name value" line applied) and then as an add-on's OPTIONS lump, which
// changes only the entries an add-on may set.  A number entry must end at
// its default or within its limits, a string entry must hold a string.

#include <cstddef>
#include <cstdint>
#include <string>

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
    M_InitConfig();
    return path;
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
        M_ParseOptionsText(reinterpret_cast<const char *>(data), size);
        CheckEntries();
    });
    return 0;
}
