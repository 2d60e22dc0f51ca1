// Services of the screens module (status bar, HUD, 2D drawing, messages)
// used by the program frame.
#pragma once

#include "core/m_config.h"
#include "core/kv_types.h"

// Status bar and HUD start-up.
void ST_Init(void);
// Builds the colour-range tables (sets v_darkest_color/v_lightest_color).
void V_InitColorTranslation(void);

// The alternative HUD's settings (a row type like the configuration
// entries, ended by a row without a name) and its lump-line parser.
extern default_t keshud_defaults[];
void M_KeshudParseOption(const char *line);

// Message classes of varkprintf: MESSAGE_NONE 0 is always shown,
// MESSAGE_TOGGLE 1 only when toggle messages are enabled.
struct player_s;
// Formats a message into a player's message line (null: display player).
void varkprintf(struct player_s *player, int message_class, const char *format, ...) PRINTF_ATTR(3, 4);
