// The thing, state and sound tables as start-up makes them before any patch
// or DECLARE lump: the tables made again from the built-in ones, the patch
// reader's sound-name copies dropped and a sound table of the built-in size
// standing in for the audio module's.  Used by the tests and fuzz targets
// that change the tables; a reader's own reset (patch, DECLARE) comes first.
#pragma once

namespace kvtest
{

void UseBuiltInDefinitionTables();

} // namespace kvtest
