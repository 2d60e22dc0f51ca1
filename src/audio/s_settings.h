// Registration of the sound and music settings.
#pragma once

void S_BindSoundVariables(void);
void S_BindMidiVariables(void);
void S_BindMusicVariables(void);
