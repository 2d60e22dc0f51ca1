// Writing saved games in the background.  The main loop builds a save's
// document (the game's state at that tic) and hands it over whole; a thread
// of the writer's own writes its text, compresses it into the file image
// and writes and syncs the file through a temporary file and a rename,
// while the game goes on.  The thread reads only the document and the path
// it was given, which nothing else touches once handed over, and prints
// nothing: what it has to say is kept with the save and told on the main
// loop, which alone shows messages.  A save is told written ("game saved.")
// only once its file is whole on disk, and a failed write is told as one
// made on the main loop would be.  Before each save the temporary files
// that killed saves of the same file left are removed (never one a running
// write holds, nor any other file of the folder).  Saves are written one at a time in the order asked
// for, so two never write one file at once and the last asked for is the
// one a slot keeps; at most one waits behind the one being written, so that
// no more than two documents are held.  A load, the load and save menus'
// listing of the slots, and the program's end wait for the saves under way.
//
// The image is the compressed form of the text when it can be made (the
// text's length and its zlib stream at level 1), else the text and a NUL.
// The text is compressed in pieces as it is written, never held whole: a
// text longer than the compressed form allows is written to the file
// uncompressed, in pieces again.
#include "saves/g_save.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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
#include "core/i_system.h"
#include "core/m_filesave.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"

void (*save_wait_begins)(void);
size_t save_stream_limit = 0x0FFFFFFF;

namespace
{

// A line to print once the save is told.
struct Note
{
    print_level_t level;
    std::string text;
};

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
        notes->push_back({PRINT_ERROR, std::string("P_ArchiveKeyframe: Compression error (") + zError(result) + ")"});
        failed = true;
    }
    void TooLarge()
    {
        notes->push_back({PRINT_ERROR, "P_ArchiveKeyframe: Stream too large"});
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

// A save handed to the writer: what it writes, and what came of it.
struct SaveJob
{
    json_mut_doc_t *doc;
    std::string path, folder;
    bool periodic;
    int error = 0;
    std::vector<Note> notes;
};

// The text and a NUL, as the file's content.
int WriteUncompressed(void *job, m_save_out_t *out)
{
    struct Pass
    {
        m_save_out_t *out;
        static bool Sink(void *pass, const char *text, size_t n)
        {
            return M_SaveFileWrite(static_cast<Pass *>(pass)->out, text, n) == 0;
        }
    } pass{out};
    if (!JS_WriteDocumentTo(static_cast<SaveJob *>(job)->doc, Pass::Sink, &pass))
    {
        // A write that failed, or else the memory ran out.
        const int error = M_SaveFileWrite(out, "", 0);
        return error ? error : ENOMEM;
    }
    return M_SaveFileWrite(out, "", 1);
}

// Writes the save's file (on the writer's thread).
void Write(SaveJob *job)
{
    std::error_code ignored;
    std::filesystem::create_directories(job->folder, ignored);
    // What a save of this file left when its program was killed while
    // writing it.
    M_RemoveLeftTemporaries(job->path.c_str());
    Compressor compressor(&job->notes);
    const bool written = !compressor.failed && JS_WriteDocumentTo(job->doc, Compressor::Sink, &compressor);
    if (written && compressor.Finish())
    {
        job->error = M_SaveFile(job->path.c_str(), compressor.image.data(), compressor.image.size());
        return;
    }
    if (!written && !compressor.failed)
    {
        job->error = ENOMEM;   // the text could not be written
        return;
    }
    std::vector<byte>().swap(compressor.image);
    job->notes.push_back({PRINT_WARNING, UNCOMPRESSED});
    job->error = M_SaveFileFrom(job->path.c_str(), WriteUncompressed, job);
}

// The writer: its thread, the saves handed to it and those it has written
// and not yet told.
struct Writer
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<SaveJob>> waiting;
    bool writing = false;
    std::vector<std::unique_ptr<SaveJob>> written;
};

// Made with its thread at the first save; both last as long as the
// program, which waits for the saves under way as it ends.
Writer *writer;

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
        try
        {
            Write(job.get());
        }
        catch (const std::bad_alloc &)
        {
            job->error = ENOMEM;
        }
        JS_FreeDocument(job->doc);
        job->doc = nullptr;
        hold.lock();
        w->written.push_back(std::move(job));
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

void G_WriteSaveLater(json_mut_doc_t *doc, const char *path, const char *folder, bool periodic)
{
    if (!writer)
    {
        writer = new Writer;
        std::thread(WriterThread, writer).detach();
    }
    auto job = std::make_unique<SaveJob>();
    job->doc = doc;
    job->path = path;
    job->folder = folder;
    job->periodic = periodic;
    std::unique_lock<std::mutex> hold(writer->lock);
    writer->waiting.push_back(std::move(job));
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
            I_Printf(PRINT_ERROR, "Couldn't write file %s: %s", job->path.c_str(), strerror(job->error));
            varkprintf(&players[displayplayer], 0, "%s", "Could not save game");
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
    {
        std::unique_lock<std::mutex> hold(writer->lock);
        WaitUntil(hold, [] { return writer->waiting.empty() && !writer->writing; });
    }
    G_ReportSaves();
}
