#pragma once

// Parsed document nodes point into their document: parse_kept keeps every
// document it parses for the test program's life.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"

inline tavrin::tdl::node_t parse_kept(std::vector<std::uint8_t> bytes) {
    static std::deque<std::vector<std::uint8_t>> documents;
    const std::vector<std::uint8_t>& kept = documents.emplace_back(std::move(bytes));
    const std::uint8_t* cursor = kept.data();
    return tavrin::tdl::parse_tree(cursor, kept.data() + kept.size(), false);
}
