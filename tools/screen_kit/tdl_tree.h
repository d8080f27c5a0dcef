#pragma once

// Value-format documents written by hand through tdl::writer_t, for the
// puppet definitions "btPuppet" and any other document a screen test or
// demo needs: a small tree of values whose objects keep their keys in the
// order given.
//
//   using screen_kit::tdl_value_t;
//   const auto doc = screen_kit::puppet_document(tdl_value_t::object({
//       {"m", tdl_value_t::object({
//           {"slime", tdl_value_t::object({
//               {".l", tdl_value_t::array({"root", "head"})},
//               {"STAND", tdl_value_t::array({tdl_value_t::array({10, 2, "stand"})})}})}})}}));

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace screen_kit {

class tdl_value_t {
public:
    using array_t = std::vector<tdl_value_t>;
    using object_t = std::vector<std::pair<std::string, tdl_value_t>>;

    tdl_value_t() = default;  // null
    tdl_value_t(std::nullptr_t) {}
    tdl_value_t(bool value) : value_(value) {}
    tdl_value_t(std::int32_t value) : value_(value) {}
    // Written as the value format writes doubles: integral values as
    // integers, others as binary32 when it holds them exactly, else binary64.
    tdl_value_t(double value) : value_(value) {}
    tdl_value_t(const char* utf8) : value_(std::string(utf8)) {}
    tdl_value_t(std::string utf8) : value_(std::move(utf8)) {}

    static tdl_value_t array(std::initializer_list<tdl_value_t> items);
    static tdl_value_t array(array_t items);
    static tdl_value_t object(std::initializer_list<std::pair<std::string, tdl_value_t>> members);
    static tdl_value_t object(object_t members);

    bool is_object() const { return std::holds_alternative<object_t>(value_); }
    bool is_array() const { return std::holds_alternative<array_t>(value_); }

private:
    friend class tdl_tree_writer_t;
    std::variant<std::monostate, bool, std::int32_t, double, std::string, array_t, object_t> value_;
};

// The document whose root is `root`, an object or an array; throws
// std::invalid_argument for any other root.
std::vector<std::uint8_t> write_tdl_document(const tdl_value_t& root);

// The puppet definitions document: `root` must be an object (kind letter ->
// puppet name -> definition keys and animations); throws
// std::invalid_argument otherwise.
std::vector<std::uint8_t> puppet_document(const tdl_value_t& root);

}  // namespace screen_kit
