/*
 * Builds the shared process_data_t on the first call and returns that same object.
 */
#include "gamedata/process_data.h"

namespace tavrin::data {

process_data_t& process_data() {
    static process_data_t data;
    return data;
}

}  // namespace tavrin::data
