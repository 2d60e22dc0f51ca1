// Writer of extended node lumps for tests: the map builder's own BSP of a
// level serialised in one of the eight extended forms (XNOD, ZNOD, XGLN,
// ZGLN, XGL2, ZGL2, XGL3, ZGL3), and the level's lumps with that lump put
// where the loader looks for it (NODES for XNOD/ZNOD, SSECTORS for the GL
// forms).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/map_builder.h"

namespace kvtest
{

// The eight magics in the loader's format order.
extern const char *const kExtNodeMagics[8];

// The uncompressed body (everything after the magic) of the level's BSP in
// the form of the given magic; the GL forms close each subsector's outline
// with segs on no line.
std::vector<uint8_t> BuildExtNodesBody(const MapData &map, const std::string &magic);

// Magic followed by the body, compressed with zlib for the Z forms.
std::vector<uint8_t> WrapExtNodes(const std::string &magic, const std::vector<uint8_t> &body);

// The level's lumps carrying that extended lump.
std::vector<Lump> BuildExtNodesMapLumps(const MapData &map, const std::string &magic);

} // namespace kvtest
