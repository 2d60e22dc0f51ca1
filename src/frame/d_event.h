// Game events: the 64-entry event queue filled by the platform event pump
// and emptied by the responder chain before each new tic.
#pragma once

#include "core/d_event.h"

constexpr int MAXEVENTS = 64;

// The ring.  Empty when eventhead == eventtail; never more than
// MAXEVENTS - 1 pending (a post into a full ring is dropped).
extern event_t events[MAXEVENTS];
extern int eventhead;   // next entry to write
extern int eventtail;   // next entry to handle

// Posts a copy of ev.  Motion events bypass the queue while uncapped and
// raw_input are both on (they go to the movement responder at once).
void D_PostEvent(const event_t *ev);

// Takes the oldest pending event off the queue; null when it is empty.  The
// pointer stays valid until that slot is written again.
event_t *D_PopEvent(void);

// Empties the queue.
void D_ClearEvents(void);
