// Fuzzes loading a save file up to the point where the game would change:
// the compressed envelope, the test for a JSON save, the loader's two-pass
// read of its text (the member scan, then the keeping build, with the
// thinker records left in the text) and its checks: the root's game values
// and every key the loader reads, then the world archive against a level
// of the sizes its arrays ask for (within limits), record by record.  The
// recognition of the older binary form is here too (its reader is
// fuzz_binsave.cpp's).
// The input is the raw file.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/js_json.h"
#include "saves/g_load.h"
#include "saves/p_saveg.h"
#include "state/p_info.h"

namespace
{

constexpr uint64_t MAX_RECORDS = 512;

// Definition tables to check the records against: zero-filled rows are
// enough.
std::vector<state_t> state_rows(900);
std::vector<mobjinfo_t> type_rows(40);

// The sizes the scan found of the arrays that give a level its shape.
struct Counts
{
    uint64_t sectors = 0, lines = 0, cells = 0;
};

void CountMember(void *data, const js_member_t *m)
{
    Counts *counts = static_cast<Counts *>(data);
    const std::string key(m->key, m->key_length);
    uint64_t *count = key == "sectors" ? &counts->sectors : key == "lines" ? &counts->lines
                      : key == "blocklinks"                                ? &counts->cells
                                                                            : nullptr;
    if (count && m->is_array)
    {
        *count = m->elements < MAX_RECORDS ? m->elements : MAX_RECORDS;
    }
}

// A level of the sizes the save's arrays ask for, with the room the
// game's arenas have.
bool MadeUpLimits(void *data, int, int, archive_limits_t *limits, std::string *)
{
    const Counts *counts = static_cast<const Counts *>(data);
    *limits = archive_limits_t{};
    limits->numsectors = static_cast<int>(counts->sectors);
    limits->numlines = static_cast<int>(counts->lines);
    limits->numsides = 2 * limits->numlines;
    limits->numsubsectors = static_cast<int>(MAX_RECORDS);
    limits->numblocks = static_cast<int>(counts->cells);
    limits->minx = limits->miny = INT32_MIN;
    limits->maxx = limits->maxy = INT32_MAX;
    limits->thinker_room = P_LoadArenaRoom(LOAD_ARENA_THINKERS);
    limits->msecnode_room = P_LoadArenaRoom(LOAD_ARENA_MSECNODES);
    limits->ceilnode_room = P_LoadArenaRoom(LOAD_ARENA_CEILINGS);
    limits->platnode_room = P_LoadArenaRoom(LOAD_ARENA_PLATS);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    size_t length = 0;
    byte *inflated = G_UnwrapSave(data, size, &length);
    const byte *bytes = inflated ? inflated : data;
    const char *text = reinterpret_cast<const char *>(bytes);
    if (G_IsJSONSave(bytes, length))
    {
        states = state_rows.data();
        num_states = static_cast<int>(state_rows.size());
        mobjinfo = type_rows.data();
        num_mobj_types = static_cast<int>(type_rows.size());
        num_sprites = static_cast<int>(MAX_RECORDS);
        Counts counts;
        JS_ScanMembers(text, length, CountMember, &counts);
        save_text_t save;
        if (G_ReadSaveText(text, length, MadeUpLimits, &counts, &save))
        {
            std::string error;
            archive_limits_t checked;
            if (G_CheckSaveRoot(save, &error))
            {
                G_CheckSaveArchive(&save, &checked, &error);
            }
            if (save.root)
            {
                JS_CloseOptions(-1);
            }
        }
    }
    std::free(inflated);
    return 0;
}
