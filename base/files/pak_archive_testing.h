#pragma once

// For tests only: waits for every index parse to end, then closes all
// archives and empties the tree and the event list, as before the first mount.
void ResetPakArchivesForTesting();
