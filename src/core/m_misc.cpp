// Strings, paths and files, the user's data directory and the emulated DOS
// memory contents.

#include "core/m_misc.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_hold.h"
#include "core/z_zone.h"

// ---------------------------------------------------------------------------
// Strings

char *M_StringDuplicate(const char *text)
{
    size_t len = strlen(text);
    char *copy = static_cast<char *>(malloc(len + 1));
    if (!copy)
    {
        I_Error("Failed to duplicate string (length %ld)\n", static_cast<long>(len));
    }
    memcpy(copy, text, len + 1);
    return copy;
}

char *M_StringJoinInternal(const char *const *list, size_t count)
{
    size_t total = 1;
    for (size_t i = 0; i < count; ++i)
    {
        if (!list[i])
        {
            I_Error("%d argument is NULL", static_cast<int>(i + 1));
        }
        total += strlen(list[i]);
    }

    char *result = static_cast<char *>(malloc(total));
    if (!result)
    {
        I_ErrorRefused("Failed to allocate new string");
    }

    char *out = result;
    for (size_t i = 0; i < count; ++i)
    {
        size_t len = strlen(list[i]);
        memcpy(out, list[i], len);
        out += len;
    }
    *out = '\0';
    return result;
}

static bool IsWordBoundary(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return isspace(u) || ispunct(u);
}

char *M_StringReplaceEx(const char *text, const char *pattern, const char *replacement, bool whole_words)
{
    size_t pattern_len = strlen(pattern);
    if (pattern_len == 0)
    {
        // Nothing can be matched; hand back a copy.
        return M_StringDuplicate(text);
    }

    std::string result;
    const char *p = text;
    while (*p)
    {
        if (strncasecmp(p, pattern, pattern_len) == 0)
        {
            bool replace = true;
            if (whole_words)
            {
                bool before_ok = p == text || IsWordBoundary(p[-1]);
                bool after_ok = p[pattern_len] == '\0' || IsWordBoundary(p[pattern_len]);
                replace = before_ok && after_ok;
            }
            if (replace)
            {
                result += replacement;
                p += pattern_len;
                continue;
            }
        }
        result += *p++;
    }

    char *copy = static_cast<char *>(malloc(result.size() + 1));
    if (!copy)
    {
        I_ErrorRefused("Failed to allocate new string");
    }
    memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

int M_snprintf(char *buffer, size_t size, const char *format, ...)
{
    if (size == 0)
    {
        return 0;
    }

    va_list args;
    va_start(args, format);
    int result = vsnprintf(buffer, size, format, args);
    va_end(args);

    if (result < 0 || static_cast<size_t>(result) >= size)
    {
        buffer[size - 1] = '\0';
        return size - 1 > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size - 1);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Paths and files

const char *M_BaseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

char *M_BaseName(char *path)
{
    char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

char *M_DirName(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
    {
        return M_StringDuplicate(".");
    }
    std::string dir(path, static_cast<size_t>(slash - path));
    return M_StringDuplicate(dir.c_str());
}

char *AddDefaultExtension(const char *path, const char *extension)
{
    if (strchr(M_BaseName(path), '.'))
    {
        return M_StringDuplicate(path);
    }
    return M_StringJoin(path, extension);
}

// Exists and is not a directory.
static bool IsFile(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

static void LowerAscii(char *s)
{
    for (; *s; ++s)
    {
        if (*s >= 'A' && *s <= 'Z')
        {
            *s = static_cast<char>(*s - 'A' + 'a');
        }
    }
}

static void UpperAscii(char *s)
{
    for (; *s; ++s)
    {
        if (*s >= 'a' && *s <= 'z')
        {
            *s = static_cast<char>(*s - 'a' + 'A');
        }
    }
}

char *M_FileCaseExists(const char *path)
{
    char *copy = M_StringDuplicate(path);
    char *filename = M_BaseName(copy);

    // 1: as given
    if (IsFile(copy))
    {
        return copy;
    }

    // 2: lower case
    LowerAscii(filename);
    if (IsFile(copy))
    {
        return copy;
    }

    // 3: upper case
    UpperAscii(filename);
    if (IsFile(copy))
    {
        return copy;
    }

    // 4: upper case with a lower-case extension
    char *dot = strrchr(copy, '.');
    if (dot && dot > filename)
    {
        LowerAscii(dot + 1);
        if (IsFile(copy))
        {
            return copy;
        }
    }

    // 5: first letter upper case, the rest lower case
    if (strlen(filename) > 1)
    {
        LowerAscii(filename + 1);
        if (IsFile(copy))
        {
            return copy;
        }
    }

    free(copy);
    return nullptr;
}

int64_t M_FileLength(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
    {
        I_Error("SDL_GetPathInfo: %s", strerror(errno));
    }
    return static_cast<int64_t>(st.st_size);
}

FILE *M_OpenRegularFile(const char *path, bool *not_regular)
{
    if (not_regular)
    {
        *not_regular = false;
    }
    // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; the
    // descriptor is checked before anything is read from it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        const int error = errno;
        if (not_regular)
        {
            *not_regular = true;
        }
        close(fd);
        errno = error ? error : EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
    {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    FILE *file = fdopen(fd, "rb");
    if (!file)
    {
        close(fd);
    }
    return file;
}

int M_ReadFile(const char *path, byte **buffer)
{
    FILE *file = M_OpenRegularFile(path, nullptr);
    if (!file)
    {
        I_Error("Couldn't read file %s", path);
    }

    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > INT_MAX)
    {
        fclose(file);
        I_Error("Couldn't read file %s", path);
    }

    size_t length = static_cast<size_t>(st.st_size);
    byte *data = nullptr;
    if (length > 0)
    {
        data = static_cast<byte *>(Z_Malloc(length, TAG_STATIC, nullptr));
        // In pieces: the file may be a save of a level of a great many
        // things, hundreds of megabytes, and a quit signalled is answered
        // between two.
        constexpr size_t PIECE = size_t{32} << 20;
        for (size_t done = 0; done < length;)
        {
            try
            {
                I_QuitStep();
            }
            catch (...)
            {
                // The quit unwinds past a read that leaves nothing open.
                fclose(file);
                Z_Free(data);
                throw;
            }
            const size_t piece = length - done < PIECE ? length - done : PIECE;
            if (fread(data + done, 1, piece, file) != piece)
            {
                fclose(file);
                Z_Free(data);
                I_Error("Couldn't read file %s", path);
            }
            done += piece;
        }
    }

    fclose(file);
    *buffer = data;
    return static_cast<int>(length);
}

const char *M_DataDir(void)
{
    static char *data_dir = nullptr;
    if (data_dir)
    {
        return data_dir;
    }

    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
    {
        data_dir = M_StringDuplicate(xdg);
        return data_dir;
    }

    const char *home = getenv("HOME");
    if (!home || !*home)
    {
        const struct passwd *pw = getpwuid(getuid());
        home = (pw && pw->pw_dir) ? pw->pw_dir : "";
    }
    data_dir = M_StringJoin(home, "/.local/share");
    return data_dir;
}

// ---------------------------------------------------------------------------
// Emulated DOS memory, read by the vanilla overflow emulation.

static constexpr int DOS_MEM_DUMP_SIZE = 10;

static const unsigned char mem_dump_dos622[DOS_MEM_DUMP_SIZE] = {0x57, 0x92, 0x19, 0x00, 0xF4,
                                                                 0x06, 0x70, 0x00, 0x16, 0x00};
static const unsigned char mem_dump_win98[DOS_MEM_DUMP_SIZE] = {0x9E, 0x0F, 0xC9, 0x00, 0x65,
                                                                0x04, 0x70, 0x00, 0x16, 0x00};
static const unsigned char mem_dump_dosbox[DOS_MEM_DUMP_SIZE] = {0x00, 0x00, 0x00, 0xF1, 0x00,
                                                                 0x00, 0x00, 0x00, 0x07, 0x00};
static unsigned char mem_dump_custom[DOS_MEM_DUMP_SIZE];

static const unsigned char *dos_mem_dump = mem_dump_dos622;

// A byte of the dump: hexadecimal with 0x, octal with a leading 0, else
// decimal, held to what a byte holds signed or unsigned (its low 8 bits are
// kept).  False for no number and one past 64 bits (after the line).
static bool ReadDumpValue(const char *option, const char *text, int *value)
{
    const number_read_t read = M_ReadInteger(text, 0);
    if (read.status == NUMBER_PAST_64)
    {
        M_RefuseInteger("command line", option, read.written, read.status, "the game does not start");
    }
    if (read.status != NUMBER_READ)
    {
        return false;
    }
    *value = static_cast<int>(M_HoldInteger("command line", option, read.written, read.value, -128, 255));
    return true;
}

static void SelectMemoryDump(void)
{
    int p = M_CheckParmWithArgs("-setmem", 1);
    if (!p)
    {
        return;
    }

    const char *choice = myargv[p + 1];
    if (strcasecmp(choice, "dos622") == 0)
    {
        dos_mem_dump = mem_dump_dos622;
    }
    else if (strcasecmp(choice, "dos71") == 0)
    {
        dos_mem_dump = mem_dump_win98;
    }
    else if (strcasecmp(choice, "dosbox") == 0)
    {
        dos_mem_dump = mem_dump_dosbox;
    }
    else
    {
        for (int k = 0; k < DOS_MEM_DUMP_SIZE / 2 && p + 1 + k < myargc && myargv[p + 1 + k][0] != '-'; ++k)
        {
            int value;
            if (!ReadDumpValue(myargv[p], myargv[p + 1 + k], &value))
            {
                I_Error("Invalid parameter '%s' for -setmem, valid values are dos622, dos71, dosbox or memory "
                        "dump (up to 10 bytes).",
                        myargv[p + 1 + k]);
            }
            mem_dump_custom[2 * k] = static_cast<unsigned char>(value);
        }
        dos_mem_dump = mem_dump_custom;
    }
}

void I_GetMemoryValue(unsigned int offset, void *value, int size)
{
    static bool firsttime = true;
    if (firsttime)
    {
        firsttime = false;
        SelectMemoryDump();
    }

    if (size != 2 && size != 4)
    {
        return;
    }

    uint32_t result = 0;
    for (int i = 0; i < size; ++i)
    {
        uint64_t pos = static_cast<uint64_t>(offset) + static_cast<unsigned>(i);
        uint32_t b = pos < DOS_MEM_DUMP_SIZE ? dos_mem_dump[pos] : 0;
        result |= b << (8 * i);
    }

    if (size == 2)
    {
        uint16_t v = static_cast<uint16_t>(result);
        memcpy(value, &v, sizeof(v));
    }
    else
    {
        memcpy(value, &result, sizeof(result));
    }
}
