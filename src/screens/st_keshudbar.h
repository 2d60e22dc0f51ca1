// The alternative HUD at run time: its bar (an ordinary status bar built in
// code from the `keshud` settings, with five private fonts), the graphics
// an element tree cannot express (pieces of the classic bar picture, free
// patch slots, gauges of repeated patches, icons), and the eight stacks
// that lay text widgets out one after the other.  The bar is drawn by the
// common element code; this header holds what start-up, the ticker, the
// drawer and the tests reach of the rest.
#pragma once

#include <vector>

#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_sbardef.h"

// --- The bar and its fonts ---------------------------------------------------

statusbar_t CreateKeshudStatusBar(void);
void CreateKeshudNumber(sbarelem_t *elem, int x, int y, int wide, int align, int type, numberfont_t *font,
                        int maxlength, int percent);
void CreateKeshudWidget(sbarelem_t *elem, int x, int y, int wide, int align, int type, hudfont_t *font);
hudfont_t LoadKeshudHUDFont(const char *name, int type, const char *stem);

// Alignment bits of an item: align -1/0/1 gives left/centred/right, wide
// adds the widescreen bits.
int KeshudAlignment(int align, int wide);
// Only the widescreen bits of wide.
int KeshudWideBits(int wide);

// The private fonts (valid after CreateKeshudStatusBar).
extern numberfont_t keshud_font_tall, keshud_font_readyammo, keshud_font_ammo;
extern hudfont_t keshud_font_console, keshud_font_digits;

// --- Graphics ---------------------------------------------------------------

// Patch sets loaded at start-up (a set whose first entry is null is absent)
// and the lumps of the eight free patch slots (-1 none).
extern patch_t *khbersrk, *khinfnty;
extern patch_t *khammo[4], *khambar[2], *khweap[9], *khealth[2], *khhlbar[2], *kharmor[3], *kharbar[2];
extern int keshud_patchlump[8];

// Loads the free slots' lumps and the optional picture sets (start-up).
void ST_KeshudLoadPatches(void);

// x moved by an item's widescreen shift.
int KeshudWideShift(int x, int wide);

void DrawKeshudGraphics(void);
void DrawKeshudPatch(const keshud_picspec_t *p, patch_t *patch, bool keep_corner);
void DrawKeshudBar(const keshud_barspec_t *g, patch_t *const patches[2], int value, int max);
void DrawKeshudSBChunk(const keshud_chunkspec_t *c);

// The number of copies of each layer a gauge draws (tests).
struct keshud_gauge_count_t
{
    int64_t layer[2];
};
keshud_gauge_count_t KeshudGaugeCounts(const keshud_barspec_t *g, bool two_patches, int value, int max);

// --- Stacks ---------------------------------------------------------------------

constexpr int KESHUD_STACKS = 8;
constexpr int KESHUD_STACK_ENTRIES = 12;

typedef struct
{
    keshud_widgetspec_t *item; // null: a free entry
    sbarelem_t *element;
    int order;
} keshud_stackentry_t;

typedef struct
{
    keshud_stackentry_t entries[KESHUD_STACK_ENTRIES];
} keshud_stackqueue_t;

// Queue s - 1 belongs to stack s.
extern keshud_stackqueue_t keshud_stackqueues[KESHUD_STACKS];

// The settings item of a widget type, or null.
keshud_widgetspec_t *KeshudWidgetItem(int widget_type);
void KeshudAddToStack(keshud_widgetspec_t *item, sbarelem_t *elem, int stack);
int KeshudSortWidgets(const keshud_stackentry_t *a, const keshud_stackentry_t *b);
// Places the stacked widgets; on the alternative HUD in use each keeps the
// lines that have room, the command history last.  The boxes are the
// caller's room to work in (emptied first; a ticker that keeps them from
// tic to tic allocates nothing once they have grown).
void UpdateKeshudStacks(std::vector<st_box_t> &boxes);
// Empties the queues, queues the bar's stacked widgets and sorts them
// (start-up, after the bar is in the list).
void ST_KeshudInitStacks(statusbar_t *bar);
