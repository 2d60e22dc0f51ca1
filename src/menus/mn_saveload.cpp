// The load and save menus: eight pages of eight slots, each slot showing
// the description, date and thumbnail read from its save file (compressed
// JSON, plain JSON or the older binary form), the auto-save row, the typed
// or default description, deleting, page turns, and the answers to the
// quick save, quick load and forced-load prompts.  Save files are
// untrusted: every read is bounded and a bad file reads as an empty slot
// or a slot without thumbnail.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "core/i_threads.h"
#include "core/js_json.h"
#include "core/m_base64.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "world/p_setup.h"

// M_ReadSaveStrings fills the rows of the current page in three steps: StartSaveRead loads each
// file, DecodeSaveRead checks and unpacks it on the job's threads, and FinishSaveRead hands the
// result to the row. The drawing code then shows savegamestrings, savegametimes and snapshots,
// which are indexed by menu row and not by slot, as the auto-save row moves the slots down by one.
// Choosing a row does not load or save here; it sets gameaction or sendsave and closes the menus.
// Whatever changes savepage or currentMenu has to read the rows again before they are used.
int showing_autosave_slot;
// Room for 23 characters and the terminator; the editing, copying and default-name code all clip
// to that size.
char savegamestrings[10][24];
char savegametimes[10][32];
// Allocated with malloc and owned by the row; null means no thumbnail. FreeSnapshot must run
// before a row gets a new one.
byte *snapshots[10];
int snapshot_width;
int snapshot_height;
// Slot and page of the quick save, both -1 when none is set. The slot runs from 0 to 7 and does
// not count the auto-save row.
int quickSaveSlot = -1;
int quickSavePage = -1;
// Runs from 0 to NUM_PAGES - 1. File numbers are slot + 10 * savepage, so slot 3 of page 2 is
// number 23, and numbers ending in 8 or 9 are not used.
int savepage;
int menu_on_autosave_load;

namespace
{

constexpr int SNAPSHOT_MARKER_SIZE = 20;
constexpr char SNAPSHOT_MARKER[SNAPSHOT_MARKER_SIZE + 1] = "REROVIDUDA_SNAPSHOT";
// Upper limit for the unpacked size that a file claims, checked before that much memory is
// requested.
constexpr uint32_t MAX_SAVE_LENGTH = 0x0FFFFFFF;
constexpr int NUM_PAGES = 8;

// Goes through DEH_String because the wording can be replaced; M_SaveSelect compares against this
// same text to recognise an empty row.
const char *EmptySlotText(void)
{
    return DEH_String("empty slot");
}

// True for whatever exists and is not a directory; a failed stat counts as no file.
bool IsFile(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

// The name of a file in the save folder, as found on disk (any case) or
// with its file-name part lower-cased.
char *SaveFolderName(const char *file, bool lower)
{
    char *path = M_StringJoin(frame_hooks.save_folder(), "/", file);
    char *found = M_FileCaseExists(path);
    // A name that matches on disk wins over the built one. One of the two strings is returned and
    // the caller frees it, so the other is released here.
    if (found)
    {
        std::free(path);
        return found;
    }
    if (lower)
    {
        // Lower-cases the file-name part alone, since changing the folder's letters could point to
        // a different place.
        for (char *p = M_BaseName(path); *p; p++)
        {
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    return path;
}

// The fallback name tried when MN_SlotFileName's file is missing. It keeps its capitals if nothing
// on disk matches.
char *OlderSlotFileName(int number)
{
    char file[32];
    std::snprintf(file, sizeof file, "TVQSAV%d.dsg", number);
    return SaveFolderName(file, false);
}

void FormatTime(int row, const char *name)
{
    savegametimes[row][0] = '\0';
    struct stat st;
    // A missing file or a zero time leaves the text empty, so no date is drawn.
    if (stat(name, &st) != 0 || st.st_mtime == 0)
    {
        return;
    }
    const time_t seconds = st.st_mtime;
    struct tm local;
    if (localtime_r(&seconds, &local))
    {
        std::strftime(savegametimes[row], sizeof savegametimes[row], "%x %X", &local);
    }
}

// Keeps both load tables in step, so switching between the menus finds the right states. Row 3 of
// the auto-save menu is LoadMenu row 2, and LoadMenu row 2 is in turn row 3 there. The auto-save
// row itself has no counterpart in LoadMenu, whose last row, the page row, is left alone.
void SetSlotStatus(int row, int status)
{
    if (currentMenu == &LoadAutoSaveDef)
    {
        if (row >= 1 && row <= 8)
        {
            LoadMenu[row - 1].status = static_cast<int16_t>(status);
        }
        if (row >= 0 && row <= 9)
        {
            LoadAutoSaveMenu[row].status = static_cast<int16_t>(status);
        }
    }
    else
    {
        if (row >= 0 && row <= 7)
        {
            LoadMenu[row].status = static_cast<int16_t>(status);
        }
        if (row + 1 <= 9)
        {
            LoadAutoSaveMenu[row + 1].status = static_cast<int16_t>(status);
        }
    }
}

struct json_members_t
{
    std::string description;
    std::string snapshot;
    // The flags tell a member that is missing from one that is present but empty.
    bool has_description = false;
    bool has_snapshot = false;
};

// The index is the position in the keys array given to the reader. If a key appears twice, the
// first value is kept.
void FoundMember(void *data, int index, const char *value, size_t length)
{
    json_members_t *members = static_cast<json_members_t *>(data);
    if (index == 0 && !members->has_description)
    {
        members->description.assign(value, length);
        members->has_description = true;
    }
    else if (index == 1 && !members->has_snapshot)
    {
        members->snapshot.assign(value, length);
        members->has_snapshot = true;
    }
}

// Reads the two members of a save's JSON text; false when the text is not
// a save's JSON.
bool ReadJsonSave(const char *text, size_t length, json_members_t *members)
{
    // One terminating zero at the end is tolerated, so that the closing brace can be checked as
    // the last character.
    if (length && text[length - 1] == '\0')
    {
        length--;
    }
    if (length < 2 || text[0] != '{' || text[length - 1] != '}')
    {
        return false;
    }
    size_t i = 1;
    while (i < length && (text[i] == ' ' || text[i] == '\n'))
    {
        i++;
    }
    // A first key must follow, so an empty object is refused too.
    if (i >= length || text[i] != '"')
    {
        return false;
    }
    static const char *const keys[2] = {"savedescription", "snapshot"};
    // Nothing longer than the writer writes is copied.
    const js_token_limits_t limits = G_SaveTokenLimits();
    // Filled separately, so the caller's record stays untouched if the text turns out to be broken
    // halfway.
    json_members_t found;
    if (!JS_ReadTopStrings(text, length, keys, 2, FoundMember, &found, &limits))
    {
        return false;
    }
    *members = std::move(found);
    return true;
}

// The inflated text of a compressed save (malloc), or null.
byte *Inflate(const byte *data, size_t length, size_t *out_length)
{
    // Four bytes of length and the two-byte zlib header are read below, so a shorter file cannot
    // be looked at.
    if (length < 6)
    {
        return nullptr;
    }
    // The length is stored low byte first: 00 10 00 00 is 4096. The top byte is widened to
    // unsigned before the shift, as a value of 128 or more would not fit a signed int.
    const uint32_t claimed = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    // The zlib format requires the first two bytes, read as one number, to be a multiple of 31:
    // 0x789C is 30876, or 31 * 996. This turns away plain JSON and binary saves before memory is
    // allocated for them.
    if (claimed < 1 || claimed > MAX_SAVE_LENGTH || data[4] != 0x78 || (0x78 * 256 + data[5]) % 31 != 0)
    {
        return nullptr;
    }
    byte *out = static_cast<byte *>(std::malloc(claimed));
    if (!out)
    {
        return nullptr;
    }
    uLongf made = claimed;
    // The stream must yield exactly the claimed size. More output than that makes uncompress fail,
    // and less is caught by the comparison, so no unfilled bytes are passed on.
    if (uncompress(out, &made, data + 4, static_cast<uLong>(length - 4)) != Z_OK || made != claimed)
    {
        std::free(out);
        return nullptr;
    }
    *out_length = claimed;
    return out;
}

void CopyDescription(int row, const char *text, size_t length)
{
    const size_t kept = length < 23 ? length : 23;
    std::memcpy(savegamestrings[row], text, kept);
    savegamestrings[row][kept] = '\0';
}

// Status 0 makes the row refuse both enter and delete in ClassicResponder. The auto-save label
// depends on the page: the first page has its own wording.
void EmptyRow(int row, bool is_autosave)
{
    if (is_autosave)
    {
        std::snprintf(savegamestrings[row], 24, savepage == 0 ? "%s (Auto)" : "%s (P.Auto)", EmptySlotText());
    }
    else
    {
        std::snprintf(savegamestrings[row], 24, "%s", EmptySlotText());
    }
    SetSlotStatus(row, 0);
}

// Setting the pointer to null lets this be called again on the same row and marks it as having no
// thumbnail.
void FreeSnapshot(int row)
{
    std::free(snapshots[row]);
    snapshots[row] = nullptr;
}

// The row the thumbnail and delete act on: the hovered row while the mouse
// drives the menu, else the cursor row.
int SelectedRow(int input)
{
    // Callers choose which input kind to pass: drawing uses menu_input, while SaveLoadResponder
    // passes old_menu_input because the answering event has already changed the current one.
    return input == 1 ? highlight_item : itemOn;
}

// What reading a save file gave its row, kept so that turning back to a
// page does not inflate and parse every save again.  An entry stands for
// the file's bytes: the same name, length and CRC-32 of the whole file.
struct save_row_t
{
    std::string name;
    size_t length;
    uLong crc;
    char description[24];
    std::vector<byte> snapshot; // empty: no thumbnail
};

// Enough for every row of every page; the oldest entry goes first.
constexpr size_t MAX_SAVE_ROWS = NUM_PAGES * 10;
// Ordered from oldest to newest. Worker threads search it during DecodeSaveRead, so it may be
// changed only when no job is running, as FinishSaveRead does.
std::vector<save_row_t> save_rows;

uLong FileCrc(const byte *data, size_t length)
{
    uLong crc = crc32(0, Z_NULL, 0);
    while (length > 0)
    {
        // zlib takes a uInt count, so the data is fed in parts of at most 1 GiB and the checksum
        // is carried from one part to the next.
        const uInt part = length > 1u << 30 ? 1u << 30 : static_cast<uInt>(length);
        crc = crc32(crc, data, part);
        data += part;
        length -= part;
    }
    return crc;
}

// Gives the row what an earlier read of the same bytes gave it; false when
// they were not read before.
bool RowFromEarlierRead(int row, const char *name, size_t length, uLong crc)
{
    for (const save_row_t &entry : save_rows)
    {
        if (entry.length != length || entry.crc != crc || entry.name != name)
        {
            continue;
        }
        std::memcpy(savegamestrings[row], entry.description, sizeof entry.description);
        if (!entry.snapshot.empty())
        {
            // The row gets its own copy, because FreeSnapshot will free it. If memory runs out,
            // the row still gets its description and goes without a thumbnail.
            byte *image = static_cast<byte *>(std::malloc(entry.snapshot.size()));
            if (image)
            {
                std::memcpy(image, entry.snapshot.data(), entry.snapshot.size());
                snapshots[row] = image;
            }
        }
        return true;
    }
    return false;
}

void RememberRow(int row, const char *name, size_t length, uLong crc)
{
    // Drops what an older version of the same file gave, so a name appears at most once, and then
    // makes room if the 80 entries are used up.
    std::erase_if(save_rows, [name](const save_row_t &entry) { return entry.name == name; });
    if (save_rows.size() >= MAX_SAVE_ROWS)
    {
        save_rows.erase(save_rows.begin());
    }
    save_row_t entry{name, length, crc, {}, {}};
    std::memcpy(entry.description, savegamestrings[row], sizeof entry.description);
    if (snapshots[row])
    {
        entry.snapshot.assign(snapshots[row], snapshots[row] + SNAPSHOT_SIZE);
    }
    save_rows.push_back(std::move(entry));
}

bool IsQuickSaveRow(int row)
{
    // The auto-save row gives slot -1, the same value as an unset quickSaveSlot, hence the final
    // test for a real slot.
    const int slot = row - (currentMenu == &LoadAutoSaveDef ? 1 : 0);
    return quickSavePage == savepage && slot == quickSaveSlot && slot >= 0;
}

} // namespace

// Returns an allocated name that the caller frees or passes on. At most 7 characters of the prefix
// are used, which keeps the name within the buffer.
char *MN_SlotFileName(int number)
{
    char file[32];
    std::snprintf(file, sizeof file, "%.7s%d.dsg", frame_hooks.savegame_prefix(), number);
    return SaveFolderName(file, true);
}

// The length selects the form. A nonzero length means a binary save, with the marker and the raw
// image as its last bytes; 0 means that text is a terminated base64 string. The row loses its old
// thumbnail in either case, even when the new one is refused.
bool MN_ReadSnapshot(int row, const char *text, size_t length)
{
    FreeSnapshot(row);
    if (!text)
    {
        return false;
    }
    if (length)
    {
        // Without this check the marker pointer below would lie before the start of a short file.
        if (length < SNAPSHOT_MARKER_SIZE + SNAPSHOT_SIZE)
        {
            return false;
        }
        const char *marker = text + length - (SNAPSHOT_MARKER_SIZE + SNAPSHOT_SIZE);
        for (int i = 0; i < SNAPSHOT_MARKER_SIZE; i++)
        {
            if (std::tolower(static_cast<unsigned char>(marker[i])) !=
                std::tolower(static_cast<unsigned char>(SNAPSHOT_MARKER[i])))
            {
                return false;
            }
        }
        byte *image = static_cast<byte *>(std::malloc(SNAPSHOT_SIZE));
        if (!image)
        {
            return false;
        }
        std::memcpy(image, marker + SNAPSHOT_MARKER_SIZE, SNAPSHOT_SIZE);
        snapshots[row] = image;
        return true;
    }
    size_t decoded = 0;
    byte *image = base64_decode(text, std::strlen(text), &decoded);
    // The size must match exactly, as DrawThumbnailPixels gets no length and relies on a whole
    // image. The decoded buffer becomes the row's own when it is accepted.
    if (!image || decoded != SNAPSHOT_SIZE)
    {
        std::free(image);
        return false;
    }
    snapshots[row] = image;
    return true;
}

namespace
{

// One save file being read for its row: read and named on the main thread,
// checked and decoded by any thread (nothing shared is written there), and
// given to its row on the main thread again.
struct save_read_t
{
    int row;
    char *name;
    byte *file;   // zone memory
    size_t length;
    uLong crc;
    int earlier;  // index into save_rows of an earlier read of these bytes, or -1
    // True when the text was read as a save's JSON; otherwise FinishSaveRead treats the file as
    // the older binary form.
    bool json;
    json_members_t members;
};

// Finds the file of a row and reads it; false (and the row emptied) when
// there is none or it is too short to be a save.
bool StartSaveRead(save_read_t *read, char *name, int row, int slot, bool is_autosave)
{
    FormatTime(row, name);
    FreeSnapshot(row);

    if (!IsFile(name))
    {
        // A slot has an older file name to fall back on. The auto-save has none, so its own name
        // is simply tried once more.
        char *other = is_autosave ? M_StringDuplicate(name) : OlderSlotFileName(slot + 10 * savepage);
        std::free(name);
        name = other;
        if (!IsFile(name))
        {
            std::free(name);
            EmptyRow(row, is_autosave);
            return false;
        }
    }

    byte *file = nullptr;
    const int length = M_ReadFile(name, &file);
    // This method owns the name from the moment it is called. The failure paths free it, and on
    // success it passes to the read record, where FinishSaveRead releases it together with the
    // file.
    if (length < 24 || !file)
    {
        if (file)
        {
            Z_Free(file);
        }
        std::free(name);
        EmptyRow(row, is_autosave);
        return false;
    }
    read->row = row;
    read->name = name;
    read->file = file;
    read->length = static_cast<size_t>(length);
    read->earlier = -1;
    read->json = false;
    return true;
}

// The index of an earlier read of the same bytes, or -1.
int EarlierRead(const char *name, size_t length, uLong crc)
{
    for (size_t i = 0; i < save_rows.size(); i++)
    {
        const save_row_t &entry = save_rows[i];
        if (entry.length == length && entry.crc == crc && entry.name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The checksum, and the save's two members unless these bytes were read
// before.  Touches only the read record (the row cache is only looked at).
void DecodeSaveRead(save_read_t *read)
{
    read->crc = FileCrc(read->file, read->length);
    read->earlier = EarlierRead(read->name, read->length, read->crc);
    if (read->earlier >= 0)
    {
        return;
    }
    size_t inflated_length = 0;
    byte *inflated = Inflate(read->file, read->length, &inflated_length);
    // Tries the unpacked text first, and the raw bytes when unpacking failed, which covers saves
    // stored as plain JSON. The members are copies, so the unpacked buffer can be freed right
    // after.
    read->json = inflated ? ReadJsonSave(reinterpret_cast<const char *>(inflated), inflated_length, &read->members)
                          : ReadJsonSave(reinterpret_cast<const char *>(read->file), read->length, &read->members);
    std::free(inflated);
}

// Gives the row what was read and releases the file.
void FinishSaveRead(save_read_t *read)
{
    const int row = read->row;
    if (read->earlier >= 0)
    {
        // Searched by name, length and checksum again, not by the stored index, because
        // RememberRow for a row finished before this one may have removed entries and shifted the
        // rest.
        RowFromEarlierRead(row, read->name, read->length, read->crc);
    }
    else
    {
        if (read->json)
        {
            const json_members_t &members = read->members;
            // A JSON save without a description shows the empty-slot text, yet its row is still
            // selectable, since status 1 is set below for whatever file was read.
            const char *description = members.has_description ? members.description.c_str() : EmptySlotText();
            CopyDescription(row, description, std::strlen(description));
            if (members.has_snapshot)
            {
                MN_ReadSnapshot(row, members.snapshot.c_str(), 0);
            }
        }
        else
        {
            const char *text = reinterpret_cast<const char *>(read->file);
            size_t end = 0;
            // In the binary form the description is the start of the file and ends at a zero or
            // after 23 bytes.
            while (end < 23 && end < read->length && text[end])
            {
                end++;
            }
            CopyDescription(row, text, end);
            MN_ReadSnapshot(row, text, read->length);
        }
        // Has to follow the lines above, because it copies the description and thumbnail out of
        // the finished row.
        RememberRow(row, read->name, read->length, read->crc);
    }
    Z_Free(read->file);
    std::free(read->name);
    SetSlotStatus(row, 1);
}

// The page's reads, decoded side by side by the worker pool (each save is
// several megabytes to check and inflate).
save_read_t page_reads[10];
thread_job_t page_job;

// Runs on the threads of the job and decodes the range it is handed: first 4 and count 2 means
// records 4 and 5. A count of 0 does nothing.
void DecodePageShare(void)
{
    unsigned first = 0;
    unsigned count = 0;
    I_TakeJobShare(&page_job, &first, &count);
    for (unsigned i = first; i < first + count; i++)
    {
        DecodeSaveRead(&page_reads[i]);
    }
}

} // namespace

// Does the same three steps for a single row on the calling thread, and takes over the name.
void M_ReadSaveString(char *name, int row, int slot, bool is_autosave)
{
    save_read_t read{};
    if (StartSaveRead(&read, name, row, slot, is_autosave))
    {
        DecodeSaveRead(&read);
        FinishSaveRead(&read);
    }
}

// Needs currentMenu and savepage to be set beforehand: the menu decides whether an auto-save row
// comes first, and the page decides the file numbers.
void M_ReadSaveStrings(void)
{
    // The slots as they are on disk once the saves under way are written.
    G_WaitForSaves();
    const int wide = video.wide_delta < 100 ? video.wide_delta : 100;
    const int x = 80 + wide;
    LoadDef.x = QuickLoadDef.x = LoadAutoSaveDef.x = SaveDef.x = static_cast<int16_t>(x);
    for (int i = 0; i < 9; i++)
    {
        SaveMenu[i].rect.x = LoadMenu[i].rect.x = static_cast<int16_t>(x);
    }
    for (menu_item_t &item : LoadAutoSaveMenu)
    {
        item.rect.x = static_cast<int16_t>(x);
    }
    // Fits the thumbnail into the space left of the rows, in steps of 8. With wide_delta 54, x is
    // 134 and 124 rounds down to 120, with a height of 75 rounded to 72. With wide_delta 0 the
    // width is 16, which DrawBorderedSnapshot does not draw.
    snapshot_width = (video.wide_delta + x - 64) & ~7;
    if (snapshot_width > 160)
    {
        snapshot_width = 160;
    }
    snapshot_height = (snapshot_width * 200 / 320) & ~7;

    showing_autosave_slot = 0;
    menu_on_autosave_load = currentMenu == &LoadAutoSaveDef;
    unsigned reads = 0;
    if (currentMenu == &LoadAutoSaveDef)
    {
        page_reads[reads] = save_read_t{};
        // A failed start adds 0, so the next slot reuses this record and the records to decode
        // stay without gaps.
        reads += StartSaveRead(&page_reads[reads], G_AutoSaveName(), 0, 0, true);
        showing_autosave_slot = 1;
    }
    for (int r = 0; r < 8; r++)
    {
        page_reads[reads] = save_read_t{};
        // Slots move down one row when the auto-save row is shown, while their file numbers stay
        // the same.
        reads += StartSaveRead(&page_reads[reads], MN_SlotFileName(r + 10 * savepage), r + showing_autosave_slot, r,
                               false);
    }
    I_RunJob(&page_job, reads, DecodePageShare);
    // Finishing is left until the job is over, because it changes save_rows, which the decoding
    // threads read.
    for (unsigned i = 0; i < reads; i++)
    {
        FinishSaveRead(&page_reads[i]);
        // Resets the record so that the strings holding the description and encoded thumbnail are
        // not kept until the next page.
        page_reads[i] = save_read_t{};
    }
}

// --- Menu routines ---------------------------------------------------------

void M_LoadGame(int)
{
    delete_verify = 0;
    // Playing back a demo of a net game is allowed; a live net game is not.
    if (netgame && !demoplayback)
    {
        M_ShowPrompt(DEH_String("you can't do load while in a net game!\n\npress a key."), nullptr, 0);
        return;
    }
    if (demorecording)
    {
        M_ShowPrompt("you can't load a game\nwhile recording a demo!\n\npress a key.", nullptr, 0);
        return;
    }
    // The menu is set first, because M_ReadSaveStrings looks at currentMenu to lay out the rows.
    MN_SetMenu(autosave ? &LoadAutoSaveDef : &LoadDef);
    M_ReadSaveStrings();
}

void M_SaveGame(int)
{
    delete_verify = 0;
    if (usergame || (demoplayback && !netgame))
    {
        // Outside a level the request is dropped without a prompt.
        if (gamestate != GAMESTATE_LEVEL)
        {
            return;
        }
        MN_SetMenu(&SaveDef);
        M_ReadSaveStrings();
        return;
    }
    M_ShowPrompt(DEH_String("you can't save if you aren't playing!\n\npress a key."), nullptr, 0);
}

void M_LoadSelect(int choice)
{
    // Turns a row into a slot. The shift applies when the auto-save menu is really open; with the
    // menu closed, currentMenu may be left over and choice is already a slot.
    const int slot = menuactive && currentMenu == &LoadAutoSaveDef ? choice - 1 : choice;
    char *name = MN_SlotFileName(slot + 10 * savepage);
    // Stays 1 for a file under the current name and becomes 0 when the older name is used instead,
    // even if that file does not exist either.
    saveg_compat = 1;
    if (!IsFile(name))
    {
        std::free(name);
        name = OlderSlotFileName(slot + 10 * savepage);
        saveg_compat = 0;
    }
    // savename owns its string, so the old one is freed before the new one takes its place.
    std::free(savename);
    savename = name;
    savegameslot = slot;
    gameaction = GAMEACTION_LOAD_GAME;
    forced_loadgame = 0;
    command_loadgame = 0;
    MN_ClearMenus();
    // The save menu will open on the slot that was loaded.
    SaveDef.lastOn = static_cast<int16_t>(slot);
}

// Leaves savegameslot as it is, since the auto-save belongs to no slot, and tries no older file
// name.
void M_LoadAutoSaveSelect(int)
{
    saveg_compat = 1;
    std::free(savename);
    savename = G_AutoSaveName();
    gameaction = GAMEACTION_LOAD_AUTOSAVE;
    forced_loadgame = 0;
    command_loadgame = 0;
    MN_ClearMenus();
}

void M_SaveSelect(int choice)
{
    const int slot = choice;
    // The gamepad cannot type, so the slot is saved at once under the default name, which replaces
    // whatever description the row had.
    if (menu_input == 2)
    {
        SetDefaultSaveName(savegamestrings[slot], nullptr);
        savegameslot = slot;
        std::snprintf(savedescription, sizeof savedescription, "%s", savegamestrings[slot]);
        sendsave = 1;
        MN_ClearMenus();
    }
    else
    {
        saveStringEnter = 1;
        frame_hooks.text_input(true);
        saveSlot = slot;
        // Copied before a default name may be filled in, so that escape brings back what the row
        // showed.
        std::memcpy(saveOldString, savegamestrings[slot], sizeof saveOldString);
        // An empty row or an earlier map name gets a fresh default; a description typed by the
        // player is kept for editing.
        if (!std::strcmp(savegamestrings[slot], EmptySlotText()) ||
            MN_StartsWithMapIdentifier(savegamestrings[slot]))
        {
            SetDefaultSaveName(savegamestrings[slot], nullptr);
        }
        saveCharIndex = static_cast<int>(std::strlen(savegamestrings[slot]));
    }
    LoadDef.lastOn = QuickLoadDef.lastOn = static_cast<int16_t>(slot);
    // The auto-save menu has one more row on top, so the same slot lies one row lower.
    LoadAutoSaveDef.lastOn = static_cast<int16_t>(slot + 1);
}

// Returns true when the event is used up. While a deletion is being confirmed that holds for
// whatever comes in, so unrelated keys neither move the cursor nor close the menu.
bool SaveLoadResponder(menu_action_t action, int key)
{
    if (currentMenu != &LoadDef && currentMenu != &QuickLoadDef && currentMenu != &SaveDef &&
        currentMenu != &LoadAutoSaveDef)
    {
        return false;
    }
    if (delete_verify)
    {
        if (key >= 'a' && key <= 'z')
        {
            key -= 'a' - 'A';
        }
        if (key == 'Y' || action == MENU_ACTION_ENTER)
        {
            const int row = SelectedRow(old_menu_input);
            if (currentMenu == &LoadAutoSaveDef && row == 0)
            {
                char *name = G_AutoSaveName();
                std::remove(name);
                std::free(name);
            }
            else
            {
                const int slot = currentMenu == &LoadAutoSaveDef ? row - 1 : row;
                if (slot >= 0 && slot < 8)
                {
                    char *name = MN_SlotFileName(slot + 10 * savepage);
                    std::remove(name);
                    std::free(name);
                    // The deleted slot must not remain the target of a quick save or quick load.
                    if (slot == quickSaveSlot && savepage == quickSavePage)
                    {
                        quickSaveSlot = quickSavePage = -1;
                    }
                    if (slot == savegameslot)
                    {
                        savegameslot = -1;
                    }
                }
            }
            // Reads the page again so that the deleted row shows as empty and can no longer be
            // chosen.
            M_ReadSaveStrings();
            M_StartMenuSound(sfx_mnuact, sfx_itemup);
            delete_verify = 0;
        }
        else if (key == 'N' || action == MENU_ACTION_BACKSPACE || action == MENU_ACTION_ESCAPE)
        {
            M_StartMenuSound(sfx_mnuact, sfx_itemup);
            delete_verify = 0;
        }
        return true;
    }
    if (action != MENU_ACTION_LEFT && action != MENU_ACTION_RIGHT)
    {
        return false;
    }
    if (action == MENU_ACTION_LEFT)
    {
        // Pages do not wrap. At either end the action is claimed without a sound, so it does not
        // go on to the row.
        if (savepage == 0)
        {
            return true;
        }
        savepage--;
    }
    else
    {
        if (savepage == NUM_PAGES - 1)
        {
            return true;
        }
        savepage++;
    }
    // With auto-saves on, turning a page in the load menu leads to the menu with the auto-save
    // row; the cursor keeps its row number and the hover goes back to the top.
    if (autosave && (currentMenu == &LoadDef || currentMenu == &LoadAutoSaveDef))
    {
        LoadAutoSaveDef.lastOn = static_cast<int16_t>(itemOn);
        currentMenu = &LoadAutoSaveDef;
        itemOn = LoadAutoSaveDef.lastOn;
        highlight_item = 0;
    }
    M_ReadSaveStrings();
    M_StartMenuSound(sfx_mnumov, sfx_pstop);
    return true;
}

void M_QuickSaveResponse(int key)
{
    if (key != 'y')
    {
        return;
    }
    // The description is taken from the rows, so they must hold the quick-save page, laid out as
    // in SaveDef where row and slot are equal.
    if (currentMenu != &SaveDef || savepage != quickSavePage)
    {
        savepage = quickSavePage;
        MN_SetMenu(&SaveDef);
        M_ReadSaveStrings();
    }
    if (quickSaveSlot < 0 || quickSaveSlot > 7)
    {
        return;
    }
    char *description = savegamestrings[quickSaveSlot];
    // A description that is a map name is renewed for the present map; one that was typed stays.
    if (MN_StartsWithMapIdentifier(description))
    {
        SetDefaultSaveName(description, nullptr);
    }
    savegameslot = quickSaveSlot;
    std::snprintf(savedescription, sizeof savedescription, "%s", description);
    sendsave = 1;
    MN_ClearMenus();
    M_StartMenuSound(sfx_mnucls, sfx_swtchx);
}

void M_QuickLoadResponse(int key)
{
    if (key != 'y')
    {
        return;
    }
    // Set before the call, since M_LoadSelect builds the file number from savepage: page 2 and
    // slot 3 give 23.
    savepage = quickSavePage;
    M_LoadSelect(quickSaveSlot);
    M_StartMenuSound(sfx_mnucls, sfx_swtchx);
}

// Relies on savename being set already, and changes just the requested action. The menus close on
// either answer.
void M_VerifyForcedLoadGame(int key)
{
    if (key == 'y')
    {
        gameaction = GAMEACTION_LOAD_GAME;
        forced_loadgame = 1;
    }
    MN_ClearMenus();
}

void M_VerifyForcedLoadAutoSave(int key)
{
    if (key == 'y')
    {
        gameaction = GAMEACTION_LOAD_AUTOSAVE;
        forced_loadgame = 1;
    }
    MN_ClearMenus();
}

// Writes up to 23 capitals and a terminator into name, which must therefore hold 24 bytes. A long
// label is cut at the end, so the dataset or the appended text is what gets lost first.
void SetDefaultSaveName(char *name, const char *append)
{
    char map[16];
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        std::snprintf(map, 9, "MAP%02d", gamemap);
    }
    else
    {
        std::snprintf(map, 9, "E%dM%d", gameepisode, gamemap);
    }
    const char *label = gamemapinfo && gamemapinfo->label && !(gamemapinfo->flags & MI_LABEL_CLEAR)
                            ? gamemapinfo->label
                            : map;
    char text[128];
    if (frame_hooks.saves_per_dataset())
    {
        if (append)
        {
            std::snprintf(text, sizeof text, "%s (%s)", label, append);
        }
        else
        {
            std::snprintf(text, sizeof text, "%s", label);
        }
    }
    else
    {
        char dataset[64];
        // Looks up the map's own lump name even when a different label is shown, because the lump
        // tells which file the map came from.
        const int lump = W_CheckNumForName(map, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            std::snprintf(dataset, sizeof dataset, "invalid");
        }
        else if (!lumpinfo[lump].wad_file)
        {
            std::snprintf(dataset, sizeof dataset, "lump");
        }
        else
        {
            // Uses the file name without folder and extension: maps.wad gives "maps", and the
            // finished text for map 7 is then "MAP07 (MAPS)".
            std::snprintf(dataset, sizeof dataset, "%s", M_BaseName(lumpinfo[lump].wad_file));
            char *dot = std::strrchr(dataset, '.');
            if (dot)
            {
                *dot = '\0';
            }
        }
        if (append)
        {
            std::snprintf(text, sizeof text, "%s (%s) (%s)", label, dataset, append);
        }
        else
        {
            std::snprintf(text, sizeof text, "%s (%s)", label, dataset);
        }
    }
    const size_t kept = std::min<size_t>(std::strlen(text), 23);
    std::memcpy(name, text, kept);
    name[kept] = '\0';
    // Capitals match what DescriptionResponder lets the player type.
    for (char *p = name; *p; p++)
    {
        if (*p >= 'a' && *p <= 'z')
        {
            *p = static_cast<char>(*p - ('a' - 'A'));
        }
    }
}

bool MN_StartsWithMapIdentifier(const char *text)
{
    size_t length = 0;
    // Counts at most 8 characters and stops at the terminator, so the fixed positions tested below
    // are not read past the end of a short text.
    while (length < 8 && text[length])
    {
        length++;
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Just the beginning has to match, so "E1M10" and "MAP07 (MAPS)" count as map names, while
    // "MAP7" does not, as two digits are required there.
    if (length >= 4 && (text[0] == 'E' || text[0] == 'e') && digit(text[1]) && (text[2] == 'M' || text[2] == 'm') &&
        digit(text[3]))
    {
        return true;
    }
    return length >= 5 && (text[0] == 'M' || text[0] == 'm') && (text[1] == 'A' || text[1] == 'a') &&
           (text[2] == 'P' || text[2] == 'p') && digit(text[3]) && digit(text[4]);
}

// --- Drawing -------------------------------------------------------------------

namespace
{

void DrawSaveLoadBorder(int x, int y, const byte *table)
{
    patch_t *left = MN_CachePatch("M_LSLEFT");
    patch_t *centre = MN_CachePatch("M_LSCNTR");
    patch_t *right = MN_CachePatch("M_LSRGHT");
    V_DrawPatchShadowed(x - 8, y + 7, left->leftoffset, left->topoffset, left, table, no_crop, nullptr, nullptr);
    // 24 pieces of 8 units make up the 192 units between the left cap and the right one.
    for (int i = 0; i < 24; i++)
    {
        V_DrawPatchShadowed(x + 8 * i, y + 7, centre->leftoffset, centre->topoffset, centre, table, no_crop, nullptr,
                            nullptr);
    }
    V_DrawPatchShadowed(x + 192, y + 7, right->leftoffset, right->topoffset, right, table, no_crop, nullptr,
                        nullptr);
}

void DrawLabel(int x, int y, int width, int height, const char *label)
{
    // Centres the text in the box. wide_delta is taken off because the box position passed in
    // already includes it.
    WriteTextCR(x + (width - MN_StringWidth(label)) / 2 - video.wide_delta,
                y + height / 2 - MN_LineHeight() * MN_CountLines(label) / 2, label);
}

void DrawThumbnailPixels(const byte *image, int x, int y)
{
    v_area_t area;
    // A thumbnail wholly outside the screen is skipped before its coordinates are used as indexes
    // into the lookup tables.
    if (!V_ClipArea(x, y, snapshot_width, snapshot_height, &area))
    {
        return;
    }
    const int first_x = x1lookup[x];
    // The last column and row are held inside the screen, so a thumbnail that sticks out does not
    // read past the tables.
    const int last_x = x2lookup[x + snapshot_width - 1 < video.base_width ? x + snapshot_width - 1
                                                                           : video.base_width - 1];
    const int first_y = y1lookup[y];
    const int last_y = y2lookup[y + snapshot_height - 1 < SCREENHEIGHT ? y + snapshot_height - 1 : SCREENHEIGHT - 1];
    const int width = last_x - first_x + 1;
    const int height = last_y - first_y + 1;
    if (width <= 0 || height <= 0)
    {
        return;
    }
    // Source steps per screen pixel in 16.16 fixed point. At a width of 480 the step is 43690, so
    // the last pixel, 479, takes source column 319.
    const uint32_t step_x = (320u << 16) / static_cast<uint32_t>(width);
    const uint32_t step_y = (200u << 16) / static_cast<uint32_t>(height);
    for (int j = 0; j < height; j++)
    {
        const int sy = static_cast<int>((static_cast<uint32_t>(j) * step_y) >> 16);
        const byte *source = image + 320 * (sy < 200 ? sy : 199);
        for (int i = 0; i < width; i++)
        {
            const int sx = static_cast<int>((static_cast<uint32_t>(i) * step_x) >> 16);
            const byte pixel = source[sx < 320 ? sx : 319];
            const long offset = static_cast<long>(first_y + j) * linesize + first_x + i;
            if (truecolor_rendering && dest_screen32)
            {
                dest_screen32[offset] = palcolors ? palcolors[pixel] : pixel;
            }
            else if (dest_screen)
            {
                dest_screen[offset] = pixel;
            }
        }
    }
}

void DrawBorderedSnapshot(int row)
{
    if (snapshot_width < 80)
    {
        return;
    }
    const menu_t *menu = currentMenu;
    // Places the picture 40 units left of the rows, but no nearer than 8 to the screen's edge.
    int x = video.wide_delta + menu->x - snapshot_width - 40;
    if (x < 8)
    {
        x = 8;
    }
    // Lets the picture move down with the selected row. With 9 rows and a height of 96 there are
    // 48 units to spare, so row 3 puts it 16 units down.
    const int spare = 16 * menu->numitems - snapshot_height;
    const int y = menu->y + (spare > 0 ? spare * row / menu->numitems : 0);
    const bool autosave_row = menu == &LoadAutoSaveDef && row == 0;
    const char *autosave_label = savepage == 0 ? "Auto Save" : "P. Auto Save";

    // The row may come from highlight_item, so it is checked before the arrays are indexed.
    if (row >= 0 && row < 10 && snapshots[row])
    {
        DrawThumbnailPixels(snapshots[row], x, y);
        if (autosave_row)
        {
            DrawLabel(x, y, snapshot_width, snapshot_height, autosave_label);
        }
    }
    else
    {
        V_FillRect(x, y, snapshot_width, snapshot_height, static_cast<byte>(v_darkest_color));
        DrawLabel(x, y, snapshot_width, snapshot_height, autosave_row ? autosave_label : "N/A");
    }
    if (row >= 0 && row < 10)
    {
        const char *time = savegametimes[row];
        MN_DrawStringCR(x + snapshot_width / 2 - MN_GetPixelWidth(time) / 2 - video.wide_delta,
                        y + snapshot_height + MN_LineHeight() * MN_CountLines(time), cr_gold, time);
    }
    R_DrawBorder(x, y, snapshot_width, snapshot_height);
}

void DrawSaveLoadBottomLine(void)
{
    const menu_t *menu = currentMenu;
    const int x = menu->x;
    const int y = menu->y + 16 * (menu->numitems - 1);
    const int selected = SelectedRow(menu_input);
    DrawSaveLoadBorder(x, y, selected == menu->numitems - 1 ? cr_bright : nullptr);
    // An arrow is shown only where SaveLoadResponder can still turn the page in that direction.
    if (savepage > 0)
    {
        MN_DrawStringCR(x, y, cr_gold, "<-");
    }
    if (savepage < NUM_PAGES - 1)
    {
        MN_DrawStringCR(x + 176, y, cr_gold, "->");
    }
    char page[32];
    std::snprintf(page, sizeof page, "page %d/%d", savepage + 1, NUM_PAGES);
    MN_DrawStringCR(x + 100 - MN_StringWidth(page) / 2, y, cr_gold, page);
}

void DrawSaveLoad(const char *patch, const char *title, bool save)
{
    MN_DrawTitle(-1, loadsave_title_y, patch, title);
    const menu_t *menu = currentMenu;
    // Leaves out the last row, which is the page row and is drawn by DrawSaveLoadBottomLine.
    for (int row = 0; row < menu->numitems - 1; row++)
    {
        const int y = menu->y + 16 * row;
        DrawSaveLoadBorder(menu->x, y, (menu->menuitems[row].flags & MENU_HIGHLIGHT) ? cr_bright : nullptr);
        WriteTextCR(menu->x, y, IsQuickSaveRow(row) ? cr_gold : nullptr, savegamestrings[row]);
    }
    // While a description is typed, an underscore right after the text marks where the next
    // character goes.
    if (save && saveStringEnter)
    {
        WriteTextCR(menu->x + MN_StringWidth(savegamestrings[saveSlot]), menu->y + 16 * saveSlot,
                    IsQuickSaveRow(itemOn) ? cr_gold : nullptr, "_");
    }
    const int selected = SelectedRow(menu_input);
    // The page row has no save of its own, so no thumbnail is drawn for it.
    if (selected != menu->numitems - 1)
    {
        DrawBorderedSnapshot(selected);
    }
    DrawSaveLoadBottomLine();
}

} // namespace

void M_DrawLoad(void)
{
    DrawSaveLoad("M_LOADG", "Load Game", false);
}

void M_DrawSave(void)
{
    DrawSaveLoad("M_SAVEG", "Save Game", true);
}
