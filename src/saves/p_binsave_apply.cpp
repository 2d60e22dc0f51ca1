// Putting a parsed older binary save into the game: players, sectors,
// lines and sides, things with their references, the movers, lights and
// switches, the random state, the automap and the trailing fields.  Before
// anything changes the loader has the parse check every index against the
// save's map and the checks here the values the play code and the renderer
// take as they are; the applying step runs after the level of the save was
// started afresh and trusts both.
#include "saves/p_binsave_apply.h"

#include <cstring>

#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "render/r_tranmap.h"
#include "saves/g_load.h"
#include "saves/p_archive_tables.h"
#include "saves/p_relink.h"
#include "saves/p_saveg.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/p_playerrec.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_spec.h"

namespace
{

// A state number of 0 or less becomes a null state pointer. The file holds one value for each of
// sx2, sy2, wix and wiy, so the old copies start equal to it and nothing of the game played before
// the load stays in them.
void ApplyPsprite(const binsave_psprite_t &in, psprite_t *out)
{
    out->state = in.state > 0 ? &states[in.state] : nullptr;
    out->tics = in.tics;
    out->sx = in.sx;
    out->sy = in.sy;
    out->sx2 = out->oldsx2 = in.sx2;
    out->sy2 = out->oldsy2 = in.sy2;
    out->dy = in.dy;
    out->wix = out->oldwix = in.wix;
    out->wiy = out->oldwiy = in.wiy;
    out->sxf = in.sxf;
    out->syf = in.syf;
}

// Copies one player record; v is the file's version with an unknown one already turned into 0.
// Pointers can't come from the file, so they end as null here, and ApplyThings sets the link to
// the player's thing afterwards.
void ApplyPlayer(const binsave_player_t &in, int v, player_t *p)
{
    p->playerstate = static_cast<playerstate_t>(in.playerstate);
    p->cmd.forwardmove = in.forwardmove;
    p->cmd.sidemove = in.sidemove;
    p->cmd.angleturn = in.angleturn;
    p->cmd.consistancy = in.consistancy;
    p->cmd.chatchar = in.chatchar;
    p->cmd.buttons = in.buttons;
    p->viewz = in.viewz;
    p->viewheight = in.viewheight;
    p->deltaviewheight = in.deltaviewheight;
    p->bob = in.bob;
    p->momx = in.momx;
    p->momy = in.momy;
    p->health = in.health;
    p->armorpoints = in.armorpoints;
    p->armortype = in.armortype;
    // The sizes come from the record's arrays, here and in the copies below, so the player's
    // arrays must keep 32-bit elements and at least as many of them.
    std::memcpy(p->powers, in.powers, sizeof(in.powers));
    std::memcpy(p->cards, in.cards, sizeof(in.cards));
    p->backpack = in.backpack;
    std::memcpy(p->frags, in.frags, sizeof(in.frags));
    p->readyweapon = in.readyweapon;
    p->pendingweapon = in.pendingweapon;
    std::memcpy(p->weaponowned, in.weaponowned, sizeof(in.weaponowned));
    std::memcpy(p->ammo, in.ammo, sizeof(in.ammo));
    std::memcpy(p->maxammo, in.maxammo, sizeof(in.maxammo));
    p->attackdown = in.attackdown;
    p->usedown = in.usedown;
    p->cheats = in.cheats;
    p->refire = in.refire;
    p->killcount = in.killcount;
    p->itemcount = in.itemcount;
    p->secretcount = in.secretcount;
    p->damagecount = in.damagecount;
    p->bonuscount = in.bonuscount;
    p->extralight = in.extralight;
    p->fixedcolormap = in.fixedcolormap;
    p->colormap = in.colormap;
    ApplyPsprite(in.psprites[0], &p->psprites[0]);
    ApplyPsprite(in.psprites[1], &p->psprites[1]);
    p->didsecret = in.didsecret;
    p->oldviewz = in.oldviewz;
    p->pitch = static_cast<angle_t>(in.pitch);
    p->oldpitch = static_cast<angle_t>(in.oldpitch);
    p->slope = in.slope;
    p->maxkilldiscount = in.maxkilldiscount;
    // The list is emptied first so that levels visited before the load don't stay in it. The
    // values come in pairs: {1, 3, 1, 4} pushes the levels (1, 3) and (1, 4). Testing i + 1
    // against the size handles an empty list and would leave out an unpaired last value.
    array_clear(p->visitedlevels);
    for (size_t i = 0; i + 1 < in.visited.size(); i += 2)
    {
        array_push(p->visitedlevels, level_t{in.visited[i], in.visited[i + 1]});
    }
    p->jumptics = in.jumptics;
    p->crouchoffset = in.crouchoffset;
    // The weapon switching fields depend on the version: from 4 on lastweapon is taken from the
    // record and nextweapon starts at the ready weapon with no switch under way, version 3 sets
    // lastweapon alone, and lower versions touch none of the three.
    if (v >= 4)
    {
        p->lastweapon = in.lastweapon;
        p->nextweapon = p->readyweapon;
        p->switching = 0;
    }
    else if (v == 3)
    {
        p->lastweapon = in.lastweapon;
    }
    // This has to happen before ApplyThings, which points mo at the thing that names this player;
    // done later, it would wipe that link.
    p->mo = nullptr;
    p->message = nullptr;
    p->attacker = nullptr;
}

// Walks the live level's counts and indexes the record's lists with them, so the save must have
// been parsed against a level of the same shape. Things and movers are not there yet; only plain
// values are set and links cleared.
void ApplySectors(const binsave_t &s)
{
    for (int i = 0; i < numsectors; ++i)
    {
        const binsave_sector_t &in = s.sectors[static_cast<size_t>(i)];
        sector_t *sec = &sectors[i];
        sec->floorheight = in.floorheight;
        sec->ceilingheight = in.ceilingheight;
        for (auto [pic, out] : {std::pair{in.floorpic, &sec->floorpic}, std::pair{in.ceilingpic, &sec->ceilingpic}})
        {
            // The stored picture number counts from firstflat. One that is negative, past the last
            // flat or whose lump is shorter than 4096 bytes (64 by 64 pixels of one byte) is
            // passed over, and the sector keeps the flat the fresh level gave it.
            if (pic >= 0 && pic < numflats && W_LumpLength(firstflat + pic) >= 4096)
            {
                *out = pic;
            }
        }
        sec->lightlevel = in.lightlevel;
        sec->special = in.special;
        sec->tag = in.tag;
        // The fresh level's movers are about to be dropped, so no sector may go on pointing at
        // them. ApplySpecials fills in floordata and ceilingdata again for the movers in the file,
        // and ApplyThings the sound target.
        sec->floordata = sec->ceilingdata = sec->lightingdata = nullptr;
        sec->soundtarget = nullptr;
    }
    for (int i = 0; i < numlines; ++i)
    {
        const binsave_line_t &in = s.lines[static_cast<size_t>(i)];
        line_t *line = &lines[i];
        line->flags = in.flags;
        line->special = in.special;
        line->tag = in.tag;
        for (int k = 0; k < 2; ++k)
        {
            // The record has room for two sides on every line; where the level's line has none,
            // the stored side is ignored, since -1 can't index the sides.
            if (line->sidenum[k] == -1)
            {
                continue;
            }
            side_t *side = &sides[line->sidenum[k]];
            const binsave_side_t &sd = in.sides[k];
            side->textureoffset = side->oldtextureoffset = sd.textureoffset;
            side->rowoffset = side->oldrowoffset = sd.rowoffset;
            side->toptexture = sd.toptexture;
            side->bottomtexture = sd.bottomtexture;
            side->midtexture = sd.midtexture;
        }
    }
}

// Drops every thinker of the freshly started level: its things leave the
// map, its movers and lights are re-created from the save.
void ClearLevelThinkers(void)
{
    for (thinker_t *th = thinkercap.next; th != &thinkercap;)
    {
        // The next link is read before the removal, so the walk doesn't depend on what
        // P_RemoveMobj does to the thing's own links.
        thinker_t *next = th->next;
        if (th->function == P_MobjThinker)
        {
            P_RemoveMobj(reinterpret_cast<mobj_t *>(th));
        }
        th = next;
    }
    // The list is reset before the arena its thinkers lie in is cleared, so the list head doesn't
    // lead into memory that is about to be handed out again.
    P_InitThinkers();
    P_MakeLoadArenas();
    M_ArenaClear(thinkers_arena);
    // The nodes of both lists lie in the arenas cleared below. A head left standing would be taken
    // as the next node by the first mover ApplySpecials links, which then writes through it.
    activeceilings = nullptr;
    activeplats = nullptr;
    M_ArenaClear(activeceilings_arena);
    M_ArenaClear(activeplats_arena);
}

// Turns a stored thing number, counted from 1, into a pointer and counts the reference on the
// thing found. With three things, 1 gives table[0] and 3 gives table[2], while 0, a negative
// number or 4 gives null and counts nothing.
mobj_t *Referenced(const std::vector<mobj_t *> &table, int32_t number)
{
    mobj_t *mo = number > 0 && static_cast<size_t>(number) <= table.size() ? table[number - 1] : nullptr;
    if (mo)
    {
        mo->thinker.references++;
    }
    return mo;
}

// Works in two passes, because a thing may refer to one stored after it: the first makes every
// thing and notes it in the table in file order, the second turns the numbers into pointers. The
// table then serves ApplySpecials.
void ApplyThings(const binsave_t &s, std::vector<mobj_t *> &table)
{
    brain.easy = s.brain[0];
    brain.targeton = s.brain[1];
    // Must come before the first allocation, since it clears the arena the new things are taken
    // from.
    ClearLevelThinkers();
    table.clear();
    for (const binsave_thing_t &in : s.things)
    {
        mobj_t *mo = static_cast<mobj_t *>(M_ArenaAlloc(thinkers_arena, sizeof(mobj_t), 8));
        std::memset(mo, 0, sizeof(*mo));
        mo->x = in.x;
        mo->y = in.y;
        mo->z = in.z;
        mo->angle = static_cast<angle_t>(in.angle);
        mo->sprite = static_cast<spritenum_t>(in.sprite);
        mo->frame = in.frame;
        mo->floorz = in.floorz;
        mo->ceilingz = in.ceilingz;
        mo->dropoffz = in.dropoffz;
        mo->radius = in.radius;
        mo->height = in.height;
        mo->momx = in.momx;
        mo->momy = in.momy;
        mo->momz = in.momz;
        mo->validcount = in.validcount;
        mo->type = in.type;
        mo->tics = in.tics;
        // Unlike a weapon sprite's state, 0 here gives the first entry of the table and not null.
        mo->state = &states[in.state];
        mo->flags = in.flags;
        // A file without flags2 gets the flags its thing type has in mobjinfo.
        mo->flags2 = in.has_flags2 ? in.flags2 : mobjinfo[in.type].flags2;
        // The older versions that wrote these saves cut no tic: no action
        // of theirs waits, whatever that bit held there (it would run the
        // state's action a second time).
        mo->intflags = in.intflags & ~static_cast<int32_t>(MIF_ACTIONWAITS);
        mo->health = in.health;
        mo->movedir = in.movedir;
        mo->movecount = in.movecount;
        mo->strafecount = in.strafecount;
        mo->reactiontime = in.reactiontime;
        mo->threshold = in.threshold;
        mo->pursuecount = in.pursuecount;
        mo->gear = in.gear;
        mo->lastlook = in.lastlook;
        // The map values of the spawn point: whole map units become 16.16.
        mo->spawnpoint.x = static_cast<fixed_t>(static_cast<uint32_t>(in.spawn[0]) << 16);
        // The shift is done on the unsigned form because shifting a negative signed value left was
        // undefined before C++20. A stored -2 becomes 0xFFFE0000, which read as signed is -131072,
        // or -2.0 in 16.16.
        mo->spawnpoint.y = static_cast<fixed_t>(static_cast<uint32_t>(in.spawn[1]) << 16);
        mo->spawnpoint.angle = in.spawn[2];
        mo->spawnpoint.type = in.spawn[3];
        // Widened without its sign, so options with the top bit set stay a positive number: a
        // stored -1 becomes 65535.
        mo->spawnpoint.options = static_cast<uint16_t>(in.spawn[4]);
        mo->friction = in.friction;
        mo->movefactor = in.movefactor;
        mo->interp = in.interp;
        mo->oldx = in.oldx;
        mo->oldy = in.oldy;
        mo->oldz = in.oldz;
        mo->oldangle = static_cast<angle_t>(in.oldangle);
        mo->bloodcolor = in.bloodcolor;
        mo->altsprite = in.altsprite;
        mo->altframe = in.altframe;
        mo->altstate = in.altstate > 0 ? &altstates[in.altstate] : nullptr;
        mo->alttics = in.alttics;
        mo->isvisual = in.isvisual;
        mo->tint = -1;
        // A negative percentage means no generic translucency: tranmap stays null from the zero
        // fill and 255 marks the byte. Otherwise R_GetGenericTranMap is called for its effect, its
        // result unused, before the table entry is read.
        if (in.gentranmap_pct >= 0)
        {
            R_GetGenericTranMap(in.gentranmap_pct);
            mo->tranmap = generic_tranmaps[in.gentranmap_pct];
            mo->gentranmap_pct = static_cast<uint8_t>(in.gentranmap_pct);
        }
        else
        {
            mo->gentranmap_pct = 255;
        }
        // Player numbers count from 1, so 1 means players[0] and 0 means no player. The link is
        // set both ways; if two things named the same player, the later one would be the player's.
        if (in.player > 0)
        {
            mo->player = &players[in.player - 1];
            mo->player->mo = mo;
        }
        // Links the thing into the map by its position, so it has to follow the copying of the
        // fields above. PusherSource later relies on the sector lists built here.
        P_SetThingPosition(mo);
        mo->info = mo->isvisual ? &visual_info : &mobjinfo[in.type];
        mo->thinker.function = P_MobjThinker;
        P_AddThinker(&mo->thinker);
        // The record has no args, so the value is worked out again from health: 1005 gives 5.
        if (mo->type == 144)   // the music changer
        {
            mo->args[0] = mo->health - 1000;
        }
        table.push_back(mo);
    }
    for (size_t i = 0; i < table.size(); ++i)
    {
        const binsave_thing_t &in = s.things[i];
        mobj_t *mo = table[i];
        mo->target = Referenced(table, in.target);
        mo->tracer = Referenced(table, in.tracer);
        mo->lastenemy = Referenced(table, in.lastenemy);
        mo->above_thing = Referenced(table, in.above_thing);
        mo->below_thing = Referenced(table, in.below_thing);
    }
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].soundtarget = Referenced(table, s.soundtargets[static_cast<size_t>(i)]);
    }
    // Linking the things ran the position check's node building.
    tmthing = nullptr;
}

// Writes one stored value into a record at the offset and in the form its table row gives. Sector
// and line numbers become pointers; a negative line number means no line, while a sector number is
// always used as an index. Kinds without a case of their own are stored as the 32-bit value.
void StoreField(void *record, const archive_field_t &f, int32_t v)
{
    byte *at = static_cast<byte *>(record) + f.offset;
    switch (f.kind)
    {
        case AF_I16:
        case AF_FLAT:
        {
            const int16_t x = static_cast<int16_t>(v);
            std::memcpy(at, &x, sizeof(x));
            break;
        }
        case AF_SECTOR:
        {
            sector_t *sec = &sectors[v];
            std::memcpy(at, &sec, sizeof(sec));
            break;
        }
        case AF_LINE:
        {
            line_t *line = v >= 0 ? &lines[v] : nullptr;
            std::memcpy(at, &line, sizeof(line));
            break;
        }
        case AF_THING:
        case AF_CEILNODE:
        case AF_PLATNODE:
            break;   // linked by the caller
        default:
            std::memcpy(at, &v, sizeof(v));
            break;
    }
}

// The fields are, in order, the line, the place on it, the texture and the timer. A timer of 0
// marks a free slot. A line that already has a running button keeps it and the stored one is
// dropped, as it is, with a warning, when no slot is free.
void ApplySwitch(const binsave_special_t &sp)
{
    line_t *line = &lines[sp.fields[0]];
    for (const button_t &b : buttonlist)
    {
        if (b.btimer != 0 && b.line == line)
        {
            return;
        }
    }
    for (button_t &b : buttonlist)
    {
        if (b.btimer == 0)
        {
            b.line = line;
            b.where = static_cast<decltype(b.where)>(sp.fields[1]);
            b.btexture = sp.fields[2];
            b.btimer = sp.fields[3];
            return;
        }
    }
    I_Printf(PRINT_WARNING, "no button slots left!");
}

// Takes the thing by its stored number, counted from 1. When that number names none, it searches
// the things in the pusher's sector, field 8, for type 137 or 138, which works only after
// ApplyThings has linked them; null when there is none.
mobj_t *PusherSource(const binsave_special_t &sp, const std::vector<mobj_t *> &table)
{
    const int32_t n = sp.fields[1];
    if (n >= 1 && static_cast<size_t>(n) <= table.size())
    {
        return table[n - 1];
    }
    for (mobj_t *mo = sectors[sp.fields[8]].thinglist; mo; mo = mo->sector_next)
    {
        if (mo->type == 137 || mo->type == 138)
        {
            return mo;
        }
    }
    return nullptr;
}

// Builds each record from the archive's tables: the class gives the kind, and the kind gives the
// size, the field rows and the thinker function. Values are matched to rows by position alone, so
// the order of a kind's rows must agree with the order the parse stored them in. The switch below
// then makes the links a plain value can't express.
void ApplySpecials(const binsave_t &s, const std::vector<mobj_t *> &table)
{
    for (const binsave_special_t &sp : s.specials)
    {
        // A switch has no thinker kind, P_BinarySpecialKind gives -1 for it, so it must be dealt
        // with before the lookups below.
        if (sp.cls == 13)
        {
            ApplySwitch(sp);
            continue;
        }
        const int kind = P_BinarySpecialKind(sp.cls);
        const size_t size = P_ArchiveKindSize(kind);
        void *record = M_ArenaAlloc(thinkers_arena, size, 8);
        // Rows beyond the stored fields, and the links StoreField skips, stay zero or null unless
        // the class's case sets them.
        std::memset(record, 0, size);
        const archive_fields_t fields = P_ArchiveKindFields(kind);
        for (size_t i = 0; i < fields.size() && i < sp.fields.size(); ++i)
        {
            StoreField(record, fields[i], sp.fields[i]);
        }
        thinker_t *th = static_cast<thinker_t *>(record);
        th->function = thinker_kinds[kind];
        switch (sp.cls)
        {
            case 0:
            {
                ceiling_t *c = static_cast<ceiling_t *>(record);
                // The stored function value serves only as a test for zero: such a ceiling gets no
                // function and doesn't run, but still joins the active list, where it can be found
                // again. Plats below do the same.
                if (sp.function == 0)
                {
                    th->function = nullptr;
                }
                c->sector->ceilingdata = th;
                ceilinglist_t *node = static_cast<ceilinglist_t *>(
                    M_ArenaAlloc(activeceilings_arena, sizeof(ceilinglist_t), alignof(ceilinglist_t)));
                node->ceiling = c;
                c->list = node;
                // The node goes in at the head, and prev holds the address of whichever pointer
                // leads to the node, so a node can be unlinked without a special case for the
                // head. Ceilings stored as A, B end up in the list as B, A.
                if ((node->next = activeceilings))
                {
                    node->next->prev = &node->next;
                }
                node->prev = &activeceilings;
                activeceilings = node;
                break;
            }
            // A door claims the sector's ceilingdata, a floor mover its floordata and an elevator
            // both, which marks that part of the sector as already having a mover.
            case 1: static_cast<door_t *>(record)->sector->ceilingdata = th; break;
            case 2: static_cast<floormover_t *>(record)->sector->floordata = th; break;
            case 3:
            {
                plat_t *plat = static_cast<plat_t *>(record);
                if (sp.function == 0)
                {
                    th->function = nullptr;
                }
                plat->sector->floordata = th;
                platlist_t *node = static_cast<platlist_t *>(
                    M_ArenaAlloc(activeplats_arena, sizeof(platlist_t), alignof(platlist_t)));
                node->plat = plat;
                plat->list = node;
                if ((node->next = activeplats))
                {
                    node->next->prev = &node->next;
                }
                node->prev = &activeplats;
                activeplats = node;
                break;
            }
            case 7:
            {
                elevator_t *e = static_cast<elevator_t *>(record);
                e->sector->floordata = e->sector->ceilingdata = th;
                break;
            }
            case 9:
            {
                pusher_t *p = static_cast<pusher_t *>(record);
                // StoreField left the source unset, as it does for every thing link, so it is
                // looked up here, from the table or the sector.
                p->source = PusherSource(sp, table);
                if (!p->source && p->type == 0)
                {
                    I_Printf(PRINT_WARNING, "Pusher thinker without source in sector %d", sp.fields[8]);
                }
                break;
            }
            default: break;
        }
        P_AddThinker(th);
    }
}

// The text is a printf format that must take exactly one int. A message longer than 127 characters
// is cut. It returns false so that a check can return its result directly.
bool Refuse(std::string *error, const char *text, int32_t value)
{
    char line[128];
    std::snprintf(line, sizeof(line), text, value);
    *error = line;
    return false;
}

}  // namespace

bool P_CheckBinaryThings(const binsave_t &s, std::string *error)
{
    // One mark per player, set when a thing names that player.
    std::vector<uint8_t> has_thing(4);
    for (const binsave_thing_t &t : s.things)
    {
        switch (P_ThingValuesFault(t.sprite, t.frame))
        {
            case THING_SPRITE: return Refuse(error, "Wrong sprite index: %d", t.sprite);
            case THING_FRAME: return Refuse(error, "Wrong frame index: %d", t.frame);
            case THING_VALUES_OK: break;
        }
        if (t.player > 0)
        {
            has_thing[static_cast<size_t>(t.player - 1)] = 1;
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        // ApplyPlayer clears the player's mo and only a thing can set it again, so without this
        // test a player in the game would be left with a null thing.
        if (s.present[i] && !has_thing[static_cast<size_t>(i)])
        {
            return Refuse(error, "Player %d is in the game without a thing", i + 1);
        }
    }
    // Everything goes into the cleared arenas.
    size_t bytes = s.things.size() * P_ArenaBytes(sizeof(mobj_t));
    // Each ceiling or plat needs a record among the thinkers and also a list node in an arena of
    // its own, so three totals are kept. Three things, two ceilings and one switch need room for
    // five records and two ceiling nodes, though the message would give 6 as the number.
    size_t ceilings = 0, plats = 0;
    for (const binsave_special_t &sp : s.specials)
    {
        // A switch takes a slot of the button list, not a record.
        bytes += sp.cls == 13 ? 0 : P_ArenaBytes(P_ArchiveKindSize(P_BinarySpecialKind(sp.cls)));
        ceilings += sp.cls == 0;
        plats += sp.cls == 3;
    }
    if (bytes > P_LoadArenaRoom(LOAD_ARENA_THINKERS)
        || ceilings * P_ArenaBytes(sizeof(ceilinglist_t)) > P_LoadArenaRoom(LOAD_ARENA_CEILINGS)
        || plats * P_ArenaBytes(sizeof(platlist_t)) > P_LoadArenaRoom(LOAD_ARENA_PLATS))
    {
        return Refuse(error, "The file holds more things and movers (%d) than a level has room for",
                      static_cast<int32_t>(s.things.size() + s.specials.size()));
    }
    return true;
}

// The order matters: players come before things, which set their mo; sectors before things and
// specials, whose links they would otherwise clear; and things before specials, which need the
// table and the sector lists.
void P_ApplyBinarySave(const binsave_t &s)
{
    P_ReleaseLevelPointers();
    const int v = s.header.version < 0 ? 0 : s.header.version;
    for (int i = 0; i < 4; ++i)
    {
        // A player the file doesn't hold is left as it stands.
        if (s.present[i])
        {
            ApplyPlayer(s.players[i], v, &players[i]);
        }
    }
    ApplySectors(s);
    std::vector<mobj_t *> table;
    ApplyThings(s, table);
    ApplySpecials(s, table);
    for (int i = 0; i < NUMSAVEDSEEDS; ++i)
    {
        // The 32-bit seed is widened with its sign before it becomes unsigned: a stored -1 turns
        // into 64 set bits, not 32.
        rng.seeds[i] = static_cast<uint64_t>(static_cast<int64_t>(s.seeds[i]));
    }
    rng.rndindex = s.rndindex;
    rng.prndindex = s.prndindex;
    automapactive = s.automapactive;
    viewactive = s.viewactive;
    followplayer = s.followplayer;
    automap_grid = s.automap_grid;
    // Marks go through the automap's own test of where a mark may lie and
    // which colours it has.
    std::vector<markpoint_t> marks;
    marks.reserve(s.marks.size());
    for (const binsave_mark_t &m : s.marks)
    {
        marks.push_back({m.x, m.y, m.colour});
    }
    AM_InstallMarks(marks);
    // The brain's list and the thing-ID chains from the things just made,
    // the brain's cycle as the file has it.
    P_RelinkRestoredLevel(false, false);
}
