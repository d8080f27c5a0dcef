#pragma once

// The .x file reader: templates and data objects of .x files in their four
// forms, text ("txt "), binary ("bin ") and the compressed forms of both
// ("tzip", "bzip"), behind one interface. A file object (`XFile`) holds the
// registered templates; opening bytes with it gives a document, the tree of
// the file's data objects with each object's data laid out by its template.
//
// Data layout of an object (what `XFileData::Bytes` holds): the template's
// members in order, packed without gaps, little-endian. WORD and SWORD take
// 2 bytes, DWORD and SDWORD 4, FLOAT 4 (a file of 64-bit floats is narrowed),
// DOUBLE 8, CHAR, UCHAR and BYTE 1; a STRING is its characters followed by a
// NUL, in place; an array is its elements one after another; a member of a
// template type is that template's layout in place.
//
// Every count and size read from a file is checked against the bytes that
// remain before it is used, and nesting is bounded, so damaged or hostile
// input ends in a failure code with a readable reason, never a crash or a
// hang. The texts are narrow (the file's own bytes).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win32_types.h"

// Result codes of the .x reader.
inline constexpr HRESULT D3DXFERR_BADOBJECT = MakeHResult(0x88760384);
inline constexpr HRESULT D3DXFERR_BADVALUE = MakeHResult(0x88760385);
inline constexpr HRESULT D3DXFERR_BADTYPE = MakeHResult(0x88760386);
inline constexpr HRESULT D3DXFERR_NOTFOUND = MakeHResult(0x88760387);
inline constexpr HRESULT D3DXFERR_BADFILETYPE = MakeHResult(0x8876038C);
inline constexpr HRESULT D3DXFERR_BADFILEVERSION = MakeHResult(0x8876038D);
inline constexpr HRESULT D3DXFERR_BADFILEFLOATSIZE = MakeHResult(0x8876038E);
inline constexpr HRESULT D3DXFERR_BADFILE = MakeHResult(0x8876038F);
inline constexpr HRESULT D3DXFERR_PARSEERROR = MakeHResult(0x88760390);
inline constexpr HRESULT D3DXFERR_BADARRAYSIZE = MakeHResult(0x88760391);
inline constexpr HRESULT D3DXFERR_BADDATAREFERENCE = MakeHResult(0x88760392);

struct XGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    bool operator==(const XGuid& other) const = default;
};

// "DC2BED6E-02A4-41C5-98E9-A38269DE0459" (hex digits of either case, with or
// without the angle brackets of the text form). False for anything else.
bool ParseXGuid(std::string_view text, XGuid* out);
// The same text in upper case, without brackets.
std::string FormatXGuid(const XGuid& guid);

enum class XMemberType : std::uint8_t {
    kWord,
    kDword,
    kFloat,
    kDouble,
    kChar,
    kUchar,  // also BYTE
    kSword,
    kSdword,
    kString,    // also LPSTR, CSTRING and UNICODE
    kTemplate,  // a member of another template's type
};

// Bytes a primitive member takes in the data layout; 0 for strings and
// template-typed members, whose size depends on the data.
std::uint32_t XMemberSize(XMemberType type);

// One dimension of an array member: a fixed count, or the value of an
// earlier member of the same template.
struct XDimension {
    std::uint32_t fixed = 0;
    int member = -1;  // index into XTemplate::members; -1 for a fixed count
};

struct XMember {
    XMemberType type = XMemberType::kDword;
    std::string type_name;               // the template's name for kTemplate
    std::string name;                    // may be empty
    std::vector<XDimension> dimensions;  // empty: a single value
};

struct XTemplate {
    std::string name;
    XGuid guid;
    std::vector<XMember> members;
    // Child objects the template admits: none (closed), any ("[...]", open)
    // or the named templates (restricted). Recorded; children are not
    // checked against it.
    enum class Children { kClosed, kOpen, kRestricted } children = Children::kClosed;
    std::vector<std::string> restrictions;
};

// Templates by name and by GUID. Addresses stay valid while the set lives.
class XTemplateSet {
public:
    // Adds `t` unless a template of that name is present (the first one
    // stays, as re-registering the same templates is common).
    void Add(XTemplate t);
    const XTemplate* FindByName(std::string_view name) const;
    // The first template whose name equals `name` without regard to the case
    // of ASCII letters.
    const XTemplate* FindByNameNoCase(std::string_view name) const;
    const XTemplate* FindByGuid(const XGuid& guid) const;
    std::size_t size() const { return templates_.size(); }
    const XTemplate& at(std::size_t i) const { return templates_[i]; }

private:
    std::deque<XTemplate> templates_;
    std::unordered_map<std::string, std::size_t> by_name_;
};

class XFileDocument;

// One data object of a document, or a reference to one. The document owns
// every object; pointers stay valid while it lives.
class XFileData {
public:
    // A reference answers every question below for the object it names.
    const XTemplate& Template() const { return *Self().template_; }
    const XGuid& Type() const { return Self().template_->guid; }
    // The object's name; null when it has none.
    const char* Name() const { return Self().has_name_ ? Self().name_.c_str() : nullptr; }
    bool IsReference() const { return is_reference_; }
    // The data laid out by the template (see the top of this file).
    const std::vector<std::uint8_t>& Bytes() const { return Self().bytes_; }
    // Children in file order. Walkers that descend should not follow
    // references, which may point back up the tree.
    std::size_t ChildCount() const { return Self().children_.size(); }
    const XFileData* Child(std::size_t i) const { return Self().children_[i]; }

private:
    friend class XFileParser;
    friend class XFileDocument;

    const XFileData& Self() const { return target_ ? *target_ : *this; }

    const XTemplate* template_ = nullptr;
    bool has_name_ = false;
    std::string name_;
    bool has_guid_ = false;
    XGuid guid_{};
    bool is_reference_ = false;
    std::vector<std::uint8_t> bytes_;
    std::vector<const XFileData*> children_;
    // For a reference while the document is being read: what it names.
    std::string reference_name_;
    XGuid reference_guid_{};
    bool reference_has_guid_ = false;
    const XFileData* target_ = nullptr;
};

class XFileDocument {
public:
    XFileDocument() = default;
    XFileDocument(const XFileDocument&) = delete;
    XFileDocument& operator=(const XFileDocument&) = delete;

    // The top-level data objects in file order.
    const std::vector<const XFileData*>& Objects() const { return top_; }
    // The templates the file declared itself, in file order.
    const XTemplateSet& DeclaredTemplates() const { return declared_; }
    // Every template known while reading: the declared ones, then those of
    // the file object; a name met in neither is then looked up in both
    // without regard to the case of ASCII letters.
    const XTemplate* FindTemplate(std::string_view name) const;
    // "txt ", "bin ", "tzip" or "bzip"; the float size 32 or 64.
    const std::string& Format() const { return format_; }
    std::uint32_t FloatSize() const { return float_size_; }

private:
    friend class XFileParser;
    friend class XFile;

    const XTemplateSet* registered_ = nullptr;
    XTemplateSet declared_;
    std::deque<XFileData> storage_;
    std::vector<const XFileData*> top_;
    std::string format_;
    std::uint32_t float_size_ = 32;
};

// A failure's reason, for the log: where in the file and what was wrong.
struct XFileError {
    HRESULT code = S_OK;
    std::string text;  // "line 12: '{' expected", "offset 340: name runs past the end"
};

class XFile {
public:
    // Reads the templates of a .x file held in memory (any form; its data
    // objects are ignored) into the file object's set.
    HRESULT RegisterTemplates(const void* data, std::size_t size, XFileError* error = nullptr);
    // The standard templates of meshes, frames, materials, animation and
    // skinning (XStandardTemplates()).
    HRESULT RegisterStandardTemplates();
    // Reads a whole .x file held in memory. The document holds its own copy
    // of everything; `data` may go afterwards. Templates the file declares
    // are known inside it only.
    HRESULT Open(const void* data, std::size_t size, std::unique_ptr<XFileDocument>* out,
                 XFileError* error = nullptr) const;
    const XTemplateSet& Templates() const { return templates_; }

private:
    XTemplateSet templates_;
};

// The text of the standard templates, a text .x file of templates only.
std::string_view XStandardTemplates();

// GUIDs of the standard templates the loaders look for.
namespace xguid {
extern const XGuid kAnimTicksPerSecond;
extern const XGuid kAnimation;
extern const XGuid kAnimationKey;
extern const XGuid kAnimationOptions;
extern const XGuid kAnimationSet;
extern const XGuid kFrame;
extern const XGuid kFrameTransformMatrix;
extern const XGuid kMaterial;
extern const XGuid kMesh;
extern const XGuid kMeshMaterialList;
extern const XGuid kMeshNormals;
extern const XGuid kMeshTextureCoords;
extern const XGuid kMeshVertexColors;
extern const XGuid kSkinWeights;
extern const XGuid kTextureFilename;
extern const XGuid kXSkinMeshHeader;
}  // namespace xguid

// Reads little-endian values out of an object's data, never past its end:
// every read fails (and stays failed) once the data runs out.
class XDataReader {
public:
    explicit XDataReader(const std::vector<std::uint8_t>& bytes)
        : data_(bytes.data()), size_(bytes.size()) {}
    XDataReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Dword(std::uint32_t* out);
    bool Word(std::uint16_t* out);
    bool Byte(std::uint8_t* out);
    bool Float(float* out);
    // A NUL-terminated string; false when no NUL comes before the end.
    bool String(std::string* out);
    bool Skip(std::size_t bytes);
    bool ok() const { return ok_; }
    std::size_t offset() const { return at_; }
    std::size_t remaining() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};
