// Writing saved games in the background.  The main loop builds a save's
// document (the game's state at that tic); a thread of the writer's own
// writes its text, compressed, to a temporary file, then syncs it and
// renames it over the slot's file, while the game goes on.  When the
// thinkers' values (the longest list, which the document does not copy)
// fit in the room the thing arena leaves, the main loop reads them whole
// and hands them with the document to the thread, which writes the text
// from both and frees them: the main loop neither writes the text nor
// waits.  Else (the arena near full) the main loop writes the text in
// pieces, reading the thinkers as it goes, which go to the thread through
// a queue: it compresses them and writes them to the file as they come.
// The queue holds as much text as the thing arena leaves of its
// reservation (less what a save handed whole holds), and never less than
// save_queue_bytes: so the arena and what the saves hold together hold no
// more than the full arena and a few MB, the memory the program is sized
// for; only there does the main loop wait for the writer, when the pieces
// outrun it.  The arena counts what it has handed out, not what it has
// committed ahead of that, so every level whose values fit beside it is
// saved whole.  A save never holds its file whole.  Either way the text
// is the same, piece for piece, and so is the file.  The thread reads only
// what it was handed and the path and prints nothing: what it has to
// say is kept with the save and told on the main loop, which alone shows
// messages.  A save is told written ("game saved.") only once its file is
// whole on disk, and a failed write is told as one made on the main loop
// would be; so is a save for which the system refuses the writer's thread
// (made at the first save, and tried again at the next) or the memory to
// hold it, which the slot's file outlives as it does any failed write.
// Before each save the temporary files that killed saves of the
// same file left are removed (never one a running write holds, nor any
// other file of the folder).  Saves are written one at a time in the order asked for, so two
// never write one file at once and the last asked for is the one a slot
// keeps; at most one waits behind the one being written.  A load, the
// load and save menus' listing of the slots, and the program's end wait
// for the saves under way; a save whose text is not yet whole when the
// program's end waits (a fatal error in the middle of making it) is given
// up.
//
// Autosaves come seconds apart, and memory the system gives anew is
// cleared page by page by whoever first writes it: the memory a save fills
// on the main loop (the values held whole, the queue's chunks) is kept
// from one save to the next within the queue's room (core/m_committed.h),
// and the writer's thread, once a save is written, makes ahead what the
// next one will take, with room for the level to grow.  So the main loop
// of a save, but the first of a level, fills memory already there.
//
// A quit abandons an autosave (one the player did not ask for) under way:
// the thread asks whether the program ends between pieces (those it takes
// or writes itself) and gives the file up, its temporary file removed and the slot's earlier file left whole,
// and one that had not begun is dropped; the main loop's pieces of it stop
// at its next step.  A save the player asked for is written whole first.
//
// The file is the compressed form of the text when it can be made (the
// text's length and its zlib stream at level 1; the length, known only at
// the end, is written over the first four bytes then), else the text and a
// NUL.  A text longer than the compressed form allows is written again
// from its start, uncompressed, once its length passes the limit: handed
// again by the main loop, or written again from the document the thread
// holds.
#include "saves/g_save.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <zlib.h>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_committed.h"
#include "core/m_filesave.h"
#include "saves/p_saveg.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"

void (*save_wait_begins)(void);
size_t save_stream_limit = 0x0FFFFFFF;
size_t save_queue_bytes = size_t{16} << 20;
size_t save_queue_shared = size_t{P_THING_ARENA_MIB} << 20;

// A line to print once the save is told.
struct save_note_t
{
    print_level_t level;
    std::string text;
};

namespace
{

using Note = save_note_t;

constexpr const char *TOO_LARGE = "P_ArchiveKeyframe: Stream too large";

// What a failed step of zlib is told as.
std::string CompressionError(int result)
{
    return std::string("P_ArchiveKeyframe: Compression error (") + zError(result) + ")";
}

// The zlib image of a text given in pieces: its length (LE32) and the
// stream at level 1.  What went wrong, when it cannot be made, is noted.
struct Compressor
{
    z_stream stream{};
    bool open = false;
    std::vector<byte> image = std::vector<byte>(4);
    size_t length = 0;   // of the text so far
    bool failed = false; // no image can be made (noted)
    std::vector<Note> *notes;

    explicit Compressor(std::vector<Note> *notes_) : notes(notes_)
    {
        open = deflateInit(&stream, 1) == Z_OK;
        if (!open)
        {
            Fail(Z_MEM_ERROR);
        }
    }
    ~Compressor()
    {
        if (open)
        {
            deflateEnd(&stream);
        }
    }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    void Fail(int result)
    {
        notes->push_back({PRINT_ERROR, CompressionError(result)});
        failed = true;
    }
    void TooLarge()
    {
        notes->push_back({PRINT_ERROR, TOO_LARGE});
        failed = true;
    }
    // Compresses what was given so far, finishing the stream when asked.
    bool Deflate(int flush)
    {
        for (;;)
        {
            if (image.size() - 4 - stream.total_out < 65536)
            {
                image.resize(image.size() * 2 + 65536);
            }
            stream.next_out = image.data() + 4 + stream.total_out;
            stream.avail_out = static_cast<uInt>(std::min<size_t>(image.size() - 4 - stream.total_out, UINT_MAX));
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_END)
            {
                return true;
            }
            if (result != Z_OK && result != Z_BUF_ERROR)
            {
                Fail(result);
                return false;
            }
            if (stream.total_out > save_stream_limit)
            {
                TooLarge();
                return false;
            }
            if (flush == Z_NO_FLUSH && stream.avail_in == 0)
            {
                return true;
            }
        }
    }
    bool Feed(const char *text, size_t n)
    {
        if (failed)
        {
            return false;
        }
        length += n;
        if (length > save_stream_limit)
        {
            TooLarge();
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text));
        stream.avail_in = static_cast<uInt>(n);
        return Deflate(Z_NO_FLUSH);
    }
    static bool Sink(void *compressor, const char *text, size_t n)
    {
        return static_cast<Compressor *>(compressor)->Feed(text, n);
    }
    // The image, or false.
    bool Finish()
    {
        if (failed || !Deflate(Z_FINISH))
        {
            return false;
        }
        if (length == 0 || stream.total_out == 0)
        {
            TooLarge();
            return false;
        }
        image.resize(4 + stream.total_out);
        for (int i = 0; i < 4; ++i)
        {
            image[static_cast<size_t>(i)] = static_cast<byte>(length >> (8 * i));
        }
        return true;
    }
};

constexpr const char *UNCOMPRESSED = "P_ArchiveKeyframe: Saving uncompressed keyframe";

// The memory the queued text is copied into: chunks of 2 MB (a piece
// larger than that has one of its own size), committed at once on huge
// pages (core/m_committed.h).  A save's text is the most memory the main
// loop fills in one frame: faulted in page by page it would cost the frame
// more than writing the text.  A chunk is kept for the next pieces (of
// this save or a later one) as the last piece copied into it is dropped.
struct Chunk
{
    m_committed_t memory;
    size_t used = 0; // by the main loop's copies
    Chunk() = default;
    ~Chunk() { M_KeepCommitted(&memory); }
    Chunk(const Chunk &) = delete;
    Chunk &operator=(const Chunk &) = delete;
};

constexpr size_t CHUNK_BYTES = M_HUGE_PAGE;

// A chunk of at least n bytes (whole chunks of CHUNK_BYTES), a kept one
// when there is one; bad_alloc when none can be had.
std::shared_ptr<Chunk> NewChunk(size_t n)
{
    auto chunk = std::make_shared<Chunk>();
    if (!M_TakeCommitted(&chunk->memory, (std::max<size_t>(n, 1) + CHUNK_BYTES - 1) / CHUNK_BYTES * CHUNK_BYTES))
    {
        throw std::bad_alloc();
    }
    return chunk;
}

// A piece of a save's text, in the chunk it was copied into; an empty one
// marks where the text starts over, uncompressed.
struct Piece
{
    std::shared_ptr<Chunk> chunk;
    char *text = nullptr;
    size_t size = 0;
};

} // namespace

// A save handed to the writer: the pieces of its text, what it writes,
// and what came of it.  The main loop hands the pieces and ends it; the
// writer takes them.  Shared under the writer's lock but for what each
// side alone touches.
struct save_stream_s
{
    std::string path, folder;
    bool periodic = false;
    bool asked = false;          // a save the player asked for: a quit waits for it
    std::deque<Piece> pieces;    // handed, not yet taken
    bool ended = false;          // the text was handed whole
    bool abandoned = false;      // the main loop gave it up: no file
    bool stopped = false;        // the writer gave it up: more pieces are not taken
    bool quit = false;           // given up for a quit: nothing is told
    int error = 0;
    std::vector<save_note_t> notes;
    size_t ahead = 0;            // bytes of chunks the writer maps before it begins the file
    size_t room = 0;             // the queue's room as the save began
    std::deque<std::shared_ptr<Chunk>> ready; // mapped by the writer, not yet copied into
    // The main loop's own.
    size_t length = 0;           // of the text handed since it started (over)
    bool raw = false;            // the text is being handed again, to be stored uncompressed
    bool restart = false;        // the text passed the compressed form's limit
    int hand_error = 0;          // the text could not be handed whole (told as the write's)
    std::shared_ptr<Chunk> chunk; // the one pieces are copied into
    // A save handed whole: its document and its thinkers' values, which
    // the writer writes the text from and frees, and the bytes they count
    // in the queue (held); no pieces come.
    json_mut_doc_t *doc = nullptr;
    archive_held_t *held = nullptr;
    size_t held_bytes = 0;

    save_stream_s() = default;
    ~save_stream_s()
    {
        JS_FreeDocument(doc);
        P_FreeHeldThinkers(held);
    }
    save_stream_s(const save_stream_s &) = delete;
    save_stream_s &operator=(const save_stream_s &) = delete;
};

namespace
{

using SaveJob = save_stream_t;

// The writer: its thread, the saves handed to it and those it has written
// and not yet told.
struct Writer
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<SaveJob>> waiting;
    bool writing = false;
    size_t queued = 0;           // bytes of the pieces handed and not yet taken
    std::vector<std::unique_ptr<SaveJob>> written;
};

// Made with its thread at the first save; both last as long as the
// program, which waits for the saves under way as it ends.
Writer *writer;

// The save whose text the main loop is handing (begun, not yet ended).
SaveJob *handing;

// Whether a quit gives the save up (on either thread): any quit alike, the
// player's from the menu as a signal or the window's close, and the exit.
bool QuitTakes(const SaveJob *job)
{
    return !job->asked && I_ProgramEnding();
}

// What the writer's thread takes next of a save.
enum class Next
{
    PIECE,
    RESTART, // the text starts over, uncompressed
    END,     // the text is whole
    ABANDON, // the main loop gave it up, or a quit did
};

Next TakePiece(SaveJob *job, Piece *piece)
{
    std::unique_lock<std::mutex> hold(writer->lock);
    for (;;)
    {
        if (job->abandoned || QuitTakes(job))
        {
            job->quit = job->quit || !job->abandoned;
            return Next::ABANDON;
        }
        if (!job->pieces.empty())
        {
            *piece = std::move(job->pieces.front());
            job->pieces.pop_front();
            writer->queued -= piece->size;
            writer->changed.notify_all();
            return piece->size == 0 ? Next::RESTART : Next::PIECE;
        }
        if (job->ended)
        {
            return Next::END;
        }
        writer->changed.wait(hold);
    }
}

// The file's content as it is made: the compressed form, or the text and a
// NUL.  What it gave up for is kept.
struct Output
{
    SaveJob *job;
    bool gave_up_for_restart = false;
    bool abandoned = false;
    size_t taken = 0; // pieces taken
};

int WriteUncompressed(Output *o, m_save_out_t *out)
{
    Piece piece;
    for (;;)
    {
        switch (TakePiece(o->job, &piece))
        {
            case Next::PIECE:
                ++o->taken;
                if (M_SaveFileWrite(out, piece.text, piece.size) != 0)
                {
                    return 0; // the write's error
                }
                break;
            case Next::RESTART:
                if (o->taken > 0)
                {
                    o->gave_up_for_restart = true;
                    return ECANCELED;
                }
                break;
            case Next::END: return M_SaveFileWrite(out, "", 1);
            case Next::ABANDON: o->abandoned = true; return ECANCELED;
        }
    }
}

// The compressed form: the text's length (LE32, written over the first
// four bytes at the end) and its zlib stream at level 1, made as the text
// comes.  Each step gives -1 to go on, else what the file's writing ends
// with.
struct Deflating
{
    Output *o;
    m_save_out_t *out;
    z_stream stream{};
    bool open = false;
    std::vector<byte> buffer = std::vector<byte>(size_t{1} << 16);
    size_t length = 0; // of the text so far

    Deflating(Output *o_, m_save_out_t *out_) : o(o_), out(out_) {}
    ~Deflating()
    {
        if (open)
        {
            deflateEnd(&stream);
        }
    }
    Deflating(const Deflating &) = delete;
    Deflating &operator=(const Deflating &) = delete;

    int Begin()
    {
        if (deflateInit(&stream, 1) != Z_OK)
        {
            o->job->notes.push_back({PRINT_ERROR, CompressionError(Z_MEM_ERROR)});
            o->gave_up_for_restart = true;
            return ECANCELED;
        }
        open = true;
        return M_SaveFileWrite(out, "\0\0\0\0", 4) != 0 ? 0 : -1;
    }
    // Compresses what was given, finishing the stream when asked.
    int Deflate(int flush)
    {
        for (;;)
        {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            const int result = deflate(&stream, flush);
            if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END)
            {
                o->job->notes.push_back({PRINT_ERROR, CompressionError(result)});
                return EIO;
            }
            if (M_SaveFileWrite(out, buffer.data(), buffer.size() - stream.avail_out) != 0)
            {
                return 0;
            }
            if (stream.total_out > save_stream_limit)
            {
                o->job->notes.push_back({PRINT_ERROR, TOO_LARGE});
                return EFBIG;
            }
            if (result == Z_STREAM_END || (flush == Z_NO_FLUSH && stream.avail_in == 0 && stream.avail_out > 0))
            {
                return -1; // done
            }
        }
    }
    int Feed(const char *text, size_t n)
    {
        length += n;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text));
        stream.avail_in = static_cast<uInt>(n);
        return Deflate(Z_NO_FLUSH);
    }
    // The text passed the limit: it is stored as it is.
    int GiveUp()
    {
        o->job->notes.push_back({PRINT_ERROR, TOO_LARGE});
        o->gave_up_for_restart = true;
        return ECANCELED;
    }
    int End()
    {
        if (length == 0)
        {
            return GiveUp(); // no text
        }
        const int result = Deflate(Z_FINISH);
        if (result >= 0)
        {
            return result;
        }
        byte header[4];
        for (int i = 0; i < 4; ++i)
        {
            header[i] = static_cast<byte>(length >> (8 * i));
        }
        return M_SaveFileWriteAt(out, 0, header, sizeof(header));
    }
};

int WriteCompressed(Output *o, m_save_out_t *out)
{
    Deflating deflating(o, out);
    const int begun = deflating.Begin();
    if (begun >= 0)
    {
        return begun;
    }
    Piece piece;
    for (;;)
    {
        switch (TakePiece(o->job, &piece))
        {
            case Next::PIECE:
            {
                const int result = deflating.Feed(piece.text, piece.size);
                if (result >= 0)
                {
                    return result;
                }
                break;
            }
            case Next::RESTART: return deflating.GiveUp();
            case Next::END: return deflating.End();
            case Next::ABANDON: o->abandoned = true; return ECANCELED;
        }
    }
}

// The text of a save whose document the writer holds, written here from
// the document: its pieces, the same the main loop would hand, go to the
// compressed form (deflating) or as they are.  A quit that takes the save
// gives it up between pieces.
struct Formatting
{
    Output *o;
    m_save_out_t *out;
    Deflating *deflating; // null: stored as it is
    int result = -1;      // what stopped the text, when it stopped
};

bool FormatPiece(void *data, const char *text, size_t n)
{
    Formatting *f = static_cast<Formatting *>(data);
    SaveJob *job = f->o->job;
    if (QuitTakes(job))
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        job->quit = true;
        f->o->abandoned = true;
        f->result = ECANCELED;
        return false;
    }
    if (!f->deflating)
    {
        f->result = M_SaveFileWrite(f->out, text, n) != 0 ? 0 : -1;
        return f->result < 0;
    }
    if (f->deflating->length + n > save_stream_limit)
    {
        f->result = f->deflating->GiveUp();
        return false;
    }
    f->result = f->deflating->Feed(text, n);
    return f->result < 0;
}

// Writes the document's text through f: -1 once whole, else the file's end.
int Format(Formatting *f)
{
    if (JS_WriteDocumentTo(f->o->job->doc, FormatPiece, f))
    {
        return -1;
    }
    return f->result >= 0 ? f->result : ENOMEM;
}

int FormatCompressed(Output *o, m_save_out_t *out)
{
    Deflating deflating(o, out);
    int result = deflating.Begin();
    if (result >= 0)
    {
        return result;
    }
    Formatting f{o, out, &deflating};
    result = Format(&f);
    return result >= 0 ? result : deflating.End();
}

int FormatUncompressed(Output *o, m_save_out_t *out)
{
    Formatting f{o, out, nullptr};
    const int result = Format(&f);
    return result >= 0 ? result : M_SaveFileWrite(out, "", 1);
}

// A content's writer for M_SaveFileFrom, which must not be left by an
// exception: memory that runs out gives the file up.
template <int (*Produce)(Output *, m_save_out_t *)>
int Producing(void *data, m_save_out_t *out)
{
    try
    {
        return Produce(static_cast<Output *>(data), out);
    }
    catch (const std::bad_alloc &)
    {
        return ENOMEM;
    }
}

// Maps chunks for the save's text before its file is begun (on the
// writer's thread), as much as the save before it had: the main loop,
// which hands the text meanwhile, takes them and need not fault its memory
// in itself.  The chunks not yet taken and the text queued stay within the
// queue's room.  It stops once the text is handed or the save given up,
// and when memory runs out (the main loop maps its own).
void MapAhead(SaveJob *job)
{
    try
    {
        for (size_t made = 0; made < job->ahead; made += CHUNK_BYTES)
        {
            std::shared_ptr<Chunk> chunk = NewChunk(CHUNK_BYTES);
            std::lock_guard<std::mutex> hold(writer->lock);
            if (job->ended || job->abandoned || QuitTakes(job)
                || writer->queued + (job->ready.size() + 1) * CHUNK_BYTES > job->room)
            {
                return;
            }
            job->ready.push_back(std::move(chunk));
        }
    }
    catch (const std::bad_alloc &)
    {
    }
}

// Writes the save's file (on the writer's thread).
void Write(SaveJob *job)
{
    if (QuitTakes(job))
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        job->quit = true;
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(job->folder, ignored);
    // The text from the document the writer holds, else from the pieces
    // the main loop hands.
    const bool formatted = job->doc != nullptr;
    Output compressed{job};
    int error = M_SaveFileFrom(job->path.c_str(), formatted ? Producing<FormatCompressed> : Producing<WriteCompressed>,
                               &compressed);
    bool abandoned = compressed.abandoned;
    if (compressed.gave_up_for_restart)
    {
        // Stored uncompressed: the pieces that come (the text from its
        // start again, or all of it when none was taken yet), and once more
        // should the text start over in the middle of that file.
        job->notes.push_back({PRINT_WARNING, UNCOMPRESSED});
        bool restarted = true;
        while (restarted)
        {
            Output uncompressed{job};
            error = M_SaveFileFrom(job->path.c_str(),
                                   formatted ? Producing<FormatUncompressed> : Producing<WriteUncompressed>,
                                   &uncompressed);
            restarted = uncompressed.gave_up_for_restart;
            abandoned = uncompressed.abandoned;
        }
    }
    if (abandoned)
    {
        return; // the main loop tells why, or the program ends
    }
    job->error = error;
}

void WriterThread(Writer *w)
{
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;)
    {
        w->changed.wait(hold, [w] { return !w->waiting.empty(); });
        std::unique_ptr<SaveJob> job = std::move(w->waiting.front());
        w->waiting.pop_front();
        w->writing = true;
        hold.unlock();
        MapAhead(job.get());
        try
        {
            Write(job.get());
        }
        catch (const std::bad_alloc &)
        {
            job->error = ENOMEM;
        }
        // What the main loop handed with the save goes with its text; the
        // memory of the values is kept for the next save, which the thread
        // makes ahead with room for the level to grow by an eighth when
        // it is short: the main loop takes it filled in.
        JS_FreeDocument(job->doc);
        job->doc = nullptr;
        P_FreeHeldThinkers(job->held);
        job->held = nullptr;
        if (job->held_bytes > 0 && !QuitTakes(job.get()))
        {
            M_MakeCommittedAhead(job->held_bytes + job->held_bytes / 8);
        }
        hold.lock();
        w->queued -= job->held_bytes;
        job->held_bytes = 0;
        // The main loop ends its part before the save goes: it may still be
        // handing pieces the writer no longer takes.
        job->stopped = true;
        w->changed.notify_all();
        w->changed.wait(hold, [&] { return job->ended || job->abandoned; });
        for (const Piece &piece : job->pieces)
        {
            w->queued -= piece.size;
        }
        job->pieces.clear();
        job->ready.clear();
        if (job->error == 0)
        {
            job->error = job->hand_error;
        }
        if (!job->quit && (!job->abandoned || job->error != 0))
        {
            w->written.push_back(std::move(job));
        }
        job.reset();
        w->writing = false;
        w->changed.notify_all();
    }
}

// Waits, on the main loop, until done() holds; the test hook hears of a
// wait that has to wait.
template <typename Done>
void WaitUntil(std::unique_lock<std::mutex> &hold, Done done)
{
    if (done())
    {
        return;
    }
    if (save_wait_begins)
    {
        hold.unlock();
        save_wait_begins();
        hold.lock();
    }
    writer->changed.wait(hold, done);
}

// The bytes of text the queue holds before the main loop waits (on the
// main loop, which alone changes the arena): what the thing arena leaves
// of the memory it shares with the queue, and at least save_queue_bytes.
// The arena's part is what it has handed out (its blocks in play and
// those freed for the next of their size), the pages it has touched: the
// rest of what it has committed ahead, which it commits in ever larger
// steps, holds nothing and takes no memory.
size_t QueueRoom()
{
    const size_t used = thinkers_arena ? static_cast<size_t>(thinkers_arena->cursor - thinkers_arena->base) : 0;
    return std::max(save_queue_bytes, save_queue_shared > used ? save_queue_shared - used : 0);
}

// Tells a save that failed (on the main loop): the console's line with the
// error and the player's message.
void TellFailedWrite(const char *path, int error)
{
    I_Printf(PRINT_ERROR, "Couldn't write file %s: %s", path, strerror(error));
    varkprintf(&players[displayplayer], 0, "%s", "Could not save game");
}

// The length of the last text handed whole (on the main loop).
size_t last_text = 0;

// A chunk with room for n bytes for the save's pieces (on the main loop):
// one the writer mapped ahead, else one mapped now.
std::shared_ptr<Chunk> TakeChunk(SaveJob *job, size_t n)
{
    if (n <= CHUNK_BYTES)
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        if (!job->ready.empty())
        {
            std::shared_ptr<Chunk> chunk = std::move(job->ready.front());
            job->ready.pop_front();
            return chunk;
        }
    }
    return NewChunk(n);
}

// Hands a piece of the text (on the main loop): false once the save is
// given up or the text must start over.
bool HandPiece(void *data, const char *text, size_t n)
{
    SaveJob *job = static_cast<SaveJob *>(data);
    // A quit answered here unwinds past the save, which is then abandoned.
    I_QuitStep();
    if (!job->raw && job->length + n > save_stream_limit)
    {
        job->restart = true;
        return false;
    }
    job->length += n;
    if (!job->chunk || job->chunk->memory.size - job->chunk->used < n)
    {
        job->chunk = TakeChunk(job, n);
    }
    Piece piece{job->chunk, job->chunk->memory.data + job->chunk->used, n};
    memcpy(piece.text, text, n);
    job->chunk->used += n;
    const size_t bound = QueueRoom();
    std::unique_lock<std::mutex> hold(writer->lock);
    // Room for the piece, unless none is queued (a piece larger than the
    // room goes alone).  The writer takes pieces until a quit gives the
    // save up, which it then tells.
    const auto room = [&] { return job->stopped || writer->queued == 0 || writer->queued + n <= bound; };
    if (!room())
    {
        if (save_wait_begins)
        {
            hold.unlock();
            save_wait_begins();
            hold.lock();
        }
        // A quit's flag wakes nothing: it is looked at every few ms.
        while (!QuitTakes(job) && !writer->changed.wait_for(hold, std::chrono::milliseconds(10), room))
        {
        }
    }
    if (QuitTakes(job))
    {
        hold.unlock();
        I_QuitStep();
        return false;
    }
    if (job->stopped)
    {
        return false;
    }
    writer->queued += n;
    job->pieces.push_back(std::move(piece));
    writer->changed.notify_all();
    return true;
}

// Hands the mark where the text starts over, uncompressed.
void HandRestart(SaveJob *job)
{
    std::lock_guard<std::mutex> hold(writer->lock);
    job->pieces.emplace_back();
    job->raw = true;
    job->length = 0;
    writer->changed.notify_all();
}

} // namespace

byte *G_SaveImage(const char *text, size_t length, size_t *image_length)
{
    std::vector<Note> notes;
    {
        Compressor compressor(&notes);
        if (compressor.Feed(text, length) && compressor.Finish())
        {
            byte *image = static_cast<byte *>(malloc(compressor.image.size()));
            if (image)
            {
                memcpy(image, compressor.image.data(), compressor.image.size());
                *image_length = compressor.image.size();
                return image;
            }
        }
    }
    for (const Note &note : notes)
    {
        I_Printf(note.level, "%s", note.text.c_str());
    }
    I_Printf(PRINT_WARNING, "%s", UNCOMPRESSED);
    byte *image = static_cast<byte *>(malloc(length + 1));
    if (!image)
    {
        I_Error("G_SaveImage: out of memory");
    }
    memcpy(image, text, length);
    image[length] = 0;
    *image_length = length + 1;
    return image;
}

void G_WaitForSaveRoom(void)
{
    if (!writer)
    {
        return;
    }
    std::unique_lock<std::mutex> hold(writer->lock);
    WaitUntil(hold, [] { return writer->waiting.empty(); });
}

namespace
{

// A save to be written, not yet handed to the writer (made with its thread
// at the first save).  Null when the system refuses the writer's thread or
// the save's memory: the save is told failed as a failed write is, the
// slot keeps its file, and the next save tries to make the thread again.
std::unique_ptr<SaveJob> NewSave(const char *path, const char *folder, bool periodic, bool asked)
{
    int error = 0;
    try
    {
        if (!writer)
        {
            writer = new Writer;
            std::thread thread;
            error = I_StartThread(&thread, [w = writer] { WriterThread(w); });
            if (error == 0)
            {
                thread.detach();
            }
            else
            {
                delete writer;
                writer = nullptr;
            }
        }
        if (error == 0)
        {
            {
                // Room for the writer to list this save and every one
                // before it as written, which it does on its own thread
                // where memory that runs out could not be told.
                std::lock_guard<std::mutex> hold(writer->lock);
                writer->written.reserve(writer->written.size() + writer->waiting.size() + 2);
            }
            auto job = std::make_unique<SaveJob>();
            job->path = path;
            job->folder = folder;
            job->periodic = periodic;
            job->asked = asked;
            job->room = QueueRoom();
            return job;
        }
    }
    catch (const std::bad_alloc &)
    {
        error = ENOMEM;
    }
    TellFailedWrite(path, error);
    return nullptr;
}

} // namespace

save_stream_t *G_BeginSave(const char *path, const char *folder, bool periodic, bool asked)
{
    std::unique_ptr<SaveJob> job = NewSave(path, folder, periodic, asked);
    if (!job)
    {
        return nullptr;
    }
    job->ahead = std::min(last_text, job->room);
    SaveJob *save = job.get();
    handing = save;
    std::unique_lock<std::mutex> hold(writer->lock);
    writer->waiting.push_back(std::move(job));
    writer->changed.notify_all();
    return save;
}

size_t G_SaveRoom(void)
{
    const size_t room = QueueRoom();
    // The memory kept for the saves (core/m_committed.h) holds no more than
    // the queue may: what passes it, the arena having grown, goes back.
    M_BoundKeptCommitted(room);
    if (!writer)
    {
        return room;
    }
    std::lock_guard<std::mutex> hold(writer->lock);
    return room > writer->queued ? room - writer->queued : 0;
}

void G_SaveWhole(const char *path, const char *folder, bool periodic, bool asked, json_mut_doc_t *doc,
                 archive_held_t *held, size_t held_bytes)
{
    std::unique_ptr<SaveJob> job = NewSave(path, folder, periodic, asked);
    if (!job)
    {
        JS_FreeDocument(doc);
        P_FreeHeldThinkers(held);
        return;
    }
    job->doc = doc;
    job->held = held;
    job->held_bytes = held_bytes;
    job->ended = true;
    std::lock_guard<std::mutex> hold(writer->lock);
    writer->waiting.push_back(std::move(job));
    writer->queued += held_bytes;
    writer->changed.notify_all();
}

bool G_SaveDocument(save_stream_t *save, const json_mut_doc_t *doc)
{
    if (JS_WriteDocumentTo(doc, HandPiece, save))
    {
        return true;
    }
    if (save->restart)
    {
        save->restart = false;
        HandRestart(save);
        if (JS_WriteDocumentTo(doc, HandPiece, save))
        {
            return true;
        }
    }
    // Given up by the writer (which tells why) or by a quit; else the
    // memory ran out.
    std::lock_guard<std::mutex> hold(writer->lock);
    if (!save->stopped && !QuitTakes(save))
    {
        save->hand_error = ENOMEM;
    }
    return false;
}

void G_EndSave(save_stream_t *save, bool whole)
{
    if (handing == save)
    {
        handing = nullptr;
    }
    std::lock_guard<std::mutex> hold(writer->lock);
    if (whole && save->hand_error == 0)
    {
        last_text = save->length;
        save->ended = true;
    }
    else
    {
        save->abandoned = true;
    }
    writer->changed.notify_all();
}

void G_ReportSaves(void)
{
    if (!writer)
    {
        return;
    }
    std::vector<std::unique_ptr<SaveJob>> told;
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        told.swap(writer->written);
    }
    for (const std::unique_ptr<SaveJob> &job : told)
    {
        for (const Note &note : job->notes)
        {
            I_Printf(note.level, "%s", note.text.c_str());
        }
        if (job->error != 0)
        {
            TellFailedWrite(job->path.c_str(), job->error);
        }
        else if (show_save_messages && !job->periodic)
        {
            varkprintf(&players[displayplayer], 0, "%s", DEH_String("game saved."));
        }
    }
}

void G_WaitForSaves(void)
{
    if (!writer)
    {
        return;
    }
    // The wait runs on the main loop, which makes the text: a save whose
    // text is still being handed has its maker stopped below this (a
    // fatal error in the middle of it, whose exit waits here), and can
    // never be whole.  It is given up, and the slot keeps its earlier file.
    if (handing)
    {
        G_EndSave(handing, false);
    }
    {
        std::unique_lock<std::mutex> hold(writer->lock);
        WaitUntil(hold, [] { return writer->waiting.empty() && !writer->writing; });
    }
    G_ReportSaves();
}
