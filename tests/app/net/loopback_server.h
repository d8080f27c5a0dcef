#pragma once

// An HTTP server of the tests' own on 127.0.0.1 (an ephemeral port), one per
// fixture: canned, slow and truncated routes by path, every request it
// served recorded. Nothing else is ever contacted: making a server clears
// the proxy settings of the environment.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net_testing {

struct ServedRequest {
    std::string method;
    std::string target;  // the request line's target, query included
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // URL-encoded bodies; multipart parts are in `parts`
    // Multipart parts: name, file name and content.
    struct Part {
        std::string name;
        std::string filename;
        std::string content;
    };
    std::vector<Part> parts;

    std::string Header(const std::string& name) const;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>/".
    std::string Base() const;
    int Port() const;
    // Ends serving; the port then refuses connections. Slow routes give up.
    void Stop();

    // `path` answers `body` with `status` (paths without a route: 404, "").
    void Answer(const std::string& path, std::string body, int status = 200);
    // `path` answers the chunks in order with `gap` between them; the
    // length of all of them is announced first. Gaps give up when the
    // server stops.
    void Chunks(const std::string& path, std::vector<std::string> chunks,
                std::chrono::milliseconds gap);
    // `path` announces `declared` bytes, sends `body` and closes.
    void Truncated(const std::string& path, std::string body, std::size_t declared);

    std::vector<ServedRequest> Requests() const;
    std::size_t RequestCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace net_testing
