// calvane-vcard --profile FILE [--host 127.0.0.1] [--card-port 35963]
//               [--sam-port 35964] [--wait-ms 30000]
//
// Plays the profile's identity card in the first slot of the virtual PC/SC
// driver and its security module in the second, until the driver closes
// either link.

#include "platform/readeraccess/sim/card_profile.h"
#include "platform/readeraccess/sim/sim_card.h"
#include "platform/readeraccess/sim/sim_sam.h"
#include "tools/vcard/vpcd_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

namespace {

struct Options {
    std::string profile;
    std::string host = "127.0.0.1";
    uint16_t cardPort = 35963;
    uint16_t samPort = 35964;
    int waitMs = 30000;
};

// Arguments come in key and value pairs after the program name, so a complete line has an odd
// argc. "--profile f --host" gives 4: the loop reads the first pair and stops at the lone key, and
// the parity test at the end then refuses it. A repeated key keeps its last value.
bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char *value = argv[i + 1];
        if (key == "--profile")
            o.profile = value;
        else if (key == "--host")
            o.host = value;
        else if (key == "--card-port")
            o.cardPort = static_cast<uint16_t>(std::atoi(value));
        else if (key == "--sam-port")
            o.samPort = static_cast<uint16_t>(std::atoi(value));
        else if (key == "--wait-ms")
            o.waitMs = std::atoi(value);
        else
            return false;
    }
    return argc % 2 == 1 && !o.profile.empty();
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --profile FILE [--host H] [--card-port P] [--sam-port P] [--wait-ms N]\n",
                     argv[0]);
        return 2;
    }
    std::string error;
    auto profile = qrt::sim::LoadProfile(options.profile, error);
    if (!profile) {
        std::fprintf(stderr, "calvane-vcard: %s\n", error.c_str());
        return 1;
    }
    // Both chips stay in main for the whole run, because the serving loop reaches them through
    // plain pointers.
    qrt::sim::SimCard card(std::move(profile->card));
    qrt::sim::SimSam sam(std::move(profile->sam));

    // The two waits run one after the other, each with the full time, so with the default 30000 ms
    // and no driver listening the message below appears after about a minute.
    auto cardLink = vcard::VpcdLink::Connect(options.host, options.cardPort, options.waitMs);
    auto samLink = vcard::VpcdLink::Connect(options.host, options.samPort, options.waitMs);
    if (!cardLink || !samLink) {
        std::fprintf(stderr, "calvane-vcard: no virtual reader on %s ports %u and %u\n", options.host.c_str(),
                     options.cardPort, options.samPort);
        return 1;
    }
    std::fprintf(stderr, "calvane-vcard: card and security module connected\n");

    // The three arrays share one index: 0 is the card, 1 the security module.
    pollfd fds[2] = {{cardLink->Fd(), POLLIN, 0}, {samLink->Fd(), POLLIN, 0}};
    qrt::sim::Chip *chips[2] = {&card, &sam};
    vcard::VpcdLink *links[2] = {&*cardLink, &*samLink};
    while (true) {
        if (::poll(fds, 2, -1) < 0)
            return 1;
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error are passed on as well, since the read in ServeOne then fails and
            // ends the program; ignored, they would make poll return at once again and again. One
            // message is served per turn, and data still waiting in the socket makes the next poll
            // report it again.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && !links[i]->ServeOne(*chips[i]))
                return 0;
        }
    }
}
