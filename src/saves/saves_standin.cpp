// Entry points of saves and demos called by the program frame.  The module
// is not built yet: each does nothing until its real definition replaces it.
#include <cstdlib>

#include "core/m_misc.h"
#include "saves/g_demo.h"

[[gnu::weak]] void G_CheckDemoRecordingStatus(void) {}
[[gnu::weak]] void G_RecordDemo(const char *) {}
[[gnu::weak]] void G_DeferedPlayDemo(const char *) {}
[[gnu::weak]] void G_BeginRecording(void) {}
[[gnu::weak]] void G_CheckDemoStatus(void) {}
[[gnu::weak]] char *G_SaveGameName(int) { return M_StringDuplicate(""); }
[[gnu::weak]] char *G_AutoSaveName(void) { return M_StringDuplicate(""); }
[[gnu::weak]] void G_LoadGame(const char *, int, int) {}
[[gnu::weak]] void G_LoadAutoSave(const char *, int) {}
[[gnu::weak]] int playback_warp = -1;
[[gnu::weak]] int playback_skiptics;
[[gnu::weak]] int playback_nextlevel;
[[gnu::weak]] int playback_tic;
[[gnu::weak]] int playback_totaltics;
[[gnu::weak]] int fauxdemo;
