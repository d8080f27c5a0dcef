// The .x parser: templates and data objects from the token stream of either
// form, data laid out by the templates, references resolved at the end.

#include <cstring>
#include <unordered_map>

#include "device/model/x_file.h"
#include "device/model/x_file_lexer.h"

namespace {

// Data objects may nest this deep; template-typed members this deep.
constexpr int kMaxObjectDepth = 128;
// Levels 0 to 31 are accepted, since ParseMembers refuses a level equal to this limit.
constexpr int kMaxMemberNesting = 32;
// Largest element count of one array member.
constexpr std::uint64_t kMaxArrayCount = 0xFFFFFFFFu;

bool IsIntegerType(XMemberType t) {
    return t == XMemberType::kWord || t == XMemberType::kDword || t == XMemberType::kChar ||
           t == XMemberType::kUchar || t == XMemberType::kSword || t == XMemberType::kSdword;
}

// The match is exact, case included. BYTE folds into kUchar and the four string spellings into
// kString, so the spelling a template used is not kept. On false *type is untouched and the caller
// takes the name for a template.
bool PrimitiveOf(std::string_view name, XMemberType* type) {
    static const struct {
        std::string_view name;
        XMemberType type;
    } kTypes[] = {
        {"WORD", XMemberType::kWord},      {"DWORD", XMemberType::kDword},
        {"FLOAT", XMemberType::kFloat},    {"DOUBLE", XMemberType::kDouble},
        {"CHAR", XMemberType::kChar},      {"UCHAR", XMemberType::kUchar},
        {"BYTE", XMemberType::kUchar},     {"SWORD", XMemberType::kSword},
        {"SDWORD", XMemberType::kSdword},  {"STRING", XMemberType::kString},
        {"LPSTR", XMemberType::kString},   {"CSTRING", XMemberType::kString},
        {"UNICODE", XMemberType::kString},
    };
    for (const auto& t : kTypes) {
        if (t.name == name) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

void Append(std::vector<std::uint8_t>* out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

}  // namespace

// Recursive descent with one token of lookahead: token_ is the next token not yet consumed. A
// method that reads a construct starts with token_ on its first token and, on success, leaves it
// on the first token after. A failing step returns false and its callers return at once, with the
// reason left in why_ or in the lexer.
class XFileParser {
public:
    // The budget grows with the body: 1000 bytes allow 16000 + 1048576 = 1064576 members. The
    // lexer is held by reference and must outlive the parser.
    XFileParser(XLexer& lexer, XFileDocument* doc)
        : lexer_(lexer), doc_(doc), budget_(16 * std::uint64_t{lexer.size()} + (1u << 20)) {}

    HRESULT Parse(XFileError* error) {
        // References wait until the whole file is read, because one may name an object that
        // appears further down.
        const bool ok = Advance() && ParseDocument() && ResolveReferences();
        if (ok)
            return S_OK;
        if (error) {
            error->code = code_;
            // When the lexer fails, Advance sets only the code, so the lexer's own text has to be
            // preferred here.
            error->text = lexer_.error().empty() ? why_ : lexer_.error();
        }
        return code_;
    }

private:
    bool Advance() {
        if (!lexer_.Next(&token_)) {
            code_ = D3DXFERR_PARSEERROR;
            return false;
        }
        return true;
    }
    // The first reason is kept while the code is overwritten. The result is false so that callers
    // can return the call directly.
    bool Fail(HRESULT code, const std::string& why) {
        code_ = code;
        if (why_.empty())
            why_ = lexer_.Where() + ": " + why;
        return false;
    }
    bool Is(XTokenKind kind) const { return token_.kind == kind; }
    bool IsName(std::string_view text) const {
        return token_.kind == XTokenKind::kName && token_.text == text;
    }
    bool Expect(XTokenKind kind, const char* what) {
        if (!Is(kind))
            return Fail(D3DXFERR_PARSEERROR, std::string(what) + " expected");
        return Advance();
    }
    // Commas and semicolons count as the same filler and a run of them is passed over whole, so
    // "1;;2" and "1,2" give the same values.
    bool SkipSeparators() {
        while (Is(XTokenKind::kComma) || Is(XTokenKind::kSemicolon)) {
            if (!Advance())
                return false;
        }
        return true;
    }

    // An object looks its template up as soon as it starts, so the template must be declared above
    // it or be registered beforehand. Separators between top-level items are ignored.
    bool ParseDocument() {
        for (;;) {
            if (!SkipSeparators())
                return false;
            if (Is(XTokenKind::kEnd))
                return true;
            if (IsName("template")) {
                if (!ParseTemplate())
                    return false;
            } else if (Is(XTokenKind::kName)) {
                const XFileData* object = nullptr;
                if (!ParseObject(0, &object))
                    return false;
                doc_->top_.push_back(object);
            } else {
                return Fail(D3DXFERR_PARSEERROR, "a template or data object expected");
            }
        }
    }

    bool ParseTemplate() {
        XTemplate t;
        // counters_ maps names to member indices of one template; entries left from the previous
        // one would size arrays by the wrong member.
        counters_.clear();
        if (!Advance())
            return false;
        if (!Is(XTokenKind::kName))
            return Fail(D3DXFERR_PARSEERROR, "template name expected");
        t.name = std::string(token_.text);
        if (!Advance() || !Expect(XTokenKind::kOBrace, "'{'"))
            return false;
        if (!Is(XTokenKind::kGuid))
            return Fail(D3DXFERR_PARSEERROR, "the GUID of template " + t.name + " expected");
        t.guid = token_.guid;
        if (!Advance())
            return false;
        for (;;) {
            if (Is(XTokenKind::kCBrace))
                break;
            if (Is(XTokenKind::kOBracket)) {
                if (!ParseRestrictions(&t))
                    return false;
                if (!Is(XTokenKind::kCBrace))
                    return Fail(D3DXFERR_PARSEERROR, "'}' expected after the restrictions");
                break;
            }
            if (!ParseMember(&t))
                return false;
        }
        if (!Advance())
            return false;
        // The template is added only after its closing brace, so a declaration that fails midway
        // is never visible to lookups.
        doc_->declared_.Add(std::move(t));
        return true;
    }

    bool ParseMemberType(const XTemplate& owner, XMember* m) {
        if (!Is(XTokenKind::kName))
            return Fail(D3DXFERR_PARSEERROR, "member type expected");
        if (!PrimitiveOf(token_.text, &m->type)) {
            // The owner is not declared yet, but an earlier template of the same name may be
            // found, so the owner's name is refused explicitly. A template therefore cannot have a
            // member of its own name as type.
            if (token_.text == owner.name || !doc_->FindTemplate(token_.text))
                return Fail(D3DXFERR_BADTYPE, "unknown type " + std::string(token_.text));
            m->type = XMemberType::kTemplate;
            m->type_name = std::string(token_.text);
        }
        return Advance();
    }

    // Reads an optional "array", a type, an optional name, the sizes in brackets and a semicolon.
    // Brackets are read only after "array"; without it a '[' fails at the semicolon check.
    bool ParseMember(XTemplate* t) {
        XMember m;
        const bool array = IsName("array");
        if (array && !Advance())
            return false;
        if (!ParseMemberType(*t, &m))
            return false;
        if (Is(XTokenKind::kName)) {
            m.name = std::string(token_.text);
            if (!Advance())
                return false;
        }
        while (array && Is(XTokenKind::kOBracket)) {
            if (!Advance())
                return false;
            XDimension d;
            if (Is(XTokenKind::kInteger)) {
                // The range is checked on the 64-bit value before it is narrowed to the 32 bits of
                // d.fixed, where a size such as 4294967296 would turn into 0.
                if (token_.integer < 0 ||
                    token_.integer > static_cast<std::int64_t>(kMaxArrayCount))
                    return Fail(D3DXFERR_BADARRAYSIZE, "array size out of range");
                d.fixed = static_cast<std::uint32_t>(token_.integer);
            } else if (Is(XTokenKind::kName)) {
                // Only single integer members already read are in counters_, so the size is known
                // by the time the array's data comes. In "DWORD n; array FLOAT v[n];" n is member
                // 0 and the dimension stores that index.
                const auto it = counters_.find(std::string(token_.text));
                if (it != counters_.end())
                    d.member = it->second;
                if (d.member < 0)
                    return Fail(D3DXFERR_BADARRAYSIZE, "array size " + std::string(token_.text) +
                                                           " is not an earlier integer member");
            } else {
                return Fail(D3DXFERR_PARSEERROR, "array size expected");
            }
            if (!Advance() || !Expect(XTokenKind::kCBracket, "']'"))
                return false;
            m.dimensions.push_back(d);
        }
        // Without a dimension the member would be laid out as a single value, so "array" with no
        // brackets is refused.
        if (array && m.dimensions.empty())
            return Fail(D3DXFERR_PARSEERROR, "'[' expected");
        if (!Expect(XTokenKind::kSemicolon, "';'"))
            return false;
        // The last member of a name that can size later arrays.
        if (!m.name.empty() && m.dimensions.empty() && IsIntegerType(m.type))
            counters_[m.name] = static_cast<int>(t->members.size());
        // The push must come after the counter is recorded: members.size() before it is the index
        // this member takes.
        t->members.push_back(std::move(m));
        return true;
    }

    // Starts on the '['. "[...]" leaves the template open to any child, while a list of names
    // restricts it; an empty "[]" gives a restricted template with no names. Commas between names
    // are optional.
    bool ParseRestrictions(XTemplate* t) {
        if (!Advance())
            return false;
        if (Is(XTokenKind::kDot)) {
            for (int i = 0; i < 3; ++i) {
                if (!Expect(XTokenKind::kDot, "'...'"))
                    return false;
            }
            t->children = XTemplate::Children::kOpen;
            return Expect(XTokenKind::kCBracket, "']'");
        }
        t->children = XTemplate::Children::kRestricted;
        for (;;) {
            if (Is(XTokenKind::kCBracket))
                return Advance();
            if (Is(XTokenKind::kComma)) {
                if (!Advance())
                    return false;
                continue;
            }
            if (!Is(XTokenKind::kName))
                return Fail(D3DXFERR_PARSEERROR, "restriction expected");
            t->restrictions.emplace_back(token_.text);
            if (!Advance())
                return false;
            // A GUID after a restriction's name is accepted but dropped; the name alone is kept.
            if (Is(XTokenKind::kGuid) && !Advance())
                return false;
        }
    }

    // top_, children_ and target_ keep raw pointers to these elements while more are added, so
    // storage_ must be a container that does not move its elements as it grows.
    XFileData* NewObject() {
        doc_->storage_.emplace_back();
        return &doc_->storage_.back();
    }

    // Starts on the template name, with depth 0 for a top-level object, so depths 0 to 127 pass
    // and the recursion stays bounded. The object enters storage_ before its children do, which
    // puts a parent ahead of them in storage order.
    bool ParseObject(int depth, const XFileData** out) {
        if (depth >= kMaxObjectDepth)
            return Fail(D3DXFERR_BADFILE, "data objects nested too deep");
        const XTemplate* t = doc_->FindTemplate(token_.text);
        if (!t)
            return Fail(D3DXFERR_BADOBJECT, "unknown template " + std::string(token_.text));
        XFileData* object = NewObject();
        object->template_ = t;
        *out = object;
        if (!Advance())
            return false;
        // In the text form a name may lex as a number, such as 12 or 2.5; the token's text is
        // stored, not its numeric value.
        if (Is(XTokenKind::kName) || Is(XTokenKind::kInteger) || Is(XTokenKind::kFloat)) {
            object->has_name_ = true;
            object->name_ = std::string(token_.text);
            if (!Advance())
                return false;
        }
        if (Is(XTokenKind::kGuid)) {
            object->has_guid_ = true;
            object->guid_ = token_.guid;
            if (!Advance())
                return false;
        }
        if (!Expect(XTokenKind::kOBrace, "'{'"))
            return false;
        // The template alone decides how many values are read here. Whatever follows them up to
        // the closing brace must be a child or a reference, so surplus numbers end in an error
        // below.
        if (!ParseMembers(*t, &object->bytes_, 0))
            return false;
        for (;;) {
            if (!SkipSeparators())
                return false;
            if (Is(XTokenKind::kCBrace))
                return Advance();
            // A child object opens with its template name, so a bare brace at this point can only
            // start a reference.
            if (Is(XTokenKind::kOBrace)) {
                if (!ParseReference(object))
                    return false;
            } else if (Is(XTokenKind::kName)) {
                const XFileData* child = nullptr;
                if (!ParseObject(depth + 1, &child))
                    return false;
                object->children_.push_back(child);
            } else if (Is(XTokenKind::kEnd)) {
                return Fail(D3DXFERR_PARSEERROR, "the file ends inside a data object");
            } else {
                return Fail(D3DXFERR_PARSEERROR, "'}' or a child object expected");
            }
        }
    }

    // A reference gets an object of its own in the parent's child list, which keeps its place
    // among the other children. Its target_ is filled in by ResolveReferences; here at least a
    // name or a GUID is required.
    bool ParseReference(XFileData* parent) {
        XFileData* ref = NewObject();
        ref->is_reference_ = true;
        if (!Advance())
            return false;
        if (Is(XTokenKind::kName) || Is(XTokenKind::kInteger)) {
            ref->reference_name_ = std::string(token_.text);
            ref->has_name_ = true;
            if (!Advance())
                return false;
        }
        if (Is(XTokenKind::kGuid)) {
            ref->reference_guid_ = token_.guid;
            ref->reference_has_guid_ = true;
            if (!Advance())
                return false;
        }
        if (!ref->has_name_ && !ref->reference_has_guid_)
            return Fail(D3DXFERR_BADDATAREFERENCE, "empty reference");
        if (!Expect(XTokenKind::kCBrace, "'}' after a reference"))
            return false;
        parent->children_.push_back(ref);
        return true;
    }

    // Reads the members of `t` into `out`.
    bool ParseMembers(const XTemplate& t, std::vector<std::uint8_t>* out, int nesting) {
        // Types are looked up by name again while data is read, so this limit is what bounds the
        // recursion through nested templates.
        if (nesting >= kMaxMemberNesting)
            return Fail(D3DXFERR_BADTYPE, "template " + t.name + " nests too deep");
        // Holds the values of single integer members by index for the sizes of later arrays. They
        // are signed so that a negative count can be recognised and refused.
        std::vector<std::int64_t> values(t.members.size(), 0);
        for (std::size_t i = 0; i < t.members.size(); ++i) {
            const XMember& m = t.members[i];
            // The charge is per member visited, not per element: an array of 1000 elements of a
            // three-member template costs 1 + 3000. Plain array elements need no charge, as each
            // has to consume a token.
            if (budget_ == 0)
                return Fail(D3DXFERR_BADFILE, "the data's layout is too large for the file");
            --budget_;
            std::uint64_t count = 1;
            for (const XDimension& d : m.dimensions) {
                const std::int64_t n =
                    d.member >= 0 ? values[static_cast<std::size_t>(d.member)] : d.fixed;
                if (n < 0)
                    return Fail(D3DXFERR_BADARRAYSIZE, "negative size of array " + m.name);
                // Dimensions multiply, so [2][3] reads 6 elements in a row. A size of 0 makes the
                // product 0 and the member reads nothing.
                count *= static_cast<std::uint64_t>(n);
                if (count > kMaxArrayCount)
                    return Fail(D3DXFERR_BADARRAYSIZE, "array " + m.name + " is too large");
            }
            const XTemplate* sub = nullptr;
            if (m.type == XMemberType::kTemplate) {
                sub = doc_->FindTemplate(m.type_name);
                if (!sub)
                    return Fail(D3DXFERR_BADTYPE, "unknown type " + m.type_name);
            }
            for (std::uint64_t k = 0; k < count; ++k) {
                // The token count shows whether an element consumed input. An array of 4294967295
                // elements of a template without members thus stops after one pass.
                const std::uint64_t before = lexer_.count();
                std::int64_t value = 0;
                if (!ParseValue(m, sub, out, nesting, &value))
                    return false;
                // Elements that read nothing are all alike and empty.
                if (sub && lexer_.count() == before)
                    break;
                if (m.dimensions.empty())
                    values[i] = value;
            }
        }
        return true;
    }

    // Appends one element to `out` in the order read, with no padding. Nested templates write into
    // the same buffer, so their fields lie inline in the parent's bytes.
    bool ParseValue(const XMember& m, const XTemplate* sub, std::vector<std::uint8_t>* out,
                    int nesting, std::int64_t* value) {
        if (m.type == XMemberType::kTemplate)
            return ParseMembers(*sub, out, nesting + 1);
        if (!SkipSeparators())
            return false;
        if (m.type == XMemberType::kString) {
            if (!Is(XTokenKind::kString))
                return Fail(D3DXFERR_BADVALUE, "string expected for " + m.name);
            // Strings are stored with a closing zero, so "abc" takes 4 bytes and the offsets of
            // later members depend on the data.
            Append(out, token_.text.data(), token_.text.size());
            out->push_back(0);
            return Advance();
        }
        // Number tokens carry both forms, so either kind suits any numeric member: 3 is valid for
        // a FLOAT, and 2.7 in a DWORD is stored as 2.
        if (!Is(XTokenKind::kInteger) && !Is(XTokenKind::kFloat))
            return Fail(D3DXFERR_BADVALUE,
                        "number expected for " + (m.name.empty() ? m.type_name : m.name));
        switch (m.type) {
            case XMemberType::kFloat: {
                const float f = static_cast<float>(token_.number);
                Append(out, &f, 4);
                break;
            }
            case XMemberType::kDouble:
                Append(out, &token_.number, 8);
                break;
            default: {
                // Only the low bytes are kept, lowest first: -2 in a SWORD becomes FE FF. The
                // buffer has four bytes, so the size of an integer type must not exceed 4.
                const std::uint32_t size = XMemberSize(m.type);
                const auto bits = static_cast<std::uint64_t>(token_.integer);
                std::uint8_t b[4];
                for (std::uint32_t i = 0; i < size; ++i)
                    b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
                Append(out, b, size);
                *value = token_.integer;
                break;
            }
        }
        return Advance();
    }

    bool ResolveReferences() {
        // The key is packed field by field into 16 bytes, so it does not depend on padding within
        // XGuid.
        auto guid_key = [](const XGuid& g) {
            std::string k(16, '\0');
            std::memcpy(k.data(), &g.data1, 4);
            std::memcpy(k.data() + 4, &g.data2, 2);
            std::memcpy(k.data() + 6, &g.data3, 2);
            std::memcpy(k.data() + 8, g.data4, 8);
            return k;
        };
        std::unordered_map<std::string, const XFileData*> by_name;
        std::unordered_map<std::string, const XFileData*> by_guid;
        for (const XFileData& object : doc_->storage_) {
            if (object.is_reference_)
                continue;
            // emplace keeps the first entry, so when names repeat the reference goes to the object
            // that starts first in the file. Nested objects are candidates too, not just top-level
            // ones.
            if (object.has_name_)
                by_name.emplace(object.name_, &object);
            if (object.has_guid_)
                by_guid.emplace(guid_key(object.guid_), &object);
        }
        for (XFileData& ref : doc_->storage_) {
            if (!ref.is_reference_)
                continue;
            // A name takes precedence: if a reference has both, its GUID is not consulted, even
            // when the name is not found.
            const auto& map = ref.has_name_ ? by_name : by_guid;
            const auto it =
                map.find(ref.has_name_ ? ref.reference_name_ : guid_key(ref.reference_guid_));
            if (it == map.end()) {
                code_ = D3DXFERR_BADDATAREFERENCE;
                // Set directly and not through Fail, which would prefix the lexer's position, by
                // now at the end of the file.
                why_ = "reference to an unknown object " +
                       (ref.has_name_ ? ref.reference_name_ : FormatXGuid(ref.reference_guid_));
                return false;
            }
            ref.target_ = it->second;
        }
        return true;
    }

    XLexer& lexer_;
    XFileDocument* doc_;
    XToken token_;
    HRESULT code_ = D3DXFERR_PARSEERROR;
    std::string why_;
    // Integer members of the template being read, by name.
    std::unordered_map<std::string, int> counters_;
    // Members the data may still lay out: templates nested in templates
    // could otherwise ask for far more work than the file holds.
    std::uint64_t budget_ = 0;
};

HRESULT XFile::Open(const void* data, std::size_t size, std::unique_ptr<XFileDocument>* out,
                    XFileError* error) const {
    // Cleared first and assigned only on success, so a failed call leaves *out null. The body and
    // lexer are local, so whatever the document keeps has to be copied out of the tokens.
    out->reset();
    XFileBody body;
    HRESULT hr = ReadXFileBody(data, size, &body, error);
    if (FAILED(hr))
        return hr;
    auto doc = std::make_unique<XFileDocument>();
    // The document points at this object's own template set and does not copy it, so the XFile
    // must outlive the documents it opens.
    doc->registered_ = &templates_;
    doc->format_ = body.format;
    doc->float_size_ = body.float_size;
    XLexer lexer(body.bytes, body.binary, body.float_size);
    XFileParser parser(lexer, doc.get());
    hr = parser.Parse(error);
    if (FAILED(hr))
        return hr;
    *out = std::move(doc);
    return S_OK;
}

// The data goes through a full Open, so its templates may use types registered earlier, and a file
// that fails to parse registers nothing. Data objects in it are parsed and then discarded.
HRESULT XFile::RegisterTemplates(const void* data, std::size_t size, XFileError* error) {
    std::unique_ptr<XFileDocument> doc;
    const HRESULT hr = Open(data, size, &doc, error);
    if (FAILED(hr))
        return hr;
    const XTemplateSet& declared = doc->DeclaredTemplates();
    for (std::size_t i = 0; i < declared.size(); ++i)
        templates_.Add(declared.at(i));
    return S_OK;
}

// The built-in text takes the same path as a file and so must begin with a valid header.
HRESULT XFile::RegisterStandardTemplates() {
    const std::string_view text = XStandardTemplates();
    return RegisterTemplates(text.data(), text.size());
}
