// The settings kept for a test's scope (see the header).
#include "support/kept_settings.h"

#include <algorithm>
#include <iterator>

#include "core/m_config.h"
#include "core/m_random.h"
#include "frame/m_settings.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "state/g_complevel.h"

namespace kvtest
{

KeptSettings::KeptSettings()
    : rngseed_(rngseed), compatibility_(compatibility), demo_version_(demo_version), longtics_(longtics)
{
    if (!defaults)
    {
        M_InitConfig();
    }
    registry_.emplace();
    // The options of the command line are no configuration numbers.
    for (const game_option_t &row : game_options)
    {
        options_.emplace_back(row.value, *row.value);
    }
    std::copy(std::begin(comp), std::end(comp), comp_);
}

KeptSettings::~KeptSettings()
{
    for (const auto &[variable, value] : options_)
    {
        *variable = value;
    }
    std::copy(std::begin(comp_), std::end(comp_), comp);
    rngseed = rngseed_;
    compatibility = compatibility_;
    demo_version = demo_version_;
    longtics = longtics_;
}

} // namespace kvtest
