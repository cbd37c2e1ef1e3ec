#include "BackgroundCatalog.h"

namespace mirvo {

namespace {
using Bg = StyleSpec::Background;
}  // namespace

// Function-local statics: built once on first use, safe when several threads ask at once.

const std::vector<BackgroundPreset>& BackgroundCatalog::duos() {
    static const std::vector<BackgroundPreset> list = {
        {"indigo-night", "Indigo Night", Bg::linearGradient("#2A2E3D", "#0C0E14")},
        {"deep-ocean", "Deep Ocean", Bg::linearGradient("#0F2947", "#050A14")},
        {"royal", "Royal", Bg::linearGradient("#3B2F80", "#12082E")},
        {"sunset", "Sunset", Bg::gradient({"#FF7E5F", "#FEB47B"}, 60)},
        {"peach", "Peach", Bg::gradient({"#FFD3A5", "#FD6585"}, 45)},
        {"forest", "Forest", Bg::linearGradient("#134E38", "#031B10")},
        {"aurora", "Aurora", Bg::gradient({"#00C9FF", "#92FE9D"}, 30)},
        {"candy", "Candy", Bg::gradient({"#A18CD1", "#FBC2EB"}, 45)},
        {"graphite", "Graphite", Bg::linearGradient("#3A3D46", "#17181D")},
        {"midnight-teal", "Midnight Teal", Bg::linearGradient("#0E3B43", "#03161A")},
        {"lavender", "Lavender", Bg::gradient({"#B7C4F5", "#8360C3"}, 70)},
        {"ember", "Ember", Bg::gradient({"#8E2A2A", "#1A0505"}, 90)},
    };
    return list;
}

const std::vector<BackgroundPreset>& BackgroundCatalog::trios() {
    static const std::vector<BackgroundPreset> list = {
        {"vaporwave", "Vaporwave", Bg::gradient({"#FF71CE", "#7E6BF0", "#01CDFE"}, 45)},
        {"tropic", "Tropic", Bg::gradient({"#F9D423", "#FF4E50", "#B33770"}, 55)},
        {"dawn", "Dawn", Bg::gradient({"#30146E", "#B4367A", "#FDB99B"}, 80)},
        {"nebula", "Nebula", Bg::gradient({"#0F0C29", "#6A2B8B", "#24243E"}, 35)},
        {"lagoon", "Lagoon", Bg::gradient({"#02AAB0", "#00CDAC", "#0E4A5C"}, 65)},
        {"flamingo", "Flamingo", Bg::gradient({"#F77062", "#FE5196", "#B24592"}, 40)},
        {"citrus", "Citrus", Bg::gradient({"#FDC830", "#F37335", "#C02F1D"}, 50)},
        {"berry", "Berry", Bg::gradient({"#4A00E0", "#8E2DE2", "#D53369"}, 60)},
    };
    return list;
}

const std::vector<BackgroundPreset>& BackgroundCatalog::meshes() {
    static const std::vector<BackgroundPreset> list = {
        {"mesh-purple", "Mesh Purple", Bg::blobs("#17103A", {"#7C3AED", "#DB2777", "#312E81"})},
        {"mesh-blue", "Mesh Blue", Bg::blobs("#081226", {"#2563EB", "#06B6D4", "#1E3A8A"})},
        {"mesh-sunset", "Mesh Sunset", Bg::blobs("#2B1024", {"#F97316", "#E11D48", "#7C2D12"})},
        {"mesh-mint", "Mesh Mint", Bg::blobs("#04201B", {"#10B981", "#22D3EE", "#065F46"})},
        {"mesh-mono", "Mesh Mono", Bg::blobs("#101114", {"#3F3F46", "#71717A", "#27272A"})},
        {"mesh-rose", "Mesh Rose", Bg::blobs("#2A0E1C", {"#F43F5E", "#FB7185", "#881337"})},
        {"mesh-gold", "Mesh Gold", Bg::blobs("#211603", {"#F59E0B", "#FBBF24", "#92400E"})},
        {"mesh-teal", "Mesh Teal", Bg::blobs("#042F2E", {"#14B8A6", "#0EA5E9", "#134E4A"})},
    };
    return list;
}

const std::vector<BackgroundPreset>& BackgroundCatalog::radials() {
    static const std::vector<BackgroundPreset> list = {
        {"halo", "Halo", Bg::radial("#4C46A8", "#0B0A1E")},
        {"ember-glow", "Ember Glow", Bg::radial("#B4413A", "#1C0806")},
        {"radial-lagoon", "Lagoon", Bg::radial("#0E7C86", "#03181C")},
        {"limelight", "Limelight", Bg::radial("#5C8A2E", "#0D1806")},
        {"rose-gold", "Rose Gold", Bg::gradient({"#B76E79", "#EACDA3"}, 40)},
        {"arctic", "Arctic", Bg::gradient({"#DFE9F3", "#93A5CF"}, 60)},
        {"grape-soda", "Grape Soda", Bg::gradient({"#6A3093", "#A044FF", "#F4C4F3"}, 25)},
        {"radial-citrus", "Citrus", Bg::gradient({"#F7971E", "#FFD200"}, 55)},
        {"north-sea", "North Sea", Bg::gradient({"#0B2B40", "#175E73", "#2E958F"}, 20)},
        {"mulberry", "Mulberry", Bg::gradient({"#4A1042", "#93267A", "#D45BB0"}, 30)},
        {"terminal", "Terminal", Bg::gradient({"#03170C", "#0A3B1E"}, 90)},
        {"latte", "Latte", Bg::gradient({"#EFE4D4", "#CBB499"}, 70)},
        {"storm", "Storm", Bg::blobs("#171A22", {"#2E3A55", "#3E2E55", "#22303C"})},
        {"radial-flamingo", "Flamingo", Bg::blobs("#2A0F1E", {"#C74E77", "#8C2D5C", "#E88AA6"})},
        {"reef", "Reef", Bg::blobs("#04222B", {"#0E6E7E", "#12A18A", "#0A4C63"})},
        {"solar", "Solar", Bg::blobs("#231204", {"#C97B1E", "#E8B33C", "#8C4A10"})},
    };
    return list;
}

const std::vector<BackgroundPreset>& BackgroundCatalog::patterns() {
    static const std::vector<BackgroundPreset> list = {
        {"pat-dots-ink", "Ink Dots", Bg::pattern("dots", "#4A5068", "#101219", 0.045)},
        {"pat-grid-blue", "Blueprint", Bg::pattern("grid", "#2B4C7E", "#0B1B36", 0.07)},
        {"pat-diag-slate", "Pinstripe", Bg::pattern("diagonal", "#242838", "#15171F", 0.05)},
        {"pat-waves-teal", "Ripple", Bg::pattern("waves", "#1E6C74", "#0A2A2E", 0.11)},
        {"pat-hex-plum", "Honeycomb", Bg::pattern("hex", "#4A2E5C", "#1B1224", 0.1)},
        {"pat-rings-ember", "Ripples", Bg::pattern("rings", "#7A3B2E", "#2A1410", 0.08)},
        {"pat-checker-cream", "Picnic", Bg::pattern("checker", "#EAE3D6", "#F4EFE6", 0.09)},
        {"pat-cross-graphite", "Crosshatch", Bg::pattern("cross", "#3C4049", "#1C1E24", 0.06)},
        {"pat-halftone-indigo", "Halftone", Bg::pattern("halftone", "#5A4FCF", "#0E0F1E", 0.05)},
        {"pat-dots-paper", "Paper Dots", Bg::pattern("dots", "#C9C2B3", "#F4EFE6", 0.04)},
    };
    return list;
}

const std::vector<BackgroundPreset>& BackgroundCatalog::solids() {
    static const std::vector<BackgroundPreset> list = {
        {"black", "Black", Bg::color("#000000")},
        {"near-black", "Near Black", Bg::color("#111318")},
        {"charcoal", "Charcoal", Bg::color("#26282E")},
        {"deep-blue", "Deep Blue", Bg::color("#0B1B36")},
        {"plum", "Plum", Bg::color("#2B1B33")},
        {"cream", "Cream", Bg::color("#F4EFE6")},
        {"off-white", "Off White", Bg::color("#F2F3F5")},
        {"white", "White", Bg::color("#FFFFFF")},
    };
    return list;
}
const std::vector<BackgroundPreset>& BackgroundCatalog::all() {
    static const std::vector<BackgroundPreset> list = [] {
        std::vector<BackgroundPreset> joined;
        for (const auto* group : {&duos(), &trios(), &meshes(), &radials(), &patterns(), &solids()})
            joined.insert(joined.end(), group->begin(), group->end());
        return joined;
    }();
    return list;
}

std::optional<BackgroundPreset> BackgroundCatalog::preset(std::string_view id) {
    for (const BackgroundPreset& p : all())
        if (p.id == id) return p;
    return std::nullopt;
}

}  // namespace mirvo
