// The compatibility database: levels, by the checksum of their data, that
// need a particular compatibility level or particular comp switches.  The
// COMPDB lump is read once at start-up; P_SetupLevel looks each level up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "saves/g_options.h"
#include "state/g_optbind.h"
#include "world/p_setup.h"

compdb_entry_t *comp_database;

namespace
{

// 16 bytes from the first 32 hexadecimal digits; false on a bad digit.
bool ReadKey(const char *text, byte *md5)
{
    for (int i = 0; i < 16; ++i)
    {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        unsigned int value = 0;
        if (std::sscanf(pair, "%02x", &value) != 1)
            return false;
        md5[i] = static_cast<byte>(value);
    }
    return true;
}

int CompIndex(const char *name)
{
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
        if (comp_names[i] && std::strcmp(comp_names[i], name) == 0)
            return i;
    return -1;
}

void ReadLevel(const json_t *level)
{
    const json_t *md5 = JS_GetObject(level, "md5");
    if (!md5 || !JS_IsString(md5))
        return;
    const char *key = JS_GetString(md5);
    compdb_entry_t entry = {};
    if (std::strlen(key) < 32 || !ReadKey(key, entry.md5))
    {
        I_Printf(PRINT_ERROR, "COMPDB: wrong key %s\n", key);
        return;
    }
    const json_t *complevel = JS_GetObject(level, "complevel");
    if (complevel && JS_IsString(complevel))
        entry.complevel = M_StringDuplicate(JS_GetString(complevel));
    const json_t *options = JS_GetObject(level, "options");
    if (options && JS_IsArray(options))
    {
        json_iter_t iter = JS_ArrayIterator(options);
        while (const json_t *option = JS_IterNext(&iter))
        {
            const json_t *name = JS_GetObject(option, "name");
            if (!name || !JS_IsString(name))
                continue;
            const int index = CompIndex(JS_GetString(name));
            if (index < 0)
                continue;
            const json_t *value = JS_GetObject(option, "value");
            // A switch takes only the values the game plays (and saves): a
            // number outside them, one past INT64_MAX included, is held to
            // them with one line; a missing value is off.
            const std::string field = std::string("level ") + key + " " + comp_names[index];
            const int held = value ? JS_IntegerIn(value, COMP_LOW, COMP_HIGH, {"COMPDB", field.c_str()}) : 0;
            array_push(entry.options, compdb_option_t{index, held});
        }
    }
    if (!comp_database)
        array_grow(comp_database, 8);
    array_push(comp_database, entry);
}

} // namespace

void G_ParseCompDatabase(void)
{
    json_t *root = JS_Open("COMPDB", "compatibility", js_version_t{1, 0, 0});
    if (!root)
        return;
    const json_t *data = JS_GetObject(root, "data");
    if (!data || JS_IsNull(data) || !JS_IsObject(data))
        I_Printf(PRINT_ERROR, "COMPDB: no data\n");
    else
    {
        const json_t *levels = JS_GetObject(data, "levels");
        if (levels && JS_IsArray(levels))
        {
            json_iter_t iter = JS_ArrayIterator(levels);
            while (const json_t *level = JS_IterNext(&iter))
                ReadLevel(level);
        }
    }
    JS_Close("COMPDB");
}
