#pragma once

// The developer tool's command table: "gametool TOPIC VERB ARGS".
// Each topic lives in its own source file and registers itself with a
// static `topic_registrar`; results go to `out`, errors to `err`, and a verb
// returns the process exit code (0 on success).

#include <iosfwd>
#include <string>
#include <vector>

namespace gametool {

struct verb_t {
    std::string name;
    std::string usage;    // arguments, e.g. "ARCHIVE.pak FOLDER"
    std::string summary;  // one line
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

struct topic_t {
    std::string name;
    std::string summary;
    std::vector<verb_t> verbs;
    // The verb run for "gametool TOPIC" alone, and for "gametool TOPIC
    // ARGS..." when the first of ARGS names no verb (ARGS are then that
    // verb's arguments); empty: list the verbs.
    std::string default_verb = {};
};

struct topic_registrar {
    explicit topic_registrar(topic_t topic);
};

// The verb's usage line, for verbs that report wrong arguments.
int usage_error(const topic_t& topic, const verb_t& verb, std::ostream& err);

}  // namespace gametool
