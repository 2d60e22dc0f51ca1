// The level's pointers that live outside its records, made right again
// around every restore of the level: a load of a save of any version, a
// rewind key frame, and so a net game's or a recording's start from a save.
// A load allocates only the records that play, in order, so each lands at
// another address than the saved game had it at; a key frame puts the
// arenas back at their old addresses, but not what lies outside them.  A
// pointer kept from before would then name another record.  Every restore
// path calls the two steps below, so that none can miss one.
#pragma once

// Before the arenas are replaced: sounds that play from the level's
// records are detached from them and finish where they are.
void P_ReleaseLevelPointers(void);

// Once the arenas are whole: the thing-ID chains are collected afresh from
// the records on the thinker ring, and so is the boss brain's list unless
// the restore put back the one it held (brain_list_kept: a key frame, a
// save of this version).  A load (frame false) also lets go of the music
// changer in charge, which no save holds; a key frame restores it with the
// records it names.
void P_RelinkRestoredLevel(bool frame, bool brain_list_kept);
