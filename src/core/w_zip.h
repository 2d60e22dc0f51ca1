// Lump source for ZIP/PK3 archives.
#pragma once

#include "core/w_wad.h"

int W_ZIP_AddDir(w_handle_t handle, const char *folder, const char *start_marker,
                 const char *end_marker);
int W_ZIP_Open(const char *path, w_handle_t *handle);
void W_ZIP_Read(w_handle_t handle, void *buffer, int size);
void W_ZIP_Close(void);

// Forgets every archive record and frees the WAD files read into memory
// (after W_ZIP_Close); used by W_ResetDirectory.
void W_ZIP_Reset(void);
