// Saving and restoring the game-wide flags of a test (see game_flags.h).

#include "support/game_flags.h"

#include "core/m_random.h"

namespace kvtest
{

// Copies the game's flags into members when constructed and writes them back when destroyed, so
// the object must exist before a test changes one of them. With nested objects the outer one is
// destroyed last, and its values are the ones that stay.
SavedGameFlags::SavedGameFlags()
    : mode(gamemode), state(gamestate), action(gameaction), netgame(::netgame), solonet(::solonet),
      deathmatch(::deathmatch), demoplayback(::demoplayback), demorecording(::demorecording), netdemo(::netdemo),
      singledemo(::singledemo), strictmode(::strictmode), critical(::critical), casual_play(::casual_play),
      demo_version(::demo_version), paused(::paused), menuactive(::menuactive), usergame(::usergame),
      consoleplayer(::consoleplayer), displayplayer(::displayplayer)
{
}

SavedGameFlags::~SavedGameFlags()
{
    // These three members are named differently from their globals; the rest share the name, so
    // without the :: each line would assign a member to itself.
    gamemode = mode;
    gamestate = state;
    gameaction = action;
    ::netgame = netgame;
    ::solonet = solonet;
    ::deathmatch = deathmatch;
    ::demoplayback = demoplayback;
    ::demorecording = demorecording;
    ::netdemo = netdemo;
    ::singledemo = singledemo;
    ::strictmode = strictmode;
    ::critical = critical;
    ::casual_play = casual_play;
    ::demo_version = demo_version;
    ::paused = paused;
    ::menuactive = menuactive;
    ::usergame = usergame;
    ::consoleplayer = consoleplayer;
    ::displayplayer = displayplayer;
}

} // namespace kvtest
