/*
 * Runs an httplib server on its own thread and answers from a table of routes keyed by path,
 * recording each request before it looks for a route. Tests change the table and read the record
 * through the public methods while Serve works on the server's threads; the two sides share State
 * and meet under its mutex. Serve copies the route out under the lock and builds the answer
 * without it, so tests can go on adding routes. Slow answers wait on a condition variable, which
 * Stop signals before it stops the server and joins the thread.
 */
#include "loopback_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace net_testing {

namespace {

// The kind decides which fields count: canned uses body, chunks uses chunks and gap, and truncated
// uses body and declared. The status is applied to all three.
struct Route {
    enum class Kind { canned, chunks, truncated } kind = Kind::canned;
    std::string body;
    int status = 200;
    std::vector<std::string> chunks;
    std::chrono::milliseconds gap{0};
    std::size_t declared = 0;
};

// Both spellings are removed, since HTTP clients may read either one. The change holds for the
// whole test process and is not undone.
void ClearProxies() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
}

}  // namespace

// The mutex guards stopping, routes and requests. The port needs no lock, because it is written
// before the serving thread starts and does not change afterwards.
struct LoopbackServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex lock;
    std::condition_variable stopping_changed;
    bool stopping = false;
    std::map<std::string, Route> routes;
    std::vector<ServedRequest> requests;

    // Waits `gap`; false when the server stops first.
    bool Wait(std::chrono::milliseconds gap) {
        std::unique_lock<std::mutex> hold(lock);
        // The mutex is released during the wait, so other requests are still served. The predicate
        // covers false wake-ups and a stop that came before the wait; wait_for returns its value,
        // hence the negation.
        return !stopping_changed.wait_for(hold, gap, [this] { return stopping; });
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        ServedRequest served;
        served.method = req.method;
        served.target = req.target;
        served.path = req.path;
        for (const auto& [name, value] : req.headers)
            served.headers.emplace_back(name, value);
        served.body = req.body;
        for (const auto& [name, file] : req.files)
            served.parts.push_back({file.name, file.filename, file.content});
        Route route;
        bool found = false;
        {
            // Recording and lookup share one lock. A request without a route is recorded too, so
            // tests that count requests also see the 404s.
            std::lock_guard<std::mutex> hold(lock);
            requests.push_back(std::move(served));
            const auto at = routes.find(req.path);
            if (at != routes.end()) {
                route = at->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            return;
        }
        res.status = route.status;
        switch (route.kind) {
            case Route::Kind::canned:
                res.set_content(route.body, "text/plain");
                break;
            case Route::Kind::chunks: {
                std::size_t total = 0;
                for (const std::string& chunk : route.chunks)
                    total += chunk.size();
                // The provider runs after Serve has returned and its local route is gone, so the
                // chunks live in a shared copy that the lambda keeps alive.
                auto chunks = std::make_shared<std::vector<std::string>>(route.chunks);
                const auto gap = route.gap;
                res.set_content_provider(
                    total, "text/plain",
                    [this, chunks, gap](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The chunk that starts at `offset`.
                        std::size_t start = 0;
                        // Each call writes one whole chunk, so the offset of the next call falls
                        // on the start of a chunk. With "one " and "two ", offset 0 picks the
                        // first and offset 4 the second.
                        for (std::size_t i = 0; i < chunks->size(); ++i) {
                            const std::string& chunk = (*chunks)[i];
                            if (start == offset) {
                                // The first chunk goes out at once; the gap comes before each
                                // later one. Returning false when the server stops aborts the
                                // answer.
                                if (i > 0 && !Wait(gap))
                                    return false;
                                return sink.write(chunk.data(), chunk.size());
                            }
                            start += chunk.size();
                        }
                        return false;
                    });
                break;
            }
            case Route::Kind::truncated: {
                auto body = std::make_shared<std::string>(route.body);
                res.set_content_provider(
                    route.declared, "text/plain",
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The first call sends the body. The next comes with a non-zero offset and
                        // returns false, so the connection ends short of the declared length, for
                        // example after 50 of 100 bytes.
                        if (offset == 0 && !body->empty())
                            return sink.write(body->data(), body->size());
                        return false;
                    });
                break;
            }
        }
    }
};

// Returns the first header whose name matches without regard to case, or an empty string. The
// comparison takes both ends, so a name that is only a prefix of another does not match.
std::string ServedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
                // The casts matter because tolower is undefined for negative values, which a plain
                // char may hold.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

LoopbackServer::LoopbackServer() : state_(std::make_shared<State>()) {
    ClearProxies();
    State& s = *state_;
    s.server.set_keep_alive_max_count(20);
    s.server.set_read_timeout(5, 0);
    s.server.set_write_timeout(5, 0);
    // The handlers capture a plain pointer: a shared one stored inside the server would make State
    // own itself and never be freed. The destructor joins the thread before State goes away.
    const auto serve = [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
        state->Serve(req, res);
    };
    s.server.Get(".*", serve);
    s.server.Post(".*", serve);
    // Binding comes before the thread starts, so the port is known and a failure can be thrown
    // from the constructor.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0)
        throw std::runtime_error("the loopback server cannot bind 127.0.0.1");
    s.thread = std::thread([state = state_.get()] { state->server.listen_after_bind(); });
    // Waits up to about one second (500 times 2 ms) for the server to run, because httplib's stop
    // acts only on a running server and an early Stop could otherwise wait for the thread forever.
    for (int i = 0; i < 500 && !s.server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

// The flag is set under the lock, so a waiting answer cannot miss it between its check and its
// sleep. Waking the slow answers first lets the join finish promptly. A second call, as from the
// destructor after a test's own Stop, finds nothing to join.
void LoopbackServer::Stop() {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.stopping = true;
    }
    s.stopping_changed.notify_all();
    s.server.stop();
    if (s.thread.joinable())
        s.thread.join();
}

std::string LoopbackServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/";
}

int LoopbackServer::Port() const {
    return state_->port;
}

// The path needs its leading slash and no query, as it is compared with the request's path. A
// second call for the same path replaces the route.
void LoopbackServer::Answer(const std::string& path, std::string body, int status) {
    Route route;
    route.body = std::move(body);
    route.status = status;
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->routes[path] = std::move(route);
}

void LoopbackServer::Chunks(const std::string& path, std::vector<std::string> chunks,
                            std::chrono::milliseconds gap) {
    Route route;
    route.kind = Route::Kind::chunks;
    route.chunks = std::move(chunks);
    route.gap = gap;
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->routes[path] = std::move(route);
}

void LoopbackServer::Truncated(const std::string& path, std::string body, std::size_t declared) {
    Route route;
    route.kind = Route::Kind::truncated;
    route.body = std::move(body);
    route.declared = declared;
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->routes[path] = std::move(route);
}

std::vector<ServedRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->requests;
}

std::size_t LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->requests.size();
}

}  // namespace net_testing
