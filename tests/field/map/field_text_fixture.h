#pragma once

// The field's text formats as their tests read them: loaders that keep the
// lines they would log, texts parsed from memory, and the messages in
// UTF-8 for readable failures.

#include <string>
#include <vector>

#include "base/trans_code.h"
#include "core/field_port.h"
#include "field/map/field_extend.h"
#include "field/map/xfile_extend.h"
#include "platform/codepage.h"

namespace field_text_testing {

inline std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("<bad text>");
}

// The aspect of the 1280 x 720 game screen.
inline constexpr float kScreenAspect = 1280.0f / 720.0f;
// Single-precision pi / 180 and 2 pi, as the formats store angles with.
inline constexpr float kDegree = 3.14159265f / 180.0f;
inline constexpr float kTwoPi = 6.28318531f;

// A material extension loader that keeps its log lines.
class material_t : public CXFileExtend {
public:
    void Log(const char16_t* line) override { lines.push_back(Utf8(line)); }
    bool Read(const std::string& text) { return ParseText(text.data(), text.size()); }

    std::vector<std::string> lines;
};

// An environment loader over `record` that keeps its log lines.
class environment_t : public CFieldExtend {
public:
    explicit environment_t(SFieldEnvironment& record, float aspect = kScreenAspect)
        : CFieldExtend(record, aspect) {}
    void Log(const char16_t* line) override { lines.push_back(Utf8(line)); }
    bool Read(const std::string& text) { return ParseText(text.data(), text.size()); }

    std::vector<std::string> lines;
};

// The error line of a text parsed from memory (file "*").
inline std::string MaterialLine(int line, const std::string& message) {
    return "CXFileExtend: error: file(*): line(" + std::to_string(line) + "): " + message;
}
inline std::string EnvironmentLine(int line, const std::string& message) {
    return "CFieldExtend: error: file(*): line(" + std::to_string(line) + "): " + message;
}

// Sets the thread's ANSI code page while it lives.
class code_page_scope_t {
public:
    explicit code_page_scope_t(unsigned code_page) : old_(platform::ansi_code_page()) {
        platform::set_ansi_code_page(code_page);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
    ~code_page_scope_t() {
        platform::set_ansi_code_page(old_);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
    code_page_scope_t(const code_page_scope_t&) = delete;
    code_page_scope_t& operator=(const code_page_scope_t&) = delete;

private:
    unsigned old_;
};

}  // namespace field_text_testing
