// Whole-file saves that never leave a half-written file behind: the data
// goes to a temporary file beside the target, reaches the disk, and only
// then replaces the target by a rename.  A failure at any step removes the
// temporary file and leaves the earlier file as it was.  Used for saved
// games and every other file the program writes in one piece.
//
// A temporary file is named "<target>.tmp<pid>-<n>" (the writing process
// and its count of writes, in decimal without leading zeros) and is held
// by an advisory lock (flock) from its creation until it has been renamed
// or removed.  A name found taken (by anything the sweep keeps: a folder,
// a pipe, a link, a file another write holds) is left alone and the next
// count is tried, up to a bound; only when no name can be made does the
// write fail (EEXIST).  A program killed in the middle of a write leaves its
// temporary file behind; the next write of the same file removes it, and
// nothing else: only a name exactly as a write of that file makes it, that
// no one holds locked, whose process is gone or is the one sweeping (an
// earlier process that had the same number).  Other files of the folder,
// whatever their names, are the user's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The file a save replaces: a symbolic link is followed to its target, so
// that the link stays a link and its target receives the change.
std::string M_SaveTarget(const char *path);

// Writes length bytes as the whole new content of path (through a symbolic
// link to its target).  Returns 0, or the errno of the step that failed.
int M_SaveFile(const char *path, const void *data, size_t length);
// M_SaveFile that also tells a caller who may write the file in place
// instead whether the target refuses to be replaced: *unreplaceable is set
// when the save failed as the system refused a temporary file beside the
// target (a folder or file system that refuses new files, a name too long
// to be given a temporary name, every name taken) or refused the rename
// over it (a file mounted on its own, a file of another owner in a shared
// folder with the sticky bit), and cleared otherwise: a full or failing
// file system (no room, a quota, an I/O error, no descriptor left) is no
// refusal, and writing in place there could only cut the file.  The
// target is untouched and no temporary file is left either way.
int M_SaveFileTelling(const char *path, const void *data, size_t length, bool *unreplaceable);

// Writes length bytes over path's content in place (through a symbolic
// link to its target), for a file that cannot be replaced: the room for
// the whole new content is reserved on the open file before its first
// byte changes, then the content is written and the length set.  Where
// the room cannot be had the file is left whole and unchanged.  Returns
// 0, or the errno of the step that failed, with *unchanged set when the
// failure came before the file was changed.
int M_WriteInPlace(const char *path, const void *data, size_t length, bool *unchanged);

// The same for a content made in pieces: produce(data, out) hands them to
// M_SaveFileWrite in order and returns 0, or an errno to give up (the file
// is then left as it was, and that is the result).
typedef struct m_save_out_s m_save_out_t;
int M_SaveFileFrom(const char *path, int (*produce)(void *data, m_save_out_t *out), void *data);
// Appends a piece to the file being saved: 0, or the errno of the first
// write that failed (every later piece is dropped and gives it again).
int M_SaveFileWrite(m_save_out_t *out, const void *bytes, size_t length);
// Writes bytes over the file's content at offset (a header whose value is
// known only once the rest is written); later pieces are appended at the
// end again.  0, or the errno as M_SaveFileWrite gives it.
int M_SaveFileWriteAt(m_save_out_t *out, uint64_t offset, const void *bytes, size_t length);

// A temporary file's name for a write of path that cannot go through
// M_SaveFile (a fatal signal's handler, which may only make system calls):
// the name, beside the target, that a write of this process would give
// it, its count taken, so that no other write of the process takes it and
// a leftover of a killed program is swept as any other; a name found taken
// now is passed over for the next.  The writer
// creates it exclusively (O_EXCL, never through a link) and renames it
// over M_SaveTarget(path), or removes it.
std::string M_TemporaryNameFor(const char *path);

// Removes the temporary files that killed writes of path left (beside the
// target of a symbolic link, named after it): regular files named exactly
// as a write of that file names its temporary file, with a process number
// no larger than the system's largest, that no write holds and whose
// process is not running, or is this one.  Every write of a file does this
// first.  Returns how many it removed; a folder it cannot list removes
// none.
int M_RemoveLeftTemporaries(const char *path);

// The write call M_SaveFile uses; tests point it at a failing one (a full
// disk) and put it back.
extern ssize_t (*m_save_write)(int fd, const void *data, size_t length);
// The call that creates a temporary file (new, exclusive, for writing):
// a descriptor, or -1 with errno set.  Tests point it at one that fails
// (a folder that refuses new files) or that puts something in the way of
// a name first, and put it back.
extern int (*m_save_create)(const char *path);
// The rename of a written temporary file over its target: 0, or -1 with
// errno set.  Tests point it at one that refuses (a shared folder's
// sticky bit) and put it back.
extern int (*m_save_rename)(const char *from, const char *to);
// The reservation of room for a write in place of length bytes on an
// open regular file: 0, or the errno (no room, a quota).  It may have
// lengthened the file when it fails; the writer puts the length back.
// Tests point it at one that fails (a full file system) and put it back.
extern int (*m_save_reserve)(int fd, uint64_t length);
