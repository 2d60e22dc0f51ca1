// Configuration registry: the entries, their binders and the key look-up.
#include "core/m_config.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_array.h"

// Binders fill in a default_t and hand it to AddEntry, which appends it to the growable array
// `defaults`; settings tables take the same path through M_RegisterRows, which then sets the
// fields no binder takes. M_EndRegistry closes the array with an entry without a name. The first
// look-up that finds any entry links them all into hash chains through their own fields, once, so
// every key must be bound before it. The binders store only the addresses of the settings and
// write no value through them.
default_t *defaults = nullptr;

int config_help;
int kestro_devmode;
int fail_safe;

static void AddEntry(const default_t &entry)
{
    // The end entry has no name and skips this check; named keys are compared without regard to
    // case, as the look-up does, so one key can't have two owners.
    if (entry.name)
    {
        for (int i = 0; i < array_size(defaults) && defaults[i].name; ++i)
        {
            if (!strcasecmp(defaults[i].name, entry.name))
            {
                I_Error("Config key %s registered twice", entry.name);
            }
        }
    }
    array_push(defaults, entry);
}

// The default is stored as given, not held to the limits: worker_threads registers -1 with limits
// 0 to 255.
void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, int wad_settable, const char *help)
{
    default_t entry{};
    entry.name = name;
    entry.variable.i = variable;
    entry.current.i = current;
    entry.default_value.i = default_value;
    entry.min_value = min_value;
    entry.max_value = max_value;
    entry.kind = CFG_NUMBER;
    entry.screen = screen;
    entry.wad_settable = wad_settable;
    entry.help = help;
    AddEntry(entry);
}

void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, const char *help)
{
    M_BindNum(name, variable, current, default_value, min_value, max_value, screen, 0, help);
}

void M_BindBool(const char *name, int *variable, int *current, bool default_value, setup_screen_t screen,
                int wad_settable, const char *help)
{
    M_BindNum(name, variable, current, default_value ? 1 : 0, 0, 1, screen, wad_settable, help);
}

void M_BindStr(const char *name, char **variable, const char *default_value, int wad_settable,
               const char *help)
{
    default_t entry{};
    entry.name = name;
    entry.variable.s = variable;
    // A null default is replaced here, so readers of a string entry's default never meet a null
    // pointer.
    entry.default_value.s = default_value ? default_value : "";
    entry.kind = CFG_STRING;
    entry.screen = SETUP_SCREEN_NONE;
    entry.wad_settable = wad_settable;
    entry.help = help;
    AddEntry(entry);
}

void M_BindInput(const char *name, int input_number, const char *help)
{
    default_t entry{};
    entry.name = name;
    // An input has no variable, only its input number, so neither side carries a limit.
    entry.min_value = CFG_UNBOUNDED;
    entry.max_value = CFG_UNBOUNDED;
    entry.kind = CFG_INPUT;
    entry.screen = SETUP_SCREEN_KEYS;
    entry.help = help;
    entry.input_number = input_number;
    AddEntry(entry);
}

void M_BindMenuNum(const char *name, int *variable, int max_value)
{
    default_t entry{};
    entry.name = name;
    entry.variable.i = variable;
    entry.min_value = 0;
    entry.max_value = max_value;
    entry.kind = CFG_MENU;
    entry.screen = SETUP_SCREEN_NONE;
    AddEntry(entry);
}

// Case-blind hash: h = 2h + c with letters counted as capitals.
static uint32_t KeyHash(const char *key)
{
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; ++p)
    {
        // For "ab" or "AB": 65, then 65 * 2 + 66 = 196. Overflow wraps harmlessly, as h is
        // unsigned.
        h = h * 2u + static_cast<uint32_t>(toupper(*p));
    }
    return h;
}

// Never cleared: the chains keep the count and the addresses of the first build, and an entry
// added later would be in no chain.
static bool hash_built = false;
// Entries before the terminator.
static int RegistryLength(void)
{
    int n = 0;
    while (n < array_size(defaults) && defaults[n].name)
    {
        ++n;
    }
    return n;
}

static void BuildHashChains(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The array doubles as the bucket table: hash_head belongs to the bucket with this entry's
        // index, not to its key. With 10 entries, hash 196 starts at entry 6.
        default_t *head_slot = &defaults[KeyHash(defaults[i].name) % static_cast<uint32_t>(count)];
        defaults[i].hash_next = head_slot->hash_head;
        head_slot->hash_head = &defaults[i];
    }
}

default_t *M_LookupDefault(const char *name)
{
    default_t *d = M_FindDefault(name);
    if (!d)
    {
        I_Printf(PRINT_WARNING, "Unknown config key: %s", name);
    }
    return d;
}

default_t *M_FindDefault(const char *name)
{
    const int count = RegistryLength();
    if (count > 0)
    {
        if (!hash_built)
        {
            BuildHashChains(count);
            hash_built = true;
        }
        for (default_t *d = defaults[KeyHash(name) % static_cast<uint32_t>(count)].hash_head; d;
             d = d->hash_next)
        {
            // Different keys can share a bucket, so the name itself decides.
            if (!strcasecmp(d->name, name))
            {
                return d;
            }
        }
    }
    return nullptr;
}

static const config_row_t config_rows[] = {
    CFG_Bool("config_help", &config_help, nullptr, 1, SETUP_SCREEN_NONE, 0, "Show help strings about each variable in the config file"),
    CFG_Num("worker_threads", &cvar_worker_threads, nullptr, -1, 0, 255, SETUP_SCREEN_NONE, "Number of additional threads to use (-1 = Auto)"),
};

static const config_row_t developer_rows[] = {
    CFG_Bool("kestro_devmode", &kestro_devmode, nullptr, 0, SETUP_SCREEN_NONE, 0, "Enable developer features"),
    CFG_Bool("fail_safe", &fail_safe, nullptr, 0, SETUP_SCREEN_NONE, 0, "Use only when instructed"),
};

void M_BindConfigVariables(void)
{
    M_RegisterRows(config_rows);
}

void M_BindDeveloperVariables(void)
{
    M_RegisterRows(developer_rows);
}

// Call it straight after the binder; it needs at least one entry and marks whichever is last.
void M_HoldLastEntry(void)
{
    defaults[array_size(defaults) - 1].held = 1;
}

void M_RegisterRows(std::span<const config_row_t> rows)
{
    for (const config_row_t &row : rows)
    {
        switch (row.kind)
        {
        case CFG_STRING:
            M_BindStr(row.name, row.variable.s, row.default_value.s, row.wad_settable, row.help);
            break;
        case CFG_MENU:
            M_BindMenuNum(row.name, row.variable.i, row.max_value);
            break;
        // Any kind but string and menu is bound as a number.
        default:
            M_BindNum(row.name, row.variable.i, row.current, row.default_value.i, row.min_value, row.max_value,
                      row.screen, row.wad_settable, row.help);
            break;
        }
        // The index is taken afresh after the bind, since appending may move the array.
        defaults[array_size(defaults) - 1].action = row.action;
        defaults[array_size(defaults) - 1].held = row.held;
        defaults[array_size(defaults) - 1].where_used = row.where_used;
    }
}

held_number_t M_HoldNumber(int low, int high, long long number)
{
    if (low == 0 && high == 1)
    {
        // A switch is never reported as past its limits: 5 and -1 both give 1.
        return {number != 0, false};
    }
    // A side without a limit holds to the int's end, never cut to 32 bits.
    const long long lowest = low == CFG_UNBOUNDED ? INT_MIN : low;
    const long long highest = high == CFG_UNBOUNDED ? INT_MAX : high;
    if (number < lowest)
    {
        // With limits 0 to 255, -3 gives 0 and 300 gives 255, both marked as past.
        return {static_cast<int>(lowest), true};
    }
    if (number > highest)
    {
        return {static_cast<int>(highest), true};
    }
    // The cast loses nothing: the number now lies within limits that fit an int.
    return {static_cast<int>(number), false};
}

void M_EndRegistry(void)
{
    // Every walk over the registry stops at this empty entry.
    AddEntry(default_t{});
}
