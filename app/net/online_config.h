#pragma once

// Where the online requests go: the information server, the update server
// and the edition word of the servers' query. The program takes the build's
// settings (empty unless the build names them: then nothing is contacted);
// tests point them at a server of their own.

#include <string>

struct OnlineConfig {
    // Absolute http or https addresses; the information server's ends in "/".
    std::string info_server;
    std::string update_server;
    // The edition of this build, sent as the query's "type".
    std::string edition;
};

// The process's configuration, made from the build's settings on first use.
// Read and changed on the interface thread.
OnlineConfig& Online();
