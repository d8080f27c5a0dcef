#pragma once

// The form of a POST (HttpClient::Post): text fields and file parts, each
// sent in the order added.

#include <cstdint>
#include <string>
#include <vector>

struct HttpFormField {
    std::string name;
    std::string value;
};

// A file part: `size` bytes at `data` (memory the caller keeps while the
// POST runs), or, with a size of 0, the file at `path` (narrow text in the
// ANSI code page; a loose file or a packed-archive entry, language folders
// resolved).
struct HttpFilePart {
    std::string name;
    const void* data = nullptr;
    std::uint32_t size = 0;
    std::string path;

    bool IsPath() const { return size == 0; }
};

struct HttpFormData {
    std::vector<HttpFormField> fields;
    std::vector<HttpFilePart> files;

    void AddField(std::string name, std::string value) {
        fields.push_back({std::move(name), std::move(value)});
    }
    void AddMemory(std::string name, const void* data, std::uint32_t size) {
        files.push_back({std::move(name), data, size, {}});
    }
    void AddFile(std::string name, std::string path) {
        files.push_back({std::move(name), nullptr, 0, std::move(path)});
    }
};
