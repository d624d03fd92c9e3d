// quotesim: the quote server of the tests and of scripts/run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "tools/quotesim/HttpSide.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"
#include "tools/quotesim/market/SimDownloads.h"

namespace {
// The handler does nothing but set this flag, since little else may be done inside a signal
// handler. The stopping itself is done at the end of main.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage()
{
    std::fprintf(stderr, "usage: quotesim [--port N] [--seed N] [--encoding plain|zlib|cipher|both]\n"
                         "                [--triple] [--http-reply-header] [--delay-ms N] [--any-address]\n"
                         "                [--date YYYYMMDD] [--minute-ms N] [--push-ms N] [--server-list TEXT]\n"
                         "                [--no-market] [--guest-full] [--large] [--guest USER PASSWORD]\n"
                         "                [--http FOLDER] [--start-time HHMM] [--log-pushes]\n");
}
}

int main(int argc, char** argv)
{
    quotesim::Options opt;
    quotesim::MarketOptions market;
    bool any = false, withMarket = true;
    std::string httpFolder;
    // Options are read left to right, so a repeated option keeps its last value. An unknown word
    // prints the usage and ends with status 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the word after the option and moves i onto it, so the loop does not read the value
        // as an option. If nothing follows, the program ends here with status 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port")
            opt.port = static_cast<uint16_t>(std::atoi(value()));
        else if (a == "--seed")
            opt.seed = std::strtoull(value(), nullptr, 10);
        else if (a == "--encoding") {
            std::string e = value();
            // A word other than these three, "plain" included, selects the plain encoding.
            opt.encoding = e == "zlib"     ? quotesim::ENCODE_ZLIB
                           : e == "cipher" ? quotesim::ENCODE_CIPHER
                           : e == "both"   ? quotesim::ENCODE_BOTH
                                           : quotesim::ENCODE_PLAIN;
        } else if (a == "--triple")
            opt.cipherMode = 2;
        else if (a == "--http-reply-header")
            opt.httpReplyHeader = true;
        else if (a == "--delay-ms")
            opt.replyDelayMs = std::atoi(value());
        else if (a == "--any-address")
            any = true;
        else if (a == "--date")
            market.date = std::atoi(value());
        else if (a == "--minute-ms")
            market.msPerMinute = std::atoi(value());
        else if (a == "--push-ms")
            market.pushIntervalMs = std::atoi(value());
        else if (a == "--server-list")
            market.serverList = value();
        else if (a == "--no-market")
            withMarket = false;
        else if (a == "--guest-full")
            market.guestFull = true;
        else if (a == "--start-time")
            market.startTime = std::atoi(value());
        else if (a == "--large")
            market.large = true;
        else if (a == "--log-pushes")
            market.logPushes = true;
        else if (a == "--http")
            httpFolder = value();
        else if (a == "--guest") {
            // Two separate statements, because each call of value() moves one word on: the user
            // must be read before the password.
            market.guestUser = value();
            market.guestPassword = value();
        } else {
            Usage();
            return 2;
        }
    }
    // Declared before the market server, which keeps a reference to it and so has to be destroyed
    // first.
    quotesim::QuoteSim sim(opt);
    // Copied after the whole command line is read, so --seed counts wherever it stands.
    market.seed = opt.seed;
    std::unique_ptr<quotesim::MarketServer> server;
    // Made before Start, so the handlers are registered by the time the first client can connect.
    // With --no-market none of them are.
    if (withMarket)
        server = std::make_unique<quotesim::MarketServer>(sim, market);
    if (!sim.Start(any)) {
        std::fprintf(stderr, "quotesim: cannot listen on port %u\n", opt.port);
        return 1;
    }
    if (server)
        server->StartSession();
    // The HTTP side (updates, downloads) serves a folder on a second loopback port.
    std::unique_ptr<quotesim::HttpSide> http;
    if (!httpFolder.empty()) {
        http = std::make_unique<quotesim::HttpSide>(httpFolder);
        if (!http->Start()) {
            std::fprintf(stderr, "quotesim: the HTTP side cannot listen\n");
            return 1;
        }
        // The after-hours files of the same market as the quote side.
        if (server)
            quotesim::AddDownloads(*http, server->Market());
        std::printf("quotesim http on port %u\n", http->Port());
    }
    // The port is asked of the sim, because port 0 lets the system choose one. The flush is needed
    // when the output is a pipe, where the line would otherwise stay in the buffer while the
    // program waits.
    std::printf("quotesim listening on port %u\n", sim.Port());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // pause() returns after a handler has run, and the loop then looks at the flag.
    while (!g_stop)
        pause();
    // The order matters: the HTTP side was handed the server's market, and the sim's handlers hold
    // a pointer to the server, so both are stopped before the server is destroyed. Destroying the
    // server also ends its push thread, while the sim object still exists.
    if (http)
        http->Stop();
    sim.Stop();
    server.reset();
    return 0;
}
