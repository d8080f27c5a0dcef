// The material extension file: blocks, entries, the lookup and the file
// beside a mesh. The items of a block are read in xfile_extend_items.cpp.

#include "field/map/xfile_extend.h"

#include "base/files/file_access.h"
#include "base/trans_code.h"
#include "platform/lead_byte.h"

namespace {

constexpr char16_t kBadDescription[] = u"拡張データの記述が間違ってます。%s";
constexpr char16_t kNoName[] = u"名前の指定がありません。";

// The kind a block head names, or 0 for a token that is no head.
std::int32_t HeadKind(const char* token) {
    if (CXFileExtend::IsWord(token, "@texture"))
        return SXFileExtendEntry::kTexture;
    if (CXFileExtend::IsWord(token, "@material"))
        return SXFileExtendEntry::kMaterial;
    return 0;
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Two names alike without regard to the case of single-byte ASCII letters;
// a double-byte character's two bytes must be equal as they are.
bool SameName(const std::string& a, const char* b, unsigned code_page) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (platform::is_lead_byte(code_page, static_cast<unsigned char>(a[i]))) {
            // A lead byte at the very end stands alone.
            if (a[i] != b[i])
                return false;
            if (i + 1 < a.size()) {
                if (a[i + 1] != b[i + 1])
                    return false;
                ++i;
            }
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* const kBlendWords[BLEND_COUNT] = {
    "none",   "copy",  "copya",  "copym",  "mask", "step", "multi", "anti",
    "alpha0", "alpha", "alpha2", "alpha3", "add0", "add",  "sub",
};

CXFileExtend::CXFileExtend() {
    name_ = "CXFileExtend";
}

CXFileExtend::~CXFileExtend() = default;

bool CXFileExtend::Parse(char* first) {
    const char* token = first;
    while (token) {
        const std::int32_t kind = HeadKind(token);
        if (kind == 0)
            return Fail(kBadDescription, token);
        SXFileExtendEntry& entry = entries_.emplace_back();
        entry.kind = kind;
        // The name is the next token, whatever it is.
        const char* name = GetToken();
        if (!name)
            return Fail(kNoName, nullptr);
        entry.name = name;
        for (token = GetToken(); token && HeadKind(token) == 0; token = GetToken()) {
            if (!ParseItem(entry, token))
                return false;
        }
    }
    return true;
}

const SXFileExtendEntry* CXFileExtend::FindEntry(std::int32_t kind, const char* name) const {
    if (!name)
        return nullptr;
    const unsigned code_page = TRANS_CODE::GetThreadAnsiCodePage();
    for (const SXFileExtendEntry& entry : entries_) {
        if (entry.kind == kind && SameName(entry.name, name, code_page))
            return &entry;
    }
    return nullptr;
}

std::u16string MaterialExtendPath(const std::u16string& mesh_path) {
    const std::size_t component = mesh_path.find_last_of(u"\\/:");
    const std::size_t start = component == std::u16string::npos ? 0 : component + 1;
    const std::size_t dot = mesh_path.rfind(u'.');
    if (dot == std::u16string::npos || dot < start)
        return mesh_path + u".txt";
    return mesh_path.substr(0, dot) + u".txt";
}

std::unique_ptr<CXFileExtend> LoadMaterialExtendFile(const char16_t* mesh_path) {
    if (!mesh_path)
        return nullptr;
    const std::u16string path = MaterialExtendPath(mesh_path);
    if (!FileExists(path.c_str(), nullptr, nullptr))
        return nullptr;
    auto loader = std::make_unique<CXFileExtend>();
    // The caller takes the entries read before an error, so the result is
    // not looked at.
    (void)loader->Load(path.c_str());
    return loader;
}
