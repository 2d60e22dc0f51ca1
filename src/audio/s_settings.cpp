// The sound and music settings: the variables behind them, with their
// defaults, and the rows that register them.  The sound code reads these
// variables; the configuration file and the options screens reach them
// through the rows.

#include "audio/s_settings.h"

#include "audio/i_oalsound.h"
#include "audio/s_sound.h"
#include "core/m_config.h"

// Defines the sound and music variables and groups their rows into five tables, each handed to
// M_RegisterRows by its own bind function. A row ties a configuration name to the address of a
// variable, with its default, its limits and the screen that shows it. Code that plays sound reads
// the variables directly, so a value is only as current as the last write through a row or by a
// setter such as S_SetMusicVolume.
int snd_SfxVolume = 8;
int snd_MusicVolume = 8;
int pitched_sounds;
int pitched_sounds_range;
int full_sounds;
int s_clipping_dist_x2;
// Holds 8 until something writes it, while its row gives 32 as the default. pitched_sounds_range
// and the two per_sfx limits differ from their rows in the same way, starting at 0.
int snd_channels = 8;
int snd_limiter;
int snd_channels_per_sfx;
int snd_volume_per_sfx;
int snd_module;
int force_flip_pan;
int snd_hrtf;
int snd_resampler = 1;
int snd_absorption = 5;
int snd_doppler = 5;
int midi_player_menu;
// Null until something writes it, so code that runs before that has to allow for a null pointer.
char *midi_player_string;
// Read by StartRow when a song starts, so a new value is heard from the next start on. 0 skips the
// TRAKINFO search, 1 takes the remix and 2 the MIDI version.
int extra_music;
// From here on the equalizer settings come in pairs, a default_ variable and an snd_ one with the
// same initial value. Their rows pass both addresses, where other rows pass null for the second.
int default_equalizer;
int snd_equalizer;
int default_preamp = 0;
int snd_eq_preamp = 0;
int default_low_gain = 0;
int snd_eq_low_gain = 0;
int default_low_cutoff = 200;
int snd_eq_low_cutoff = 200;
int default_mid1_gain = 0;
int snd_eq_mid1_gain = 0;
int default_mid1_center = 500;
int snd_eq_mid1_center = 500;
int default_mid1_width = 100;
int snd_eq_mid1_width = 100;
int default_mid2_gain = 0;
int snd_eq_mid2_gain = 0;
int default_mid2_center = 3000;
int snd_eq_mid2_center = 3000;
int default_mid2_width = 100;
int snd_eq_mid2_width = 100;
int default_high_gain = 0;
int snd_eq_high_gain = 0;
int default_high_cutoff = 6000;
int snd_eq_high_cutoff = 6000;

// The quoted names are the keys in the configuration file, so renaming one loses the value a user
// has saved. The music volume ends at 15, within the 0 to 16 that S_SetMusicVolume accepts.
// snd_volume_per_sfx is a percentage: 500 allows five times the volume of a single sound.
static const config_row_t sound_rows[] = {
    CFG_Num("sfx_volume", &snd_SfxVolume, nullptr, 8, 0, 15, SETUP_SCREEN_NONE, "Sound effects volume"),
    CFG_Num("music_volume", &snd_MusicVolume, nullptr, 8, 0, 15, SETUP_SCREEN_NONE, "Music volume"),
    CFG_Bool("pitched_sounds", &pitched_sounds, nullptr, 0, SETUP_SCREEN_SFX, 0, "Variable pitch for sound effects"),
    CFG_Num("pitched_sounds_range", &pitched_sounds_range, nullptr, 100, 10, 200, SETUP_SCREEN_NONE, 1, "Percentage of variable sound pitch (100 = Vanilla pitch range)"),
    CFG_Bool("full_sounds", &full_sounds, nullptr, 0, SETUP_SCREEN_SFX, 0, "Play sounds in full length (prevent cutoffs)"),
    CFG_Bool("s_clipping_dist_x2", &s_clipping_dist_x2, nullptr, 0, SETUP_SCREEN_GEN, 1, "Double sound-clipping distance"),
    CFG_Num("snd_channels", &snd_channels, nullptr, 32, 1, 32, SETUP_SCREEN_SFX, "Number of sound channels"),
    CFG_Bool("snd_limiter", &snd_limiter, nullptr, 0, SETUP_SCREEN_SFX, 0, "Use sound output limiter"),
    CFG_Num("snd_channels_per_sfx", &snd_channels_per_sfx, nullptr, 5, 0, 32, SETUP_SCREEN_NONE, "[Limiter] Max number of channels to play the same sound (0 = Off)"),
    CFG_Num("snd_volume_per_sfx", &snd_volume_per_sfx, nullptr, 500, 0, 3200, SETUP_SCREEN_NONE, "[Limiter] Max volume for sounds played by multiple channels [percent] (0 = Off)"),
    CFG_Num("snd_module", &snd_module, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Sound module (0 = Standard; 1 = OpenAL 3D; 2 = PC Speaker Sound)"),
};

static const config_row_t tvq_rows[] = {
    CFG_Bool("force_flip_pan", &force_flip_pan, nullptr, 0, SETUP_SCREEN_NONE, 0, "Force reversal of stereo audio channels"),
};

// Which resamplers exist depends on the OpenAL library in use, so that row has a lower limit but
// no fixed upper one.
static const config_row_t oal_sound_rows[] = {
    CFG_Bool("snd_hrtf", &snd_hrtf, nullptr, 0, SETUP_SCREEN_GEN, 0, "[OpenAL 3D] Headphones mode"),
    CFG_WhereUsed(CFG_Num("snd_resampler", &snd_resampler, nullptr, 1, 0, CFG_UNBOUNDED, SETUP_SCREEN_SFX, "Sound resampler (0 = Nearest; 1 = Linear; ...)")),
    CFG_Num("snd_absorption", &snd_absorption, nullptr, 5, 0, 10, SETUP_SCREEN_SFX, "[OpenAL 3D] Air absorption effect (0 = Off; 10 = Max)"),
    CFG_Num("snd_doppler", &snd_doppler, nullptr, 5, 0, 10, SETUP_SCREEN_SFX, "[OpenAL 3D] Doppler effect (0 = Off; 10 = Max)"),
};

static const config_row_t midi_rows[] = {
    CFG_Menu("midi_player_menu", &midi_player_menu, CFG_UNBOUNDED),
    CFG_Str("midi_player_string", &midi_player_string, "", 0, "MIDI Player string"),
};

// Preamp gain can only lower the signal, from 0 down to -24 dB, which leaves room for bands raised
// by up to 12 dB. Widths are hundredths of an octave, so 50 means half an octave. The mid1 and
// mid2 centers may overlap between 1000 and 3000 Hz.
static const config_row_t music_rows[] = {
    CFG_Num("extra_music", &extra_music, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Extra soundtrack (0 = Off; 1 = Remix; 2 = Original)"),
    CFG_Num("snd_equalizer", &default_equalizer, &snd_equalizer, 0, 0, 4, SETUP_SCREEN_EQ, "Equalizer preset (0 = Off; 1 = Classical; 2 = Rock; 3 = Vocal; 4 = Custom)"),
    CFG_Num("snd_eq_preamp", &default_preamp, &snd_eq_preamp, 0, -24, 0, SETUP_SCREEN_EQ, "Equalizer preamp gain [dB]"),
    CFG_Num("snd_eq_low_gain", &default_low_gain, &snd_eq_low_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer low frequency range gain [dB]"),
    CFG_Num("snd_eq_low_cutoff", &default_low_cutoff, &snd_eq_low_cutoff, 200, 50, 800, SETUP_SCREEN_EQ, "Equalizer low cut-off frequency [Hz]"),
    CFG_Num("snd_eq_mid1_gain", &default_mid1_gain, &snd_eq_mid1_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer mid1 frequency range gain [dB]"),
    CFG_Num("snd_eq_mid1_center", &default_mid1_center, &snd_eq_mid1_center, 500, 200, 3000, SETUP_SCREEN_EQ, "Equalizer mid1 center frequency [Hz]"),
    CFG_Num("snd_eq_mid1_width", &default_mid1_width, &snd_eq_mid1_width, 100, 1, 100, SETUP_SCREEN_EQ, "Equalizer mid1 bandwidth [octave] (1 = 0.01; 100 = 1.0)"),
    CFG_Num("snd_eq_mid2_gain", &default_mid2_gain, &snd_eq_mid2_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer mid2 frequency range gain [dB]"),
    CFG_Num("snd_eq_mid2_center", &default_mid2_center, &snd_eq_mid2_center, 3000, 1000, 8000, SETUP_SCREEN_EQ, "Equalizer mid2 center frequency [Hz]"),
    CFG_Num("snd_eq_mid2_width", &default_mid2_width, &snd_eq_mid2_width, 100, 1, 100, SETUP_SCREEN_EQ, "Equalizer mid2 bandwidth [octave] (1 = 0.01; 100 = 1.0)"),
    CFG_Num("snd_eq_high_gain", &default_high_gain, &snd_eq_high_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer high frequency range gain [dB]"),
    CFG_Num("snd_eq_high_cutoff", &default_high_cutoff, &snd_eq_high_cutoff, 6000, 4000, 16000, SETUP_SCREEN_EQ, "Equalizer high cut-off frequency [Hz]"),
};

// The tables are static, so the rows and the variables they point to last for the whole run and
// stay valid after registration.
void S_BindSoundVariables(void)
{
    M_RegisterRows(sound_rows);
}

void I_TVQ_BindVariables(void)
{
    M_RegisterRows(tvq_rows);
}

void I_OAL_BindSoundVariables(void)
{
    M_RegisterRows(oal_sound_rows);
}

void S_BindMidiVariables(void)
{
    M_RegisterRows(midi_rows);
}

void S_BindMusicVariables(void)
{
    M_RegisterRows(music_rows);
}
