// The routines the options rows name: the row actions that belong to the
// options screens, the custom skill screen's start rows and the screen
// drawers.  The tables point at them; the actions file, the custom skill
// file and the drawing file define them.
#pragma once

// Row actions.
void AutoSaveStuff(void);
void BarkSound(void);
void ChangeViewHeight(void);
void CrosshairTrans(void);
void MN_ResetGamma(void);
void MN_UpdateImprovedWeaponTogglesItem(void);
void RefreshSolidBackground(void);
void ResetAutoGain(void);
void ResetVideo(void);
void ResetVideoHeight(void);
void RestartMusic(void);
void SetMidiPlayer(void);
void SetMidiPlayerFluidSynth(void);
void SetMidiPlayerOpl(void);
void SetPalette(void);
void SetSoundModule(void);
void SizeDisplayAlt(void);
void ToggleFullScreen(void);
void ToggleVerticalLockon(void);
void UpdateAutoSaveInterval(void);
void UpdateCenteredWeaponItem(void);
void UpdateCrosshairItems(void);
void UpdateDefaultCompatibilityLevel(void);
void UpdateFOV(void);
void UpdateFPSLimit(void);
void UpdateFreeLookMode(void);
void UpdateGamepad(void);
void UpdateGamepadDevice(void);
void UpdateGyroAcceleration(void);
void UpdateGyroAiming(void);
void UpdateGyroSteadying(void);
void UpdateInterceptsEmuItem(void);
void UpdateMusicVolume(void);
void UpdatePaletteItems(void);
void UpdateRumble(void);
void UpdateSfxVolume(void);
void UpdateStatsFormatItem(void);
void UpdateVoxelRenderingModeItem(void);
void UpdateWeaponSlotActivation(void);
void UpdateWeaponSlotSelection(void);
void UpdateWeaponSlots(void);

// The custom skill screen's start rows.
void CSNewGame(void);
void CSPistolStart(void);
void CSInitialLoadout(void);
void CSCurrentLoadout(void);

// Screen drawers.
void MN_DrawKeybnd(void);
void MN_DrawMapKeys(void);
void MN_DrawCheatKeys(void);
void MN_DrawWeapons(void);
void MN_DrawStatusHUD(void);
void MN_DrawHUDCol(void);
void MN_DrawAutoMap(void);
void MN_DrawEnemy(void);
void MN_DrawCompat(void);
void MN_DrawGeneral(void);
void MN_DrawSfx(void);
void MN_DrawMidi(void);
void MN_DrawEqualizer(void);
void MN_DrawPadAdv(void);
void MN_DrawGyro(void);
void MN_DrawView(void);
void MN_DrawDisplay(void);
void MN_DrawCustomSkill(void);
