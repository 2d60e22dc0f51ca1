// The music front end: the table of the game's tracks, the song that plays,
// its pause state, the extra soundtrack listed in TRAKINFO lumps, and the
// operations the game asks for (change, stop, pause, resume, restart,
// volume).  Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "audio/i_music.h"

typedef struct
{
    char *name;     // stem without "d_"; null for rows 0 and 77
    int lumpnum;    // 0 not looked up yet, -1 no lump
    void *data;     // cached lump while the row plays
    void *handle;   // the accepting module's song, null when none accepted
} musicinfo_t;

constexpr int NUMMUSIC = 77;  // rows 0-76 and the end row
constexpr int mus_musinfo = 78;
extern musicinfo_t S_music[mus_musinfo + 1];

typedef struct
{
    uint8_t sha1[20];
    char *remixed;
    char *midi;
} trakinfo_t;
extern trakinfo_t *trakinfo; // growable array
extern bool trakinfo_found;

extern musicinfo_t *mus_playing;
extern int mus_paused;
extern int current_musicnum;
extern int extra_music;

void S_ChangeMusic(int musicnum, int looping);
void S_ChangeMusInfoMusic(int lumpnum, int looping);
void S_RestartMusic(void);
void S_StopMusic(void);
void S_PauseMusic(void);
void S_ResumeMusic(void);
void S_SetMusicVolume(int volume);
void S_ParseTrakInfo(int lump);
void S_GetExtra(musicinfo_t *music, int choice);

// The module that accepted the current song, or null.
const music_module_t *S_ActiveMusicModule(void);
// The start-up's renaming of rows: the fourth episode falls back to other
// tracks when its lumps are missing.
void S_MusicFallbacks(void);
// Warns, once per lump name (compared without regard to case), that a
// music lump is missing; caller names the function that wanted it.
void S_WarnMissingMusic(const char *caller, const char *lumpname);
// Forgets the lumps already warned about as missing or refused (tests).
void S_ResetMissingMusicWarnings(void);
