// Rich presence: what is being played, shown by the presence client of the
// user's desktop.
#pragma once

// The program's identifier at the presence service.
extern const char presence_application_id[];

// Reports the state (the level's title, or "Playing") and details (the
// game's title); the first report also arranges the clearing at exit and on
// a fatal signal.  Never waits and never fails visibly.
void I_UpdateDiscordPresence(const char *curstate, const char *details);
