#include "TextLayout.h"

#include <algorithm>
#include <limits>

namespace mirvo::TextLayout {

namespace {
std::string join(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += w[i];
    }
    return out;
}
}  // namespace

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        if (to > from) out.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return out;
}

std::pair<std::string, std::string> splitInTwo(
    const std::string& text, const std::function<double(const std::string&)>& width) {
    const std::vector<std::string> w = words(text);
    if (w.empty()) return {"", ""};
    const std::size_t n = w.size();
    std::pair<std::string, std::string> best;
    double bestCost = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i <= std::max<std::size_t>(n, 2) - 1; ++i) {
        std::string first = join(w, 0, i);
        std::string second = join(w, i, n);
        const double cost = std::max(width(first), width(second));
        if (cost < bestCost) {
            bestCost = cost;
            best = {std::move(first), std::move(second)};
        }
    }
    return best;
}

}  // namespace mirvo::TextLayout
