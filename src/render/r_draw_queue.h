// The column queue: column runs of the plain, translated, translucent and
// sky families gathered and drawn together a band of rows at a time, pixel
// for pixel as the direct drawer calls would draw them in the order they
// were queued, so that neighbouring columns share cache lines.
#pragma once

// Queues the run the column drawing state describes when colfunc is a
// member of those families (checked for its range now, as the direct call
// checks it), else draws what is queued and calls colfunc.  The state and the tables it points at must
// stay as they are until R_FlushColumns.
void R_QueueColumn(void);
// Draws every queued run.
void R_FlushColumns(void);
