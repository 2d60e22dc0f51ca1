// The title loop: the cycle of title pages and demos shown while no game
// is played, built from the game mode or from a DEMOLOOP lump.
#pragma once

#include <cstdint>

typedef enum
{
    DEMOLOOP_ART = 0,
    DEMOLOOP_DEMO = 1,
} demoloop_type_t;

// One step of the loop.
typedef struct
{
    char primary_lump[9];    // page picture, or the demo lump
    char secondary_lump[9];  // page music, empty for none
    int32_t duration;        // page display time in tics; 0 for demos
    demoloop_type_t type;
    int32_t outro_wipe;      // wipe when leaving the entry, -1 = configured
} demoloop_entry_t;

extern demoloop_entry_t *demoloop;
extern int demoloop_count;
extern int demosequence;
extern demoloop_entry_t *demoloop_point;
extern demoloop_entry_t *demoloop_prev;
extern const char *pagename;
extern int pagetic;

void D_SetupDemoLoop(void);
void D_TitlePicFix(void);
void D_TickTitlePage(void);

// Test support: restores the built-in tables and forgets the loop in use.
void D_ResetDemoLoop(void);
