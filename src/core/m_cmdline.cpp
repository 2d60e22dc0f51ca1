// The reference of the game program's command line (see m_cmdline.h).  The
// rows are kept in the order of the text; the texts of the options that the
// -help text lists are its own.

#include "core/m_cmdline.h"

#include <algorithm>
#include <array>
#include <strings.h>

#include "core/kv_version.h"
#include "core/m_argv.h"

namespace
{

// These values index the titles in sections, and M_CommandLineReference compares them with its
// loop counter. A new section therefore needs its enumerator and its title at the same position in
// both lists.
enum
{
    GENERAL,
    GAME_START,
    NETWORKING,
    DEHACKED,
    DEMO,
    COMPATIBILITY,
};

// The number of titles here is the bound of the loop in M_CommandLineReference, so a row whose
// section has no title would be left out of the text.
constexpr const char *sections[] = {
    "General options",          "Game start options", "Networking options",
    "Dehacked and WAD merging", "Demo options",       "Compatibility",
};

// Each row holds the name, the parameters, the section and the description. An option without
// parameters has an empty string in the second place, not a null pointer, since Usage reads its
// first character. Aliases such as -cl need rows of their own, because Documented compares whole
// names and knows nothing of aliases.
constexpr cmdline_option_t options[] = {
    // General options
    {"-1", "", GENERAL, "Run in a window of the original 320x200 screen size."},
    {"-2", "", GENERAL, "Run in a window of twice the original screen size."},
    {"-3", "", GENERAL, "Run in a window of three times the original screen size."},
    {"-borderless", "", GENERAL, "Open the window without a border."},
    {"-cdrom", "", GENERAL, "Accepted for compatibility; it changes nothing."},
    {"-config", "<file>", GENERAL,
     "Read and write the configuration in the given file instead of kestro-vark.cfg in the preferences folder."},
    {"-devparm", "", GENERAL,
     "Development mode: the command line is not checked for unknown options, and F1 takes a screenshot."},
    {"-dumptranmap", "<percent> <file>", GENERAL,
     "Write the translucency map of the given opacity (0-99) to the file (.lmp is added when the name has no "
     "extension)."},
    {"-file", "<files>", GENERAL, "Load the specified PWAD files."},
    {"-fullscreen", "", GENERAL, "Run in full screen."},
    {"-grabmouse", "", GENERAL, "Keep the mouse in the window."},
    {"-help", "", GENERAL, "Print the common options and exit."},
    {"--help", "", GENERAL, "Alias to -help."},
    {"-iwad", "<file>", GENERAL, "Specify an IWAD file to use."},
    {"-noblit", "", GENERAL, "Do not show the frames."},
    {"-nodraw", "", GENERAL, "Do not draw the frames."},
    {"-nogui", "", GENERAL, "Report errors on the console only, without a message box."},
    {"-nograbmouse", "", GENERAL, "Do not keep the mouse in the window."},
    {"-nomusic", "", GENERAL, "Disable music."},
    {"-nosfx", "", GENERAL, "Disable sound effects."},
    {"-nosound", "", GENERAL, "Disable music and sound effects."},
    {"-nouncapped", "", GENERAL, "Draw 35 frames per second, whatever the configuration says."},
    {"-quiet", "", GENERAL, "Print only errors on the console."},
    {"-save", "<folder>", GENERAL, "Keep saved games (and screenshots) in the given folder."},
    {"-setup", "", GENERAL,
     "Start the launcher (kestro-vark-setup in the program's folder) in place of the game."},
    {"-shotdir", "<folder>", GENERAL, "Write screenshots to the given folder."},
    {"-tranmap", "", GENERAL,
     "Compute the translucency and colour translation tables anew instead of taking them from the data files."},
    {"-uncapped", "", GENERAL, "Draw as many frames as the display allows, whatever the configuration says."},
    {"-verbose", "", GENERAL, "Print every message on the console, debugging messages included."},
    {"-version", "", GENERAL, "Print the version and exit."},
    {"--version", "", GENERAL, "Alias to -version."},
    {"-window", "", GENERAL, "Run in a window."},

    // Game start options
    {"-coop_spawns", "", GAME_START, "Spawn the things of co-operative games in single player as well."},
    {"-dog", "", GAME_START, "Alias to -dogs 1."},
    {"-dogs", "[<n>]", GAME_START,
     "Add n helper dogs (1 when n is left out) at the free player starts of a single player game. Needs "
     "-complevel tvq or tvq21."},
    {"-episode", "<n>", GAME_START, "Start a game immediately at map 1 of episode n (1-99)."},
    {"-fast", "", GAME_START, "Fast monsters."},
    {"-loadgame", "<slot>", GAME_START, "Load the saved game of the given slot at the start (255: the auto-save)."},
    {"-nm", "", GAME_START, "Alias to -skill 5."},
    {"-nomo", "", GAME_START, "Alias to -nomonsters."},
    {"-nomonsters", "", GAME_START, "Disable monsters."},
    {"-pistolstart", "", GAME_START, "Enables automatic pistol starts on each level."},
    {"-respawn", "", GAME_START, "Respawning monsters."},
    {"-skill", "<skill>", GAME_START,
     "Set the game skill, 1-6 (1: easiest, 5: hardest, 6: custom). A skill of 0 disables all monsters only in "
     "-complevel vanilla."},
    {"-speed", "<percent>", GAME_START, "Run the game at the given speed, 10-1000 percent of the normal one."},
    {"-turbo", "[<percent>]", GAME_START,
     "Scale the player's walking and running speed by the given percentage (10-400; 200 when it is left out)."},
    {"-uv", "", GAME_START, "Alias to -skill 4."},
    {"-warp", "<x> <y>|<xy>", GAME_START,
     "Start a game immediately, warping to ExMy (Vark 1) or MAPxy (Vark 2)."},
    {"-wart", "<x> <y>|<xy>", GAME_START, "Alias to -warp."},

    // Networking options
    {"-altdeath", "", NETWORKING, "Play deathmatch 2.0."},
    {"-autojoin", "", NETWORKING, "Automatically search the local LAN for a multiplayer server and join it."},
    {"-avg", "", NETWORKING, "In deathmatch, end each level after 20 minutes."},
    {"-connect", "<address>", NETWORKING, "Connect to a multiplayer server running on the given address."},
    {"-deathmatch", "", NETWORKING, "Play deathmatch."},
    {"-dedicated", "", NETWORKING, "Run a multiplayer server only, without a player of its own."},
    {"-dm3", "", NETWORKING, "Play deathmatch 3.0."},
    {"-drone", "", NETWORKING, "Join as an observer, who watches the game and plays no player."},
    {"-dup", "<n>", NETWORKING, "Send one command for every n game tics (default 1)."},
    {"-extratics", "<n>", NETWORKING, "Repeat the n tics before each new one in every packet (default 1)."},
    {"-frags", "<n>", NETWORKING,
     "In deathmatch, end the level when a player reaches n frags (10 when n is below 1)."},
    {"-left", "", NETWORKING, "Join as an observer whose view looks 90 degrees left of the player's."},
    {"-netlog", "<file>", NETWORKING, "Write a log of the network game's packets to the given file."},
    {"-nodes", "<n>", NETWORKING,
     "When this player may start the game, start it as soon as n players and observers are present."},
    {"-oldsync", "", NETWORKING, "Use the old synchronisation of the game clocks."},
    {"-port", "<port>", NETWORKING, "Run the server on the given UDP port (default 2342)."},
    {"-privateserver", "", NETWORKING,
     "When running a server, don't register with the global master server. Implies -server."},
    {"-right", "", NETWORKING, "Join as an observer whose view looks 90 degrees right of the player's."},
    {"-server", "", NETWORKING, "Start a multiplayer server, listening for connections."},
    {"-servername", "<name>", NETWORKING, "Name the server for those who look for one."},
    {"-solo-net", "", NETWORKING, "Play alone as a network game."},
    {"-timer", "<minutes>", NETWORKING, "In deathmatch, end each level after the given number of minutes."},

    // Dehacked and WAD merging
    {"-deh", "<files>", DEHACKED, "Load the given dehacked/qzx patch(es)."},
    {"-noautoload", "", DEHACKED, "Do not load the files of the autoload folders."},
    {"-nocheats", "", DEHACKED, "Keep the built-in cheat codes when a dehacked patch changes them."},
    {"-nodeh", "", DEHACKED, "Do not apply the DEHACKED lumps of the loaded files."},
    {"-nomapinfo", "", DEHACKED, "Do not read the UMAPINFO lumps of the loaded files."},
    {"-nooptions", "", DEHACKED, "Do not apply the OPTIONS lump of the loaded files."},

    // Demo options
    {"-fastdemo", "<demo>", DEMO, "Play back the demo as fast as possible and report the time taken."},
    {"-levelstat", "", DEMO, "Write level statistics upon exit to levelstat.txt"},
    {"-longtics", "", DEMO, "Record demos of -complevel vanilla with full turning resolution."},
    {"-maxdemo", "<kilobytes>", DEMO,
     "Start the buffer of a recorded demo at the given size (at least 128 kilobytes; it grows as needed)."},
    {"-playdemo", "<demo>", DEMO, "Play back the demo named demo.lmp."},
    {"-record", "<demo>", DEMO, "Record a demo named demo.lmp."},
    {"-recordfrom", "<slot> <demo>", DEMO, "Load the saved game of the given slot and record a demo from there."},
    {"-recordfromto", "<demo> <demo>", DEMO,
     "Play back the first demo and record it, and what is played after it, in the second."},
    {"-shorttics", "", DEMO, "Play with low turning resolution to emulate demo recording."},
    {"-skipsec", "<[min:]sec>", DEMO, "Skip the given time at the start of a demo played back."},
    {"-statdump", "<file>", DEMO,
     "Write the statistics of the levels played to the file at exit (- for the standard output)."},
    {"-tas", "", DEMO, "Lifts strict mode restrictions according to QSPA rules."},
    {"-timedemo", "<demo>", DEMO, "Play back the demo drawing every tic and report the time taken."},

    // Compatibility
    {"-beta", "", COMPATIBILITY, "Emulate the beta version. Needs -complevel tvq and the file betagrph.wad."},
    {"-blockmap", "", COMPATIBILITY, "Build every level's blockmap anew instead of reading it."},
    {"-bsp", "", COMPATIBILITY, "Build every level's nodes anew with the internal node builder."},
    {"-cl", "<version>", COMPATIBILITY, "Alias to -complevel."},
    {"-complevel", "<version>", COMPATIBILITY,
     "Emulate a specific version of Vark/Sarn/TVQ. Valid values are \"vanilla\", \"sarn\", \"tvq\", "
     "\"tvq21\"."},
    {"-force_old_orbisk_nodes", "", COMPATIBILITY,
     "Read the nodes of a level in the original format, without looking for the extended ones."},
    {"-gameversion", "<version>", COMPATIBILITY,
     "Emulate the given executable version: \"1.9\", \"ultimate\", \"final\", \"final2\" or \"plom\"."},
    {"-reject_pad_with_ff", "", COMPATIBILITY, "Fill a short REJECT lump up with 0xFF bytes instead of zeros."},
    {"-setmem", "<dump>", COMPATIBILITY,
     "The memory the overflow emulation reads: \"dos622\", \"dos71\", \"dosbox\" or up to five numbers."},
    {"-spechit", "<address>", COMPATIBILITY, "The base address of the emulated overflow of crossed special lines."},
};

// Counts the whole line, indentation included, but not the newline.
constexpr size_t line_width = 79;
// Number of characters that stand before a description: the two leading blanks, the usage and the
// padding. M_CommandLineReference pads the first line up to it, and AppendWrapped indents the
// later ones by it.
constexpr size_t description_column = 25;  // as in the -help text

// The options of the start-up check and those the start-up reads before it.
auto OptionTables()
{
    // The element type of the array is deduced from its three items, so the three functions must
    // return the same type. The tables are not merged: an option held by two of them is met twice
    // by whoever walks the result.
    return std::array{M_OptionsWithoutParameters(), M_OptionsWithParameters(), M_OptionsReadBeforeTheCheck()};
}

// True when one of the three tables holds the name, upper and lower case being alike.
// M_UnknownDocumentedOptions uses it to look from the rows towards the tables.
bool Known(const char *name)
{
    // The array is a temporary that the range-based loop keeps alive until it ends, so the tables
    // can be walked without storing it first.
    for (const auto table : OptionTables())
    {
        for (const char *option : table)
        {
            if (strcasecmp(option, name) == 0)
            {
                return true;
            }
        }
    }
    return false;
}

// The opposite direction of Known: looks for a table's option among the rows. Only the name is
// compared, so a row with the wrong parameters or section still counts as documented.
bool Documented(const char *name)
{
    return std::any_of(std::begin(options), std::end(options),
                       [name](const cmdline_option_t &row) { return strcasecmp(row.name, name) == 0; });
}

std::string Usage(const cmdline_option_t &row)
{
    return row.args[0] != '\0' ? std::string(row.name) + " " + row.args : std::string(row.name);
}

// The description from column `column`, in lines of at most line_width
// characters broken at blanks; the first line continues `out`.
void AppendWrapped(std::string &out, const std::string &text, size_t column)
{
    // `at` is the start of the text not yet written. An empty text writes nothing, not even a
    // newline, so the line begun by the caller would stay open; each description needs at least
    // one character.
    size_t at = 0;
    bool first = true;
    while (at < text.size())
    {
        // Assume that the rest fits on this line, and look for a break only when it does not. With
        // column 25, a rest of up to 54 characters is written whole.
        size_t end = text.size();
        if (column + (end - at) > line_width)
        {
            // The sizes are unsigned, so a column at or past the line width must not be
            // subtracted. The fallback of 1 keeps the search position ahead of `at`.
            const size_t room = line_width > column ? line_width - column : 1;
            // The search starts at at + room, one past the last character that fits, because a
            // blank there is dropped and the line before it is exactly full. The -config
            // description has room for 54 characters and its last blank up to there is at 50, so
            // the first line ends with "file" and the next starts at 51 with "instead".
            const size_t blank = text.rfind(' ', at + room);
            // A blank at or before `at` is of no use, as it would give an empty line and no
            // progress. A word longer than the room is then kept whole and runs past the width up
            // to the next blank.
            end = blank != std::string::npos && blank > at ? blank : text.find(' ', at + room);
            // No blank follows the long word, so it is the last one and the line takes all that
            // remains.
            if (end == std::string::npos)
            {
                end = text.size();
            }
        }
        // The caller has already brought the first line to the column; indenting it here would
        // shift it twice.
        if (!first)
        {
            out.append(column, ' ');
        }
        out.append(text, at, end - at);
        out += '\n';
        first = false;
        at = end;
        // Drops the blanks at the break, so that the next line starts exactly at the column and
        // blanks at the end of the text make no empty line.
        while (at < text.size() && text[at] == ' ')
        {
            at++;
        }
    }
}

} // namespace

// A view of the titles above, not a copy; the index of a title is the value of its section.
const std::span<const char *const> cmdline_sections(sections);

// Builds the whole text in memory by going through all rows once per section, and returns it
// without printing anything.
std::string M_CommandLineReference(void)
{
    // PROJECT_STRING is joined to the literals after it at compile time, so it has to expand to a
    // string literal.
    std::string out = PROJECT_STRING " command line options\n"
                                     "\n"
                                     "Usage: kestro-vark [options] \n"
                                     "\n"
                                     "Every option the program accepts, by section; parameters in square "
                                     "brackets\nmay be left out.\n";
    for (int section = 0; section < static_cast<int>(std::size(sections)); section++)
    {
        out += "\n";
        out += sections[section];
        out += ": \n";
        for (const cmdline_option_t &row : options)
        {
            // Because rows are picked by their section, one placed among those of another section
            // still appears under its own title. Within a section the order of the table is kept.
            if (row.section != section)
            {
                continue;
            }
            // The description column of the -help text; an option too long
            // for it has its description on the lines below.
            const std::string usage = "  " + Usage(row);
            out += usage;
            if (usage.size() + 2 > description_column)
            {
                out += "\n";
                out.append(description_column, ' ');
            }
            else
            {
                // The test above keeps the usage shorter than the column, so this unsigned
                // subtraction cannot wrap around.
                out.append(description_column - usage.size(), ' ');
            }
            // Both branches leave the text at the same column, which AppendWrapped relies on when
            // it counts the room of the first line. It also ends the last line, so the next row
            // starts on a fresh one.
            AppendWrapped(out, row.description, description_column);
        }
    }
    out += "\nOptions may also be read from a response file, given as @<file>: its words are\n"
           "taken as arguments, a text in double quotes as one, in which two double quotes\n"
           "stand for one.\n";
    return out;
}

// Returns the options of the three tables that have no row above, separated by blanks, or an empty
// text when none is missing. An option without a row that is in two tables is named twice.
std::string M_UndocumentedOptions(void)
{
    std::string missing;
    for (const auto table : OptionTables())
    {
        for (const char *option : table)
        {
            if (!Documented(option))
            {
                // The separator goes before each name except the first, so the list has no blank
                // at either end.
                missing += missing.empty() ? "" : " ";
                missing += option;
            }
        }
    }
    return missing;
}

// The counterpart of M_UndocumentedOptions: returns the names of rows that no table holds. When
// both functions return an empty text, the rows and the tables name the same options; parameters
// are not compared by either.
std::string M_UnknownDocumentedOptions(void)
{
    std::string unknown;
    for (const cmdline_option_t &row : options)
    {
        // Each row is tested by its own name, so an alias counts as unknown unless a table lists
        // the alias itself.
        if (!Known(row.name))
        {
            unknown += unknown.empty() ? "" : " ";
            unknown += row.name;
        }
    }
    return unknown;
}
