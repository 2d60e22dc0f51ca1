// The program's folder, the user's preference folder and adding a named
// data file: needed by the lump directory, the data-file search and the
// configuration file, so they stand on the ground floor.
#pragma once

// The folder of the program, without a trailing '/'.  Kept for the run.
const char *D_VarkExeDir(void);

// The per-user preference folder, without a trailing '/'; created on the
// first call.  When the system offers none it is the very same string as
// D_VarkExeDir() returns, so the two pointers can be compared.
const char *D_VarkPrefDir(void);

// Forgets the preference folder, so that the next D_VarkPrefDir() finds it
// again from the environment (strings already handed out stay valid).
void D_ResetVarkPrefDir(void);

// Creates a folder and its missing parents; failures are ignored (a later
// open reports what it must).
void M_MakeDirectories(const char *path, unsigned int mode);

// Resolves name with D_TryFindWADByName and adds it to the lump directory;
// fatal "Failed to load %s" when nothing can be added.
void D_AddFile(const char *name);
