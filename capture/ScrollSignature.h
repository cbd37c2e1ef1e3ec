#pragma once
// A picture reduced to a few grey levels per pixel row, and the vertical shift between two such
// signatures: how far content moved between two captures of a scrolled area. A value; its
// operations are thread-safe.
#include <QImage>
#include <array>
#include <optional>
#include <vector>

namespace mirvo::capture {

struct ScrollSignature {
    // Grey samples per row.
    static constexpr int columns = 48;
    using Row = std::array<float, columns>;

    ScrollSignature() = default;
    // One row per pixel row of `picture`, top first: the row squeezed into `columns` grey levels
    // (0–255, not normalised). A null picture gives no rows.
    explicit ScrollSignature(const QImage& picture);

    int height() const { return static_cast<int>(rows.size()); }

    // Called on the newer capture's signature with the older one's: by how many pixel rows the
    // content moved up between them (row r + s of `from` shows what row r of this shows), or none
    // when nothing matches reliably. Only the band between the top 15% and the bottom 10% is
    // compared, so fixed headers and footers do not pin the match at 0 (below 160 rows, every
    // row is, so that a small area still matches across a wheel click); every row of the band
    // takes part at every candidate shift, so regularly spaced lines of text cannot line up their
    // blank gaps at a wrong shift.
    std::optional<int> shift(const ScrollSignature& from) const;

    std::vector<Row> rows;
};

}  // namespace mirvo::capture
