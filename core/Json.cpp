#include "Json.h"

#include <charconv>
#include <cmath>

#include "Numeric.h"

namespace mirvo::json {

namespace {

std::string withPath(const std::string& path, const std::string& reason) {
    return (path.empty() ? std::string("(root)") : path) + ": " + reason;
}

void appendKey(std::string& path, std::string_view key) {
    if (!path.empty()) path += '.';
    path += key;
}

void appendIndex(std::string& path, std::size_t index) {
    path += '[';
    path += std::to_string(index);
    path += ']';
}

// JSON has no NaN or infinity; nlohmann would silently write null instead.
void checkFinite(const Json& value, std::string& path) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            throw EncodeError(path, "a number that is not finite cannot be written");
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const std::size_t mark = path.size();
            appendKey(path, key);
            checkFinite(member, path);
            path.resize(mark);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::size_t mark = path.size();
            appendIndex(path, i);
            checkFinite(value[i], path);
            path.resize(mark);
        }
    }
}

}  // namespace

DecodeError::DecodeError(std::string path, std::string reason)
    : std::runtime_error(withPath(path, reason)),
      m_path(std::move(path)),
      m_reason(std::move(reason)) {}

EncodeError::EncodeError(std::string path, const std::string& reason)
    : std::runtime_error(withPath(path, reason)), m_path(std::move(path)) {}

std::string Node::path() const {
    std::string prefix = m_parent ? m_parent->path() : std::string();
    if (!m_parent) return prefix;
    if (m_index != kNoIndex)
        appendIndex(prefix, m_index);
    else
        appendKey(prefix, m_key);
    return prefix;
}

void Node::fail(const std::string& reason) const {
    throw DecodeError(path(), reason);
}

void Node::requireObject() const {
    if (!m_value->is_object())
        fail(std::string("expected an object, found ") + m_value->type_name());
}

Node Node::at(std::string_view key) const {
    auto child = find(key);
    if (!child) {
        std::string childPath = path();
        appendKey(childPath, key);
        throw DecodeError(childPath, "required key is missing or null");
    }
    return *child;
}

std::optional<Node> Node::find(std::string_view key) const {
    requireObject();
    auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) return std::nullopt;
    return Node(*it, this, key, kNoIndex);
}

std::size_t Node::arraySize() const {
    if (!m_value->is_array()) fail(std::string("expected an array, found ") + m_value->type_name());
    return m_value->size();
}

Node Node::element(std::size_t index) const {
    if (index >= arraySize()) fail("index out of range");
    return Node((*m_value)[index], this, {}, index);
}

double Node::asDouble() const {
    if (!m_value->is_number())
        fail(std::string("expected a number, found ") + m_value->type_name());
    const double v = m_value->get<double>();
    if (!std::isfinite(v)) fail("number out of range");
    return v;
}

std::int64_t Node::asInt64() const {
    if (m_value->is_number_unsigned()) {
        const auto v = m_value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) fail("integer out of range");
        return static_cast<std::int64_t>(v);
    }
    if (m_value->is_number_integer()) return m_value->get<std::int64_t>();
    if (m_value->is_number_float()) {
        const double v = m_value->get<double>();
        if (v != std::trunc(v)) fail("expected a whole number");
        if (auto whole = toInt64(v)) return *whole;
        fail("integer out of range");
    }
    fail(std::string("expected an integer, found ") + m_value->type_name());
}

bool Node::asBool() const {
    if (!m_value->is_boolean())
        fail(std::string("expected a boolean, found ") + m_value->type_name());
    return m_value->get<bool>();
}

std::string Node::asString() const {
    if (!m_value->is_string())
        fail(std::string("expected a string, found ") + m_value->type_name());
    return m_value->get<std::string>();
}

namespace {

// Writes one number token of nlohmann's output in the shortest form that reads back to the same
// double. nlohmann writes 12.0 for a whole double and its digit search (Grisu2) is now and then
// one digit longer than needed; std::to_chars is exact. Negative zero keeps "-0.0": "-0" would be
// read back as the integer 0.
void appendShortest(std::string& out, std::string_view token) {
    const bool isFloat = token.find_first_of(".eE") != std::string_view::npos;
    double value = 0;
    if (!isFloat ||
        std::from_chars(token.data(), token.data() + token.size(), value).ec != std::errc() ||
        (value == 0 && std::signbit(value))) {
        out += token;  // integers stay as they are
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Copies nlohmann's text, rewriting its floating-point numbers and, when asked, escaping "/"
// inside strings (a "/" can stand nowhere else in JSON text).
std::string rewrite(std::string_view text, bool escapeSlashes) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            out += c;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    out += text[i++];
                } else if (escapeSlashes && text[i] == '/') {
                    out += '\\';
                }
                out += text[i];
            }
            if (i < text.size()) out += text[i++];
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i;
            while (i < text.size() &&
                   (text[i] == '-' || text[i] == '+' || text[i] == '.' || text[i] == 'e' ||
                    text[i] == 'E' || (text[i] >= '0' && text[i] <= '9')))
                ++i;
            appendShortest(out, text.substr(start, i - start));
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string dump(const Json& document, DumpOptions options) {
    std::string path;
    checkFinite(document, path);
    // Invalid UTF-8 (say, a window title from a misbehaving program) is replaced rather than
    // failing the whole file: losing a recording's events over one byte would be worse.
    const std::string text = document.dump(options.layout == Layout::Pretty ? 2 : -1, ' ', false,
                                           Json::error_handler_t::replace);
    return rewrite(text, options.escapeSlashes);
}

namespace {

// Reads a text without keeping anything, to find where the reader gives up.
class ErrorFinder final : public nlohmann::json_sax<Json> {
  public:
    std::size_t errorAt = 0;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        errorAt = position;
        return false;
    }
};

}  // namespace

bool endsEarly(std::string_view text) {
    ErrorFinder finder;
    if (Json::sax_parse(text.begin(), text.end(), &finder)) return false;
    // The reader counts the end of the input as one more byte read: an error found there means
    // every byte of the text could still begin a valid document.
    return finder.errorAt > text.size();
}

Json parse(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // parse errors, and numbers too large for a double
        throw DecodeError("", std::string("corrupt JSON: ") + e.what());
    }
}

std::string validUtf8(std::string_view text) {
    // Through the serializer's own replacement, so that a text reads back exactly as dump would
    // have written it; its string literal then parses back to the text.
    const std::string literal =
        Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return Json::parse(literal).get<std::string>();
}

}  // namespace mirvo::json
