// Services of other parts of the engine that the thinkers, things and map
// things call, declared here until their own modules provide them: the
// sound code's unlinking of a removed thing and sound lengths.
#pragma once

#include "actors/p_mobj.h"
#include "state/p_records.h"


// The channel that plays from a removed thing: kept playing in place or
// stopped.
void S_UnlinkSound(mobj_t *origin);
// Length of a sound effect's data (its lump, whatever the sound module and
// whether sound is on); 0 when it has none.
int S_SoundLength(int sfx_id);
