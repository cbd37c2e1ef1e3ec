#pragma once
// Unicode text measures on UTF-8 strings, counted as users perceive characters (grapheme
// clusters: "é" written as e + combining accent, a flag or a family emoji each count once).
// Thread-safe.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirvo::platform {

std::size_t graphemeCount(std::string_view utf8);

// The last `count` grapheme clusters of the text (all of it when it has no more).
std::string lastGraphemes(std::string_view utf8, std::size_t count);

// The text without Unicode white space and line breaks at either end.
std::string trimWhitespace(std::string_view utf8);

}  // namespace mirvo::platform
