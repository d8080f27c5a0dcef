/*
 * Writes a parsed document in the uncompressed binary form and, separately, packs a finished file
 * into its compressed form. BinaryWriter emits the declared templates, then walks the objects
 * recursively, decoding each one's bytes by its template. Numbers are not written at once: they
 * gather in a pending integer or float list, which goes out when the kind changes, a string comes
 * or the members end. XCompressFile shares none of this and works on the raw bytes of the file.
 */
#include "device/model/x_file_writer.h"

#include <cstring>
#include <string_view>

#include "device/model/x_file.h"
#include "device/model/x_file_lexer.h"

namespace {

class BinaryWriter {
public:
    explicit BinaryWriter(const XFileDocument& doc) : doc_(doc) {}

    // Output is built in out_ and moved at the end, so *out is unchanged on failure. Templates go
    // first because the parser looks them up when an object starts. Only declared ones are
    // written; a reader must have the registered ones itself.
    bool Write(std::vector<std::uint8_t>* out) {
        // The array also holds a terminating zero, so exactly 16 characters are copied. "0032"
        // promises 4-byte floats, which is why floats_ holds no doubles.
        const char header[] = "xof 0303bin 0032";
        out_.assign(header, header + 16);
        const XTemplateSet& declared = doc_.DeclaredTemplates();
        for (std::size_t i = 0; i < declared.size(); ++i)
            WriteTemplate(declared.at(i));
        for (const XFileData* object : doc_.Objects()) {
            if (!WriteObject(*object))
                return false;
        }
        *out = std::move(out_);
        return true;
    }

private:
    // Numbers are copied in the host's byte order, which has to be little-endian to match the
    // format.
    void Token(std::uint16_t t) { Raw(&t, 2); }
    void Dword(std::uint32_t v) { Raw(&v, 4); }
    void Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // The length counts bytes and no terminator follows, so "abc" takes 2 + 4 + 3 = 9 bytes.
    void Name(std::string_view name) {
        Token(xtoken::kName);
        Dword(static_cast<std::uint32_t>(name.size()));
        Raw(name.data(), name.size());
    }
    void Guid(const XGuid& g) {
        Token(xtoken::kGuid);
        Dword(g.data1);
        Raw(&g.data2, 2);
        Raw(&g.data3, 2);
        Raw(g.data4, 8);
    }

    // The default serves kString, whatever spelling the template had. kTemplate does not get here,
    // because WriteTemplate writes such a type as a name.
    static std::uint16_t TypeToken(XMemberType t) {
        switch (t) {
            case XMemberType::kWord:
                return xtoken::kWord;
            case XMemberType::kDword:
                return xtoken::kDword;
            case XMemberType::kFloat:
                return xtoken::kFloat;
            case XMemberType::kDouble:
                return xtoken::kDouble;
            case XMemberType::kChar:
                return xtoken::kChar;
            case XMemberType::kUchar:
                return xtoken::kUchar;
            case XMemberType::kSword:
                return xtoken::kSword;
            case XMemberType::kSdword:
                return xtoken::kSdword;
            default:
                return xtoken::kLpstr;
        }
    }

    // Emits the tokens in the order ParseTemplate reads them, so the two must change together.
    void WriteTemplate(const XTemplate& t) {
        Token(xtoken::kTemplate);
        Name(t.name);
        Token(xtoken::kOBrace);
        Guid(t.guid);
        for (const XMember& m : t.members) {
            if (!m.dimensions.empty())
                Token(xtoken::kArray);
            if (m.type == XMemberType::kTemplate)
                Name(m.type_name);
            else
                Token(TypeToken(m.type));
            if (!m.name.empty())
                Name(m.name);
            for (const XDimension& d : m.dimensions) {
                Token(xtoken::kOBracket);
                if (d.member >= 0) {
                    // The stored index is turned back into a name, which is how a size refers to
                    // an earlier member. Such a member has a name, as the parser records no others
                    // for sizing.
                    Name(t.members[static_cast<std::size_t>(d.member)].name);
                } else {
                    Token(xtoken::kInteger);
                    Dword(d.fixed);
                }
                Token(xtoken::kCBracket);
            }
            Token(xtoken::kSemicolon);
        }
        // Open templates get "[...]" and restricted ones their list of names; for the remaining
        // case no brackets are written.
        if (t.children == XTemplate::Children::kOpen) {
            Token(xtoken::kOBracket);
            for (int i = 0; i < 3; ++i)
                Token(xtoken::kDot);
            Token(xtoken::kCBracket);
        } else if (t.children == XTemplate::Children::kRestricted) {
            Token(xtoken::kOBracket);
            for (std::size_t i = 0; i < t.restrictions.size(); ++i) {
                if (i > 0)
                    Token(xtoken::kComma);
                Name(t.restrictions[i]);
            }
            Token(xtoken::kCBracket);
        }
        Token(xtoken::kCBrace);
    }

    // Values waiting to go out as one integer or float list.
    void FlushList() {
        // WriteValue flushes the other kind before it adds a value, so at most one list is filled
        // here. With both filled, the order of the values would be lost. Three integers take 2 + 4
        // + 12 = 18 bytes.
        if (!ints_.empty()) {
            Token(xtoken::kIntegerList);
            Dword(static_cast<std::uint32_t>(ints_.size()));
            Raw(ints_.data(), ints_.size() * 4);
            ints_.clear();
        }
        if (!floats_.empty()) {
            Token(xtoken::kFloatList);
            Dword(static_cast<std::uint32_t>(floats_.size()));
            Raw(floats_.data(), floats_.size() * 4);
            floats_.clear();
        }
    }

    // Follows the same layout rules as ParseMembers, but takes its values from the object's bytes,
    // so a change to one needs the same change in the other.
    bool WriteMembers(const XTemplate& t, XDataReader& r, int nesting) {
        if (nesting > 32)
            return false;
        std::vector<std::uint64_t> values(t.members.size(), 0);
        for (std::size_t i = 0; i < t.members.size(); ++i) {
            const XMember& m = t.members[i];
            std::uint64_t count = 1;
            for (const XDimension& d : m.dimensions)
                count *= d.member >= 0 ? values[static_cast<std::size_t>(d.member)] : d.fixed;
            const XTemplate* sub =
                m.type == XMemberType::kTemplate ? doc_.FindTemplate(m.type_name) : nullptr;
            if (m.type == XMemberType::kTemplate && !sub)
                return false;
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::size_t before = r.offset();
                std::uint64_t value = 0;
                if (sub) {
                    // Pending values carry over from one nested element to the next: two elements
                    // of three floats each leave as one list of six.
                    if (!WriteMembers(*sub, r, nesting + 1))
                        return false;
                    // An element that used no bytes would repeat without effect, so the loop ends
                    // as it does in the parser.
                    if (r.offset() == before)
                        break;
                    continue;
                }
                if (!WriteValue(m.type, r, &value))
                    return false;
                if (m.dimensions.empty())
                    values[i] = value;
            }
        }
        return true;
    }

    bool WriteValue(XMemberType type, XDataReader& r, std::uint64_t* value) {
        switch (type) {
            case XMemberType::kString: {
                std::string s;
                if (!r.String(&s))
                    return false;
                // Numbers read before the string must go out first to keep the order of the
                // members.
                FlushList();
                Token(xtoken::kString);
                Dword(static_cast<std::uint32_t>(s.size()));
                Raw(s.data(), s.size());
                // The separator after a string is a DWORD in this format, not a two-byte token, so
                // Token would write it too short.
                Dword(xtoken::kSemicolon);
                return true;
            }
            case XMemberType::kFloat: {
                float f;
                if (!r.Float(&f))
                    return false;
                if (!ints_.empty())
                    FlushList();
                floats_.push_back(f);
                return true;
            }
            case XMemberType::kDouble: {
                std::uint32_t lo, hi;
                if (!r.Dword(&lo) || !r.Dword(&hi))
                    return false;
                // The double is read as two halves, low one first, then narrowed to fit the 32-bit
                // float list.
                const std::uint64_t bits = (std::uint64_t{hi} << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                if (!ints_.empty())
                    FlushList();
                floats_.push_back(static_cast<float>(d));
                return true;
            }
            default: {
                std::uint32_t v = 0;
                const std::uint32_t size = XMemberSize(type);
                if (size == 4) {
                    if (!r.Dword(&v))
                        return false;
                } else if (size == 2) {
                    std::uint16_t w;
                    if (!r.Word(&w))
                        return false;
                    // List entries are 32 bits wide, so signed types are sign-extended: FE FF in a
                    // SWORD becomes FFFFFFFE, still -2, while a WORD with the same bytes becomes
                    // 65534.
                    v = type == XMemberType::kSword
                            ? static_cast<std::uint32_t>(static_cast<std::int16_t>(w))
                            : w;
                } else {
                    std::uint8_t b;
                    if (!r.Byte(&b))
                        return false;
                    v = type == XMemberType::kChar
                            ? static_cast<std::uint32_t>(static_cast<std::int8_t>(b))
                            : b;
                }
                if (!floats_.empty())
                    FlushList();
                ints_.push_back(v);
                *value = type == XMemberType::kSdword || type == XMemberType::kSword ||
                                 type == XMemberType::kChar
                             ? static_cast<std::uint64_t>(static_cast<std::int32_t>(v))
                             : v;
                return true;
            }
        }
    }

    bool WriteObject(const XFileData& object) {
        if (object.IsReference()) {
            if (!object.Name())
                return true;
            Token(xtoken::kOBrace);
            Name(object.Name());
            Token(xtoken::kCBrace);
            return true;
        }
        Name(object.Template().name);
        if (object.Name())
            Name(object.Name());
        Token(xtoken::kOBrace);
        XDataReader r(object.Bytes());
        // The template must use up the bytes exactly; leftovers mean that the two disagree, and
        // the write fails.
        if (!WriteMembers(object.Template(), r, 0) || r.remaining() != 0)
            return false;
        // Without this flush the object's last numbers would land after the tokens of its first
        // child.
        FlushList();
        for (std::size_t i = 0; i < object.ChildCount(); ++i) {
            if (!WriteObject(*object.Child(i)))
                return false;
        }
        Token(xtoken::kCBrace);
        return true;
    }

    const XFileDocument& doc_;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint32_t> ints_;
    std::vector<float> floats_;
};

}  // namespace

HRESULT XWriteBinary(const XFileDocument& doc, std::vector<std::uint8_t>* out) {
    BinaryWriter writer(doc);
    return writer.Write(out) ? S_OK : E_FAIL;
}

// Returns an empty vector for anything it cannot pack: null or short data, a wrong signature, or a
// format other than plain text or binary, which includes files already compressed.
std::vector<std::uint8_t> XCompressFile(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0)
        return {};
    const std::string_view format(p + 8, 4);
    if (format != "txt " && format != "bin ")
        return {};
    std::vector<std::uint8_t> out(p, p + 16);
    // Only the four format characters at offset 8 change; the version and float size before and
    // after them stay as they were.
    std::memcpy(out.data() + 8, format == "txt " ? "tzip" : "bzip", 4);
    const std::vector<std::uint8_t> body = DeflateXBody(std::string_view(p + 16, size - 16));
    if (body.empty())
        return {};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
