// The settings a game plays by, as a test found them: every entry of the
// configuration (a SavedSettings), the game options and the
// random seed of the next game, the compatibility switches, the
// compatibility level and flag and the demo's tic size.  A test that loads
// the configuration, a save or a demo changes them the way a game does;
// keeping them for its scope leaves the tests after it playing by the
// settings they found.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "state/g_optbind.h"
#include "support/saved_settings.h"

namespace kvtest
{

// Takes the settings now (registering the configuration first if no test
// has yet) and puts them back when it goes away.
class KeptSettings
{
  public:
    KeptSettings();
    ~KeptSettings();
    KeptSettings(const KeptSettings &) = delete;
    KeptSettings &operator=(const KeptSettings &) = delete;

  private:
    std::optional<SavedSettings> registry_;
    std::vector<std::pair<int *, int>> options_;
    int comp_[COMP_TOTAL] = {};
    uint64_t rngseed_ = 0;
    int compatibility_ = 0, demo_version_ = 0, longtics_ = 0;
};

} // namespace kvtest
