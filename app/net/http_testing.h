#pragma once

// Test hooks of the HTTP client (app/net/http_client.h). Not for the
// program: each hook is process-wide and stays until it is replaced.

#include <cstdint>
#include <functional>
#include <string_view>

namespace http_testing {

// While on, the system refuses the connection attempt: clients made from
// then on have no session.
void set_refuse_attempts(bool refuse);

// Replaces the sleeps of ReadAll's polling (empty: real sleeps).
void set_sleep(std::function<void(std::uint32_t milliseconds)> sleep);

// Replaces the run-time's random numbers that make multipart boundaries
// (empty: back to the run-time's generator).
void set_random(std::function<int()> draw);

// Receives every byte that any client sends (request lines, headers and
// bodies), in order, as it goes out (empty: none).
void set_request_observer(std::function<void(std::string_view bytes)> observer);

// The number of clients on the live list.
std::size_t live_clients();

}  // namespace http_testing
