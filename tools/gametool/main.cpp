// gametool: developer commands for the game's data.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "script/gamedata_api/script_function.h"
#include "version.h"

namespace gametool {
namespace {

// Dispatches a command line to the verb of a topic. The topic_registrar objects at namespace scope
// put their topics into one shared list before main starts; run then looks up the topic, picks the
// named or default verb and passes it the remaining words. The list lives inside a function so
// that it exists by the time the first registrar needs it, whatever order the files' static
// objects are built in. Exit status 2 stands for a wrong command line and 1 for an exception.
std::vector<topic_t>& topics() {
    static std::vector<topic_t> all;
    return all;
}

bool is_help(const std::string& a) {
    return a == "--help" || a == "-h" || a == "help";
}

void print_topics(std::ostream& out) {
    out << "usage: gametool TOPIC VERB [ARGS...]\n"
           "       gametool TOPIC --help\n\n"
           "topics:\n";
    // Registrars in different source files run in no fixed order, so the output is sorted by name;
    // sorting pointers leaves the shared list alone.
    std::vector<const topic_t*> sorted;
    for (const auto& t : topics())
        sorted.push_back(&t);
    std::sort(sorted.begin(), sorted.end(),
              [](const topic_t* a, const topic_t* b) { return a->name < b->name; });
    for (const topic_t* t : sorted) {
        // Summaries start 12 characters after the indent: "keys" is followed by 8 spaces, and a
        // name of 12 or more characters still gets one.
        out << "  " << t->name << std::string(t->name.size() < 12 ? 12 - t->name.size() : 1, ' ')
            << t->summary << "\n";
    }
}

void print_verbs(const topic_t& t, std::ostream& out) {
    out << "usage: gametool " << t.name << " VERB [ARGS...]\n";
    if (!t.default_verb.empty()) {
        out << "       gametool " << t.name << " [ARGS...]   (same as: gametool " << t.name << " "
            << t.default_verb << " [ARGS...])\n";
    }
    out << "\n" << t.summary << "\n\nverbs:\n";
    if (t.verbs.empty())
        out << "  (none yet)\n";
    for (const auto& v : t.verbs) {
        out << "  " << v.name << " " << v.usage << "\n      " << v.summary << "\n";
    }
}

void print_verb(const topic_t& t, const verb_t& v, std::ostream& out) {
    out << "usage: gametool " << t.name << " " << v.name << " " << v.usage << "\n\n"
        << v.summary << "\n";
}

}  // namespace

topic_registrar::topic_registrar(topic_t topic) {
    topics().push_back(std::move(topic));
}

int usage_error(const topic_t& topic, const verb_t& verb, std::ostream& err) {
    err << "gametool " << topic.name << " " << verb.name << ": wrong arguments\n";
    print_verb(topic, verb, err);
    return 2;
}

int run(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        print_topics(std::cerr);
        return 2;
    }
    if (is_help(argv[0])) {
        print_topics(std::cout);
        return 0;
    }
    if (argv[0] == "--version") {
        std::cout << "gametool " << ORBELLE_VERSION_STRING << "\n";
        return 0;
    }
    auto t = std::find_if(topics().begin(), topics().end(),
                          [&](const topic_t& x) { return x.name == argv[0]; });
    if (t == topics().end()) {
        std::cerr << "gametool: unknown topic \"" << argv[0] << "\" (see gametool --help)\n";
        return 2;
    }
    // Past this test a missing argv[1] implies a default verb, so the choice of verb_name below
    // never reads beyond the end.
    if (argv.size() < 2 && t->default_verb.empty()) {
        print_verbs(*t, std::cerr);
        return 2;
    }
    if (argv.size() >= 2 && is_help(argv[1])) {
        print_verbs(*t, std::cout);
        return 0;
    }
    // "gametool TOPIC ARGS..." runs the default verb with ARGS when the first
    // of them names no verb.
    const bool names_verb =
        argv.size() >= 2 && std::any_of(t->verbs.begin(), t->verbs.end(),
                                        [&](const verb_t& x) { return x.name == argv[1]; });
    const bool default_form = !t->default_verb.empty() && !names_verb;
    const std::string& verb_name = default_form ? t->default_verb : argv[1];
    auto v = std::find_if(t->verbs.begin(), t->verbs.end(),
                          [&](const verb_t& x) { return x.name == verb_name; });
    if (v == t->verbs.end()) {
        std::cerr << "gametool " << t->name << ": unknown verb \"" << verb_name
                  << "\" (see gametool " << t->name << " --help)\n";
        return 2;
    }
    // The default form skips the topic alone, as in "keys --program-folder D"; the named form
    // skips two words, as in "keys show".
    std::vector<std::string> args(
        argv.begin() + std::min<std::size_t>(argv.size(), default_form ? 1 : 2), argv.end());
    // A help word at any place in the arguments prints the usage instead of running the verb, so
    // the handlers need no help option.
    if (std::any_of(args.begin(), args.end(), is_help)) {
        print_verb(*t, *v, std::cout);
        return 0;
    }
    try {
        return v->run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "gametool " << t->name << " " << v->name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace gametool

int main(int argc, char** argv) {
    // The game data asks the scripts as the game does.
    tavrin::data::install_script_calls();
    return gametool::run(std::vector<std::string>(argv + 1, argv + argc));
}
