// The state of the menu input (input devices, pointer, prompt, description
// entry), the prompt that every subsystem raises, and the boxed
// notification.  The responder that drives them is mn_responder.cpp.
#include <cstdio>
#include <cstring>

#include "actors/p_user.h"
#include "core/i_timer.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"

int menu_input = 3;
int help_input = 3;
int old_menu_input;
int old_help_input;
int mouse_state_x;
int mouse_state_y;
int mouse_active_thermo;
int delete_verify;

int messageToPrint;
const char *messageString;
void (*messageRoutine)(int response);
int messageNeedsInput;
int messageLastMenuActive;

int saveStringEnter;
int saveSlot;
int saveCharIndex;
char saveOldString[24];
char tempstring[84];

namespace
{

// The prompt's own copy of its text.
char prompt_text[1024];

} // namespace

void M_ShowPrompt(const char *text, void (*routine)(int), int needs_input)
{
    std::snprintf(prompt_text, sizeof prompt_text, "%s", text ? text : "");
    messageString = prompt_text;
    messageRoutine = routine;
    messageNeedsInput = needs_input;
    messageLastMenuActive = menuactive;
    messageToPrint = 1;
    menuactive = 1;
}

void DrawNotification(const char *text, int color, bool blink)
{
    patch_t *box = MN_CachePatch("M_VBOX");
    V_DrawPatchShadowed((320 - box->width) / 2, (200 - box->height) / 2, box->leftoffset, box->topoffset, box,
                        nullptr, no_crop, nullptr, nullptr);
    if (blink && whichSkull == 0)
    {
        return;
    }
    MN_DrawStringCR((320 - MN_GetPixelWidth(text)) / 2, (200 - MN_LineHeight() * MN_CountLines(text)) / 2,
                    color >= 0 && color < CR_NONE ? colrngs[color] : nullptr, text);
}
