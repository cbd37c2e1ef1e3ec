#pragma once
// JSON coding of the stored records. Records provide, next to themselves,
//   void to_json(json::Json&, const Record&);          // writing (nlohmann's ADL hook)
//   void from_json(const json::Node&, Record&);         // reading, with the key path for errors
// Objects are written with sorted keys (nlohmann's default object is a std::map).
// Thread-safe: no shared state.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvo::json {

using Json = nlohmann::json;

// A stored text that does not decode. what() begins with the key path ("timeRemap[2].speed: ...").
class DecodeError : public std::runtime_error {
  public:
    DecodeError(std::string path, std::string reason);
    const std::string& path() const noexcept { return m_path; }
    const std::string& reason() const noexcept { return m_reason; }

  private:
    std::string m_path;
    std::string m_reason;
};

// A record that cannot be written, e.g. a NaN or an infinite number (JSON has none).
class EncodeError : public std::runtime_error {
  public:
    EncodeError(std::string path, const std::string& reason);
    const std::string& path() const noexcept { return m_path; }

  private:
    std::string m_path;
};

// A read-only view of one value inside a parsed document. It remembers how it was reached so that
// errors can name the key path; the path string is only built when an error is raised. A Node
// must not outlive the document or the parent Node it came from.
class Node {
  public:
    explicit Node(const Json& root) noexcept : m_value(&root) {}

    const Json& value() const noexcept { return *m_value; }
    std::string path() const;
    [[noreturn]] void fail(const std::string& reason) const;

    // Object members. at(): a missing or null member fails. find(): missing or null is absent.
    Node at(std::string_view key) const;
    std::optional<Node> find(std::string_view key) const;
    void requireObject() const;

    // Array elements.
    std::size_t arraySize() const;
    Node element(std::size_t index) const;

    double asDouble() const;       // any finite JSON number
    std::int64_t asInt64() const;  // a whole number within the signed 64-bit range
    bool asBool() const;
    std::string asString() const;

    // Generic read: numbers, bools, strings, lists and records (through from_json).
    template <class T>
    T as() const;

    template <class T>
    T get(std::string_view key) const {
        return at(key).as<T>();
    }
    // Optional member: missing or null is absent; present but malformed fails.
    template <class T>
    std::optional<T> getOptional(std::string_view key) const {
        auto child = find(key);
        if (!child) return std::nullopt;
        return child->as<T>();
    }
    // Defaulted member: missing or null takes the fallback; present but malformed fails.
    template <class T>
    T getOr(std::string_view key, T fallback) const {
        auto child = find(key);
        if (!child) return fallback;
        return child->as<T>();
    }

  private:
    Node(const Json& value, const Node* parent, std::string_view key, std::size_t index) noexcept
        : m_value(&value), m_parent(parent), m_key(key), m_index(index) {}

    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
    const Json* m_value;
    const Node* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = kNoIndex;
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
}  // namespace detail

template <class T>
T Node::as() const {
    if constexpr (std::is_same_v<T, double>) {
        return asDouble();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return asInt64();
    } else if constexpr (std::is_same_v<T, bool>) {
        return asBool();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return asString();
    } else if constexpr (detail::IsVector<T>::value) {
        const std::size_t n = arraySize();
        T out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(element(i).template as<typename T::value_type>());
        return out;
    } else {
        requireObject();
        T out{};
        from_json(*this, out);
        return out;
    }
}

// Writes `value` under `key` only when present: absent optionals leave no key.
template <class T>
void putOptional(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

enum class Layout { Pretty, Compact };

struct DumpOptions {
    Layout layout = Layout::Pretty;
    bool escapeSlashes = false;  // write "/" as "\/"
};

// Serialises a document, each double in the shortest form that reads back to the same value
// (12, not 12.0). Fails with EncodeError (naming the key path) on a non-finite number.
std::string dump(const Json& document, DumpOptions options = {});

// Parses a whole text; corrupt JSON fails with DecodeError.
Json parse(std::string_view text);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD, as dump replaces it.
std::string validUtf8(std::string_view text);

// Whether a text that does not parse stops before its JSON is complete, all it holds so far being
// sound: the start of a valid document, as a write cut off mid-way leaves it. False for a text
// that parses and for one with an error of its own (a bad byte, stray text after the document).
bool endsEarly(std::string_view text);

template <class T>
std::string encode(const T& value, DumpOptions options = {}) {
    Json j = value;
    return dump(j, options);
}

template <class T>
T decode(std::string_view text) {
    const Json document = parse(text);
    return Node(document).as<T>();
}

}  // namespace mirvo::json
