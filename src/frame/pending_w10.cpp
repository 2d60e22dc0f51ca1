// Weak stand-ins for the services declared in pending_w10.h; each does
// nothing (or gives the neutral value) until its own module defines it.
#include "frame/pending_w10.h"

#include <cstddef>

// Gives the linker a fallback for each global and function below, so code that uses them links and
// gets a fixed answer. A strong definition in another object replaces the weak one at link time,
// initial value included, with no change to the callers; its type must match the declaration.
// Variables without an initializer start as zero or null. The function pointers and the table
// pointer hold addresses that the linker resolves, so they follow a replaced target even while the
// pointer itself is still the weak one.
[[gnu::weak]] mapinfo_t *gamemapinfo;
[[gnu::weak]] int EpiCustom;
[[gnu::weak]] mapinfo_t * G_LookupMapinfo(int, int) { return nullptr; }
// Returns 0 without writing through either pointer, so a caller's episode and map variables keep
// what they held before the call.
[[gnu::weak]] int G_ValidateMapName(const char *, int *, int *) { return 0; }
[[gnu::weak]] struct mobj_s *tmthing;
[[gnu::weak]] struct msecnode_s *headsecnode;
// Both pointers start null, so deathmatch_p - deathmatchstarts gives 0 starts.
[[gnu::weak]] mapthing_t *deathmatchstarts; // growable array
[[gnu::weak]] mapthing_t *deathmatch_p; // one past the last start
// Callers go through this pointer, so the sight routine can be swapped at run time. Both fallback
// routines answer true, which makes every line of sight clear whichever one is selected.
[[gnu::weak]] bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2) = P_CheckSight_TVQ;
[[gnu::weak]] bool P_CheckSight_TVQ(struct mobj_s *, struct mobj_s *) { return true; }
[[gnu::weak]] bool P_CheckSight_12(struct mobj_s *, struct mobj_s *) { return true; }
[[gnu::weak]] bool P_CheckPosition(struct mobj_s *, fixed_t, fixed_t) { return true; }
// The result is null for any point, so it must be tested before a field is read through it; the
// same holds for P_SpawnMobj below.
[[gnu::weak]] subsector_t * R_PointInSubsector(fixed_t, fixed_t) { return nullptr; }
[[gnu::weak]] int allow_pushers = 1;
[[gnu::weak]] int variable_friction = 1;
[[gnu::weak]] void P_Ticker(void) {}
[[gnu::weak]] void P_SpawnPlayer(mapthing_t *) {}
[[gnu::weak]] struct mobj_s * P_SpawnMobj(fixed_t, fixed_t, fixed_t, int) { return nullptr; }
[[gnu::weak]] void P_RemoveMobj(struct mobj_s *) {}
[[gnu::weak]] void S_StartSound(const void *, int) {}
[[gnu::weak]] void S_StartSoundPitchEffect(const void *, int, int, int) {}
[[gnu::weak]] int deh_max_health = 100;
[[gnu::weak]] int deh_max_health_bonus = 200;
[[gnu::weak]] bool deh_set_maxhealth;
[[gnu::weak]] bool deh_set_blood_color;
[[gnu::weak]] int deh_initial_health = 100;
[[gnu::weak]] int deh_initial_bullets = 50;
// Hands back the caller's own pointer, not a copy, so the result lives only as long as the text
// passed in.
[[gnu::weak]] const char * DEH_StringColorized(const char *text) { return text; }
// The four initializers need MAXPLAYERS to be at least 4; with a larger value the remaining
// entries would be null.
[[gnu::weak]] const char *strings_players[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};
[[gnu::weak]] void P_InitFakeContrast(void) {}
[[gnu::weak]] void R_InvulMode(void) {}
[[gnu::weak]] void R_ClearLevelskies(void) {}
[[gnu::weak]] void R_AddLevelsky(const char *, line_t *) {}
[[gnu::weak]] void R_ClearFOVFX(void) {}
[[gnu::weak]] void R_UpdateFreecam(fixed_t, fixed_t, fixed_t, angle_t, angle_t, angle_t, int, int) {}
[[gnu::weak]] void R_FreecamReleaseLock(void) {}
[[gnu::weak]] void R_FreecamRequestReset(int) {}
[[gnu::weak]] int R_FreecamHasLock(void) { return 0; }
[[gnu::weak]] angle_t R_FreecamAngle(void) { return 0; }
[[gnu::weak]] void R_StartTeleportZoom(double) {}
[[gnu::weak]] int chasecam_on;
[[gnu::weak]] int freecam_mode;
[[gnu::weak]] int teleporter_zoom;
[[gnu::weak]] int fov = 90;
[[gnu::weak]] int flip_levels;
[[gnu::weak]] int lowres_turn_format;
[[gnu::weak]] int lowres_turn;
[[gnu::weak]] void ST_Start(void) {}
[[gnu::weak]] void ST_Ticker(void) {}
[[gnu::weak]] void AM_Ticker(void) {}
[[gnu::weak]] void AM_Stop(void) {}
[[gnu::weak]] void AM_ApplyColors(void) {}
[[gnu::weak]] void WI_TickIntermission(void) {}
[[gnu::weak]] void WI_BeginIntermission(wminfo_t *) {}
[[gnu::weak]] void F_TickFinale(void) {}
[[gnu::weak]] void F_StartFinale(void) {}
[[gnu::weak]] void HU_UpdateCommandHistory(const ticcmd_t *) {}
[[gnu::weak]] void HU_ResetCommandHistory(void) {}
[[gnu::weak]] void HU_ClearMessages(void) {}
[[gnu::weak]] int automapactive;
[[gnu::weak]] int markpointnum;
[[gnu::weak]] int hud_command_history;
[[gnu::weak]] int wi_overlay;
[[gnu::weak]] void MN_UpdateFreeLook(void) {}
// Leaves the destination buffer untouched, so it must already hold a terminated string if it is
// read afterwards.
[[gnu::weak]] void SetDefaultSaveName(char *, const char *) {}
// Starts at -1 because zero initialization would make it equal to slot 0.
[[gnu::weak]] int quickSaveSlot = -1;
[[gnu::weak]] int quickSavePage;
[[gnu::weak]] int savepage;
[[gnu::weak]] int menu_on_autosave_load; // the load menu with the auto-save row is open
[[gnu::weak]] int zomusnum;
[[gnu::weak]] int setblocks;
[[gnu::weak]] int screenblocks;
[[gnu::weak]] int setsizeneeded;
[[gnu::weak]] int alt_interpic_on;
[[gnu::weak]] void S_StopAllChannels(void) {}
[[gnu::weak]] void S_PauseSound(void) {}
[[gnu::weak]] void S_ResumeSound(void) {}
[[gnu::weak]] void S_UpdateListener(void) {}
[[gnu::weak]] int nosfxparm;
[[gnu::weak]] int DoLoadGame(int) { return 0; }
[[gnu::weak]] void DoSaveGame(char *) {}
[[gnu::weak]] char * G_SaveGameName(int) { return nullptr; }
[[gnu::weak]] char * G_AutoSaveName(void) { return nullptr; }
[[gnu::weak]] void G_DoPlayDemo(void) {}
[[gnu::weak]] void G_LoadAutoKeyframe(void) {}
// The command passed in keeps its previous contents, as nothing is read into it.
[[gnu::weak]] void G_ReadDemoTiccmd(ticcmd_t *) {}
[[gnu::weak]] void G_RecordDemo(const char *) {}
[[gnu::weak]] void G_BeginRecording(void) {}
[[gnu::weak]] void G_CheckDemoStatus(void) {}
// The null returned here can go straight to P_PushKeyframe below, which ignores its argument.
[[gnu::weak]] struct keyframe_s * P_SaveKeyframe(int) { return nullptr; }
[[gnu::weak]] void P_PushKeyframe(struct keyframe_s *) {}
[[gnu::weak]] void P_FreeAllKeyframes(void) {}
[[gnu::weak]] byte *demo_p;
[[gnu::weak]] byte *demobuffer;
[[gnu::weak]] size_t maxdemosize;
[[gnu::weak]] int longtics;
[[gnu::weak]] char *demoname;
[[gnu::weak]] char *demoname_orig;
[[gnu::weak]] char *defdemoname;
[[gnu::weak]] int playback_tic;
[[gnu::weak]] int playback_levelstarttic;
[[gnu::weak]] int starttime;
[[gnu::weak]] int savegameslot;
// Room for 31 characters and the terminating zero.
[[gnu::weak]] char savedescription[32];
[[gnu::weak]] int sendsave;
[[gnu::weak]] int sendpause;
[[gnu::weak]] void *dirty_lines; // growable arrays of dirty_line_t / dirty_side_t
[[gnu::weak]] void *dirty_sides;
// The dirty arrays are void pointers, which carry no element size, so the sizes in bytes are kept
// beside them. Starting at 1 instead of 0 keeps a division by the size defined.
[[gnu::weak]] size_t dirty_line_size = 1;
[[gnu::weak]] size_t dirty_side_size = 1;
[[gnu::weak]] int net_client_connected;
[[gnu::weak]] int net_players_present; // players the client counts as present
[[gnu::weak]] int d_episode;
[[gnu::weak]] int d_map;
[[gnu::weak]] int startepisode;
[[gnu::weak]] int startmap;
[[gnu::weak]] int qmr_cheating;
[[gnu::weak]] int true_basetic;
[[gnu::weak]] int sarn_basetic;
[[gnu::weak]] int setrefreshneeded;
[[gnu::weak]] int slow_motion;
[[gnu::weak]] int quickstart_queued;
[[gnu::weak]] int death_use_state;
[[gnu::weak]] ticcmd_t *netcmds;
[[gnu::weak]] ticcmd_t current_ticcmd;
[[gnu::weak]] int wipegamestate = -1;
[[gnu::weak]] int screen_wipe_internal;
[[gnu::weak]] int screen_wipe;
[[gnu::weak]] int oneshot_wipe = -1;
[[gnu::weak]] int pwad_help2;
[[gnu::weak]] const char *gamedescription = "";
[[gnu::weak]] void G_SetTimeScale(void) {}
[[gnu::weak]] void D_UpdateCasualPlay(void) {}
[[gnu::weak]] void I_UpdateDiscordPresence(const char *, const char *) {}
[[gnu::weak]] void G_ClearInput(void) {}
[[gnu::weak]] void I_ClearHeldInput(void) {}
[[gnu::weak]] void I_WritePNGfile(void) {}
[[gnu::weak]] void G_DoScreenShot(void) {}
[[gnu::weak]] const char * S_MusicTrackName(int) { return nullptr; }

// Speed tables and side rounding of the ticcmd builder.
#include "frame/g_ticcmd.h"
// In decimal the pairs are 25 and 50 here, and 24 and 40 for default_sidemove.
[[gnu::weak]] int forwardmove[2] = {0x19, 0x32};
[[gnu::weak]] int default_sidemove[2] = {0x18, 0x28};
// Points at the default table and does not copy it, so a write through sidemove changes
// default_sidemove too. Aiming it at another two-entry table leaves the defaults intact.
[[gnu::weak]] int *sidemove = default_sidemove;
// The cast drops the fraction toward zero, so 24.9 gives 24 and -24.9 gives -24. The value must
// fit in an int, since the conversion is undefined outside that range.
[[gnu::weak]] int RoundSide_Strict(double value) { return static_cast<int>(value); }
[[gnu::weak]] int RoundSide_Full(double value) { return static_cast<int>(value); }
// Selects the rounding rule at run time. Both fallbacks truncate alike, so switching between them
// changes no result until one is replaced.
[[gnu::weak]] int (*RoundSide)(double value) = RoundSide_Full;
[[gnu::weak]] uint32_t crouching_flag;
