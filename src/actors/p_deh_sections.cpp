// The classic patch sections: Thing, Frame, Pointer, Weapon, Ammo, Sound,
// Misc and Cheat.  Each has a start operation that reads the section's
// first line and gives the record number, and a line operation applying one
// "key = value" line to that record through a field map.  Numbers beyond
// the built-in tables go through the number translation, which appends
// rows and may move a table: a record is held by its row and found again
// after a value's translation, never by a pointer taken before.  Values that would index outside a table (negative numbers, unknown
// ammunition types, short translucency maps) are refused with the line
// reported, so no patch can make the game read outside its tables.  Every
// other number has the range of its field in the field map (what play
// computes with and a save holds); a value outside, one past 32 bits too,
// is held at the nearer end with a line naming it as written.  Also
// here: the argument pass over all states after the patches, the
// checksums of the patched tables, and the lines that last set a state's
// sprite or frame or renamed a sprite, which the renderer names when such a
// frame has no picture.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_deh_internal.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_hashmap.h"
#include "core/m_hold.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "actors/p_pspr.h"
#include "state/p_fieldrange.h"

int deh_initial_health = 100;
int deh_initial_bullets = 50;
// The misc values as they stand before any patch.  The two health caps are
// set again at every game start from the compatibility level and whether a
// patch gave "Max Health" (100 and 200 without one), which is what pickups use.
int deh_max_health = 200;
int deh_max_health_bonus = 200;
int deh_max_armor = 200;
int deh_green_armor_class = 1;
int deh_blue_armor_class = 2;
int deh_max_soulsphere = 200;
int deh_soulsphere_health = 100;
int deh_megasphere_health = 200;
int deh_god_mode_health = 100;
int deh_zofa_armor = 200;
int deh_zofa_armor_class = 2;
int deh_zokfa_armor = 200;
int deh_zokfa_armor_class = 2;
bool deh_set_bfgcells;
bool deh_set_maxhealth;
bool deh_set_blood_color;
bool deh_species_infighting;

namespace
{

hashmap_t *defined_args;
char **owned_texts; // texts a patch stored in table records

// An argument a Frame line gave, as the line wrote it: the argument pass
// holds it to its action's range and names the line.
typedef struct
{
    std::string where;   // "file:line"
    std::string written; // the number as written
    int64_t value;
} arg_origin_t;
// By state * 8 + argument.
std::unordered_map<uint64_t, arg_origin_t> arg_origins;

uint64_t ArgKey(int state, int k)
{
    return static_cast<uint64_t>(state) * 8 + static_cast<uint64_t>(k);
}

enum index_kind_t
{
    INDEX_NONE,
    INDEX_STATE,
    INDEX_SOUND,
    INDEX_SPRITE,
    INDEX_AMMO,
    INDEX_THING, // a 1-based thing number, 0 or less for none (the line operation's)
    // An argument of the state's action: its range is the action's, so the
    // argument pass holds it once every patch is read.
    INDEX_ARGUMENT,
    // A set of 32 flags (DEH_FLAGS_RANGE): any value of 32 bits, signed or
    // not, is its bit pattern (2147483648 is bit 31 alone).
    INDEX_BITS,
};

typedef struct
{
    const char *key;
    ptrdiff_t location; // -1: known, not supported
    int size;
    bool is_string;
    index_kind_t index; // what a number stored here indexes
    // The values play computes with and a save holds; a patch value
    // outside is held at the nearer end (not for an index, which is
    // checked against its table instead).
    int64_t low, high;
} deh_mapping_entry_t;

constexpr ptrdiff_t kNone = -1;
#define ANY_INT INT32_MIN, INT32_MAX

#define STATE_FIELD(key, field, index) {key, offsetof(state_t, field), 4, false, index, ANY_INT}
// A field of the shared table of thing and state ranges (state/p_fieldrange.h).
#define STATE_HELD(key, field) \
    {key, offsetof(state_t, field), 4, false, INDEX_NONE, P_FieldRange(key).low, P_FieldRange(key).high}
#define STATE_ARG(key, n) \
    {key, static_cast<ptrdiff_t>(offsetof(state_t, args) + (n) * sizeof(int)), 4, false, INDEX_ARGUMENT, ANY_INT}
// A set of 32 flags: the range flags arguments of actions share.
#define BITS_RANGE DEH_FLAGS_RANGE.low, DEH_FLAGS_RANGE.high
#define UNSUPPORTED(key) {key, kNone, 0, false, INDEX_NONE, ANY_INT}

const deh_mapping_entry_t state_mapping[] = {
    STATE_FIELD("Sprite number", sprite, INDEX_SPRITE),
    STATE_HELD("Sprite subnumber", frame),
    STATE_HELD("Duration", tics),
    STATE_FIELD("Next frame", nextstate, INDEX_STATE),
    STATE_FIELD("Unknown 1", misc1, INDEX_NONE),
    STATE_FIELD("Unknown 2", misc2, INDEX_NONE),
    UNSUPPORTED("Codep frame"),
    {"TVQ21 Bits", offsetof(state_t, flags), 4, false, INDEX_BITS, BITS_RANGE},
    STATE_ARG("Args1", 0),
    STATE_ARG("Args2", 1),
    STATE_ARG("Args3", 2),
    STATE_ARG("Args4", 3),
    STATE_ARG("Args5", 4),
    STATE_ARG("Args6", 5),
    STATE_ARG("Args7", 6),
    STATE_ARG("Args8", 7),
    {"Tranmap", offsetof(state_t, tranmap), 8, false, INDEX_NONE, ANY_INT},
    UNSUPPORTED("TVQ2y Bits"),
    UNSUPPORTED("Min brightness"),
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};

#define THING_FIELD(key, field, index) {key, offsetof(mobjinfo_t, field), 4, false, index, ANY_INT}
#define THING_HELD(key, field) \
    {key, offsetof(mobjinfo_t, field), 4, false, INDEX_NONE, P_FieldRange(key).low, P_FieldRange(key).high}
#define THING_TEXT(key, field) {key, offsetof(mobjinfo_t, field), 8, true, INDEX_NONE, ANY_INT}
#define THING_BITS(key, field) {key, offsetof(mobjinfo_t, field), 4, false, INDEX_BITS, BITS_RANGE}

const deh_mapping_entry_t thing_mapping[] = {
    THING_FIELD("ID #", editornum, INDEX_NONE),
    THING_FIELD("Initial frame", spawnstate, INDEX_STATE),
    THING_HELD("Hit points", health),
    THING_FIELD("First moving frame", seestate, INDEX_STATE),
    THING_FIELD("Alert sound", seesound, INDEX_SOUND),
    THING_HELD("Reaction time", reactiontime),
    THING_FIELD("Attack sound", attacksound, INDEX_SOUND),
    THING_FIELD("Injury frame", painstate, INDEX_STATE),
    THING_HELD("Pain chance", painchance),
    THING_FIELD("Pain sound", painsound, INDEX_SOUND),
    THING_FIELD("Close attack frame", meleestate, INDEX_STATE),
    THING_FIELD("Far attack frame", missilestate, INDEX_STATE),
    THING_FIELD("Death frame", deathstate, INDEX_STATE),
    THING_FIELD("Exploding frame", xdeathstate, INDEX_STATE),
    THING_FIELD("Death sound", deathsound, INDEX_SOUND),
    THING_HELD("Speed", speed),
    THING_HELD("Width", radius),
    THING_HELD("Height", height),
    THING_HELD("Mass", mass),
    THING_HELD("Missile damage", damage),
    THING_FIELD("Action sound", activesound, INDEX_SOUND),
    THING_BITS("Bits", flags),
    THING_FIELD("Respawn frame", raisestate, INDEX_STATE),
    THING_FIELD("Dropped item", dropitem, INDEX_THING),
    THING_BITS("TVQ21 Bits", flags2),
    THING_HELD("Infighting group", infightinggroup),
    THING_HELD("Projectile group", projectilegroup),
    THING_HELD("Splash group", splashgroup),
    THING_HELD("Fast speed", altspeed),
    THING_HELD("Melee range", meleerange),
    THING_FIELD("Rip sound", ripsound, INDEX_SOUND),
    UNSUPPORTED("ZO24 Bits"),
    UNSUPPORTED("Min respawn tics"),
    UNSUPPORTED("Respawn dice"),
    UNSUPPORTED("Pickup ammo type"),
    UNSUPPORTED("Pickup ammo category"),
    UNSUPPORTED("Pickup weapon type"),
    UNSUPPORTED("Pickup item type"),
    UNSUPPORTED("Pickup bonus count"),
    UNSUPPORTED("Pickup sound"),
    UNSUPPORTED("Pickup message"),
    UNSUPPORTED("Translation"),
    UNSUPPORTED("TVQ2y Bits"),
    UNSUPPORTED("Melee threshold"),
    UNSUPPORTED("Max target range"),
    UNSUPPORTED("Min missile chance"),
    UNSUPPORTED("Missile chance multiplier"),
    UNSUPPORTED("Projectile collision group"),
    UNSUPPORTED("Pickup health amount"),
    UNSUPPORTED("Pickup armor amount"),
    UNSUPPORTED("Pickup powerup duration"),
    UNSUPPORTED("Gib Health"),
    UNSUPPORTED("Blood Thing"),
    UNSUPPORTED("Crush State"),
    THING_TEXT("Obituary", obituary),
    THING_TEXT("Melee obituary", hitobituary),
    THING_TEXT("Self obituary", selfobituary),
    THING_FIELD("Blood Color", bloodcolor, INDEX_NONE),
    THING_BITS("Quib Bits", flags_extra),
    // In whole units (a fraction may follow).
    {"Scale", offsetof(mobjinfo_t, scale), 4, false, INDEX_NONE, P_FieldRange("Scale").low >> 16,
     P_FieldRange("Scale").high >> 16},
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};

#define WEAPON_FIELD(key, field, index) {key, offsetof(weaponinfo_t, field), 4, false, index, ANY_INT}

const deh_mapping_entry_t weapon_mapping[] = {
    WEAPON_FIELD("Ammo type", ammo, INDEX_AMMO),
    WEAPON_FIELD("Deselect frame", raisingstate, INDEX_STATE),
    WEAPON_FIELD("Select frame", loweringstate, INDEX_STATE),
    WEAPON_FIELD("Bobbing frame", readystate, INDEX_STATE),
    WEAPON_FIELD("Shooting frame", attackstate, INDEX_STATE),
    WEAPON_FIELD("Firing frame", flashstate, INDEX_STATE),
    {"TVQ21 Bits", offsetof(weaponinfo_t, flags), 4, false, INDEX_BITS, BITS_RANGE},
    WEAPON_FIELD("Ammo per shot", ammopershot, INDEX_NONE),
    UNSUPPORTED("Slot"),
    UNSUPPORTED("Slot Priority"),
    UNSUPPORTED("Switch Priority"),
    UNSUPPORTED("Initial Owned"),
    UNSUPPORTED("Initial Raised"),
    {"Carousel Icon", offsetof(weaponinfo_t, carouselicon), 8, true, INDEX_NONE, ANY_INT},
    UNSUPPORTED("Allow switch with owned weapon"),
    UNSUPPORTED("No switch with owned weapon"),
    UNSUPPORTED("Allow switch with owned item"),
    UNSUPPORTED("No switch with owned item"),
    UNSUPPORTED("TVQ2y Bits"),
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};

// The sound record of this build holds only the name and the lump, so the
// singularity and priority keys are known but have nowhere to go yet.
const deh_mapping_entry_t sound_mapping[] = {
    UNSUPPORTED("Offset"),
    {"Zero/One", offsetof(sfxinfo_t, singularity), 4, false, INDEX_NONE, ANY_INT},
    {"Value", offsetof(sfxinfo_t, priority), 4, false, INDEX_NONE, ANY_INT},
    UNSUPPORTED("Zero 1"),  UNSUPPORTED("Zero 2"),   UNSUPPORTED("Zero 3"),
    UNSUPPORTED("Zero 4"),  UNSUPPORTED("Neg. One 1"), UNSUPPORTED("Neg. One 2"),
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};

// Ammo and Pointer lines have no record to map into; their tables give the
// keys' ranges and kinds.
const deh_mapping_entry_t ammo_mapping[] = {
    {"Per ammo", 0, 4, false, INDEX_NONE, ANY_INT},
    {"Max ammo", 0, 4, false, INDEX_NONE, ANY_INT},
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};
const deh_mapping_entry_t pointer_mapping[] = {
    {"Codep frame", 0, 4, false, INDEX_STATE, ANY_INT},
    {nullptr, 0, 0, false, INDEX_NONE, ANY_INT},
};

typedef struct
{
    const char *key;
    int *variable;
} misc_setting_t;

// The misc values are amounts and counts the game adds to and compares as
// 32-bit numbers that wrap: any 32-bit value.
const misc_setting_t misc_settings[] = {
    {"Initial Health", &deh_initial_health},
    {"Initial Bullets", &deh_initial_bullets},
    {"Max Health", &deh_max_health},
    {"Max Armor", &deh_max_armor},
    {"Green Armor Class", &deh_green_armor_class},
    {"Blue Armor Class", &deh_blue_armor_class},
    {"Max Soulsphere", &deh_max_soulsphere},
    {"Soulsphere Health", &deh_soulsphere_health},
    {"Megasphere Health", &deh_megasphere_health},
    {"God Mode Health", &deh_god_mode_health},
    {"ZOFA Armor", &deh_zofa_armor},
    {"ZOFA Armor Class", &deh_zofa_armor_class},
    {"ZOKFA Armor", &deh_zokfa_armor},
    {"ZOKFA Armor Class", &deh_zokfa_armor_class},
    {"BFG Cells/Shot", &deh_bfg_cells_per_shot},
    {"Max Green Armor", nullptr},
    {"No Autofreeze", nullptr},
    {"Monsters Ignore Each Other", nullptr},
    {"Rocket Explosion Alpha", nullptr},
    {"Rocket Explosion Style", nullptr},
    {"Powerup Color Invulnerability", nullptr},
    {"Powerup Color Berserk", nullptr},
    {"Powerup Color Invisibility", nullptr},
    {"Powerup Color Radiation Suit", nullptr},
    {"Powerup Color Infrared", nullptr},
    {"Powerup Color Speed", nullptr},
    {"Powerup Color Strength", nullptr},
    {"Powerup Color Shield", nullptr},
    {"Powerup Color Flight", nullptr},
    {" ", nullptr}, // no trimmed key equals this
};
constexpr int kMiscVariables = 15;

// Stores text in *slot, freeing the previous text when a patch put it there.
} // namespace

void DEH_StoreOwnedText(char **slot, const char *text)
{
    for (int i = 0; i < array_size(owned_texts); ++i)
    {
        if (owned_texts[i] == *slot)
        {
            free(owned_texts[i]);
            owned_texts[i] = owned_texts[array_size(owned_texts) - 1];
            array_ptr(owned_texts)->length--;
            break;
        }
    }
    *slot = M_StringDuplicate(text);
    array_push(owned_texts, *slot);
}

namespace
{

// Checks a number that indexes a table; false (with a message) when it is
// outside it.  State, sound and sprite numbers are translated.
bool CheckIndex(deh_context_t *context, index_kind_t kind, const char *key, const char *text, int *value)
{
    switch (kind)
    {
    case INDEX_NONE:
    case INDEX_THING:
    case INDEX_ARGUMENT:
    case INDEX_BITS:
        return true;
    case INDEX_AMMO:
        if ((*value >= 0 && *value < NUMAMMO) || *value == AMMO_NONE)
        {
            return true;
        }
        break;
    case INDEX_STATE:
        if (*value >= 0 && *value < DEH_NUMBER_LIMIT)
        {
            *value = QSPH_StateTranslate(*value);
            return *value < num_states;
        }
        break;
    case INDEX_SOUND:
        if (*value >= 0 && *value < DEH_NUMBER_LIMIT)
        {
            *value = QSPH_SoundTranslate(*value);
            if (*value < num_sfx || *value == 0)
            {
                return true;
            }
        }
        break;
    case INDEX_SPRITE:
        if (*value >= 0 && *value < DEH_NUMBER_LIMIT)
        {
            *value = QSPH_SpriteTranslate(*value);
            return *value < num_sprites;
        }
        break;
    }
    std::string written;
    DEH_ParseNumber(text, &written);
    DEH_PrintMessage(context, PRINT_WARNING, "Invalid value for '%s': %s", key, written.c_str());
    return false;
}

// A record a line writes into, found again at the write: the line's value
// may name a new row of the very table the record is in (a frame whose next
// frame is new), and the new row may move the table, so no reader holds the
// record's place across the value's translation.
typedef struct
{
    void *(*find)(int row);
    int row;
} deh_record_t;

void *StateAt(int row)
{
    return &states[row];
}

void *ThingAt(int row)
{
    return &mobjinfo[row];
}

void *SoundAt(int row)
{
    return &S_sfx[row];
}

void *WeaponAt(int row)
{
    return &weaponinfo[row];
}

byte *FieldOf(const deh_record_t &record, const deh_mapping_entry_t *entry)
{
    return static_cast<byte *>(record.find(record.row)) + entry->location;
}

bool SetMapping(deh_context_t *context, const deh_mapping_entry_t *mapping, const deh_record_t &record,
                const char *key, int value, const char *text)
{
    const deh_mapping_entry_t *entry = mapping;
    while (entry->key && strcasecmp(entry->key, key))
    {
        ++entry;
    }
    if (!entry->key)
    {
        DEH_PrintMessage(context, PRINT_DEBUG, "Field named '%s' not found", key);
        return false;
    }
    if (entry->location == kNone)
    {
        DEH_PrintMessage(context, PRINT_DEBUG, "Field '%s' is unsupported", key);
        return false;
    }
    if (entry->is_string)
    {
        byte *field = FieldOf(record, entry);
        char *slot;
        memcpy(&slot, field, sizeof(slot));
        DEH_StoreOwnedText(&slot, text);
        memcpy(field, &slot, sizeof(slot));
        return true;
    }
    // The translation may grow the tables: the field is found after it.
    if (!CheckIndex(context, entry->index, key, text, &value))
    {
        return false;
    }
    byte *field = FieldOf(record, entry);
    switch (entry->size)
    {
    case 1: {
        const uint8_t v = static_cast<uint8_t>(value);
        memcpy(field, &v, 1);
        break;
    }
    case 2: {
        const uint16_t v = static_cast<uint16_t>(value);
        memcpy(field, &v, 2);
        break;
    }
    case 4:
        memcpy(field, &value, 4);
        break;
    default:
        DEH_PrintMessage(context, PRINT_ERROR, "Unknown field type for '%s' (BUG)", key);
        return false;
    }
    return true;
}

// Bits written as mnemonics: "SOLID+SHOOTABLE | COUNTKILL".
uint32_t ParseFlagWords(const char *text, const qzx_flag_t *table, int count)
{
    uint32_t value = 0;
    char *copy = M_StringDuplicate(text);
    char *save = nullptr;
    for (char *token = strtok_r(copy, ",+| \t\f\r", &save); token; token = strtok_r(nullptr, ",+| \t\f\r", &save))
    {
        for (int i = 0; i < count; ++i)
        {
            if (!strcasecmp(token, table[i].name))
            {
                value |= table[i].value;
                break;
            }
        }
    }
    free(copy);
    return value;
}

bool HasToken(const char *text, const char *word)
{
    char *copy = M_StringDuplicate(text);
    char *save = nullptr;
    bool found = false;
    for (char *token = strtok_r(copy, ",+| \t\f\r", &save); token; token = strtok_r(nullptr, ",+| \t\f\r", &save))
    {
        found = found || !strcasecmp(token, word);
    }
    free(copy);
    return found;
}

uint32_t VanillaFlag(const char *name)
{
    for (const qzx_flag_t &row : mobj_flags_vanilla)
    {
        if (!strcasecmp(row.name, name))
        {
            return row.value;
        }
    }
    return 0;
}

// Decimal fraction times 65536, truncated; negative gives 0.
int ParseScale(const char *text)
{
    double value = 0;
    const char *end = text + strlen(text);
    if (*text == '+')
    {
        ++text;
    }
    std::from_chars(text, end, value);
    const double scaled = value * 65536.0;
    if (!(scaled > 0))
    {
        return 0;
    }
    return scaled >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(scaled);
}

void SumMapping(sha1_context_t *sha1, const deh_mapping_entry_t *mapping, const void *record)
{
    for (const deh_mapping_entry_t *entry = mapping; entry->key; ++entry)
    {
        if (entry->location == kNone || entry->is_string || entry->size == 8)
        {
            continue;
        }
        const byte *field = static_cast<const byte *>(record) + entry->location;
        uint32_t value = 0;
        if (entry->size == 1)
        {
            value = field[0];
        }
        else if (entry->size == 2)
        {
            uint16_t v;
            memcpy(&v, field, 2);
            value = v;
        }
        else
        {
            memcpy(&value, field, 4);
        }
        SHA1_UpdateInt32(sha1, value);
    }
}

} // namespace

bool DEH_ParseAssignment(char *line, char **key, char **value)
{
    char *equals = strchr(line, '=');
    if (!equals)
    {
        return false;
    }
    *equals = '\0';
    *key = CleanString(line);
    *value = CleanString(equals + 1);
    return true;
}

int DEH_ParseInt(const char *text)
{
    const int64_t value = DEH_ParseNumber(text, nullptr);
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t DEH_ParseNumber(const char *text, std::string *written)
{
    const number_read_t read = M_ReadInteger(text, 10);
    if (written)
    {
        written->assign(read.status == NUMBER_NONE ? std::string_view("0") : read.written);
    }
    return read.value;
}

bool DEH_HoldNumber(deh_context_t *context, const char *what, const char *key, const char *text, int64_t low,
                    int64_t high, int64_t *value)
{
    const number_read_t read = M_ReadInteger(text, 10);
    const std::string field = std::string(what) + (*what ? " " : "") + key;
    if (read.status == NUMBER_PAST_64)
    {
        M_RefuseInteger(DEH_ContextWhere(context), field, read.written, read.status, "the value stays as it was");
        return false;
    }
    *value = M_HoldInteger(DEH_ContextWhere(context), field, read.status == NUMBER_NONE ? "0" : read.written,
                           read.value, low, high);
    return true;
}

int DEH_DefinedArgs(int state)
{
    if (!defined_args)
    {
        return -1;
    }
    const byte *bits = static_cast<const byte *>(hashmap_get(defined_args, static_cast<uint32_t>(state)));
    return bits ? *bits : -1;
}

namespace
{

const deh_mapping_entry_t *FindEntry(const deh_mapping_entry_t *mapping, const char *key)
{
    while (mapping->key && strcasecmp(mapping->key, key))
    {
        ++mapping;
    }
    return mapping->key ? mapping : nullptr;
}

// Reads "key = value"; false (reported) when the line is not one.  The
// value is held to the range of its field in the mapping (any 32-bit value
// for a key the mapping lacks), with a line naming what (the section and its
// record) when it is outside.  An index keeps its number for the table check,
// which names it as written.
bool SplitLine(deh_context_t *context, char *line, char **key, char **text, int *value,
               const deh_mapping_entry_t *mapping = nullptr, const char *what = "")
{
    if (!DEH_ParseAssignment(line, key, text))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment");
        return false;
    }
    const deh_mapping_entry_t *entry = mapping ? FindEntry(mapping, *key) : nullptr;
    if (entry && (entry->location == kNone || entry->is_string || entry->size != 4))
    {
        *value = DEH_ParseInt(*text); // not a number the line stores
        return true;
    }
    if (entry && entry->index != INDEX_NONE && entry->index != INDEX_BITS)
    {
        const number_read_t read = M_ReadInteger(*text, 10);
        if (entry->index == INDEX_ARGUMENT && read.status == NUMBER_PAST_64)
        {
            M_RefuseInteger(DEH_ContextWhere(context), std::string(what) + " " + *key, read.written, read.status,
                            "the value stays as it was");
            return false;
        }
        *value = DEH_ParseInt(*text);
        return true;
    }
    int64_t held = 0;
    if (!DEH_HoldNumber(context, what, *key, *text, entry ? entry->low : INT32_MIN, entry ? entry->high : INT32_MAX,
                        &held))
    {
        return false;
    }
    // A set of flags keeps the low 32 bits: its bit pattern.
    *value = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(held)));
    return true;
}

// "Thing 3", "Frame 10": the section and its record, for the lines about
// its values.
std::string Record(const char *section, long long number)
{
    return std::string(section) + " " + std::to_string(number);
}

// The same for a row of a table that patches extend: named by the number
// the patch gave it ("Frame 3000", not the row it took), a thing by its
// 1-based number.
std::string FrameRecord(int row)
{
    return Record("Frame", QSPH_StateNumber(row));
}

std::string ThingRecord(int row)
{
    return Record("Thing", QSPH_ThingNumber(row) + 1LL);
}

std::string SoundRecord(int row)
{
    return Record("Sound", QSPH_SoundNumber(row));
}

} // namespace

// --- start operations -----------------------------------------------------

int DEH_ZeroStart(deh_context_t *, char *)
{
    return 0;
}

// The number of a section start line read by format (one %lli, so that a
// number past 32 bits is not cut to a row that exists): -1 with the message
// when the line does not parse or the number is negative or not below limit.
static int SectionNumber(deh_context_t *context, const char *line, const char *format, const char *what,
                         int limit)
{
    long long number = 0;
    if (sscanf(line, format, &number) != 1)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Parse error on section start");
        return -1;
    }
    if (number < 0 || number >= limit)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid %s number: %lli", what, number);
        return -1;
    }
    return static_cast<int>(number);
}

int DEH_AmmoStart(deh_context_t *context, char *line)
{
    return SectionNumber(context, line, "Ammo %lli", "ammo", NUMAMMO);
}

int DEH_WeaponStart(deh_context_t *context, char *line)
{
    return SectionNumber(context, line, "Weapon %lli", "weapon", NUMWEAPONS);
}

int DEH_FrameStart(deh_context_t *context, char *line)
{
    const int number = SectionNumber(context, line, "Frame %lli", "frame", DEH_NUMBER_LIMIT);
    return number < 0 ? -1 : QSPH_StateTranslate(number);
}

int DEH_PointerStart(deh_context_t *context, char *line)
{
    const int number = SectionNumber(context, line, "Pointer %*i (%*s %lli)", "frame", DEH_NUMBER_LIMIT);
    return number < 0 ? -1 : QSPH_StateTranslate(number);
}

int DEH_ThingStart(deh_context_t *context, char *line)
{
    long long number = 0;
    if (sscanf(line, "Thing %lli", &number) != 1)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Parse error on section start");
        return -1;
    }
    const long long type = number == LLONG_MIN ? number : number - 1;
    if (type < 0 || type >= DEH_NUMBER_LIMIT)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid thing number: %lli", type);
        return -1;
    }
    return QSPH_ThingTranslate(static_cast<int>(type));
}

int DEH_SoundStart(deh_context_t *context, char *line)
{
    const int number = SectionNumber(context, line, "Sound %lli", "sound", DEH_NUMBER_LIMIT);
    if (number < 0)
    {
        return -1;
    }
    const int row = QSPH_SoundTranslate(number);
    if (row >= num_sfx)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid sound number: %i", number);
        return -1;
    }
    return row;
}

// --- line operations ------------------------------------------------------

void DEH_AmmoParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, ammo_mapping, Record("Ammo", tag).c_str()))
    {
        return;
    }
    if (!strcasecmp(key, "Per ammo"))
    {
        clipammo[tag] = value;
    }
    else if (!strcasecmp(key, "Max ammo"))
    {
        maxammo[tag] = value;
    }
    else
    {
        DEH_PrintMessage(context, PRINT_DEBUG, "Field named '%s' not found", key);
    }
}

void DEH_FrameParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, state_mapping, FrameRecord(tag).c_str()))
    {
        return;
    }
    if (!strcasecmp(key, "TVQ21 Bits") && value == 0 && HasToken(text, "SKILL5FAST"))
    {
        value = STATEF_SKILL5FAST;
    }
    if (!strcasecmp(key, "Tranmap"))
    {
        char name[9] = {};
        strncpy(name, text, 8);
        const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            I_ErrorInternal("W_GetNumForName", "%.8s not found!", name);
        }
        if (W_LumpLength(lump) < 256 * 256)
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Translucency map %.8s is too short", name);
            return;
        }
        states[tag].tranmap = static_cast<byte *>(W_CacheLumpNum(lump, TAG_STATIC));
        return;
    }
    long long k = 0;
    char rest;
    if (sscanf(key, "%*[Aa]%*[Rr]%*[Gg]%*[Ss]%lld%c", &k, &rest) == 1 && strncasecmp(key, "args", 4) == 0 && k >= 1
        && k <= 8)
    {
        if (!defined_args)
        {
            defined_args = hashmap_init(128, sizeof(byte));
        }
        byte *bits = static_cast<byte *>(hashmap_get(defined_args, static_cast<uint32_t>(tag)));
        byte updated = static_cast<byte>((bits ? *bits : 0) | (1u << (k - 1)));
        hashmap_put(defined_args, static_cast<uint32_t>(tag), &updated);
        const number_read_t read = M_ReadInteger(text, 10);
        arg_origins[ArgKey(tag, static_cast<int>(k - 1))] = {
            DEH_ContextWhere(context), read.status == NUMBER_NONE ? "0" : std::string(read.written), read.value};
    }
    if (SetMapping(context, state_mapping, {StateAt, tag}, key, value, text)
        && (!strcasecmp(key, "Sprite number") || !strcasecmp(key, "Sprite subnumber")))
    {
        DEH_NoteStateOrigin(context, tag);
    }
}

void DEH_PointerParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, pointer_mapping))
    {
        return;
    }
    if (strcasecmp(key, "Codep frame"))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Unknown variable name '%s'", key);
        return;
    }
    if (value < 0 || value >= DEH_NUMBER_LIMIT)
    {
        std::string written;
        DEH_ParseNumber(text, &written);
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid state '%s'", written.c_str());
        return;
    }
    if (value >= NUM_ORIGINAL_STATES)
    {
        QSPH_StateTranslate(value);
        return;
    }
    states[tag].action = original_states[value].action;
}

void DEH_ThingParseLine(deh_context_t *context, char *line, int tag)
{
    static const char *const ignored[] = {
        "Name", "Plural", "Name1", "Plural1", "Name2", "Plural2", "Name3", "Plural3",
        "Retro Bits", "Pickup Width", "Fullbright", "Shadow Offset", "Bits2", "Bits3", "Tag", "No Ice Death",
        "Alpha", "Render Style", "Translucency", "Decal", "Physical height", "Projectile pass height",
    };
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, thing_mapping, ThingRecord(tag).c_str()))
    {
        return;
    }
    for (const char *name : ignored)
    {
        if (!strcasecmp(key, name))
        {
            return;
        }
    }
    if (!strcasecmp(key, "Scale"))
    {
        // value is the whole part, held to the range with its line; a
        // fraction past the end of the range is held with one too.
        if (DEH_ParseNumber(text, nullptr) == value)
        {
            const p_field_range_t range = P_FieldRange("Scale");
            value = static_cast<int>(M_HoldInteger(DEH_ContextWhere(context), ThingRecord(tag) + " Scale",
                                                   text, ParseScale(text), range.low, range.high,
                                                   SHOWN_FIXED));
        }
        else
        {
            value <<= 16;
        }
    }
    else if (!strcasecmp(key, "Bits"))
    {
        if (value == 0)
        {
            value = static_cast<int>(ParseFlagWords(text, mobj_flags_vanilla, NUM_MOBJ_FLAGS_VANILLA));
        }
        const uint32_t bits = static_cast<uint32_t>(value);
        if ((bits & VanillaFlag("MISSILE")) && !(bits & VanillaFlag("NOBLOCKMAP")))
        {
            DEH_PrintMessage(context, PRINT_DEBUG, "%s has MF_MISSILE without MF_NOBLOCKMAP",
                             ThingRecord(tag).c_str());
        }
    }
    else if (!strcasecmp(key, "TVQ21 Bits"))
    {
        if (value == 0)
        {
            value = static_cast<int>(ParseFlagWords(text, mobj_flags_tvq21, NUM_MOBJ_FLAGS_TVQ21));
        }
    }
    else if (!strcasecmp(key, "Quib Bits"))
    {
        if (value == 0 && HasToken(text, "MIRROREDCORPSE"))
        {
            value = 2;
        }
    }
    else if (!strcasecmp(key, "Dropped item"))
    {
        if (value < 0)
        {
            DEH_PrintMessage(context, PRINT_DEBUG, "Dropped item should be >= 0 (check your dehacked)");
            value = -1;
        }
        else if (value > DEH_NUMBER_LIMIT)
        {
            std::string written;
            DEH_ParseNumber(text, &written);
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid value for '%s': %s", key, written.c_str());
            return;
        }
        else if (value > 0)
        {
            value = QSPH_ThingTranslate(value - 1);
        }
        else
        {
            value = -1;
        }
    }
    else if (!strcasecmp(key, "Infighting group"))
    {
        if (value < 0)
        {
            I_ErrorInternal("DEH_ThingParseLine", "Infighting groups must be >= 0 (check your dehacked)");
        }
        value = value == INT_MAX ? INT_MAX : value + 1;
    }
    else if (!strcasecmp(key, "Splash group"))
    {
        if (value < 0)
        {
            I_ErrorInternal("DEH_ThingParseLine", "Splash groups must be >= 0 (check your dehacked)");
        }
        value = value == INT_MAX ? INT_MAX : value + 1;
    }
    else if (!strcasecmp(key, "Projectile group"))
    {
        value = value < 0 ? -1 : (value > INT_MAX - 2 ? INT_MAX : value + 2);
    }
    else if (!strcasecmp(key, "Blood Color"))
    {
        deh_set_blood_color = true;
    }
    SetMapping(context, thing_mapping, {ThingAt, tag}, key, value, text);
}

void DEH_WeaponParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, weapon_mapping, Record("Weapon", tag).c_str()))
    {
        return;
    }
    if (!strcasecmp(key, "Decal") || !strcasecmp(key, "Ammo use") || !strcasecmp(key, "Min ammo"))
    {
        return;
    }
    if (SetMapping(context, weapon_mapping, {WeaponAt, tag}, key, value, text)
        && !strcasecmp(key, "Ammo per shot"))
    {
        weaponinfo[tag].intflags |= 1;
    }
}

void DEH_SoundParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, sound_mapping, SoundRecord(tag).c_str()))
    {
        return;
    }
    SetMapping(context, sound_mapping, {SoundAt, tag}, key, value, text);
}

void DEH_MiscParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    int value;
    if (tag < 0 || !SplitLine(context, line, &key, &text, &value, nullptr, "Misc"))
    {
        return;
    }
    if (!strcasecmp(key, "Monsters Infight"))
    {
        if (value == 202)
        {
            deh_species_infighting = false;
        }
        else if (value == 221)
        {
            deh_species_infighting = true;
        }
        else
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid value for 'Monsters Infight': %i", value);
        }
        return;
    }
    if (!strcasecmp(key, "Max Health"))
    {
        deh_set_maxhealth = true;
    }
    if (!strcasecmp(key, "BFG Cells/Shot"))
    {
        deh_set_bfgcells = true;
        weaponinfo[WP_BFG].ammopershot = value;
    }
    for (const misc_setting_t &row : misc_settings)
    {
        if (!strcasecmp(row.key, key))
        {
            if (!row.variable)
            {
                DEH_PrintMessage(context, PRINT_WARNING, "Known, unsupported Misc variable '%s'", key);
                return;
            }
            *row.variable = value;
            return;
        }
    }
    DEH_PrintMessage(context, PRINT_WARNING, "Unknown Misc variable '%s'", key);
}

void DEH_CheatParseLine(deh_context_t *context, char *line, int tag)
{
    char *key, *text;
    if (tag < 0)
    {
        return;
    }
    if (!DEH_ParseAssignment(line, &key, &text))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment");
        return;
    }
    const int row = M_FindCheatByDehName(key);
    if (row < 0)
    {
        DEH_PrintMessage(context, PRINT_DEBUG, "Unknown cheat '%s'", key);
        return;
    }
    char *end = strchr(text, '\xff');
    if (end)
    {
        *end = '\0';
    }
    const long long limit = 25LL - M_CheatArgument(row);
    if (static_cast<long long>(strlen(text)) >= limit)
    {
        DEH_PrintMessage(context, PRINT_ERROR, "Cheat sequence too long!");
        return;
    }
    if (deh_apply_cheats)
    {
        M_SetCheatCode(row, text);
    }
}

// --- argument pass --------------------------------------------------------

namespace
{

// Where an action keeps a number: 0-4 args 0 (1: 1-based), 1, 2, 3; 5-6
// misc1 (6: 1-based); 7 misc2.
typedef struct
{
    actionid_t action;
    int location;
} arg_location_t;

const arg_location_t translate_states[] = {
    {ACT_RandomJump, 5},          {ACT_HealChase, 0},         {ACT_JumpIfHealthBelow, 0},
    {ACT_JumpIfTargetInSight, 0}, {ACT_JumpIfTargetCloser, 0}, {ACT_JumpIfTracerInSight, 0},
    {ACT_JumpIfTracerCloser, 0},  {ACT_JumpIfFlagsSet, 0},    {ACT_WeaponJump, 0},
    {ACT_CheckAmmo, 0},           {ACT_RefireTo, 0},          {ACT_GunFlashTo, 0},
};
const arg_location_t translate_things[] = {
    {ACT_Spawn, 6}, {ACT_SpawnObject, 1}, {ACT_MonsterProjectile, 1}, {ACT_WeaponProjectile, 1},
};
const arg_location_t translate_sounds[] = {
    {ACT_PlaySound, 5}, {ACT_Scratch, 7}, {ACT_MonsterMeleeAttack, 3}, {ACT_HealChase, 2},
    {ACT_WeaponMeleeAttack, 4}, {ACT_WeaponSound, 0},
};

// Whether a location is a misc field, which holds any 32-bit value.
bool IsMisc(int location)
{
    return location >= 5;
}

int *ArgAt(state_t *state, int location)
{
    switch (location)
    {
    case 0:
    case 1:
        return &state->args[0];
    case 2:
        return &state->args[1];
    case 3:
        return &state->args[2];
    case 4:
        return &state->args[3];
    case 7:
        return &state->misc2;
    default:
        return &state->misc1;
    }
}

template <size_t N>
int FindLocation(const arg_location_t (&table)[N], actionid_t action)
{
    for (const arg_location_t &row : table)
    {
        if (row.action == action)
        {
            return row.location;
        }
    }
    return -1;
}

} // namespace

bool DEH_NamesState(actionid_t action)
{
    return FindLocation(translate_states, action) >= 0;
}

const qzx_pointer_t *DEH_PointerRow(actionid_t action)
{
    if (action != ACT_NULL)
    {
        for (const qzx_pointer_t &p : qzx_pointer_table)
        {
            if (!strcasecmp(p.mnemonic, "NULL"))
            {
                break;
            }
            if (p.action == action)
            {
                return &p;
            }
        }
    }
    return &qzx_pointer_null;
}

int32_t DEH_HoldArgument(const qzx_pointer_t *row, int k, int64_t value, const char *source, const char *field,
                         const char *written, number_shown_t shown)
{
    const bool ranged = k >= 0 && k < row->argcount;
    const int64_t low = ranged ? row->ranges[k].low : INT32_MIN;
    const int64_t high = ranged ? row->ranges[k].high : INT32_MAX;
    const int64_t held = M_HoldInteger(source, field, written ? written : "", value, low, high, shown);
    // A flags argument keeps its bit pattern; every other range is signed.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(held)));
}

namespace
{

// The arguments of a state's action that no patch gave take the action's
// defaults; those a patch gave are held to what the action takes.
void HoldArguments(int i)
{
    state_t *state = &states[i];
    const qzx_pointer_t *row = DEH_PointerRow(state->action);
    for (int k = 7; k >= row->argcount; --k)
    {
        if (state->args[k] != 0)
        {
            I_ErrorInternal("DEH_ValidateStateArgs",
                            "Action %s on state %d expects no more than %d nonzero args (%d found). Check your "
                            "dehacked.",
                            row->mnemonic, QSPH_StateNumber(i), row->argcount, k + 1);
        }
    }
    const int defined = DEH_DefinedArgs(i);
    for (int k = row->argcount - 1; k >= 0; --k)
    {
        if (defined < 0 || !(defined & (1 << k)))
        {
            state->args[k] = row->default_args[k];
            continue;
        }
        // A patch gave it: held to what the action takes.
        const auto origin = arg_origins.find(ArgKey(i, k));
        const bool known = origin != arg_origins.end();
        const std::string field = FrameRecord(i) + " " + row->mnemonic + " Args" + std::to_string(k + 1);
        state->args[k] = DEH_HoldArgument(row, k, known ? origin->second.value : state->args[k],
                                          known ? origin->second.where.c_str() : "", field.c_str(),
                                          known ? origin->second.written.c_str() : "");
    }
}

// How a kind's number becomes what the action reads (p_params.h): a state
// or a sound its row, a 1-based thing number its row plus one.  Numbers
// below the first one (none, or a negative number) stay as they are; the
// number past the last one a patch may name (an argument is held to it, a
// misc field is not) is no record, and the action gets what it ignores
// (an invalid state, no thing, no sound) with a line, so that no number so
// far out takes a row or moves the trackers next to the end of int.
typedef struct
{
    const char *kind;
    int first;      // the first number
    int nothing;    // what an action reads as no record
    int (*translate)(int number);
} arg_kind_t;

int StateRow(int number)
{
    return QSPH_StateTranslate(number);
}

int ThingRowPlusOne(int number)
{
    return QSPH_ThingTranslate(number - 1) + 1;
}

int SoundRow(int number)
{
    return QSPH_SoundTranslate(number);
}

constexpr arg_kind_t state_kind = {"state", 0, -1, StateRow};
constexpr arg_kind_t thing_kind = {"thing", 1, 0, ThingRowPlusOne};
constexpr arg_kind_t sound_kind = {"sound", 0, 0, SoundRow};

// The number the state's action keeps where the table says, replaced by
// what the kind's translation makes of it.  The translation may append a
// row to the state table and move it, so the state is found again for the
// write.
template <size_t N>
void TranslateArgument(int state, const arg_location_t (&table)[N], const arg_kind_t &kind)
{
    const int location = FindLocation(table, states[state].action);
    if (location < 0)
    {
        return;
    }
    const int number = *ArgAt(&states[state], location);
    int value = number;
    if (number >= kind.first && number - kind.first < DEH_NUMBER_LIMIT)
    {
        value = kind.translate(number);
    }
    else if (number >= kind.first)
    {
        const char *field = location == 7 ? "Unknown 2" : IsMisc(location) ? "Unknown 1" : "argument";
        I_Printf(PRINT_WARNING, "%s %s %d names no %s (%d to %d): the action takes none",
                 FrameRecord(state).c_str(), field, number, kind.kind, kind.first,
                 kind.first + DEH_NUMBER_LIMIT - 1);
        value = kind.nothing;
    }
    *ArgAt(&states[state], location) = value;
}

} // namespace

void DEH_ValidateStateArgs(void)
{
    // States the translations append are checked too (they have no action).
    for (int i = 0; i < num_states; ++i)
    {
        HoldArguments(i);
        TranslateArgument(i, translate_states, state_kind);
        TranslateArgument(i, translate_things, thing_kind);
        TranslateArgument(i, translate_sounds, sound_kind);
    }
}

// --- checksums ------------------------------------------------------------

void DEH_AmmoSHA1Sum(sha1_context_t *sha1)
{
    for (int i = 0; i < NUMAMMO; ++i)
    {
        SHA1_UpdateInt32(sha1, static_cast<uint32_t>(clipammo[i]));
        SHA1_UpdateInt32(sha1, static_cast<uint32_t>(maxammo[i]));
    }
}

void DEH_FrameSHA1Sum(sha1_context_t *sha1)
{
    for (int i = 0; i < num_states; ++i)
    {
        SumMapping(sha1, state_mapping, &states[i]);
    }
}

void DEH_ThingSHA1Sum(sha1_context_t *sha1)
{
    for (int i = 0; i < NUM_ORIGINAL_MOBJTYPES && i < num_mobj_types; ++i)
    {
        SumMapping(sha1, thing_mapping, &mobjinfo[i]);
    }
}

void DEH_WeaponSHA1Sum(sha1_context_t *sha1)
{
    for (int i = 0; i < NUMWEAPONS; ++i)
    {
        SumMapping(sha1, weapon_mapping, &weaponinfo[i]);
    }
}

void DEH_MiscSHA1Sum(sha1_context_t *sha1)
{
    for (int i = 0; i < kMiscVariables; ++i)
    {
        SHA1_UpdateInt32(sha1, static_cast<uint32_t>(*misc_settings[i].variable));
    }
}

namespace
{

// "file:line" of the patch line that last set each state's sprite or frame,
// and that last renamed each sprite; empty where none did.
std::vector<std::string> state_origins, sprite_origins;

void NoteOrigin(std::vector<std::string> &origins, const deh_context_t *context, int row)
{
    if (row < 0)
    {
        return;
    }
    if (static_cast<size_t>(row) >= origins.size())
    {
        origins.resize(static_cast<size_t>(row) + 1);
    }
    origins[static_cast<size_t>(row)] = DEH_ContextWhere(context);
}

const std::string *Origin(const std::vector<std::string> &origins, int row)
{
    return row >= 0 && static_cast<size_t>(row) < origins.size() && !origins[static_cast<size_t>(row)].empty()
               ? &origins[static_cast<size_t>(row)]
               : nullptr;
}

} // namespace

void DEH_NoteStateOrigin(const deh_context_t *context, int state)
{
    NoteOrigin(state_origins, context, state);
}

void DEH_NoteSpriteOrigin(const deh_context_t *context, int sprite)
{
    NoteOrigin(sprite_origins, context, sprite);
}

const char *DEH_FrameOrigin(int state, int sprite)
{
    static std::string text;
    text.clear();
    const std::string *set = Origin(state_origins, state);
    const std::string *renamed = Origin(sprite_origins, sprite);
    if (set)
    {
        text = " (state " + std::to_string(QSPH_StateNumber(state)) + " set at " + *set;
    }
    if (renamed)
    {
        text += (set ? "; sprite renamed at " : " (sprite renamed at ") + *renamed;
    }
    if (set || renamed)
    {
        text += ")";
    }
    return text.c_str();
}

void DEH_ResetSections(void)
{
    state_origins.clear();
    sprite_origins.clear();
    arg_origins.clear();
    if (defined_args)
    {
        hashmap_free(defined_args);
        defined_args = nullptr;
    }
    for (int i = 0; i < array_size(owned_texts); ++i)
    {
        free(owned_texts[i]);
    }
    array_free(owned_texts);
    owned_texts = nullptr;
}

const deh_section_t deh_section_types[NUM_DEH_SECTIONS] = {
    {"Ammo", nullptr, DEH_AmmoStart, DEH_AmmoParseLine, nullptr, DEH_AmmoSHA1Sum},
    {"Cheat", nullptr, DEH_ZeroStart, DEH_CheatParseLine, nullptr, nullptr},
    {"Frame", nullptr, DEH_FrameStart, DEH_FrameParseLine, nullptr, DEH_FrameSHA1Sum},
    {"Misc", nullptr, DEH_ZeroStart, DEH_MiscParseLine, nullptr, DEH_MiscSHA1Sum},
    {"Pointer", nullptr, DEH_PointerStart, DEH_PointerParseLine, nullptr, nullptr},
    {"Sound", nullptr, DEH_SoundStart, DEH_SoundParseLine, nullptr, nullptr},
    {"Text", nullptr, DEH_TextStart, nullptr, nullptr, nullptr},
    {"Thing", nullptr, DEH_ThingStart, DEH_ThingParseLine, nullptr, DEH_ThingSHA1Sum},
    {"Weapon", nullptr, DEH_WeaponStart, DEH_WeaponParseLine, nullptr, DEH_WeaponSHA1Sum},
    {"[CODEPTR]", nullptr, DEH_CodeptrStart, DEH_CodeptrParseLine, nullptr, nullptr},
    {"INCLUDE", nullptr, DEH_IncludeStart, nullptr, nullptr, nullptr},
    {"[PARS]", nullptr, DEH_ParsStart, DEH_ParsParseLine, nullptr, nullptr},
    {"[STRINGS]", nullptr, DEH_StringsStart, DEH_StringsParseLine, nullptr, nullptr},
    {"[HELPER]", nullptr, DEH_HelperStart, DEH_HelperParseLine, nullptr, nullptr},
    {"[MUSIC]", nullptr, DEH_MusicStart, DEH_MusicParseLine, nullptr, nullptr},
    {"[SOUNDS]", nullptr, DEH_SoundsStart, DEH_SoundsParseLine, nullptr, nullptr},
    {"[SPRITES]", nullptr, DEH_SpritesStart, DEH_SpritesParseLine, nullptr, nullptr},
};

std::vector<deh_field_range_t> DEH_NumericFields(void)
{
    std::vector<deh_field_range_t> fields;
    const struct
    {
        const char *section;
        const deh_mapping_entry_t *mapping;
    } mappings[] = {
        {"Thing", thing_mapping}, {"Frame", state_mapping}, {"Pointer", pointer_mapping},
        {"Weapon", weapon_mapping}, {"Ammo", ammo_mapping}, {"Sound", sound_mapping},
    };
    for (const auto &m : mappings)
    {
        for (const deh_mapping_entry_t *entry = m.mapping; entry->key; ++entry)
        {
            if (entry->location != kNone && !entry->is_string && entry->size == 4)
            {
                const bool index = entry->index != INDEX_NONE && entry->index != INDEX_ARGUMENT &&
                                   entry->index != INDEX_BITS;
                fields.push_back({m.section, entry->key, index, entry->low, entry->high});
            }
        }
    }
    fields.push_back({"Misc", "Monsters Infight", false, INT32_MIN, INT32_MAX});
    for (const misc_setting_t &row : misc_settings)
    {
        if (row.variable)
        {
            fields.push_back({"Misc", row.key, false, INT32_MIN, INT32_MAX});
        }
    }
    DEH_AddBracketedFields(&fields);
    return fields;
}

void DEH_Reset(void)
{
    DEH_ResetReader();
    DEH_ResetSections();
    DEH_ResetStrings();
}
