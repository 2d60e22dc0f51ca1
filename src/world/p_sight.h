// Line of sight between two things: the default test that walks the BSP
// tree from the looker towards the target, the older test that walks the
// blockmap cells along the sight line, and the choice between them.
#pragma once

#include "core/kv_types.h"
#include "world/p_maputl.h"
#include "state/p_records.h"

struct mobj_s;

// The state of one walk of the default test.
typedef struct
{
    fixed_t sightzstart;            // the looker's eye height
    fixed_t targetx, targety;
    divline_t sighttrace;           // looker to target
    fixed_t topslope, bottomslope;  // the window still open, at the target's distance
    fixed_t bbox[4];                // box of the two positions (top, bottom, left, right)
    int64_t cost;                   // what the nodes crossed and lines tested draw (p_ticcost.h)
} sightwalk_t;

// The test in use; always one of the two below.  Either draws from the play
// tic's budget what it crossed: each BSP node and subsector line, or each
// blockmap cell, line and crossing.  A test once begun finishes: its answer
// decides what happens.
extern bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckSight_TVQ(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckSight_12(struct mobj_s *t1, struct mobj_s *t2);
// Chooses the test from the settings (the older one only when asked for and
// neither strict mode nor a critical session is on).
void P_UpdateCheckSight(void);

// Side of (x, y) against a directed line: 0 front, 1 back, 2 on the line.
// A node begins with its partition in the same layout.
int DivlineSide(fixed_t x, fixed_t y, const divline_t *line);
int P_CrossSubsector(int num, sightwalk_t *los);
int P_CrossBSPNode(int bspnum, sightwalk_t *los);

// Walks one blockmap cell for the older test; false when a one-sided line
// blocks the sight line.
bool P_SightBlockLinesIterator(int col, int row);

// The eye height and the slope window of the older test.
extern fixed_t sightzstart, topslope, bottomslope;

// Builds the sight-line table of the loaded level (sslines and
// sslines_indexes): each subsector's distinct lines in the order its segs
// meet them, with the first seg on each.  The previous table is freed.
void P_BuildSightLines(void);
