#pragma once
// Unicode text measures on UTF-8 strings, counted as users perceive characters (grapheme
// clusters: "é" written as e + combining accent, a flag or a family emoji each count once).
// Thread-safe.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirvo {

std::size_t graphemeCount(std::string_view utf8);

// The count, but stopping once it exceeds `limit` (then limit + 1): cheap on long texts.
std::size_t graphemeCountUpTo(std::string_view utf8, std::size_t limit);

// The last `count` grapheme clusters of the text (all of it when it has no more); the cost grows
// with `count`, not with the text.
std::string lastGraphemes(std::string_view utf8, std::size_t count);

// The text without Unicode white space and line breaks at either end.
std::string trimWhitespace(std::string_view utf8);

}  // namespace mirvo
