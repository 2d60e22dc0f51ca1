// The master server setting (net_master_server) set for one scope and put
// back afterwards, so that tests point the program at their own master on
// 127.0.0.1 or at none.
#pragma once

#include <cstdlib>
#include <string>

#include "core/m_misc.h"
#include "net/net_settings.h"

namespace kvtest
{

struct MasterSetting
{
    explicit MasterSetting(const std::string &value)
    {
        old = net_master_server;
        net_master_server = M_StringDuplicate(value.c_str());
    }
    ~MasterSetting()
    {
        std::free(net_master_server);
        net_master_server = old;
    }
    MasterSetting(const MasterSetting &) = delete;
    MasterSetting &operator=(const MasterSetting &) = delete;
    char *old;
};

} // namespace kvtest
