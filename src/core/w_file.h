// Lump source for WAD files, single files and folders on the file system.
#pragma once

#include "core/w_wad.h"

int W_FILE_AddDir(w_handle_t handle, const char *folder, const char *start_marker,
                  const char *end_marker);
int W_FILE_Open(const char *path, w_handle_t *handle);
void W_FILE_Read(w_handle_t handle, void *buffer, int size);
void W_FILE_Close(void);

// Forgets every record the module keeps (after W_FILE_Close); used by
// W_ResetDirectory.
void W_FILE_Reset(void);
