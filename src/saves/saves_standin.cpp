// Stand-ins for saves, rewind and demos entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include <cstddef>
#include <cstdlib>
#include "core/m_misc.h"
#include "saves/g_demo.h"

// Waits for demo recording and playback, save games and auto-saves.
[[gnu::weak]] void G_CheckDemoRecordingStatus(void) {}
[[gnu::weak]] void G_RecordDemo(const char *) {}
[[gnu::weak]] void G_DeferedPlayDemo(const char *) {}
[[gnu::weak]] void G_BeginRecording(void) {}
[[gnu::weak]] void G_CheckDemoStatus(void) {}
[[gnu::weak]] void G_LoadGame(const char *, int, int) {}
[[gnu::weak]] void G_LoadAutoSave(const char *, int) {}
[[gnu::weak]] int playback_warp = -1;
[[gnu::weak]] int playback_skiptics;
[[gnu::weak]] int playback_nextlevel;
[[gnu::weak]] int playback_tic;
[[gnu::weak]] int playback_totaltics;
[[gnu::weak]] int fauxdemo;
[[gnu::weak]] int playback_levelstarttic;
[[gnu::weak]] void G_EnableWarp(int) {}
[[gnu::weak]] int nodrawers_old;
[[gnu::weak]] int nomusicparm_old;
[[gnu::weak]] int nosfxparm_old;
// Waits for loading and saving games, demo tics and rewind key frames.
[[gnu::weak]] int DoLoadGame(int) { return 0; }
[[gnu::weak]] void G_DoPlayDemo(void) {}
[[gnu::weak]] void G_LoadAutoKeyframe(void) {}
[[gnu::weak]] void G_ReadDemoTiccmd(ticcmd_t *) {}
[[gnu::weak]] struct keyframe_s * P_SaveKeyframe(int) { return nullptr; }
[[gnu::weak]] void P_PushKeyframe(struct keyframe_s *) {}
[[gnu::weak]] void P_FreeAllKeyframes(void) {}
// Waits for the demo buffers, save slots and the rewind settings.
[[gnu::weak]] byte *demo_p;
[[gnu::weak]] byte *demobuffer;
[[gnu::weak]] size_t maxdemosize;
[[gnu::weak]] int longtics;
[[gnu::weak]] char *demoname;
[[gnu::weak]] char *demoname_orig;
[[gnu::weak]] char *defdemoname;
[[gnu::weak]] int starttime;
[[gnu::weak]] int sendsave;
[[gnu::weak]] int rewind_depth;
