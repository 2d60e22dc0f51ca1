// Add-on intermission backgrounds: the reader of INTERLEVEL lumps (a
// background picture, music and layers of timed frame animations shown
// under conditions), the condition test, and the lump-defined half of the
// background animations.  A definition belongs to one intermission and is
// freed when the next one starts.

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "screens/v_video.h"
#include "screens/wi_stuff.h"
#include "state/d_state.h"
#include "world/g_umapinfo.h"

namespace
{

// The name of the lump being read, for the line naming a value held.
char parsing[9] = "";

// The path of the element an iterator has just taken from the array at path.
std::string Element(const std::string &path, const json_iter_t &iter)
{
    // The iterator has already stepped past the element, so its index is one too high: the first
    // element of data.layers has index 1 and becomes data.layers[0].
    return path + "[" + std::to_string(iter.index - 1) + "]";
}

constexpr random_class_t pr_intermission = 48;

// The copy belongs to the definition and is released with it. It is needed because
// WI_ParseInterlevel closes the JSON document before the definition is used.
char *CopyString(const char *text)
{
    const size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy)
    {
        I_ErrorRefused("out of memory");
    }
    std::memcpy(copy, text, n);
    return copy;
}

// Seconds to tics, truncated toward zero and kept in int range.
int SecondsToTics(double seconds)
{
    const double tics = seconds * 35.0;
    // Written as a negated range test so that a value that is not a number also lands here and
    // becomes 0. Too large a time becomes the highest int, too low a one 0. An ordinary 0.5
    // seconds is 17.5 tics and is cut to 17.
    if (!(tics > -2147483648.0 && tics < 2147483647.0))
    {
        return tics > 0 ? 2147483647 : 0;
    }
    return static_cast<int>(tics);
}

bool IsNumberMember(const json_t *object, const char *key)
{
    return JS_IsNumber(JS_GetObject(object, key)) != 0;
}

// Reads the list of conditions; entries without both numbers are skipped and the rest kept. A
// missing list, or one with no usable entry, gives null, which CheckConditions treats as met.
interlevel_condition_t *ParseConditions(const json_t *array, const std::string &path)
{
    if (!JS_IsArray(array))
    {
        return nullptr;
    }
    interlevel_condition_t *conditions = nullptr;
    json_iter_t iter = JS_ArrayIterator(array);
    while (const json_t *item = JS_IterNext(&iter))
    {
        if (!IsNumberMember(item, "condition") || !IsNumberMember(item, "param"))
        {
            continue;
        }
        const std::string at = Element(path, iter);
        // place only points to the text of at, so at must stay alive for both reads below.
        const js_place_t place{parsing, at.c_str()};
        array_push(conditions, interlevel_condition_t{JS_GetIntegerIn(item, "condition", INT_MIN, INT_MAX, place),
                                                       JS_GetIntegerIn(item, "param", INT_MIN, INT_MAX, place)});
    }
    return conditions;
}

// Each frame owns its image name, so the names go before the array that holds them. Animation
// states borrow these frames and must not be used afterwards.
void FreeFrames(interlevel_frame_t *&frames)
{
    for (int i = 0; i < array_size(frames); i++)
    {
        std::free(frames[i].image);
    }
    array_free(frames);
}

// Frames up to the first incomplete one.
interlevel_frame_t *ParseFrames(const json_t *array, const std::string &path)
{
    if (!JS_IsArray(array))
    {
        return nullptr;
    }
    interlevel_frame_t *frames = nullptr;
    json_iter_t iter = JS_ArrayIterator(array);
    while (const json_t *item = JS_IterNext(&iter))
    {
        const char *image = JS_GetStringValue(item, "image");
        // Tested before CopyString, so nothing has been allocated for a frame that is turned down.
        // Stopping here keeps the sequence unbroken instead of closing up a gap in it.
        if (!image || !IsNumberMember(item, "type") || !IsNumberMember(item, "duration") ||
            !IsNumberMember(item, "maxduration"))
        {
            break;
        }
        interlevel_frame_t frame{};
        frame.image = CopyString(image);
        frame.type = JS_GetIntegerIn(item, "type", INT_MIN, INT_MAX, {parsing, Element(path, iter).c_str()});
        frame.duration = SecondsToTics(JS_GetNumberValue(item, "duration"));
        frame.maxduration = SecondsToTics(JS_GetNumberValue(item, "maxduration"));
        array_push(frames, frame);
    }
    return frames;
}

// Reads the animations of a layer. One without a numeric position is left out, and those after it
// are still read.
interlevel_anim_t *ParseAnims(const json_t *array, const std::string &path)
{
    if (!JS_IsArray(array))
    {
        return nullptr;
    }
    interlevel_anim_t *anims = nullptr;
    json_iter_t iter = JS_ArrayIterator(array);
    while (const json_t *item = JS_IterNext(&iter))
    {
        interlevel_anim_t anim{};
        const std::string at = Element(path, iter);
        anim.frames = ParseFrames(JS_GetObject(item, "frames"), at + ".frames");
        if (!IsNumberMember(item, "x") || !IsNumberMember(item, "y"))
        {
            // The frames were read before the position was checked, so they have to be released
            // here; the conditions are read only later and need no clean-up.
            FreeFrames(anim.frames);
            continue;
        }
        anim.x = JS_GetIntegerIn(item, "x", INT_MIN, INT_MAX, {parsing, at.c_str()});
        anim.y = JS_GetIntegerIn(item, "y", INT_MIN, INT_MAX, {parsing, at.c_str()});
        anim.conditions = ParseConditions(JS_GetObject(item, "conditions"), at + ".conditions");
        array_push(anims, anim);
    }
    return anims;
}

// Each element gives a layer, even when it has no animations or conditions, so the layers keep the
// order of the lump, which is also the drawing order.
interlevel_layer_t *ParseLayers(const json_t *array, const std::string &path)
{
    if (!JS_IsArray(array))
    {
        return nullptr;
    }
    interlevel_layer_t *layers = nullptr;
    json_iter_t iter = JS_ArrayIterator(array);
    while (const json_t *item = JS_IterNext(&iter))
    {
        interlevel_layer_t layer{};
        const std::string at = Element(path, iter);
        layer.anims = ParseAnims(JS_GetObject(item, "anims"), at + ".anims");
        layer.conditions = ParseConditions(JS_GetObject(item, "conditions"), at + ".conditions");
        array_push(layers, layer);
    }
    return layers;
}

// Compares map numbers only, without the episode.
bool Visited(int map)
{
    const wminfo_t *wbs = wi.wbs;
    for (int i = 0; wbs && i < array_size(wbs->visited); i++)
    {
        if (wbs->visited[i].map == map)
        {
            return true;
        }
    }
    return false;
}

// Expects episode and map counted from 1, as CheckConditions passes them.
bool SecretTarget(int episode, int map)
{
    for (int i = 0; i < array_size(secretlevels); i++)
    {
        if (secretlevels[i].episode == episode && secretlevels[i].map == map)
        {
            return true;
        }
    }
    return false;
}

// 1 when every condition holds for the screen (an absent list holds).
int CheckConditions(const interlevel_condition_t *conditions, int entering)
{
    const wminfo_t *wbs = wi.wbs;
    if (!wbs)
    {
        return 1;
    }
    // The record counts from 0 and the conditions from 1, so a next value of 4 is tested as map 5.
    // On the entering page the map ahead is tested, otherwise the one just finished.
    const int map = entering ? wbs->next + 1 : wbs->last + 1;
    const int episode = entering ? wbs->next_episode + 1 : wbs->episode + 1;
    int result = 1;
    for (int i = 0; i < array_size(conditions); i++)
    {
        const int param = conditions[i].param;
        switch (conditions[i].condition)
        {
        case COND_MAP_GREATER: result &= map > param; break;
        case COND_MAP_EQUAL: result &= map == param; break;
        case COND_MAP_VISITED: result &= Visited(param); break;
        case COND_MAP_NOT_SECRET: result &= !SecretTarget(episode, map); break;
        case COND_SECRET_VISITED: result &= wbs->didsecret != 0; break;
        case COND_ON_LEAVING: result &= !entering; break;
        case COND_ON_ENTERING: result &= entering != 0; break;
        // An unknown condition number leaves the result alone, so it neither hides nor shows
        // anything.
        default: break;
        }
    }
    return result;
}

// A random duration of r % limit tics, drawn for one tic when the limit is
// below one tic.
int RandomBelow(int limit)
{
    // The number is drawn before the limit is looked at, so each call uses exactly one, whatever
    // the frame's times are. With a draw of 200 and a limit of 35 the result is 25.
    const int r = P_Random(pr_intermission);
    return limit >= 1 ? r % limit : 0;
}

// The frame's duration acts as a lower bound for the random time. With duration 10 and maxduration
// 35, a draw of 200 gives 25 and so 24 tics left, while a draw of 80 gives 10 and so 9.
int RandomTime(const interlevel_frame_t *frame)
{
    const int t = RandomBelow(frame->maxduration);
    const int d = t >= frame->duration ? t : frame->duration;
    return (d > 1 ? d : 1) - 1;
}

int FixedTime(const interlevel_frame_t *frame)
{
    // One less than the duration, because the tic that sets it already counts as shown: 10 tics
    // are one setting tic and nine countdown tics. Durations below 1 are raised to 1, so a frame
    // lasts at least one tic.
    return (frame->duration > 1 ? frame->duration : 1) - 1;
}

// Advances one animation by a tic: count down first, then either start the first frame or move to
// the next one and set its time.
void UpdateState(interlevel_animstate_t *state)
{
    const int count = array_size(state->frames);
    if (count == 0)
    {
        return;
    }
    const interlevel_frame_t *frame = &state->frames[state->frame_index];
    // A bit test, unlike the exact comparisons further down, so the frame stays for good even when
    // other bits are set with it.
    if (frame->type & FRAME_INFINITE)
    {
        return;
    }
    if (state->tics_left > 0)
    {
        state->tics_left--;
        return;
    }
    // The first pass only gives frame 0 its time and doesn't advance; without this the animation
    // would start on its second frame.
    if (state->first)
    {
        switch (frame->type)
        {
        case FRAME_RANDOMSTART:
        {
            // A random first time, at most the frame's duration, puts animations with the same
            // frames out of step with one another.
            const int t = RandomBelow(frame->duration);
            state->tics_left = (t > 1 ? t : 1) - 1;
            break;
        }
        case FRAME_FIXED: state->tics_left = FixedTime(frame); break;
        case FRAME_RANDOM: state->tics_left = RandomTime(frame); break;
        default: state->tics_left = 0; break;
        }
        state->first = 0;
        return;
    }
    // Goes back to frame 0 after the last one; an animation with a single frame just gets a new
    // time.
    state->frame_index = state->frame_index + 1 < count ? state->frame_index + 1 : 0;
    frame = &state->frames[state->frame_index];
    switch (frame->type)
    {
    case FRAME_FIXED:
    // Past the start, a random-start frame runs for its fixed duration.
    case FRAME_RANDOMSTART: state->tics_left = FixedTime(frame); break;
    case FRAME_RANDOM: state->tics_left = RandomTime(frame); break;
    default: state->tics_left = 0; break;
    }
}

} // namespace

// Reads a lump into a new definition that the caller owns and releases with WI_FreeInterlevel. It
// returns null when the lump can't be opened, has no data object, or lacks the music or background
// name; missing layers are accepted.
interlevel_t *WI_ParseInterlevel(const char *lumpname)
{
    char name[9] = {};
    std::strncpy(name, lumpname, 8);
    const json_t *root = JS_Open(name, "interlevel", {1, 0, 0});
    // The Parse functions name the lump through this buffer, so it has to be filled before the
    // layers are read.
    std::memcpy(parsing, name, sizeof(parsing));
    if (!root)
    {
        return nullptr;
    }
    const json_t *data = JS_GetObject(root, "data");
    if (!JS_IsObject(data))
    {
        I_Printf(PRINT_ERROR, "%s: no data", name);
        JS_Close(name);
        return nullptr;
    }
    const char *music = JS_GetStringValue(data, "music");
    const char *background = JS_GetStringValue(data, "backgroundimage");
    if (!music || !background)
    {
        JS_Close(name);
        return nullptr;
    }
    // Zeroed memory, so members not set below start out as null or 0.
    interlevel_t *definition = static_cast<interlevel_t *>(std::calloc(1, sizeof(interlevel_t)));
    if (!definition)
    {
        I_ErrorRefused("out of memory");
    }
    definition->music = CopyString(music);
    definition->backgroundimage = CopyString(background);
    definition->layers = ParseLayers(JS_GetObject(data, "layers"), "data.layers");
    // Closed only after all strings have been copied out of the document.
    JS_Close(name);
    return definition;
}

// Frees from the inside out, since each array holds the pointers to what lies below it. Null is
// accepted, so a definition may have only one of its two halves.
void WI_FreeInterlevel(interlevel_t *definition)
{
    if (!definition)
    {
        return;
    }
    for (int i = 0; i < array_size(definition->layers); i++)
    {
        interlevel_layer_t *layer = &definition->layers[i];
        for (int j = 0; j < array_size(layer->anims); j++)
        {
            FreeFrames(layer->anims[j].frames);
            array_free(layer->anims[j].conditions);
        }
        array_free(layer->anims);
        array_free(layer->conditions);
    }
    array_free(definition->layers);
    std::free(definition->music);
    std::free(definition->backgroundimage);
    std::free(definition);
}

void WI_FreeAnimation(void)
{
    intermission_anims_t *animation = wi.animation;
    if (!animation)
    {
        return;
    }
    WI_FreeInterlevel(animation->leaving);
    WI_FreeInterlevel(animation->entering);
    // The states only borrow their frames from the definitions, so just the array itself is
    // released.
    array_free(animation->anim_states);
    std::free(animation);
    // Null makes the background functions turn to the built-in animations and makes a second call
    // harmless.
    wi.animation = nullptr;
}

// Builds the animation states for the page that is starting. It takes the page from wi.state, so
// that must be set first. Conditions are tested once here and not again per tic, so the selection
// holds for the whole page.
void WI_initAnimatedBack(int first)
{
    intermission_anims_t *animation = wi.animation;
    if (!animation)
    {
        WI_initBuiltinAnims(first);
        return;
    }
    const int entering = wi.state != STAGE_STATS;
    const interlevel_t *definition = entering ? animation->entering : animation->leaving;
    // The states of the page before are dropped, or its animations would run on over the new
    // background.
    array_free(animation->anim_states);
    animation->background = nullptr;
    if (definition)
    {
        for (int i = 0; i < array_size(definition->layers); i++)
        {
            const interlevel_layer_t *layer = &definition->layers[i];
            // A layer whose conditions fail takes all its animations with it, whatever their own
            // conditions say.
            if (!CheckConditions(layer->conditions, entering))
            {
                continue;
            }
            for (int j = 0; j < array_size(layer->anims); j++)
            {
                const interlevel_anim_t *anim = &layer->anims[j];
                // An animation without frames has nothing to show.
                if (array_size(anim->frames) == 0 || !CheckConditions(anim->conditions, entering))
                {
                    continue;
                }
                interlevel_animstate_t state{};
                state.frames = anim->frames;
                state.x = anim->x;
                state.y = anim->y;
                // Tells UpdateState to time frame 0 before it moves on.
                state.first = 1;
                array_push(animation->anim_states, state);
            }
        }
        animation->background = definition->backgroundimage;
        return;
    }
    // Without a definition for this page, a picture set for it stands alone; the built-in
    // animations belong to the default backgrounds.
    if (entering ? wi.enterpic != nullptr : wi.exitpic != nullptr)
    {
        return;
    }
    WI_initBuiltinAnims(first);
}

void WI_updateAnimatedBack(void)
{
    intermission_anims_t *animation = wi.animation;
    if (animation && animation->anim_states)
    {
        // Runs in the ticker, not while drawing, so the speed and the random draws don't depend on
        // the frame rate.
        for (int i = 0; i < array_size(animation->anim_states); i++)
        {
            UpdateState(&animation->anim_states[i]);
        }
        return;
    }
    WI_updateBuiltinAnims();
}

void WI_drawAnimatedBack(void)
{
    // The level view takes the place of the background, so neither picture nor animations are
    // drawn over it.
    if (alt_interpic_on)
    {
        return;
    }
    intermission_anims_t *animation = wi.animation;
    if (!animation)
    {
        WI_drawBuiltinAnims();
        return;
    }
    if (animation->background)
    {
        V_DrawPatchFullScreen(V_CachePictureName(animation->background, TAG_CACHE));
    }
    // Drawn in the order the states were added, so later layers and animations cover earlier ones.
    for (int i = 0; i < array_size(animation->anim_states); i++)
    {
        const interlevel_animstate_t *state = &animation->anim_states[i];
        const char *image = state->frames[state->frame_index].image;
        int lump = W_CheckNumForName(image, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            // Names not found among the ordinary lumps are looked up as sprites, so an animation
            // can use sprite pictures too.
            lump = W_CheckNumForName(image, LUMPNS_SPRITES);
        }
        if (lump < 0)
        {
            continue;   // found in neither namespace: skipped
        }
        V_DrawPatch(state->x, state->y, V_CachePicture(lump, TAG_CACHE));
    }
}
