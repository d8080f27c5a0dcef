/*
 * Holds the shared rectangle, constant-initialised, so static initialisers can read it.
 */
#include "device/common/game_view.h"

RECT GameViewRect = {0, 0, 1280, 720};
