// The fake master server of the network tests.
#include "support/fake_master.h"

#include <cstdlib>
#include <cstring>

namespace kvtest
{
namespace
{

// Plays a master server on one UDP socket. Answer takes a message, reads its type, counts or
// records it and sends any reply; Serve and ServeWaiting differ only in whether it polls or waits.
// Tests read the public counters afterwards to see what arrived.
void PutType(std::vector<byte> *out, int type)
{
    out->push_back(static_cast<byte>(type >> 8));
    out->push_back(static_cast<byte>(type));
}

// Texts carry no length, so the zero byte is what separates the addresses in a query reply.
void PutString(std::vector<byte> *out, const std::string &text)
{
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

} // namespace

FakeMaster::FakeMaster(std::vector<std::string> servers, int register_result)
    : servers_(std::move(servers)), register_result_(register_result)
{
}

int FakeMaster::Serve(int count)
{
    return Answer(count, false);
}

int FakeMaster::ServeWaiting(int count)
{
    return Answer(count, true);
}

int FakeMaster::Answer(int count, bool wait)
{
    int handled = 0;
    while (handled < count)
    {
        std::vector<byte> in;
        uint16_t from = 0;
        if (!(wait ? socket_.Recv(&in, &from) : socket_.TryRecv(&in, &from)))
        {
            break;
        }
        // Counted before the length check, so a message too short to hold a type still uses up one
        // of count.
        handled++;
        if (in.size() < 2)
        {
            continue;
        }
        // High byte first: the bytes 0 and 10 give type 10.
        const int type = (in[0] << 8) | in[1];
        std::vector<byte> out;
        switch (type)
        {
        case 0:  // register
            registrations++;
            PutType(&out, 1);
            out.push_back(static_cast<byte>(register_result_ >> 8));
            out.push_back(static_cast<byte>(register_result_));
            socket_.SendTo(from, out);
            break;
        case 2:  // query
            queries++;
            PutType(&out, 3);
            for (const std::string &s : servers_)
            {
                PutString(&out, s);
            }
            socket_.SendTo(from, out);
            break;
        case 10:  // hole punch request: forward to the server, naming the client
        {
            // strnlen stops at the end of the received bytes when the text has no zero.
            const std::string target(reinterpret_cast<const char *>(in.data() + 2),
                                     strnlen(reinterpret_cast<const char *>(in.data() + 2), in.size() - 2));
            punch_requests.push_back(target);
            const std::string prefix = "127.0.0.1:";
            if (target.compare(0, prefix.size(), prefix) == 0)
            {
                PutType(&out, 10);
                PutString(&out, "127.0.0.1:" + std::to_string(from));
                socket_.SendTo(static_cast<uint16_t>(std::atoi(target.c_str() + prefix.size())), out);
            }
            break;
        }
        case 11:
            punch_all++;
            break;
        default:
            break;
        }
    }
    return handled;
}

} // namespace kvtest
