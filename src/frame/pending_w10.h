// Services of modules that the game flow calls and that are not built yet
// (world, actors, renderer, screens, menus, audio, saves, network, and the
// start-up and tic runner).  Each is defined weak in pending_w10.cpp: it
// does nothing, or returns the neutral value, until its module replaces it.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "frame/d_state.h"
#include "world/p_records.h"

// --- Map information ---------------------------------------------------------

// One map entry of the map-information lump.
typedef struct mapinfo_s
{
    // The six text members are pointers, while the name arrays below live inside the record.
    // Copying a mapinfo_t therefore duplicates the names but shares the text, so freeing the text
    // through one copy leaves the other with dangling pointers.
    char *mapname;
    char *levelname;
    char *label;
    char *intertext;
    char *intertextsecret;
    char *author;
    // A WAD lump name has at most eight characters, so nine bytes leave room for the terminator:
    // INTERPIC fills indexes 0 to 7 and index 8 holds the null. Code that fills these arrays must
    // keep that last byte zero, because a full-length name in a WAD directory carries no
    // terminator of its own.
    char levelpic[9];
    char nextmap[9];
    char nextsecret[9];
    char music[9];
    char skytexture[9];
    char endpic[9];
    char endfinale[9];
    char exitpic[9];
    char enterpic[9];
    char exitanim[9];
    char enteranim[9];
    char interbackdrop[9];
    char intermusic[9];
    int partime;
    // The pointer is untyped, so code that walks the boss actions has to cast it first, and a
    // plain copy of the record shares them.
    void *bossactions;
    int flags;
} mapinfo_t;

// Each value is a single bit, so flags can hold several at once and is tested with a bitwise and.
// Bit 0x2 is not assigned here.
enum
{
    MI_LABEL_CLEAR = 0x1,
    MI_END_PIC = 0x4,
    MI_END_GAME = 0x8,
    MI_END_CAST = 0x10,
    MI_END_BUNNY = 0x20,
    // This bit and MI_END_CLEARED stay outside MI_ENDGAME_MASK, which is 0x4 + 0x8 + 0x10 + 0x20 =
    // 0x3C. A map whose flags are just 0x40 gives 0x40 & 0x3C = 0, so the mask test does not count
    // it as a map that ends the game.
    MI_END_FINALE = 0x40,
    MI_END_CLEARED = 0x80,
    MI_NO_INTERMISSION = 0x100,
    MI_INTERTEXT_CLEAR = 0x200,
    MI_INTERTEXTSECRET_CLEAR = 0x400,
    MI_BOSSACTION_CLEAR = 0x800,
};
// A map after which the game ends.
constexpr int MI_ENDGAME_MASK = MI_END_PIC | MI_END_GAME | MI_END_CAST | MI_END_BUNNY;

extern mapinfo_t *gamemapinfo;
extern int EpiCustom;
mapinfo_t *G_LookupMapinfo(int episode, int map);
int G_ValidateMapName(const char *name, int *episode, int *map);

// --- World ---------------------------------------------------------------------

extern struct mobj_s *tmthing;
extern struct msecnode_s *headsecnode;
// The number of starts is deathmatch_p - deathmatchstarts. Growing the array can move it, so
// deathmatch_p must be set again from the new base: with four starts stored it becomes
// deathmatchstarts + 4.
extern mapthing_t *deathmatchstarts;   // growable array
extern mapthing_t *deathmatch_p;        // one past the last start
// A pointer with the same signature as the two sight checks below, so either can be installed and
// callers need not know which one runs. It has to be assigned before the first call.
extern bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckSight_TVQ(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckSight_12(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckPosition(struct mobj_s *thing, fixed_t x, fixed_t y);
subsector_t *R_PointInSubsector(fixed_t x, fixed_t y);
extern int allow_pushers;
extern int variable_friction;

// --- Actors ----------------------------------------------------------------------

void P_Ticker(void);
void P_SpawnPlayer(mapthing_t *mthing);
struct mobj_s *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type);
void P_RemoveMobj(struct mobj_s *mobj);
// An object pointer converts to const void * without a cast, so different kinds of sound source
// can be passed. The pointer alone does not tell the callee which kind it received.
void S_StartSound(const void *origin, int sfx_id);
void S_StartSoundPitchEffect(const void *origin, int sfx_id, int pitch, int rumble);
extern int deh_max_health;
extern int deh_max_health_bonus;
extern bool deh_set_maxhealth;
extern bool deh_set_blood_color;
extern int deh_initial_health;
extern int deh_initial_bullets;
const char *DEH_StringColorized(const char *text);
// Indexed by player number, 0 to MAXPLAYERS - 1. The pointers themselves can be replaced, but the
// text they point to must not be written through them.
extern const char *strings_players[MAXPLAYERS];

// --- Renderer ----------------------------------------------------------------------

void P_InitFakeContrast(void);
void R_InvulMode(void);
void R_ClearLevelskies(void);
void R_AddLevelsky(const char *texture, line_t *transfer);
void R_ClearFOVFX(void);
void R_UpdateFreecam(fixed_t x, fixed_t y, fixed_t z, angle_t angle, angle_t ticangle, angle_t pitch,
                     int center, int select);
void R_FreecamReleaseLock(void);
void R_FreecamRequestReset(int kind);
int R_FreecamHasLock(void);
angle_t R_FreecamAngle(void);
void R_StartTeleportZoom(double fov);
extern int chasecam_on;
extern int freecam_mode;
extern int teleporter_zoom;
extern int fov;
extern int flip_levels;
extern int lowres_turn_format;
extern int lowres_turn;

// --- Screens ------------------------------------------------------------------------

typedef struct
{
    int in_game;
    int kills;
    int items;
    int secrets;
    int time;
    // One counter for each player number, the player's own included, so plyr as a whole holds a
    // MAXPLAYERS by MAXPLAYERS table.
    int frags[MAXPLAYERS];
    int score;
} wbplayerstruct_t;

typedef struct
{
    int episode;
    int didsecret;
    int last;
    int next;
    int next_episode;
    // Both records are referred to by pointer, so they must stay alive for as long as the
    // intermission reads this structure.
    mapinfo_t *last_mapinfo;
    mapinfo_t *next_mapinfo;
    int max_kills;
    int max_items;
    int max_secrets;
    int max_frags;
    int par_time;
    int player_number;
    wbplayerstruct_t plyr[MAXPLAYERS];
    int total_time;
    level_t *visited;
} wbstartstruct_t;
// A plain alias: a pointer to either name passes to WI_BeginIntermission without a cast, and a
// change to the structure affects both.
typedef wbstartstruct_t wminfo_t;

void ST_Start(void);
void ST_Ticker(void);
void AM_Ticker(void);
void AM_Stop(void);
void AM_ApplyColors(void);
void WI_TickIntermission(void);
void WI_BeginIntermission(wminfo_t *wbstartstruct);
void F_TickFinale(void);
void F_StartFinale(void);
void HU_UpdateCommandHistory(const ticcmd_t *cmd);
void HU_ResetCommandHistory(void);
void HU_ClearMessages(void);
// This variable and some others here, such as wi_overlay and setsizeneeded, are declared again in
// pending_w8.h. Repeated extern declarations are legal only while their types agree, so a type
// change has to be made in both headers and in the definition.
extern int automapactive;
extern int markpointnum;
extern int hud_command_history;
extern int wi_overlay;

// --- Menus ------------------------------------------------------------------------------

void MN_UpdateFreeLook(void);
void SetDefaultSaveName(char *name, const char *append);
extern int quickSaveSlot;
extern int quickSavePage;
extern int savepage;
extern int menu_on_autosave_load;   // the load menu with the auto-save row is open
extern int zomusnum;
extern int setblocks;
extern int screenblocks;
// A non-zero value asks for the view size to be worked out again; R_ExecuteSetViewSize clears it
// once that is done.
extern int setsizeneeded;
extern int alt_interpic_on;

// --- Audio ------------------------------------------------------------------------------

void S_StopAllChannels(void);
void S_PauseSound(void);
void S_ResumeSound(void);
void S_UpdateListener(void);
extern int nosfxparm;

// --- Saves, demos and rewind ---------------------------------------------------------------

int DoLoadGame(int autosave);
void DoSaveGame(char *name);
char *G_SaveGameName(int slot);
char *G_AutoSaveName(void);
void G_DoPlayDemo(void);
void G_LoadAutoKeyframe(void);
void G_ReadDemoTiccmd(ticcmd_t *cmd);
void G_RecordDemo(const char *name);
void G_BeginRecording(void);
void G_CheckDemoStatus(void);
struct keyframe_s *P_SaveKeyframe(int tic);
void P_PushKeyframe(struct keyframe_s *frame);
void P_FreeAllKeyframes(void);
// The cursor into demobuffer, so demo_p - demobuffer is the number of bytes already passed. If the
// buffer is reallocated, save that offset first and add it to the new base, or the cursor keeps
// pointing into the old block.
extern byte *demo_p;
extern byte *demobuffer;
extern size_t maxdemosize;
extern int longtics;
extern char *demoname;
extern char *demoname_orig;
extern char *defdemoname;
extern int playback_tic;
extern int playback_levelstarttic;
extern int starttime;
extern int savegameslot;
// The terminator takes one of the 32 bytes, so a description can have at most 31 characters.
extern char savedescription[32];
extern int sendsave;
extern int sendpause;
// A void pointer cannot be indexed, so cast it to dirty_line_t * or dirty_side_t * before reaching
// an element. Growing such an array can move it, which makes saved element addresses stale.
extern void *dirty_lines;   // growable arrays of dirty_line_t / dirty_side_t
extern void *dirty_sides;
extern size_t dirty_line_size;
extern size_t dirty_side_size;

// --- Network, start-up and the tic runner -------------------------------------------------------

extern int net_client_connected;
extern int net_players_present;   // players the client counts as present
extern int d_episode;
extern int d_map;
extern int startepisode;
extern int startmap;
extern int qmr_cheating;
extern int true_basetic;
extern int sarn_basetic;
extern int setrefreshneeded;
extern int slow_motion;
extern int quickstart_queued;
extern int death_use_state;
extern ticcmd_t *netcmds;
extern ticcmd_t current_ticcmd;
extern int wipegamestate;
extern int screen_wipe_internal;
extern int screen_wipe;
extern int oneshot_wipe;
extern int pwad_help2;
extern const char *gamedescription;
void G_SetTimeScale(void);
void D_UpdateCasualPlay(void);
void I_UpdateDiscordPresence(const char *state, const char *details);
void G_ClearInput(void);
void I_ClearHeldInput(void);
void I_WritePNGfile(void);
void G_DoScreenShot(void);
const char *S_MusicTrackName(int track);

// Bit of mobj_t::flags_extra that marks a crouching player body.
extern uint32_t crouching_flag;
