// Rewind key frames: raw in-memory images of the level in play, the queue
// that holds the newest of them, and the rewind that restores one.
#pragma once

typedef struct keyframe_s keyframe_t;

// Frames the queue holds at most (configuration "rewind_depth").
extern int rewind_depth;

// A new frame of the level in play, stamped with tic.
keyframe_t *P_SaveKeyframe(int tic);
// Frees the frame with its stream and arena images.
void P_FreeKeyframe(keyframe_t *frame);
// Puts the frame at the head of the queue, dropping the oldest when full.
void P_PushKeyframe(keyframe_t *frame);
// Forgets every frame (a new game, the end of a title demo).
void P_FreeAllKeyframes(void);
void G_ClearKeyframes(void);
// Puts the level back into the frame's state (loading its map first when
// it is another one); the frame stays the caller's.
void P_RestoreKeyframe(const keyframe_t *frame);
// The rewind: restores the newest frame at least one interval old.
void G_LoadAutoKeyframe(void);

// The queue as it stands: its length and the tic of the frame at index
// (0 the newest), -1 past the end.
int P_KeyframeCount(void);
int P_KeyframeTic(int index);
