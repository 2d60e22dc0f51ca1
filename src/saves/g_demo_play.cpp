// Demos: naming and beginning a recording, writing its header and, when it
// ends, its end marker and the small data file behind it that names the
// program and the command line; reading a demo's header in every form,
// starting the game it describes and feeding its tic records to the game;
// ending playback (title loop, exit, timing report, or going on recording);
// and the fast-forward clock of demo skips.  A demo that cannot be played
// is refused with one message before anything of the game changes.
#include "saves/g_demoread.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/d_iwad.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/m_filesave.h"
#include "core/m_misc.h"
#include "core/m_owned.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "net/net_client.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"

// Holds one demo at a time in demobuffer, which recording and playback share: demo_p is the place
// of the next byte to write or read. Recording runs G_RecordDemo for the name and buffer,
// G_BeginRecording for the header, then a record per command until G_CheckDemoStatus adds the
// ending and saves. Playback runs G_DeferedPlayDemo, which only asks for the demo, then
// G_DoPlayDemo, which loads and parses it into a local header before touching the game's settings.
// G_CheckDemoStatus is the common end of both and chooses by timingdemo, demoplayback and
// demorecording, in that order.
byte *demo_p;
byte *demobuffer;
// While recording this is the capacity of demobuffer, which grows when needed. In playback it is
// the length of the data, and G_ReadDemoTiccmd treats reaching it as the end of the demo.
size_t maxdemosize;
// Chooses the record form for writer and reader alike: two angle bytes when set, giving five bytes
// a record, else only the rounded high byte, giving four.
int longtics;
char *demoname;
// The base name without ".lmp", kept from the first G_RecordDemo call. Later recordings build
// their numbered names from it, not from demoname, so the suffixes do not pile up.
char *demoname_orig;
// Borrowed from the caller of G_DeferedPlayDemo, not copied, so the string must stay alive until
// G_DoPlayDemo has read it.
char *defdemoname;
// Counted in tics of 1/35 second, not milliseconds; the timing report subtracts it from the clock
// converted to the same unit.
int starttime;
int sendsave;
int fauxdemo;
// -1 means that no warp is asked for; 0 and above are requests, hence the tests for >= 0 below.
int playback_warp = -1;
int playback_skiptics;
int playback_nextlevel;
int playback_tic;
int playback_totaltics;
int playback_levelstarttic;
// This and the next two hold the user's own settings while G_EnableWarp forces all three on.
int nodrawers_old;
int nomusicparm_old;
int nosfxparm_old;
// Set by G_ReadDemoTiccmd just before it reports the end of the demo, so that G_CheckDemoStatus
// can mark that very command when recording takes over.
ticcmd_t *last_cmd;

namespace
{

// The numbering of later recordings of the same base name.
int demo_counter;

// What the fatal-signal path writes: prepared while the game runs, so the
// handler itself only calls open, write, close and rename.
std::vector<byte> signal_footer;
// Both names are worked out ahead because building them allocates memory, which a signal handler
// must not do.
std::string signal_temp_name;
std::string signal_name;

constexpr char port_name[] = "Kestro Vark 6.1.0";
constexpr size_t port_name_size = sizeof(port_name) - 1;   // 17

// Overwrites four bytes that must already exist (at + 4 may not pass the vector's size), lowest
// byte first: 0x12345678 is stored as 78 56 34 12.
void PutLE32(std::vector<byte> &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + static_cast<size_t>(i)] = static_cast<byte>(value >> (8 * i));
    }
}

void AppendLE32(std::vector<byte> &out, uint32_t value)
{
    out.resize(out.size() + 4);
    PutLE32(out, out.size() - 4, value);
}

// Adds one 16-byte directory entry: position, size and name. The position counts from the start of
// the footer, not of the demo file.
void AppendLump(std::vector<byte> &out, uint32_t position, uint32_t size, const char *name)
{
    AppendLE32(out, position);
    AppendLE32(out, size);
    // Eight bytes, NUL-padded; a name of eight characters has no NUL.
    char padded[8] = {};
    std::memcpy(padded, name, strnlen(name, sizeof(padded)));
    out.insert(out.end(), padded, padded + 8);
}

void AppendQuoted(std::string &line, const char *path)
{
    // Only the base name is kept, so the line does not depend on the directories of the machine
    // that recorded it.
    line += " \"";
    line += M_BaseName(path);
    line += '"';
}

// The command line that replays the game: the base data file, the add-ons,
// the patches and the switches the recording depended on.
std::string DemoCommandLine(void)
{
    std::string line = "-iwad";
    const int files = wadfiles ? array_size(wadfiles) : 0;
    if (files > 0)
    {
        AppendQuoted(line, wadfiles[0]);
    }
    // "-file" is written at the first add-on that is kept, so a list holding only the two skipped
    // files yields no switch without arguments.
    bool first = true;
    for (int i = 1; i < files; ++i)
    {
        const char *base = M_BaseName(wadfiles[i]);
        if (strcasecmp(base, "brghtmps.lmp") == 0 || strcasecmp(base, "quibhud.lmp") == 0)
        {
            continue;
        }
        if (first)
        {
            line += " -file";
            first = false;
        }
        AppendQuoted(line, wadfiles[i]);
    }
    // Copies the arguments after -deh up to the next one beginning with '-'. The test first makes
    // sure that there is at least one, so that a bare switch is never written.
    const int p = M_CheckParm("-deh");
    if (p && p + 1 < myargc && myargv[p + 1][0] != '-')
    {
        line += " -deh";
        for (int i = p + 1; i < myargc && myargv[i][0] != '-'; ++i)
        {
            AppendQuoted(line, myargv[i]);
        }
    }
    // Game versions 0 to 2 become levels 2 to 4: version 1 gives "-complevel 3". From demo version
    // 200 on, the header itself carries the rules.
    if (demo_version < 200 && gameversion >= 0 && gameversion <= 2)
    {
        line += " -complevel " + std::to_string(static_cast<int>(gameversion) + 2);
    }
    if (coopspawns)
    {
        line += " -coop_spawns";
    }
    if (M_CheckParm("-solo-net"))
    {
        line += " -solo-net";
    }
    // Only emulations that were really triggered are listed, so the result depends on when this
    // runs: a line built at the start of a recording can lack switches that one built at its end
    // has.
    for (const overflow_t &o : overflow)
    {
        if (o.triggered)
        {
            line += std::string(" -") + o.name + "_overflow";
        }
    }
    return line;
}

}  // namespace

// The data file behind a demo's end marker: the program's name and the
// command line, each followed by a line feed in a lump of its own.
std::vector<byte> G_DemoFooter(void)
{
    const std::string line = DemoCommandLine();
    const uint32_t l = static_cast<uint32_t>(line.size());
    std::vector<byte> out;
    out.insert(out.end(), {'P', 'W', 'A', 'D'});
    AppendLE32(out, 4);
    // A placeholder for the directory's offset, which is known only once the text has been laid
    // out; PutLE32 fills it in below.
    AppendLE32(out, 0);
    out.insert(out.end(), port_name, port_name + port_name_size);
    out.push_back('\n');
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\n');
    // The offsets follow from the layout: 12 header bytes, the name at 12 to 28, its line feed at
    // 29, the command line from 30, its line feed at 30 + l, the directory at 31 + l. With l = 20
    // the directory starts at 51 and the footer is 51 + 4 * 16 = 115 bytes long. A port name of
    // another length shifts all these numbers.
    PutLE32(out, 8, 31 + l);
    AppendLump(out, 12, port_name_size, "PORTNAME");
    AppendLump(out, 29, 1, "");
    AppendLump(out, 30, l, "CMDLINE");
    AppendLump(out, 30 + l, 1, "");
    return out;
}

namespace
{

// Keeps what the signal path needs up to date: the footer as it stands
// and the names of the temporary file and the demo.
void PrepareSignalWrite(void)
{
    // A snapshot: it has to be taken again whenever the demo's name changes, or the handler would
    // write under the old one.
    signal_footer = G_DemoFooter();
    // The file a write replaces (a link's target), and a temporary file's
    // name beside it as whole-file writes name theirs: the handler never
    // writes over a file of the user's, nor through a link.
    signal_name = demoname && demoname[0] ? M_SaveTarget(demoname) : "";
    signal_temp_name = demoname && demoname[0] ? M_TemporaryNameFor(demoname) : "";
}

// Loops because write may take less than it is given: of 5000 bytes it may accept 4096, and the
// next pass sends the other 904. An interrupted call is repeated. A result of 0 counts as failure,
// as the loop might otherwise never end. Called from the signal handler, so it must not allocate
// or print.
bool WriteAll(int fd, const byte *data, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Writes the recording as far as it has come, followed by marker and prepared footer, without
// moving demo_p or changing the buffer. It may run at almost any point of the program, so only
// calls allowed in a signal handler belong here: no allocation, no printing, no building of
// strings.
void G_WriteDemoOnSignal(void)
{
    if (!demorecording || !demobuffer || !demo_p || signal_name.empty())
    {
        return;
    }
    // Cleared before the write, so a further signal arriving meanwhile finds nothing to do instead
    // of starting a second write.
    demorecording = 0;
    // O_EXCL makes the open fail when the name is already taken, by a link as well; the handler
    // then gives up rather than write into something it did not create.
    const int fd = open(signal_temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return;
    }
    const byte marker = DEMOMARKER;
    const bool ok = WriteAll(fd, demobuffer, static_cast<size_t>(demo_p - demobuffer)) && WriteAll(fd, &marker, 1)
                    && WriteAll(fd, signal_footer.data(), signal_footer.size());
    close(fd);
    // The demo's name is touched only after every byte was written. After a failed write the
    // partial file is removed and whatever stood under that name stays as it was.
    if (ok)
    {
        rename(signal_temp_name.c_str(), signal_name.c_str());
    }
    else
    {
        unlink(signal_temp_name.c_str());
    }
}

namespace
{

// Anything but a directory counts, pipes and devices included. stat follows links, so a link whose
// target is gone counts as absent.
bool RegularFileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void WriteHeaderByte(int value)
{
    *demo_p++ = static_cast<byte>(value);
}

// Ends a recording: marker, footer, file.
void EndRecording(void)
{
    // Cleared first, so that G_CheckDemoRecordingStatus and the signal handler do nothing from
    // here on, even when saving fails and the program is on its way out.
    demorecording = 0;
    if (!demo_p || !demobuffer)
    {
        return;
    }
    *demo_p++ = DEMOMARKER;
    // Built anew instead of reusing signal_footer, so that overflow switches triggered during play
    // are in it.
    const std::vector<byte> footer = G_DemoFooter();
    size_t used = static_cast<size_t>(demo_p - demobuffer);
    // The records usually leave room, but a recording that continued a played demo has a buffer
    // sized to that demo's data. Only the used bytes are copied, and used has to be taken before
    // the swap because demo_p still points into the old block.
    if (maxdemosize < used + footer.size())
    {
        const size_t size = maxdemosize + footer.size() + 0x20000;
        byte *grown = static_cast<byte *>(Z_Malloc(size, TAG_STATIC, nullptr));
        std::memcpy(grown, demobuffer, used);
        Z_Free(demobuffer);
        demobuffer = grown;
        maxdemosize = size;
    }
    std::memcpy(demobuffer + used, footer.data(), footer.size());
    used += footer.size();

    const int error = M_SaveFile(demoname, demobuffer, used);
    if (error != 0)
    {
        I_Printf(PRINT_ERROR, "Couldn't write file %s: %s", demoname, std::strerror(error));
        I_Error("Error recording demo %s", demoname);
    }
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    // An empty name is the handler's sign that there is no recording to rescue.
    signal_name.clear();
    I_Printf(PRINT_ALWAYS, "Demo %s recorded", demoname);
    // Finishing a demo normally ends the program. A pending new game or level reload is the
    // exception: there play goes on and may start the next recording.
    if (gameaction != GAMEACTION_NEW_GAME && gameaction != GAMEACTION_RELOAD_LEVEL)
    {
        I_SafeExit(0);
    }
}

}  // namespace

// Chooses an unused file name and sets up an empty buffer; the header follows in G_BeginRecording.
// After the first call the name argument has no effect, since the stored base name is used.
void G_RecordDemo(const char *name)
{
    if (!demoname_orig)
    {
        demoname_orig = M_StringDuplicate(name ? name : "demo");
        const size_t len = std::strlen(demoname_orig);
        if (len >= 4 && strcasecmp(demoname_orig + len - 4, ".lmp") == 0)
        {
            demoname_orig[len - 4] = '\0';
        }
    }
    demo_insurance = 0;
    usergame = 0;

    std::string path = std::string(demoname_orig) + ".lmp";
    // With "run.lmp" on disk the next try is "run-00000.lmp", then "run-00001.lmp". The counter is
    // not reset between recordings, so a later one goes on from the last number tried.
    while (RegularFileExists(path))
    {
        char numbered[16];
        std::snprintf(numbered, sizeof(numbered), "-%05d.lmp", demo_counter++);
        path = std::string(demoname_orig) + numbered;
    }
    std::free(demoname);
    demoname = M_StringDuplicate(path.c_str());

    const int p = M_CheckParm("-maxdemo");
    if (p && p + 1 < myargc)
    {
        maxdemosize = static_cast<size_t>(M_ArgIntegerOr(p, 1, 0, INT_MAX, 0)) * 1024;
    }
    // The switch counts in units of 1024 bytes: 64 gives 65536, which is raised to 131072 here.
    // G_BeginRecording writes the header without checking for room and relies on this minimum.
    if (maxdemosize < 0x20000)
    {
        maxdemosize = 0x20000;
    }
    if (demobuffer)
    {
        Z_Free(demobuffer);
    }
    demobuffer = static_cast<byte *>(Z_Malloc(maxdemosize, TAG_STATIC, nullptr));
    // Null until the header is begun: RecordTiccmd, EndRecording and the signal handler all return
    // early on it, so nothing can be written ahead of the header.
    demo_p = nullptr;
    demorecording = 1;
}

// The order and the number of bytes written here must match what G_ParseDemoHeader reads; a change
// on one side needs the same change on the other.
void G_BeginRecording(void)
{
    if (!demobuffer)
    {
        return;
    }
    demo_p = demobuffer;
    if (demo_version >= 200)
    {
        WriteHeaderByte(demo_version);
        static constexpr byte newer[6] = {0x1d, 'T', 'V', 'Q', 0xe6, 0x00};
        static constexpr byte older[6] = {0x1d, 'S', 'a', 'r', 'n', 0xe6};
        // The parser steps over these six bytes without comparing them; the version byte alone
        // decides how the rest is read.
        std::memcpy(demo_p, demo_version == 202 ? older : newer, 6);
        demo_p += 6;
        // The compatibility byte exists only up to version 220; the parser likewise expects none
        // from 221 on.
        if (demo_version <= 220)
        {
            WriteHeaderByte(demo_version == 202 ? 0 : compatibility);
        }
        WriteHeaderByte(gameskill);
        WriteHeaderByte(gameepisode);
        WriteHeaderByte(gamemap);
        WriteHeaderByte(deathmatch);
        WriteHeaderByte(consoleplayer);
        demo_p = G_WriteOptions(demo_p);
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            WriteHeaderByte(playeringame[i]);
        }
        // Filler behind the player flags, which the parser skips as a block of 28.
        std::memset(demo_p, 0, 28);
        demo_p += 28;
    }
    else
    {
        // Whatever demo_version below 200 is in force, the byte written is 111 for two-byte angles
        // or 109 for one. With eight settings and the player flags this makes the 13-byte header
        // that the parser takes as the shortest demo.
        WriteHeaderByte(longtics ? 111 : 109);
        WriteHeaderByte(gameskill);
        WriteHeaderByte(gameepisode);
        WriteHeaderByte(gamemap);
        WriteHeaderByte(deathmatch);
        WriteHeaderByte(respawnparm);
        WriteHeaderByte(fastparm);
        WriteHeaderByte(nomonsters);
        WriteHeaderByte(consoleplayer);
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            WriteHeaderByte(playeringame[i]);
        }
    }
    PrepareSignalWrite();
    varkprintf(&players[consoleplayer], 0, "Demo Recording: %s", M_BaseName(demoname));
}

void G_CheckDemoRecordingStatus(void)
{
    // Lets a caller finish a recording without ending a demo that is merely being played.
    if (demorecording)
    {
        G_CheckDemoStatus();
    }
}

// Below 100 the byte is no version but the skill of the oldest form, so all those values pass here
// and are limited by the skill check later. 100 to 103 and 110 are among the values refused.
bool G_DemoVersionDefined(int version)
{
    return version < 100 || (version >= 104 && version <= 109) || version == 111 || (version >= 200 && version <= 203)
           || version == 221 || version == 224;
}

// Works only on its arguments and, apart from h and text, changes nothing, which is what lets a
// caller refuse a demo with the game untouched. On any result but DEMO_HEADER_OK, text holds the
// message and h may be half filled.
demo_header_result_t G_ParseDemoHeader(const byte *data, size_t length, int beta_allowed, const char *name,
                                       demo_header_t *h, char *text, size_t text_size)
{
    *h = demo_header_t{};
    text[0] = '\0';
    // This also covers the fixed reads of the signature below, which happen before need() is
    // available.
    if (length < 13)
    {
        std::snprintf(text, text_size, "G_DoPlayDemo: Short demo lump %s.", name);
        return DEMO_HEADER_SHORT;
    }
    size_t p = 1;
    int version = data[0];
    // 255 announces a wrapper around an ordinary header. The real version sits at offset 27 and
    // parsing goes on at 28; the length test for 28 comes first, so length - p cannot wrap below
    // zero. A second 255 at offset 27 is refused as an unknown version.
    if (version == 255)
    {
        if (std::memcmp(data + 1, "JQXUM", 5) != 0)
        {
            std::string sig;
            for (int i = 1; i <= 6; ++i)
            {
                char piece[16];
                // Printable bytes appear as themselves, others in hex. The longest piece has four
                // characters, such as 0xe6, so the cut at index 4 loses nothing.
                if (data[i] >= 0x20 && data[i] < 0x7f)
                {
                    std::snprintf(piece, sizeof(piece), "%c", data[i]);
                }
                else
                {
                    std::snprintf(piece, sizeof(piece), "%#x", data[i]);
                }
                piece[4] = '\0';
                sig += piece;
            }
            std::snprintf(text, text_size, "Extended demo format %d found with unknown signature: %s (%s)", 255,
                          sig.c_str(), name);
            return DEMO_HEADER_SIGNATURE;
        }
        if (length < 28 || data[7] != 1 || data[8] != 1 || data[9] != 0 || data[10] != 8
            || std::memcmp(data + 11, "UMAPINFO", 8) != 0)
        {
            std::snprintf(text, text_size, "Unknown demo format. (%s)", name);
            return DEMO_HEADER_EXTENDED;
        }
        version = data[27];
        p = 28;
    }
    h->version = version;

    auto invalid = [&](const char *format, auto... args) {
        char why[128];
        std::snprintf(why, sizeof(why), format, args...);
        std::snprintf(text, text_size, "G_DoPlayDemo: Invalid demo %s. %s", name, why);
        return DEMO_HEADER_INVALID;
    };
    // Every read below stays inside the data: need(n) before taking n bytes.
    auto need = [&](size_t n) { return length - p >= n; };
    auto ends_inside = [&]() { return invalid("It ends inside its header (%zu bytes).", length); };

    if (!G_DemoVersionDefined(version))
    {
        std::snprintf(text, text_size, "Unknown demo format %d. (%s)", version, name);
        return DEMO_HEADER_UNKNOWN;
    }
    if (version >= 200)
    {
        const bool newer = version >= 221;
        h->longtics = newer;
        // Six signature bytes, the compatibility byte of the older form and five settings: 12
        // bytes, or 11 from version 221 on.
        if (!need(6 + (newer ? 0 : 1) + 5))
        {
            return ends_inside();
        }
        p += 6;
        h->compatibility = newer ? 0 : data[p++];
        h->skill = data[p++];
        h->episode = data[p++];
        h->map = data[p++];
        h->deathmatch = data[p++];
        h->consoleplayer = data[p++];
        // Kept as an offset so that G_DoPlayDemo can hand the block to the options reader twice.
        h->options = p;
        if (newer)
        {
            // Checked in two steps because the block tells its own size: the fixed part must be
            // present before its count at byte 20 can be read, and only then is the whole length
            // known.
            if (!need(TVQ21_OPTION_HEADER))
            {
                return ends_inside();
            }
            const int count = data[p + 20];
            if (count > TVQ21_OPTION_COMPS)
            {
                std::snprintf(text, text_size, "Encountered unknown tvq21 compatibility options! (%s)", name);
                return DEMO_HEADER_OPTIONS;
            }
            if (!need(static_cast<size_t>(TVQ21_OPTION_HEADER + count)))
            {
                return ends_inside();
            }
            p += static_cast<size_t>(TVQ21_OPTION_HEADER + count);
            h->reread_options = 1;
        }
        else
        {
            // Version 200 has a block of 256 bytes, the others of GAME_OPTION_SIZE.
            if (!need(version == 200 ? 256 : GAME_OPTION_SIZE))
            {
                return ends_inside();
            }
            if (version >= 203 && data[p + 17] && !beta_allowed)
            {
                std::snprintf(text, text_size, "The -beta option is required to play back beta emulation demos (%s)",
                              name);
                return DEMO_HEADER_BETA;
            }
            p += version == 200 ? 256 : GAME_OPTION_SIZE;
            h->reread_options = version >= 203;
        }
    }
    else
    {
        h->longtics = version == 111;
        h->compatibility = -1;
        if (version >= 100)
        {
            if (!need(8))
            {
                return ends_inside();
            }
            h->skill = data[p++];
            h->episode = data[p++];
            h->map = data[p++];
            h->deathmatch = data[p++];
            h->respawnparm = data[p++];
            h->fastparm = data[p++];
            h->nomonsters = data[p++];
            h->consoleplayer = data[p++];
        }
        else
        {
            if (!need(2))
            {
                return ends_inside();
            }
            // In this form the first byte is the skill itself: a demo starting with 3 is played at
            // skill 3, and one starting with 40 fails the check below.
            h->skill = version;
            h->episode = data[p++];
            h->map = data[p++];
        }
    }
    // The values come from unsigned bytes, so only upper limits need testing.
    if (h->skill > 5)
    {
        return invalid("Its skill %d is above 5.", h->skill);
    }
    if (h->episode > 9)
    {
        return invalid("Its episode %d is above 9.", h->episode);
    }
    if (h->map > 99)
    {
        return invalid("Its map %d is above 99.", h->map);
    }
    if (h->deathmatch > 3)
    {
        return invalid("Its game mode %d is above 3.", h->deathmatch);
    }
    if (h->consoleplayer > 3)
    {
        return invalid("Its console player slot %d is above 3.", h->consoleplayer);
    }
    if (!need(4 + (version > 199 ? 28 : 0)))
    {
        return ends_inside();
    }
    int present = 0;
    for (int i = 0; i < 4; ++i)
    {
        h->playeringame[i] = data[p++] != 0;
        present += h->playeringame[i];
    }
    // The game is seen and played through the console player's body.
    if (present == 0)
    {
        return invalid("%s", "No player is in its game.");
    }
    // The slot was limited to 3 above, which keeps this index inside the four flags.
    if (!h->playeringame[h->consoleplayer])
    {
        return invalid("Its console player (slot %d) is not in its game.", h->consoleplayer);
    }
    if (version > 199)
    {
        p += 28;
    }
    h->tics = p;

    // A tic holds one record for each player present. Two players with five-byte records make 10
    // bytes, so 47 bytes without a marker count as 4 tics and the last 7 are ignored. At least one
    // player is present here, so the step is not zero and the loop ends. The marker is looked for
    // only where a tic begins, as the same value inside a record is ordinary data.
    const size_t tic_size = static_cast<size_t>(G_DemoRecordSize(h->longtics) * present);
    for (size_t at = p; at < length && data[at] != DEMOMARKER && length - at >= tic_size; at += tic_size)
    {
        h->totaltics++;
    }
    return DEMO_HEADER_OK;
}

namespace
{

// Playback could not start: the title loop goes on; a demo named on the
// command line ends the program with the message and a failure status.
void RefuseDemo(const char *text)
{
    gameaction = GAMEACTION_NONE;
    if (singledemo)
    {
        I_Printf(PRINT_ERROR, "%s", text);
        I_SafeExit(1);
    }
    I_Printf(PRINT_WARNING, "%s", text);
    // Set although nothing played, so that G_CheckDemoStatus takes its end-of-playback path, which
    // frees the buffer and moves the title loop on.
    demoplayback = 1;
    G_CheckDemoStatus();
}

void FreeDemoBuffer(void)
{
    if (demobuffer)
    {
        Z_Free(demobuffer);
    }
    demobuffer = nullptr;
    demo_p = nullptr;
}

// Reads the demo named defdemoname into demobuffer: the file for a single
// demo when it exists, else the lump.  Returns the length.
size_t LoadDemoData(const char **shown_name)
{
    const print_level_t level =
        (gameaction == GAMEACTION_PLAY_DEMO || demoplayback) ? PRINT_INFO : PRINT_DEBUG;
    if (singledemo)
    {
        std::string wanted = defdemoname;
        // "run" is looked for as "run.lmp", while a name with a dot in its last part is taken as
        // given.
        if (std::strchr(M_BaseName(defdemoname), '.') == nullptr)
        {
            wanted += ".lmp";
        }
        // Freed also when a quit unwinds from the read.
        const m_owned_t<char> found{D_FindWADByName(wanted.c_str())};
        if (found)
        {
            byte *data = nullptr;
            const int length = M_ReadFile(found.get(), &data);
            demobuffer = data;
            I_Printf(level, "G_DoPlayDemo: %s", found.get());
            *shown_name = defdemoname;
            // A failed or empty read becomes length 0, which the header parser then reports as a
            // short demo.
            return length > 0 ? static_cast<size_t>(length) : 0;
        }
    }
    char lumpname[9] = {};
    W_ExtractFileBase(defdemoname, lumpname);
    const int lump = W_GetNumForName(lumpname);
    const int length = W_LumpLength(lump);
    // An own copy: a recording that continues the demo grows and frees it.
    const byte *cached = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    // At least one byte is asked for, so an empty lump still gets a real block.
    demobuffer = static_cast<byte *>(Z_Malloc(static_cast<size_t>(std::max(length, 1)), TAG_STATIC, nullptr));
    std::memcpy(demobuffer, cached, static_cast<size_t>(length));
    const char *file = lumpinfo[lump].wad_file;
    I_Printf(level, "G_DoPlayDemo: %s (%s)", lumpname, file ? M_BaseName(file) : "lump");
    *shown_name = defdemoname;
    return static_cast<size_t>(length);
}

// Demos below version 200 carry no options block, so these fixed values replace whatever the user
// has set.
void ApplyVanillaOptions(void)
{
    compatibility = 1;
    variable_friction = 0;
    weapon_recoil = 0;
    allow_pushers = 0;
    monster_infighting = 1;
    classic_bfg = 0;
    beta_emulation = 0;
    dogs = 0;
    dog_jumping = 0;
    monster_backing = 0;
    monster_avoid_hazards = 0;
    monster_friction = 0;
    help_friends = 0;
    monkeys = 0;
    for (int &c : comp)
    {
        c = -1;
    }
}

void ReadDemoOptions(const demo_header_t &h)
{
    const byte *block = demobuffer + h.options;
    if (h.version > 220)
    {
        G_ReadOptionsTVQ21(block);
    }
    else
    {
        G_ReadOptions(block);
    }
}

}  // namespace

void G_DeferedPlayDemo(const char *name)
{
    defdemoname = const_cast<char *>(name);
    // Only a request; loading happens when G_DoPlayDemo runs for this action.
    gameaction = GAMEACTION_PLAY_DEMO;
    if (net_client_connected)
    {
        if (playback_warp >= 0 || singletics || fastdemo || playback_skiptics || playback_nextlevel)
        {
            I_Printf(PRINT_INFO, "Demo playback skipping is suppressed in network game.");
            singletics = 0;
            fastdemo = 0;
            timingdemo = 0;
            playback_skiptics = 0;
            playback_warp = -1;
        }
    }
    else if (playback_warp >= 0 || playback_skiptics != 0)
    {
        G_EnableWarp(1);
    }
}

void G_DoPlayDemo(void)
{
    // Read now because gameaction is reset further down. When a saved game is being loaded, the
    // demo supplies its data and settings, but the tic base stays and no map is started.
    const bool continuing_load = gameaction == GAMEACTION_LOAD_GAME;
    if (!continuing_load)
    {
        sarn_basetic = gametic;
        frame_hooks.set_tic_base(gametic);
    }
    // A recording that goes on later continues in the demo's own buffer.
    FreeDemoBuffer();

    const char *shown = defdemoname;
    const size_t length = LoadDemoData(&shown);
    demo_p = demobuffer;

    demo_header_t h;
    char text[256];
    const demo_header_result_t r =
        G_ParseDemoHeader(demobuffer, length, M_CheckParm("-beta") != 0, shown, &h, text, sizeof(text));
    if (r != DEMO_HEADER_OK)
    {
        RefuseDemo(text);
        return;
    }
    // A demo that starts its game starts it on a map the data holds.
    if (!continuing_load)
    {
        // P_StartingMap works on copies; the header keeps its own numbers for init_new.
        int episode = h.episode, map = h.map;
        P_StartingMap(&episode, &map);
        if (!P_MapExists(episode, map))
        {
            char marker[32];
            P_MapMarkerName(marker, sizeof(marker), episode, map);
            std::snprintf(text, sizeof(text), "G_DoPlayDemo: Invalid demo %s. %s: the loaded data files do not hold this map.",
                          shown, marker);
            RefuseDemo(text);
            return;
        }
    }

    // From here on the game's own state is changed, so every reason to refuse the demo must be
    // tested above.
    demo_version = h.version;
    longtics = h.longtics;
    if (h.version >= 200)
    {
        // A flag: any byte but 0 is on, as the game plays it.
        compatibility = h.compatibility != 0;
        // The header's values are what the options block reads against.
        ReadDemoOptions(h);
    }
    else
    {
        ApplyVanillaOptions();
        G_TakeOption(&respawnparm, h.respawnparm, "demo");
        G_TakeOption(&fastparm, h.fastparm, "demo");
        G_TakeOption(&nomonsters, h.nomonsters, "demo");
    }
    deathmatch = h.deathmatch;
    consoleplayer = h.consoleplayer;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = h.playeringame[i];
    }
    if (playeringame[1])
    {
        netdemo = 1;
        netgame = 1;
    }

    if (!continuing_load)
    {
        // Follows timingdemo only while the map is set up, and goes back to 1 right after.
        precache = timingdemo;
        frame_hooks.init_new(h.skill, h.episode, h.map);
        // Applied a second time so that the demo's options hold after init_new, whatever it has
        // set.
        if (h.reread_options)
        {
            ReadDemoOptions(h);
        }
    }
    precache = 1;
    usergame = 0;
    demoplayback = 1;
    for (player_t &pl : players)
    {
        pl.cheats = 0;
    }
    maxdemosize = length;
    // The options were read through offsets, so demo_p is placed here directly on the first tic
    // record.
    demo_p = demobuffer + h.tics;
    gameaction = GAMEACTION_NONE;
    playback_tic = 0;
    playback_totaltics = h.totaltics;
    frame_hooks.update_casual_play();
}

void G_CheckDemoStatus(void)
{
    // Taken and cleared at once, so a later call cannot mark a command that belongs to an earlier
    // demo.
    ticcmd_t *cmd = last_cmd;
    last_cmd = nullptr;

    if (timingdemo)
    {
        const int realtics =
            static_cast<int>(static_cast<uint32_t>(I_GetTimeMS() * 35u) / 1000u - static_cast<uint32_t>(starttime));
        // Example: 2100 gametics in 700 realtics give 2100 * 35 / 700 = 105 frames per second.
        // Zero realtics report 0 instead of dividing by zero.
        const double fps = realtics ? gametic * 35.0 / realtics : 0.0;
        I_MessageBox("Timed %u gametics in %u realtics = %-.1f frames per second", static_cast<unsigned>(gametic),
                     static_cast<unsigned>(realtics), fps);
        I_SafeExit(0);
    }

    // Must come before the plain playback case, which would free the buffer that the recording is
    // about to continue.
    if (demoplayback && demorecording)
    {
        if (netgame)
        {
            int in_demo = 0, in_game = 0;
            for (int i = 0; i < MAXPLAYERS; ++i)
            {
                in_demo += playeringame[i] != 0;
            }
            if (net_client_connected)
            {
                for (int i = 0; i < 8; ++i)
                {
                    in_game += local_playeringame[i] != 0;
                }
            }
            // A demo of two players needs two connected ones. Without a connection in_game stays
            // 0, so the comparison fails for any netgame demo.
            if (in_demo != in_game)
            {
                I_ErrorInternal("CheckPlayersInNetGame", "Not enough players to continue the demo.");
            }
        }
        // The buffer and demo_p are left alone: demo_p stands on the end marker or at the end of
        // the data, so the next recorded command is written over the marker.
        demoplayback = 0;
        ST_Start();
        if (cmd)
        {
            cmd->buttons |= BUTTON_JOIN;
        }
        PrepareSignalWrite();
        varkprintf(&players[consoleplayer], 0, "Demo Recording: %s", M_BaseName(demoname ? demoname : ""));
        return;
    }

    if (demoplayback)
    {
        if (singledemo)
        {
            I_SafeExit(0);
        }
        FreeDemoBuffer();
        frame_hooks.reload_defaults(0);
        netgame = 0;
        solonet = 0;
        deathmatch = 0;
        advancedemo = 1;
        P_FreeAllKeyframes();
        return;
    }

    if (demorecording)
    {
        EndRecording();
    }
}

void G_EnableWarp(int on)
{
    // Remembers the state, so repeated calls are harmless. Without it a second switch-on would
    // save the forced 1s over the user's settings, and switching off would then restore 1s.
    static bool warping;
    if (on && !warping)
    {
        warping = true;
        nodrawers_old = nodrawers;
        nomusicparm_old = nomusicparm;
        nosfxparm_old = nosfxparm;
        I_SetFastdemoTimer(1);
        nodrawers = 1;
        nomusicparm = 1;
        nosfxparm = 1;
    }
    else if (!on && warping)
    {
        warping = false;
        I_SetFastdemoTimer(0);
        nodrawers = nodrawers_old;
        nomusicparm = nomusicparm_old;
        nosfxparm = nosfxparm_old;
    }
}
