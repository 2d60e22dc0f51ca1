// The finale: what the game shows in GAMESTATE_FINALE at the end of an
// episode, of the game, or between levels when the map information asks for
// a text screen.  A text typed over a background, then an art screen, the
// scrolling end picture or the cast call.  This header holds the finale's
// shared state (private to the finale's files; the intermission keeps its
// own), the records of a finale definition lump and the entry points the
// game flow, the frame composer and the responder chain call.
#pragma once

#include "core/d_event.h"
#include "core/kv_types.h"
#include "screens/st_stuff.h"

struct state_s;

typedef enum
{
    FINALE_ART = 0,
    FINALE_BUNNY = 1,
    FINALE_CAST = 2,
} finaletype_t;

// One picture of a finale lump's cast member.
typedef struct
{
    char lump[9];          // sprite namespace picture
    char tranmap[9];       // translucency map lump, empty for none
    char translation[9];   // colour translation lump, empty for none
    const byte *tranmap_table;      // cached when the cast starts; null: none
    const byte *translation_table;  // cached when the cast starts; null: none
    int flipped;
    int duration;          // tics, at least 1
    int sound;             // 0 none
} finale_castframe_t;

typedef struct
{
    const char *name;
    int alertsound;
    finale_castframe_t *aliveframes;  // growable arrays
    finale_castframe_t *deathframes;
    int alivecount;
    int deathcount;
} finale_castanim_t;

typedef struct
{
    int type;              // finaletype_t
    char music[9];
    char background[9];
    int musicloops;
    int donextmap;
    char stitchimage[9];
    int overlay;
    int overlaycount;
    int overlaysound;
    int overlayx;
    int overlayy;
    finale_castanim_t *castanims;  // growable array
    int castcount;
} finale_t;

// Finale state.
extern int finalestage;        // 0 text, 1 art or scroller, 2 cast call
extern int finalecount;        // tics since the stage began
extern const char *finaletext;
extern const char *finaleflat;
extern int midstage;           // the text stage was hurried once
extern int acceleratestage;    // a press asks to hurry or leave the stage
extern int mapinfo_finale;     // the map information's rules apply
extern finale_t *endfinale;    // the current entry's finale lump, or null

// Text speeds in tics per character and the waits after the text.
constexpr float TEXTSPEED = 3.0f;
constexpr float TEXTWAIT = 250.0f;
constexpr float NEWTEXTSPEED = 0.01f;
constexpr float NEWTEXTWAIT = 1000.0f;

void F_StartFinale(void);
void F_TickFinale(void);
void F_DrawFinale(void);
void F_TextWrite(void);
void F_BunnyScroll(void);

// Reads a finale definition lump: the record (level lifetime), or null
// after a refusal (with its warning).
finale_t *F_ParseEndFinale(const char *lumpname);
// Appends one frame read from a frame object to the array and counts it;
// path: the object's in the lump, for a value past its range.
void ParseEndFinale_CastFrame(const struct json_s *object, finale_castframe_t **frames, int *count,
                              const char *lumpname, const char *path);

// Forces a wipe for a stage change.
void F_ForceWipe(void);
// The map-music state forgotten and a built-in track started.
void F_StartBuiltinMusic(int musicnum, int looping);
// The text speed rule (may take a pending acceleratestage).
float F_TextSpeed(void);

// --- Cast call

typedef struct
{
    const char *name;
    int type;
} castinfo_t;

constexpr int NUM_CASTORDER = 18;
extern castinfo_t castorder[NUM_CASTORDER];
extern int castnum;
extern struct state_s *caststate;
extern int casttics;
extern int castdeath;
extern int castframes;
extern int castonmelee;
extern int castattacking;
extern int castflip;
extern signed char castangle;
extern signed char castskip;

// The finale lump's cast.
extern int ef_callee_count;
extern int ef_callee_point;
extern finale_castanim_t *ef_current_callee;
extern int ef_current_alive;
extern finale_castframe_t *ef_current_frame;
extern int ef_current_duration;

void F_StartCast(void);
int F_CastTicker(void);
void F_CastDrawer(void);
void F_CastPrint(const char *text, int y);
int F_RandomizeSound(int sound);
bool F_HandleFinaleInput(const event_t *ev);
// Whether the map entry's finale lump runs the cast.
bool F_LumpCast(void);
// A state by number, null when out of range.
struct state_s *F_State(int number);
// The tics of a state to wait in, following a random jump of a -1 state.
int F_CastStateTics(struct state_s **state);

// --- The extended cast viewer of the built-in cast

extern int fc_enabled;
extern int fc_state;           // -1 none, 0..7 requested animation
extern int fc_paused;
extern int fc_titletimer;
extern int fc_showhelp;
extern int fc_showname;
extern int fc_background;
extern int fc_spriteoffset;    // -30..48
extern int fc_bg_lumpnum;      // "KTCASTBG", -1 until found
extern struct state_s *oldstate;
extern const char *const helpstrings[8];

int FC_Ticker(void);
// The viewer's keys; true when the press was taken.
bool FC_Responder(void);
// Draws the viewer's overlays after the thing.
void FC_Drawer(void);
// Whether the viewer draws its own background (and does so).
bool FC_DrawBackground(void);
// The entry sound of a state's action for the shown type (0: none).
int FC_ActionSound(const struct state_s *state, int type);

// Frees a record F_ParseEndFinale returned.
void F_FreeEndFinale(finale_t *finale);
