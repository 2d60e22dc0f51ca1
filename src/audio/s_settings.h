// Registration of the sound and music settings.
#pragma once

void S_BindSoundVariables(void);
void S_BindMidiVariables(void);
void S_BindMusicVariables(void);

// Sound-effect settings read by the front end and the output.
extern int pitched_sounds;
extern int pitched_sounds_range;
extern int full_sounds;
extern int s_clipping_dist_x2;
extern int snd_limiter;
extern int snd_channels_per_sfx;
extern int snd_volume_per_sfx;
