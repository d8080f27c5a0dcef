/*
 * Builds the single shared configuration from three build macros.
 */
#include "app/net/online_config.h"

#include "online_build.h"

OnlineConfig& Online() {
    static OnlineConfig config{ORBELLE_INFO_SERVER, ORBELLE_UPDATE_SERVER, ORBELLE_EDITION};
    return config;
}
