// The level statistics report of "-statdump": at exit, a plain-text block
// per level finished during the run (from the intermission records that the
// level completion captured), with time against par, each player's kills,
// items and secrets and, with several players, a frag table.  The report is
// a comparison format, so its numbers keep their 16-bit arithmetic.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "frame/g_level.h"
#include "frame/m_statdump.h"

gamemission_t discovered_gamemission = MISSION_NONE;

static const int vark1_par_times[] = {30, 75, 120, 90, 165, 180, 180, 30, 165};
static const int vark2_par_times[] = {30, 90, 120, 120, 90, 150, 120, 120, 270};

static const char *const player_colors[] = {"Green", "Indigo", "Brown", "Red"};

// Works out the game family from the captured records: an episode after
// the first, a map past 9 or a par time found in one table only decides.
static void DiscoverMission(void)
{
    for (int i = 0; i < num_captured_stats; i++)
    {
        const wminfo_t &stats = captured_stats[i];
        if (stats.episode > 0)
        {
            discovered_gamemission = MISSION_VARK;
            return;
        }
        if (stats.last > 8)
        {
            discovered_gamemission = MISSION_VARK2;
            return;
        }
        if (stats.last < 0)
        {
            continue;
        }
        const bool vark1 = stats.par_time == vark1_par_times[stats.last] * 35;
        const bool vark2 = stats.par_time == vark2_par_times[stats.last] * 35;
        if (vark1 != vark2)
        {
            discovered_gamemission = vark1 ? MISSION_VARK : MISSION_VARK2;
            return;
        }
    }
}

// Minutes and seconds of a tic count, in signed 16-bit seconds.
static void PrintTime(FILE *out, const char *format, int tics)
{
    const int16_t seconds = static_cast<int16_t>(tics / 35);
    const int16_t minutes = static_cast<int16_t>(seconds / 60);
    const int16_t rest = static_cast<int16_t>(seconds % 60);
    std::fprintf(out, format, minutes, rest);
}

static void PrintRatio(FILE *out, int amount, int total)
{
    if (total == 0)
    {
        std::fprintf(out, "0");
    }
    else
    {
        // amount x 100 cut to 16 bits, as the comparison tools expect.
        const int16_t scaled = static_cast<int16_t>(static_cast<uint32_t>(amount) * 100u);
        std::fprintf(out, "%i / %i (%i%%)", amount, total, scaled / total);
    }
    std::fprintf(out, "\n");
}

static void PrintLevelName(FILE *out, const wminfo_t &stats)
{
    switch (discovered_gamemission)
    {
        case MISSION_VARK:
            std::fprintf(out, "E%iM%i\n", stats.episode + 1, stats.last + 1);
            break;
        case MISSION_VARK2:
            std::fprintf(out, "MAP%02i\n", stats.last + 1);
            break;
        default:
            std::fprintf(out, "E%iM%i / MAP%02i\n", stats.episode + 1, stats.last + 1, stats.last + 1);
            break;
    }
}

static void PrintFrags(FILE *out, const wminfo_t &stats)
{
    std::fprintf(out, "Frags:\n\t\t");
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (stats.plyr[i].in_game)
        {
            std::fprintf(out, "%s\t", player_colors[i]);
        }
    }
    std::fprintf(out, "\n\t\t-------------------------------- VICTIMS\n");
    for (int killer = 0; killer < MAXPLAYERS; killer++)
    {
        if (!stats.plyr[killer].in_game)
        {
            continue;
        }
        std::fprintf(out, "\t%s\t|", player_colors[killer]);
        for (int victim = 0; victim < MAXPLAYERS; victim++)
        {
            if (stats.plyr[victim].in_game)
            {
                std::fprintf(out, "%i\t", stats.plyr[killer].frags[victim]);
            }
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "\t\t|\n\t     KILLERS\n");
}

static void PrintStats(FILE *out, const wminfo_t &stats)
{
    static const char rule[] = "===========================================\n";
    std::fprintf(out, "%s", rule);
    PrintLevelName(out, stats);
    std::fprintf(out, "%s\n", rule);

    PrintTime(out, "Time: %i:%02i", stats.plyr[0].time);
    PrintTime(out, " (par: %i:%02i)\n", stats.par_time);
    std::fprintf(out, "\n");

    int players = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        const wbplayerstruct_t &player = stats.plyr[i];
        if (!player.in_game)
        {
            continue;
        }
        players++;
        std::fprintf(out, "Player %i (%s):\n", i + 1, player_colors[i]);
        std::fprintf(out, "\tKills: ");
        PrintRatio(out, player.kills, stats.max_kills);
        std::fprintf(out, "\tItems: ");
        PrintRatio(out, player.items, stats.max_items);
        std::fprintf(out, "\tSecrets: ");
        PrintRatio(out, player.secrets, stats.max_secrets);
    }
    if (players >= 2)
    {
        PrintFrags(out, stats);
    }
    std::fprintf(out, "\n");
}

void StatDump(void)
{
    const int i = M_CheckParmWithArgs("-statdump", 1);
    if (i == 0)
    {
        return;
    }
    I_Printf(PRINT_ALWAYS, "Statistics captured for %i level(s)", num_captured_stats);

    if (discovered_gamemission == MISSION_NONE)
    {
        DiscoverMission();
    }

    const char *destination = myargv[i + 1];
    FILE *out;
    if (std::strcmp(destination, "-") == 0)
    {
        if (num_captured_stats == 0)
        {
            return;
        }
        out = stdout;
    }
    else
    {
        out = std::fopen(destination, "w");
        if (out == nullptr)
        {
            // The exit goes on without the report.
            I_Printf(PRINT_ERROR, "StatDump: Unable to write statistics to %s: %s", destination,
                     std::strerror(errno));
            return;
        }
    }

    for (int n = 0; n < num_captured_stats; n++)
    {
        PrintStats(out, captured_stats[n]);
    }

    if (out == stdout)
    {
        std::fflush(out);
    }
    else
    {
        std::fclose(out);
    }
}
