// Number translation.  Patches and DECLARE lumps may name states, thing
// types, sounds and sprites beyond the built-in tables.  The first time such
// a number is seen it gets a new row at the end of its growable table; the
// same number gives the same row for the rest of the run, and the row names
// that number back in the lines about it.  Numbers inside the built-in range
// are used as they are.  So a patch may use state 5000 and the table grows
// by exactly one row, and the row a new number gets depends only on the
// order in which new numbers are first seen.  The tables grow only while
// start-up reads patches, DECLARE and map information: once it closes them
// the translations only find rows, as play and the readers it runs (a
// finale lump at an episode's end) hold rows of the tables and tables sized
// by them.
#include <initializer_list>

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_hashmap.h"

// Highest numbers named so far (patches and DECLARE), starting at the
// built-in sizes; start-up sets them again when it copies the tables.
int max_frame_number = NUM_ORIGINAL_STATES - 1;
int max_thing_number = NUM_ORIGINAL_MOBJTYPES - 1;
int max_sfx_number = NUM_ORIGINAL_SFX - 1;
int max_sprite_number = NUM_ORIGINAL_SPRITES - 1;

namespace
{

// One kind's translations: number -> row, and back, row -> number, for the
// lines that name a record as the patch or lump named it.
typedef struct
{
    hashmap_t *rows;
    hashmap_t *numbers;
} translation_t;

translation_t state_map;
translation_t thing_map;
translation_t sound_map;
translation_t sprite_map;

bool closed; // no more rows: QSPH_CloseTables

// Steps shared by every kind: the row already given to the number, or a
// new row made by append(); none once the tables are closed.
int Translate(translation_t &map, int initial_capacity, int number, int (*append)(void), int none)
{
    const uint64_t key = static_cast<uint32_t>(number);
    if (const int *row = map.rows ? static_cast<const int *>(hashmap_get(map.rows, key)) : nullptr)
    {
        return *row;
    }
    if (closed)
    {
        return none;
    }
    if (!map.rows)
    {
        map.rows = hashmap_init(initial_capacity, sizeof(int));
        map.numbers = hashmap_init(initial_capacity, sizeof(int));
    }
    const int row = append();
    hashmap_put(map.rows, key, &row);
    hashmap_put(map.numbers, static_cast<uint32_t>(row), &number);
    return row;
}

// The row a number names without adding one: itself inside the built-in
// range, the row it took beyond; -1 for none.
int Find(const translation_t &map, int built_in, int number)
{
    if (number < 0)
    {
        return -1;
    }
    if (number < built_in)
    {
        return number;
    }
    const int *row = map.rows ? static_cast<const int *>(hashmap_get(map.rows, static_cast<uint32_t>(number))) : nullptr;
    return row ? *row : -1;
}

int Number(const translation_t &map, int row)
{
    const int *number =
        map.numbers ? static_cast<const int *>(hashmap_get(map.numbers, static_cast<uint32_t>(row))) : nullptr;
    return number ? *number : row;
}

int AppendState(void)
{
    const int row = num_states;
    state_t state{};
    state.sprite = SPR_TNT1;
    state.tics = -1;
    state.nextstate = row;
    array_push(states, state);
    num_states = array_size(states);
    return row;
}

int AppendThing(void)
{
    const int row = num_mobj_types;
    mobjinfo_t info{};
    info.dropitem = -1;
    info.altspeed = -1;
    info.meleerange = 64 * FRACUNIT;
    info.scale = FRACUNIT;
    array_push(mobjinfo, info);
    num_mobj_types = array_size(mobjinfo);
    return row;
}

// A sound row with no name, not looked up yet; its priority (127) belongs
// to the full sound record of the audio module.
int AppendSound(void)
{
    const int row = num_sfx;
    sfxinfo_t sfx{};
    sfx.name = nullptr;
    sfx.lumpnum = -1;
    array_push(S_sfx, sfx);
    num_sfx = array_size(S_sfx);
    return row;
}

// A sprite with no name yet ([SPRITES] or DECLARE fills it).
int AppendSprite(void)
{
    const int row = num_sprites;
    array_push(sprnames, static_cast<char *>(nullptr));
    num_sprites = array_size(sprnames);
    return row;
}

} // namespace

int QSPH_StateTranslateTail(int number)
{
    return Translate(state_map, 2048, number, AppendState, 0);
}

int QSPH_ThingTranslateTail(int number)
{
    return Translate(thing_map, 256, number, AppendThing, -1);
}

int QSPH_SoundTranslateTail(int number)
{
    return Translate(sound_map, 1024, number, AppendSound, 0);
}

int QSPH_SpriteTranslateTail(int number)
{
    return Translate(sprite_map, 1024, number, AppendSprite, SPR_TNT1);
}

int QSPH_StateTranslate(int number)
{
    if (number > max_frame_number)
    {
        max_frame_number = number;
    }
    return number < NUM_ORIGINAL_STATES ? number : QSPH_StateTranslateTail(number);
}

int QSPH_ThingTranslate(int number)
{
    if (number > max_thing_number)
    {
        max_thing_number = number;
    }
    return number < NUM_ORIGINAL_MOBJTYPES ? number : QSPH_ThingTranslateTail(number);
}

int QSPH_SoundTranslate(int number)
{
    if (number > max_sfx_number)
    {
        max_sfx_number = number;
    }
    return number < NUM_ORIGINAL_SFX ? number : QSPH_SoundTranslateTail(number);
}

int QSPH_SpriteTranslate(int number)
{
    if (number > max_sprite_number)
    {
        max_sprite_number = number;
    }
    return number < NUM_ORIGINAL_SPRITES ? number : QSPH_SpriteTranslateTail(number);
}

int QSPH_StateFind(int number)
{
    return Find(state_map, NUM_ORIGINAL_STATES, number);
}

int QSPH_ThingFind(int number)
{
    return Find(thing_map, NUM_ORIGINAL_MOBJTYPES, number);
}

int QSPH_StateNumber(int row)
{
    return Number(state_map, row);
}

int QSPH_ThingNumber(int row)
{
    return Number(thing_map, row);
}

int QSPH_SoundNumber(int row)
{
    return Number(sound_map, row);
}

int QSPH_SpriteNumber(int row)
{
    return Number(sprite_map, row);
}

void QSPH_CloseTables(void)
{
    closed = true;
}

void QSPH_Reset(void)
{
    closed = false;
    for (translation_t *map : {&state_map, &thing_map, &sound_map, &sprite_map})
    {
        for (hashmap_t **half : {&map->rows, &map->numbers})
        {
            if (*half)
            {
                hashmap_free(*half);
                *half = nullptr;
            }
        }
    }
    max_frame_number = NUM_ORIGINAL_STATES - 1;
    max_thing_number = NUM_ORIGINAL_MOBJTYPES - 1;
    max_sfx_number = NUM_ORIGINAL_SFX - 1;
    max_sprite_number = NUM_ORIGINAL_SPRITES - 1;
}
