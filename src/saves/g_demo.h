// Services of saves, rewind and demos used by the program frame.
#pragma once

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
