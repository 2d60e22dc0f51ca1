// Services of saves, rewind and demos used by the program frame.
#pragma once

#include <cstddef>

#include "core/kv_types.h"
#include "core/d_ticcmd.h"

void G_CheckDemoRecordingStatus(void);
void G_RecordDemo(const char *name);
void G_DeferedPlayDemo(const char *name);
void G_BeginRecording(void);
void G_CheckDemoStatus(void);
// Heap strings with the full path of a slot and of the auto-save.
char *G_SaveGameName(int slot);
char *G_AutoSaveName(void);
void G_LoadGame(const char *path, int slot, int command);
void G_LoadAutoSave(const char *path, int command);

// Demo playback position and fast-forward state.
extern int playback_warp;
extern int playback_skiptics;
extern int playback_nextlevel;
extern int playback_tic;
extern int playback_totaltics;
extern int fauxdemo;
// Whether a recording's playback is skipping ahead (a warp, a skip of tics
// or to the next level): nothing is shown or played until it ends.
inline bool G_DemoFastForward(void)
{
    return playback_warp >= 0 || playback_skiptics || playback_nextlevel;
}

extern int playback_levelstarttic;
void G_EnableWarp(int on);
// The drawing, music and sound switches saved when a demo skip or warp began.
extern int nodrawers_old, nomusicparm_old, nosfxparm_old;
int DoLoadGame(int autosave);
// Saves the game to the file: asked, a save the player asked for (a slot,
// quick or network save), finished before a quit is answered; else an
// autosave, which a quit gives up.
void DoSaveGame(char *name, bool asked = true);
char *G_SaveGameName(int slot);
char *G_AutoSaveName(void);
void G_DoPlayDemo(void);
void G_LoadAutoKeyframe(void);
void G_ReadDemoTiccmd(ticcmd_t *cmd);
// Appends the command to the demo being recorded (growing the buffer) and
// reads it back into cmd as playback will; the demo-quit key ends recording.
void RecordTiccmd(ticcmd_t *cmd);
// A recording keeps only whole tics.  The ticker begins each tic with
// G_BeginDemoTic; the tic's first RecordTiccmd notes where its commands
// begin, and G_TakeBackDemoTic, called as a quit unwinds the tic, moves the
// recording's end back there: the tic that never finished leaves no
// command.  A rewind moves the end back with G_MoveRecordingEnd (offset at
// most maxdemosize), after which the tic's commands begin where it left it.
void G_BeginDemoTic(void);
void G_TakeBackDemoTic(void);
void G_MoveRecordingEnd(size_t offset);
void G_RecordDemo(const char *name);
void G_BeginRecording(void);
void G_CheckDemoStatus(void);
struct keyframe_s *P_SaveKeyframe(int tic);
void P_PushKeyframe(struct keyframe_s *frame);
void P_FreeAllKeyframes(void);
extern byte *demo_p;
extern byte *demobuffer;
extern size_t maxdemosize;
extern int longtics;
extern char *demoname;
extern char *demoname_orig;
extern char *defdemoname;
extern int playback_tic;
extern int starttime;
extern int savegameslot;
extern char savedescription[32];
extern int sendsave;
extern void *dirty_lines;   // growable arrays of dirty_line_t / dirty_side_t
extern void *dirty_sides;
extern size_t dirty_line_size;
extern size_t dirty_side_size;
// The file a requested load reads, and the load requests of the command line.
extern char *savename;
extern int forced_loadgame;
extern int command_loadgame;
// The save format a load reads: 1 the current one, 0 the older binary form.
extern int saveg_compat;
// Loading after death prefers a newer auto-save.
extern int autosave;
