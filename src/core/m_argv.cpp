// Command-line look-up, the start-up check of the known options, and the
// text form of response files (see m_argv.h).  The reader and the writer
// of that form live side by side so that what the launcher writes is what
// the game program reads.

#include "core/m_argv.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_hold.h"

// Options that take no parameter.
static const char *const params[] = {
    "-devparm", "-help", "-nomusic", "-nosfx", "-nosound", "-quiet", "-verbose", "-version",
    "-beta", "-coop_spawns", "-dog", "-fast", "-nm", "-nomo", "-nomonsters", "-pistolstart",
    "-respawn", "-uv", "-1", "-2", "-3", "-fullscreen", "-noblit", "-nodraw",
    "-nograbmouse", "-nouncapped", "-uncapped", "-window", "-altdeath", "-autojoin", "-avg",
    "-deathmatch", "-dedicated", "-dm3", "-left", "-oldsync", "-privateserver", "-right",
    "-server", "-solo-net", "-blockmap", "-bsp", "-force_old_orbisk_nodes", "-noautoload",
    "-nocheats", "-nodeh", "-nomapinfo", "-nooptions", "-reject_pad_with_ff", "-tranmap",
    "-levelstat", "-longtics", "-shorttics", "-tas", "-nogui", "-cdrom",
    // Read by the video start-up and by the network game set-up.
    "-grabmouse", "-borderless", "-drone",
};

// Options that take parameters.
static const char *const params_with_args[] = {
    "-config", "-file", "-iwad", "-save", "-shotdir", "-dogs", "-episode", "-loadgame",
    "-skill", "-speed", "-turbo", "-warp", "-connect", "-dup", "-extratics", "-frags",
    "-nodes", "-port", "-servername", "-timer", "-deh", "-dumptranmap", "-fastdemo",
    "-maxdemo", "-playdemo", "-record", "-recordfrom", "-recordfromto", "-skipsec",
    "-timedemo", "-cl", "-complevel", "-gameversion", "-setmem", "-spechit", "-statdump",
    // The start-up's other spelling of -warp, and the network debug log.
    "-wart", "-netlog",
};

// Read by the start-up before the check: -setup starts the launcher in the
// game's place, and the other spellings of -help and -version end it.
static const char *const early_params[] = {
    "-setup", "--help", "--version",
};

std::span<const char *const> M_OptionsWithoutParameters(void)
{
    return params;
}

std::span<const char *const> M_OptionsWithParameters(void)
{
    return params_with_args;
}

std::span<const char *const> M_OptionsReadBeforeTheCheck(void)
{
    return early_params;
}

int M_CheckParmWithArgs(const char *name, int num_args)
{
    if (num_args < 0)
    {
        num_args = 0;
    }
    for (int i = 1; i < myargc - num_args; ++i)
    {
        if (myargv[i] && strcasecmp(name, myargv[i]) == 0)
        {
            return i;
        }
    }
    return 0;
}

int M_CheckParm(const char *name)
{
    return M_CheckParmWithArgs(name, 0);
}

bool M_ParmExists(const char *name)
{
    return M_CheckParm(name) != 0;
}

// Every numeric parameter is told about as the command line's: the option
// names it.
static constexpr const char *COMMAND_LINE = "command line";

static const char *OptionAt(int index)
{
    return (index >= 0 && index < myargc) ? myargv[index] : "";
}

// The parameter at index + offset read at 64 bits (leading blanks, a sign
// and the digits of base 10; anything after the digits is ignored), or
// fatal when there is none.
static number_read_t ReadParameter(int index, int offset)
{
    const long arg = static_cast<long>(index) + offset;
    if (arg < 0 || arg >= myargc)
    {
        I_Error("No parameter for '%s'.", OptionAt(index));
    }
    return M_ReadInteger(myargv[arg], 10);
}

int ArgToIntIn(int index, int offset, int low, int high)
{
    const number_read_t read = ReadParameter(index, offset);
    const char *text = myargv[index + offset];
    if (read.status != NUMBER_READ)
    {
        if (read.status == NUMBER_PAST_64)
        {
            M_RefuseInteger(COMMAND_LINE, OptionAt(index), read.written, read.status, "the game does not start");
        }
        I_Error("Invalid parameter '%s' for %s, must be a number.", text, OptionAt(index));
    }
    return static_cast<int>(M_HoldInteger(COMMAND_LINE, OptionAt(index), read.written, read.value, low, high));
}

int ArgToInt(int index, int offset)
{
    return ArgToIntIn(index, offset, INT_MIN, INT_MAX);
}

int M_ArgIntegerOr(int index, int offset, int low, int high, int fallback, bool tell)
{
    const number_read_t read = ReadParameter(index, offset);
    if (!tell)
    {
        return read.status == NUMBER_READ ? static_cast<int>(std::clamp<int64_t>(read.value, low, high)) : fallback;
    }
    if (read.status != NUMBER_READ)
    {
        const std::string_view written =
            read.status == NUMBER_NONE ? std::string_view(myargv[index + offset]) : read.written;
        M_RefuseInteger(COMMAND_LINE, OptionAt(index), written, read.status,
                        "the option is ignored");
        return fallback;
    }
    return static_cast<int>(M_HoldInteger(COMMAND_LINE, OptionAt(index), read.written, read.value, low, high));
}

int M_ParmArgToInt(int index)
{
    return ArgToInt(index, 1);
}

static bool IsIn(const char *arg, const char *const *table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (strcasecmp(arg, table[i]) == 0)
        {
            return true;
        }
    }
    return false;
}

static bool Is(const char *arg, const char *name)
{
    return strcasecmp(arg, name) == 0;
}

static bool IsOption(int i)
{
    return myargv[i][0] == '-';
}

static bool ReadsAsSeconds(const char *text)
{
    float minutes, seconds;
    return sscanf(text, "%f:%f", &minutes, &seconds) == 2 || sscanf(text, "%f", &seconds) == 1;
}

void M_CheckCommandLine(void)
{
    int i = 1;
    while (i < myargc)
    {
        const char *arg = myargv[i];

        // Response files are expanded later.
        if (arg[0] == '@')
        {
            ++i;
            continue;
        }

        // One or more parameters, up to the next option.
        if (Is(arg, "-file") || Is(arg, "-deh"))
        {
            int next = i + 1;
            while (next < myargc && !IsOption(next))
            {
                ++next;
            }
            if (next == i + 1)
            {
                I_Error("No parameter for '%s'.", arg);
            }
            i = next;
            continue;
        }

        if (IsIn(arg, params_with_args, arrlen(params_with_args)))
        {
            const bool warp = Is(arg, "-warp") || Is(arg, "-wart");
            int n = (warp || Is(arg, "-recordfrom") || Is(arg, "-recordfromto") || Is(arg, "-dumptranmap")) ? 2 : 1;

            bool complete = i + n < myargc;
            for (int k = 1; complete && k <= n; ++k)
            {
                complete = !IsOption(i + k);
            }
            if (complete)
            {
                i += 1 + n;
                continue;
            }

            bool has_next = i + 1 < myargc;
            if (warp)
            {
                // A single map number ("-warp 12") is allowed too.
                if (has_next && !IsOption(i + 1))
                {
                    i += 2;
                    continue;
                }
                I_Error("No parameter for '%s'.", Is(arg, "-warp") ? "-warp" : "-wart");
            }
            if (Is(arg, "-skipsec"))
            {
                // Negative numbers begin with '-'.
                if (!has_next)
                {
                    I_Error("No parameter for '%s'.", arg);
                }
                if (ReadsAsSeconds(myargv[i + 1]))
                {
                    i += 2;
                    continue;
                }
                I_Error("No parameter for '-skipsec'.");
            }
            if (Is(arg, "-turbo") || Is(arg, "-dogs"))
            {
                // The parameter is optional; the next argument is an option.
                ++i;
                continue;
            }
            if (Is(arg, "-statdump") && has_next && Is(myargv[i + 1], "-"))
            {
                i += 2;
                continue;
            }
            I_Error("No parameter for '%s'.", arg);
        }

        if (IsIn(arg, params, arrlen(params)))
        {
            ++i;
            continue;
        }

        I_Error("No such option '%s'.", arg);
    }
}

// --------------------------------------------------------------------------
// Response files

// Bytes that make up an argument: everything but white space and control
// bytes, so paths with any letters (including UTF-8) stay whole.
static bool IsArgumentByte(unsigned char c)
{
    return c > 0x20 && c != 0x7F;
}

static bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

void M_SplitResponseText(char *text, size_t length, std::vector<char *> &args)
{
    size_t k = 0;
    bool quoted = false;

    if (length > 0 && text[0] == '"')
    {
        quoted = true;
        k = 1;
    }

    for (;;)
    {
        // The argument is copied down over the second quote of each pair,
        // so it may end before the byte that ended it.
        args.push_back(text + k);
        size_t out = k;
        while (k < length)
        {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            if (quoted && c == '"' && k + 1 < length && text[k + 1] == '"')
            {
                text[out++] = '"';
                k += 2;
                continue;
            }
            if (quoted ? c == '"' || IsControlByte(c) : !IsArgumentByte(c))
            {
                break;
            }
            text[out++] = text[k++];
        }
        text[out] = '\0';
        if (k >= length)
        {
            return;
        }

        ++k;
        while (k < length && !IsArgumentByte(static_cast<unsigned char>(text[k])))
        {
            ++k;
        }
        if (k >= length)
        {
            return;
        }

        quoted = text[k] == '"';
        if (quoted)
        {
            ++k;
        }
    }
}

std::string M_QuotedArgument(std::string_view arg)
{
    std::string quoted = "\"";
    for (const char c : arg)
    {
        quoted += c;
        if (c == '"')
        {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool M_ArgumentNeedsQuotes(std::string_view arg)
{
    if (arg.empty() || arg[0] == '"')
    {
        return true;
    }
    for (const char c : arg)
    {
        if (!IsArgumentByte(static_cast<unsigned char>(c)))
        {
            return true;
        }
    }
    return false;
}

bool M_ResponseFileCanHold(std::string_view arg)
{
    for (const char c : arg)
    {
        if (IsControlByte(static_cast<unsigned char>(c)))
        {
            return false;
        }
    }
    return true;
}
