#pragma once
// Line breaking shared by captions and card titles.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvo::TextLayout {

// The words of a text: runs of spaces separate them, empty words are dropped.
std::vector<std::string> words(const std::string& text);

// Two lines split between words where the wider line is narrowest; of equally good splits the
// first (fewest words on the first line) wins. One word gives that word and an empty line; a text
// without words gives two empty lines.
std::pair<std::string, std::string> splitInTwo(const std::string& text,
                                                const std::function<double(const std::string&)>& width);

}  // namespace mirvo::TextLayout
