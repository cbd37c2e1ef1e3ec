// The events file read with simdjson's On-Demand reader straight into InputEvent records. It
// takes the plain lines that capture writes; a line it does not take whole (malformed, a wrong
// type, a null, a repeated key, a number it leaves to the document reader) is decoded again by the
// generic line decoder, so that every line gives the record or the error message it always gave,
// and a last line cut short by a crash is dropped as the generic decode drops it.
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "InputEvent.h"
#include "Jsonl.h"

namespace mirvo::JSONL {

namespace {

namespace od = simdjson::ondemand;

bool readDouble(od::value v, double& out) {
    od::number number;
    if (v.get_number().get(number)) return false;
    // Integers are converted as the document reader converts them (it keeps "-0" as integer 0).
    switch (number.get_number_type()) {
        case od::number_type::floating_point_number:
            out = number.get_double();
            return std::isfinite(out);
        case od::number_type::signed_integer:
            out = static_cast<double>(number.get_int64());
            return true;
        case od::number_type::unsigned_integer:
            out = static_cast<double>(number.get_uint64());
            return true;
    }
    return false;
}

// Whole numbers written as such; "1.0" or 2^63 are left to the document reader.
bool readInt64(od::value v, std::int64_t& out) {
    od::number_type type;
    if (v.get_number_type().get(type) || type != od::number_type::signed_integer) return false;
    return !v.get_int64().get(out);
}

// Unescaping can make a lone surrogate out of "\udc00", which the document reader refuses.
bool readString(od::value v, std::string& out) {
    std::string_view s;
    if (v.get_string().get(s) || !simdjson::validate_utf8(s)) return false;
    out.assign(s);
    return true;
}

// A value under a key the record does not know: skipped, but only once it has been read as fully
// as the document reader reads it, so that both refuse the same lines.
bool skipChecked(od::value v) {
    od::json_type type;
    if (v.type().get(type)) return false;
    switch (type) {
        case od::json_type::array: {
            od::array array;
            if (v.get_array().get(array)) return false;
            for (auto element : array) {
                od::value item;
                if (std::move(element).get(item) || !skipChecked(item)) return false;
            }
            return true;
        }
        case od::json_type::object: {
            od::object object;
            if (v.get_object().get(object)) return false;
            for (auto member : object) {
                od::field field;
                std::string_view key;
                if (std::move(member).get(field) || field.unescaped_key().get(key) ||
                    !simdjson::validate_utf8(key) || !skipChecked(field.value()))
                    return false;
            }
            return true;
        }
        case od::json_type::number: {
            double ignored;
            return readDouble(v, ignored);
        }
        case od::json_type::string: {
            std::string_view s;
            return !v.get_string().get(s) && simdjson::validate_utf8(s);
        }
        case od::json_type::boolean: {
            bool ignored;
            return !v.get_bool().get(ignored);
        }
        case od::json_type::null: {
            bool isNull = false;
            return !v.is_null().get(isNull) && isNull;
        }
    }
    return false;
}

template <std::size_t N>
using Names = std::array<std::string_view, N>;

// The index of a key among `names`, compared on the key's bytes as written, or -1. A key is always
// followed by its closing quote and a colon inside the padded text, so reading a few bytes past a
// short key stays within it.
template <std::size_t N>
int indexOf(const char* raw, const Names<N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::memcmp(raw, names[i].data(), names[i].size()) == 0 && raw[names[i].size()] == '"')
            return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
int indexOf(std::string_view key, const Names<N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        if (key == names[i]) return static_cast<int>(i);
    return -1;
}

// Reads an object whose known keys (`names`) are each read once by readKey(index, value), false
// meaning malformed; the keys of the `required` bits (one per index) must all be present.
template <std::size_t N, class ReadKey>
bool readObject(od::value v, const Names<N>& names, unsigned required, ReadKey&& readKey) {
    od::object object;
    if (v.get_object().get(object)) return false;
    unsigned seen = 0;
    for (auto member : object) {
        od::field field;
        if (std::move(member).get(field)) return false;
        const int index = indexOf(field.key().raw(), names);
        if (index < 0) {
            // An unknown key, or a known one spelt with escapes, which is left to the document
            // reader.
            std::string_view key;
            if (field.unescaped_key().get(key) || !simdjson::validate_utf8(key) ||
                indexOf(key, names) >= 0 || !skipChecked(field.value()))
                return false;
            continue;
        }
        const unsigned bit = 1u << index;
        if (seen & bit) return false;  // a repeated key: the document reader keeps the last one
        seen |= bit;
        od::json_type type;
        if (field.value().type().get(type) || type == od::json_type::null) return false;
        if (!readKey(index, field.value())) return false;
    }
    return (seen & required) == required;
}

constexpr Names<2> kVec2Keys = {"x", "y"};
constexpr Names<4> kRectKeys = {"h", "w", "x", "y"};
constexpr Names<3> kAXKeys = {"frame", "role", "title"};
constexpr Names<7> kEventKeys = {"ax", "button", "key", "kind", "pos", "scroll", "t"};

bool readVec2(od::value v, Vec2& out) {
    return readObject(v, kVec2Keys, 0b11, [&](int index, od::value member) {
        return readDouble(member, index == 0 ? out.x : out.y);
    });
}

bool readRect(od::value v, Rect& out) {
    return readObject(v, kRectKeys, 0b1111, [&](int index, od::value member) {
        double* fields[] = {&out.h, &out.w, &out.x, &out.y};
        return readDouble(member, *fields[index]);
    });
}

bool readAX(od::value v, AXInfo& out) {
    return readObject(v, kAXKeys, 0b011, [&](int index, od::value member) {
        switch (index) {
            case 0:
                return readRect(member, out.frame);
            case 1:
                return readString(member, out.role);
            default:
                return readString(member, out.title.emplace());
        }
    });
}

enum EventKey { kAx, kButton, kKey, kKind, kPos, kScroll, kT };

bool readEvent(od::parser& parser, simdjson::padded_string_view line, InputEvent& out) {
    od::document document;
    od::value root;
    if (parser.iterate(line).get(document) || document.get_value().get(root)) return false;
    const bool read = readObject(root, kEventKeys, (1u << kKind) | (1u << kPos) | (1u << kT),
                                 [&](int index, od::value member) {
                                     switch (index) {
                                         case kAx:
                                             return readAX(member, out.ax.emplace());
                                         case kButton:
                                             return readInt64(member, out.button.emplace());
                                         case kKey:
                                             return readString(member, out.key.emplace());
                                         case kKind: {
                                             std::string_view name;
                                             if (member.get_string().get(name)) return false;
                                             const auto kind = eventKindFromString(name);
                                             if (kind) out.kind = *kind;
                                             return kind.has_value();
                                         }
                                         case kPos:
                                             return readVec2(member, out.pos);
                                         case kScroll:
                                             return readVec2(member, out.scroll.emplace());
                                         default:
                                             return readDouble(member, out.t);
                                     }
                                 });
    // Anything after the object (a second object, stray text) makes the line malformed.
    if (!read || document.current_location().error() != simdjson::OUT_OF_BOUNDS) return false;
    out.bound();  // as the generic reader bounds every event it reads
    return true;
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

template <>
std::vector<InputEvent> decode<InputEvent>(std::string_view bytes) {
    std::vector<InputEvent> records;
    records.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    od::parser parser;
    const char* const bytesEnd = bytes.data() + bytes.size();
    std::string copy;  // a padded copy of a line too near the end to be read in place
    detail::forEachLine(bytes, [&](std::string_view piece, std::size_t lineNumber) {
        std::string_view text = piece;
        while (!text.empty() && isJsonSpace(text.back())) text.remove_suffix(1);
        // The reader may look up to SIMDJSON_PADDING bytes past a line; within the file's bytes
        // that is the following lines, which it reads past but never takes as part of this one.
        simdjson::padded_string_view padded(text.data(), text.size(),
                                            static_cast<std::size_t>(bytesEnd - text.data()));
        if (padded.padding() < simdjson::SIMDJSON_PADDING) {
            copy.assign(text);
            copy.resize(text.size() + simdjson::SIMDJSON_PADDING, ' ');
            padded = simdjson::padded_string_view(copy.data(), text.size(), copy.size());
        }
        InputEvent& event = records.emplace_back();
        if (text.empty() || !readEvent(parser, padded, event)) {
            try {
                event = detail::decodeLine<InputEvent>(piece, lineNumber);
            } catch (const json::DecodeError&) {
                if (!detail::cutShort(bytes, piece)) throw;
                records.pop_back();
            }
        }
    });
    return records;
}

}  // namespace mirvo::JSONL
