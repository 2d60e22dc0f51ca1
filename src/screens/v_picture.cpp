// The one way the screens and menus fetch the pictures they draw.  A lump
// is handed out only when its data is a column patch whose header and
// column offsets lie inside it, so a drawer may read the header of any
// picture it gets; any other lump gives null (drawn as nothing) and one
// warning naming it.  What each lump turned out to be is kept by lump
// number for the life of the lump directory, so the check and the warning
// happen once per lump however often it is drawn.

#include <cstdint>
#include <vector>

#include "core/i_system.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/v_video.h"

namespace
{

enum : uint8_t
{
    UNCHECKED,
    PICTURE,
    REFUSED,
};

std::vector<uint8_t> checked;
unsigned int checked_directory;

uint8_t &CheckedState(int lump)
{
    if (checked_directory != lumpdirectory_number || checked.size() != (size_t)numlumps)
    {
        checked.assign((size_t)numlumps, UNCHECKED);
        checked_directory = lumpdirectory_number;
    }
    return checked[(size_t)lump];
}

} // namespace

patch_t *V_CachePicture(int lump, zone_tag_t tag)
{
    if (lump < 0 || (lump < numlumps && CheckedState(lump) == REFUSED))
    {
        return nullptr;
    }
    patch_t *patch = V_CachePatchNum(lump, tag);
    uint8_t &state = CheckedState(lump);
    if (state == UNCHECKED)
    {
        state = V_IsPatchData(patch, V_CachedPatchSize(lump)) ? PICTURE : REFUSED;
        if (state == REFUSED)
        {
            I_Printf(PRINT_WARNING, "%.8s in %s is not a picture: refused, not drawn", lumpinfo[lump].name,
                     lumpinfo[lump].wad_file ? lumpinfo[lump].wad_file : "memory");
        }
    }
    if (state == REFUSED)
    {
        // Nobody draws it: its block may go whatever tag was asked for.
        Z_ChangeTag(patch, TAG_CACHE);
        return nullptr;
    }
    return patch;
}

patch_t *V_CachePictureName(const char *name, zone_tag_t tag)
{
    return V_CachePicture(W_GetNumForName(name), tag);
}

patch_t *V_CheckPictureName(const char *name, lump_namespace_t ns, zone_tag_t tag)
{
    return V_CachePicture(W_CheckNumForName(name, ns), tag);
}
