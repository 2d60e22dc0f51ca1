// Searches over a sector's neighbours by which the movers find their
// destination heights and model sectors, the music-change lines, the
// announcement of a found secret and the partial light of a door's
// tagged sectors.  The neighbour of a sector across a line depends on
// comp_model; the model searches go by the line's sides instead.
#include "world/p_spec.h"

#include <cstdio>
#include <cstring>

#include "actors/p_ticcost.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "core/d_ticcmd.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "saves/g_demo.h"
#include "world/p_setup.h"
#include "actors/p_inter.h"
#include "saves/p_saveg.h"
#include "screens/st_settings.h"



// Gives movers their targets by walking a sector's lines and comparing the sectors on the other
// side. P_AdjacentSector decides who counts as a neighbour for the height and light searches,
// while the model searches read the side records directly. Each walk charges its cost per line,
// and a search without a match returns its start value or null, which callers must expect. The
// music, secret and light routines further down act at once on lines, players and sectors and keep
// no thinker.
sector_t *P_AdjacentSector(line_t *line, sector_t *sector)
{
    // The older rule trusts the two-sided flag alone. If both sides of such a line face the
    // sector, the sector comes back as its own neighbour.
    if (comp[comp_model])
    {
        if (!(line->flags & ML_TWOSIDED))
        {
            return nullptr;
        }
        return line->frontsector == sector ? line->backsector : line->frontsector;
    }
    // The newer rule ignores the flag and never returns the sector itself: a line with it on both
    // sides, or with no back sector, gives null.
    if (line->frontsector != sector)
    {
        return line->frontsector;
    }
    if (line->backsector && line->backsector != sector)
    {
        return line->backsector;
    }
    return nullptr;
}

namespace
{

// Folds one height of every neighbour into `best` with `better`.
template <typename Pick>
fixed_t FoldNeighbours(sector_t *sector, fixed_t best, Pick pick)
{
    for (int i = 0; i < sector->linecount; ++i)
    {
        P_TicCost(P_COST_LINE);
        sector_t *other = sector->lines ? P_AdjacentSector(sector->lines[i], sector) : nullptr;
        if (other)
        {
            best = pick(best, other);
        }
    }
    return best;
}

} // namespace

fixed_t P_HighestSurroundingCeiling(sector_t *sector)
{
    // The start value is also the answer when there are no neighbours: -32000 units, or 0 under
    // comp_model, where neighbouring ceilings below 0 then go unnoticed.
    const fixed_t start = comp[comp_model] ? 0 : static_cast<fixed_t>(0x83000000u);
    return FoldNeighbours(sector, start, [](fixed_t h, const sector_t *o) { return o->ceilingheight > h ? o->ceilingheight : h; });
}

fixed_t P_LowestSurroundingCeiling(sector_t *sector)
{
    // 32000 units, or the largest fixed_t under comp_model, so a sector without neighbours gets an
    // extremely high ceiling target.
    const fixed_t start = comp[comp_model] ? 0x7FFFFFFF : 0x7D000000;
    return FoldNeighbours(sector, start, [](fixed_t h, const sector_t *o) { return o->ceilingheight < h ? o->ceilingheight : h; });
}

fixed_t P_HighestSurroundingFloor(sector_t *sector)
{
    // -500 units under comp_model, else -32000. Floors below the start value cannot win, so
    // callers may need to limit the result, as the perpetual platform does.
    const fixed_t start = comp[comp_model] ? static_cast<fixed_t>(0xFE0C0000u) : static_cast<fixed_t>(0x83000000u);
    return FoldNeighbours(sector, start, [](fixed_t h, const sector_t *o) { return o->floorheight > h ? o->floorheight : h; });
}

fixed_t P_LowestSurroundingFloor(sector_t *sector)
{
    // Starting from the sector's own floor means the result is never above it.
    return FoldNeighbours(sector, sector->floorheight, [](fixed_t h, const sector_t *o) { return o->floorheight < h ? o->floorheight : h; });
}


fixed_t P_FindNextHighestFloor(sector_t *sector, fixed_t height)
{
    bool found = false;
    fixed_t best = height;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
        // The found flag is needed because best starts at height, which no candidate could
        // undercut. From height 16 with neighbours at 16, 40 and 24, the first is refused, 40 is
        // taken, then 24 replaces it. With none higher, height itself is returned.
        if (other && other->floorheight > height && (!found || other->floorheight < best))
        {
            best = other->floorheight;
            found = true;
        }
    }
    return best;
}

fixed_t P_FindNextLowestFloor(sector_t *sector, fixed_t height)
{
    bool found = false;
    fixed_t best = height;
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
        // Mirrors the search above: the highest floor strictly below height, or height itself if
        // there is none.
        if (other && other->floorheight < height && (!found || other->floorheight > best))
        {
            best = other->floorheight;
            found = true;
        }
    }
    return best;
}

namespace
{

const side_t *SideOf(const line_t *line, int n)
{
    const int32_t num = line->sidenum[n];
    // Covers the -1 of a missing side as well as numbers beyond the side table.
    return num >= 0 && num < numsides ? &sides[num] : nullptr;
}

// The first sector across a line of sector secnum (by the sides) whose
// height picked by `height_of` equals height.  Before level 200 the walk
// stopped once the line index reached the line count of the neighbour
// looked at last; the walk never reads past the sector's own lines.
template <typename HeightOf>
sector_t *FindModelSector(fixed_t height, int secnum, HeightOf height_of)
{
    if (secnum < 0 || secnum >= numsectors)
    {
        return nullptr;
    }
    sector_t *sector = &sectors[secnum];
    if (!sector->lines)
    {
        return nullptr;
    }
    // The limit can shrink or grow during the walk. With 6 lines of its own and a first neighbour
    // of 4, the search ends after index 3 unless a later neighbour moves the limit again.
    int limit = sector->linecount;
    for (int i = 0; i < limit && i < sector->linecount; ++i)
    {
        P_TicCost(P_COST_LINE);
        const line_t *line = sector->lines[i];
        // A line counts by its flag under comp_model and otherwise by having a second side. Both
        // sides must still exist below, as a flagged line may lack one.
        const bool counts = comp[comp_model] ? (line->flags & ML_TWOSIDED) != 0 : line->sidenum[1] != -1;
        if (!counts)
        {
            continue;
        }
        const side_t *front = SideOf(line, 0);
        const side_t *back = SideOf(line, 1);
        if (!front || !back)
        {
            continue;
        }
        // If both sides belong to the sector, other is the sector itself, and it can be returned
        // as its own model.
        sector_t *other = front->sector == sector ? back->sector : front->sector;
        if (!other)
        {
            continue;
        }
        if (demo_version < 200)
        {
            limit = other->linecount;
        }
        if (height_of(other) == height)
        {
            return other;
        }
    }
    return nullptr;
}

} // namespace

sector_t *P_FindModelFloorSector(fixed_t height, int secnum)
{
    return FindModelSector(height, secnum, [](const sector_t *s) { return s->floorheight; });
}

sector_t *P_FindModelCeilingSector(fixed_t height, int secnum)
{
    return FindModelSector(height, secnum, [](const sector_t *s) { return s->ceilingheight; });
}

// --- Music lines ---

namespace
{

void PlayLevelMusic(int lump, int looping)
{
    // During fast-forward only the choice is recorded and nothing starts playing.
    if (G_DemoFastForward())
    {
        musinfo.current_item = lump;
        return;
    }
    // Crossing a line for the music already playing does not start it over.
    if (nomusicparm || S_MusicPlayingLump() == lump)
    {
        return;
    }
    S_ChangeMusInfoMusic(lump, looping);
}

} // namespace

void EV_ChangeMusic(line_t *line, int side)
{
    const int special = static_cast<uint16_t>(line->special);
    int first;
    bool default_when_none;
    if (special >= 2057 && special <= 2068)
    {
        first = 2057;
        default_when_none = false;
    }
    else if (special >= 2087 && special <= 2098)
    {
        first = 2087;
        default_when_none = true;
    }
    else
    {
        return;
    }
    // Both ranges share one layout: offsets 0 to 5 loop and 6 to 11 do not; even ones work once
    // and odd ones stay. Special 2094 has offset 7, so it plays without looping and can be used
    // again.
    const int offset = special - first;
    const bool looping = offset < 6;
    const bool once = offset % 2 == 0;
    const side_t *sd = SideOf(line, 0);
    // The lump number comes from the front side record whichever side was crossed: special_top for
    // side 0, special_bottom for the other.
    const int music = sd ? (side == 0 ? sd->special_top : sd->special_bottom) : 0;
    if (music)
    {
        PlayLevelMusic(music, looping);
    }
    else if (default_when_none)
    {
        // Only the second range falls back to the level's own music, looping regardless of the
        // offset; the first does nothing when no lump is named.
        PlayLevelMusic(musinfo.items[0], 1);
    }
    if (once)
    {
        if (!line->dirty)
        {
            P_DirtyLine(line);
        }
        // A one-time line is used up even when it had no music to play.
        line->special = 0;
    }
}

// --- Secrets ---

namespace
{

// The row of the sound table with that name, or -1.
int SoundNamed(const char *name)
{
    // Row 0 is skipped, so callers can treat any result above 0 as a usable sound. A missing table
    // gives -1.
    for (int i = 1; S_sfx && i < num_sfx; ++i)
    {
        if (S_sfx[i].name && strcmp(S_sfx[i].name, name) == 0)
        {
            return i;
        }
    }
    return -1;
}

void StartNamedSound(const char *name)
{
    const int sound = SoundNamed(name);
    if (sound > 0)
    {
        StartSoundEx(nullptr, sound, 0, 0);
    }
}

// Kept outside the function so that the text outlives the call that formats it. The next counted
// secret overwrites it.
char secret_count_text[64];

} // namespace

void P_SecretRevealed(player_t *player)
{
    // Bit 4 makes the milestone fire once. Secrets are summed over all players in the game, and
    // the bit is set even when announcements are off; the ordinary message then follows.
    if (!(complete_milestones & 4))
    {
        int found = 0;
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (playeringame[i])
            {
                found += players[i].secretcount;
            }
        }
        if (found >= totalsecret)
        {
            complete_milestones |= 4;
            if (announce_milestones && announce_milestone_secrets)
            {
                // The text goes to the player being viewed, who need not be the one who found the
                // last secret.
                players[displayplayer].announcement = "All secrets revealed!";
                const int milestone = SoundNamed("milest");
                // A table row alone is not enough: without a sound lump behind it the ordinary
                // secret sound is played.
                if (milestone > 0 && I_GetSfxLumpNum(&S_sfx[milestone]) >= 0)
                {
                    StartSoundEx(nullptr, milestone, 0, 0);
                }
                else
                {
                    StartNamedSound("secret");
                }
                // Returning here keeps the single-secret message from replacing the milestone
                // text.
                return;
            }
        }
    }
    if (!hud_secret_message || player != &players[consoleplayer])
    {
        return;
    }
    switch (hud_secret_message)
    {
    case 1:
        player->announcement = DEH_String("A secret is revealed!");
        break;
    case 2:
        snprintf(secret_count_text, sizeof(secret_count_text), "Secret %d of %d revealed!", player->secretcount,
                 totalsecret);
        player->announcement = secret_count_text;
        break;
    default:
        break;
    }
    // Any nonzero setting reaches this sound, even one that chose no text.
    StartNamedSound("secret");
}

// --- Partial lights ---

int EV_LightTurnOnPartway(line_t *line, fixed_t level)
{
    constexpr fixed_t ONE = 0x10000;
    if (level < 0)
    {
        level = 0;
    }
    if (level > ONE)
    {
        level = ONE;
    }
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // The two ends start differently: bright comes from the neighbours alone, while dark also
        // considers the sector's own light. Without neighbours bright is therefore 0, and a full
        // level turns the sector black.
        int bright = 0;
        int dark = sector->lightlevel;
        for (int i = 0; i < sector->linecount && sector->lines; ++i)
        {
            P_TicCost(P_COST_LINE);
            const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
            if (!other)
            {
                continue;
            }
            if (other->lightlevel > bright)
            {
                bright = other->lightlevel;
            }
            if (other->lightlevel < dark)
            {
                dark = other->lightlevel;
            }
        }
        // Blends the two ends by level in 64 bits. Bright 200, dark 100 and level 0x8000 give 150;
        // level 0 gives dark and 0x10000 gives bright.
        sector->lightlevel = static_cast<int16_t>((int64_t{bright} * level + int64_t{dark} * (ONE - level)) >> 16);
    }
    return 1;
}
