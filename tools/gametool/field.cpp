// gametool field: the 3D field's files without a screen.

#include "command.h"
#include "tools/gametool/field_verbs.h"

namespace gametool {

const topic_t& field_topic() {
    static const topic_t topic{
        "field",
        "the 3D field on the screen kit: its text files checked and stages viewed",
        {field_check_verb(), field_view_verb()}};
    return topic;
}

namespace {
const topic_registrar field_registrar(field_topic());
}  // namespace

}  // namespace gametool
