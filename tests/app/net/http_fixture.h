#pragma once

// A loopback server per test, every byte the clients send, and the client's
// test hooks put back afterwards.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>

#include "app/net/http_testing.h"
#include "app/net/loopback_server.h"

namespace net_testing {

class HttpTest : public ::testing::Test {
protected:
    HttpTest() {
        http_testing::set_request_observer([this](std::string_view bytes) {
            std::lock_guard<std::mutex> hold(sent_lock_);
            sent_ += bytes;
        });
    }
    ~HttpTest() override {
        http_testing::set_request_observer({});
        http_testing::set_sleep({});
        http_testing::set_random({});
        http_testing::set_refuse_attempts(false);
    }

    // Every byte sent since the test began.
    std::string Sent() const {
        std::lock_guard<std::mutex> hold(sent_lock_);
        return sent_;
    }
    std::string Url(const std::string& path) const { return server_.Base() + path; }
    std::string HostLine() const {
        return "Host: 127.0.0.1:" + std::to_string(server_.Port()) + "\r\n";
    }

    LoopbackServer server_;

private:
    mutable std::mutex sent_lock_;
    std::string sent_;
};

}  // namespace net_testing
