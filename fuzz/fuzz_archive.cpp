// Fuzzes the world archive's reader: the input is the JSON text of an
// archive; a level is made to the sizes its "sectors", "lines" and
// "blocklinks" arrays ask for (within limits), then the archive is checked
// and, when the check accepts it, read into that level and written out
// again.  Every refusal must come from the checking pass: nothing it lets
// through may read or write outside a table.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "fuzz_harness.h"
#include "render/r_tranmap.h"
#include "saves/g_demo.h"
#include "saves/p_saveg.h"
#include "state/d_state.h"
#include "state/p_info.h"
#include "state/p_playerrec.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

namespace
{

constexpr size_t MAX_RECORDS = 512;

// Definition tables of the level: zero-filled rows are enough to read.
std::vector<state_t> state_rows(900);
std::vector<mobjinfo_t> type_rows(40);

struct Level
{
    std::vector<sector_t> sectors;
    std::vector<line_t> lines;
    std::vector<side_t> sides;
    std::vector<subsector_t> subsectors;
    std::vector<vertex_t> vertices;
    std::vector<mobj_t *> links;
};

size_t ArrayLength(const json_t *root, const char *key)
{
    return JS_ArrayLength(JS_GetObject(root, key));
}

void Install(Level &level, const json_t *root)
{
    level.sectors.assign(ArrayLength(root, "sectors"), sector_t{});
    level.lines.assign(ArrayLength(root, "lines"), line_t{});
    level.sides.assign(2 * level.lines.size(), side_t{});
    level.subsectors.assign(8, subsector_t{});
    level.vertices = {{-4096 << 16, -4096 << 16, 0, 0}, {4096 << 16, 4096 << 16, 0, 0}};
    level.links.assign(ArrayLength(root, "blocklinks"), nullptr);
    for (size_t i = 0; i < level.lines.size(); ++i)
    {
        level.lines[i].sidenum[0] = static_cast<int32_t>(2 * i);
        level.lines[i].sidenum[1] = static_cast<int32_t>(2 * i + 1);
    }
    sectors = level.sectors.data();
    numsectors = static_cast<int>(level.sectors.size());
    lines = level.lines.data();
    numlines = static_cast<int>(level.lines.size());
    sides = level.sides.data();
    numsides = static_cast<int>(level.sides.size());
    subsectors = level.subsectors.data();
    numsubsectors = static_cast<int>(level.subsectors.size());
    vertexes = level.vertices.data();
    numvertexes = 2;
    blocklinks = level.links.empty() ? nullptr : level.links.data();
    bmapwidth = static_cast<int>(level.links.size());
    bmapheight = 1;
    // Translucent things take their maps from here: none is built.
    static std::vector<byte> tranmap(256 * 256);
    for (byte *&map : generic_tranmaps)
    {
        map = tranmap.data();
    }
    states = state_rows.data();
    num_states = static_cast<int>(state_rows.size());
    mobjinfo = type_rows.data();
    num_mobj_types = static_cast<int>(type_rows.size());
    for (void *list : {dirty_lines, dirty_sides})
    {
        if (list)
        {
            array_ptr(static_cast<byte *>(list))->length = 0;
        }
    }
    for (player_t &p : players)
    {
        if (p.visitedlevels)
        {
            array_ptr(p.visitedlevels)->length = 0;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    json_t *root = JS_OpenString(reinterpret_cast<const char *>(data), size);
    if (!root)
    {
        return 0;
    }
    if (ArrayLength(root, "sectors") <= MAX_RECORDS && ArrayLength(root, "lines") <= MAX_RECORDS
        && ArrayLength(root, "blocklinks") <= MAX_RECORDS)
    {
        Level level;
        Install(level, root);
        kvfuzz::RunCatchingFatal([&] {
            char error[256];
            if (P_UnArchiveKeyframe(root, error, sizeof(error)))
            {
                json_mut_doc_t *doc = JS_NewDocument();
                P_ArchiveKeyframe(doc, JS_DocumentRoot(doc));
                size_t length = 0;
                free(JS_WriteDocument(doc, &length));
                JS_FreeDocument(doc);
            }
        });
        sectors = nullptr;
        lines = nullptr;
        sides = nullptr;
        subsectors = nullptr;
        vertexes = nullptr;
        blocklinks = nullptr;
        numsectors = numlines = numsides = numsubsectors = numvertexes = 0;
    }
    JS_CloseOptions(-1);
    return 0;
}
