// An options-screen world for the menu tests: the menu world with the whole
// configuration bound to the options rows, the frame's answers to the
// options screens replaced by settable values (gamepad, gyro, video
// height, device list) and its requests recorded, and the game's switches
// the rows depend on put back afterwards.
#pragma once

#include <string>
#include <vector>

#include "support/menu_fixture.h"

namespace kvtest
{

struct SetupWorld
{
    // Pictures left out of or added to the menu world's WAD.
    explicit SetupWorld(const std::vector<std::string> &lumps_without = {}, const std::vector<Lump> &extra = {});
    ~SetupWorld();
    SetupWorld(const SetupWorld &) = delete;
    SetupWorld &operator=(const SetupWorld &) = delete;

    // Answers of the frame.
    int pad_open = 0;
    int gyro = 0;
    int max_height = 1080;
    int calibration = 0;
    std::vector<std::string> devices{"None"};
    // Requests made through options_frame, in order.
    std::vector<int> options_calls;

    MenuWorld menus;
};

} // namespace kvtest
