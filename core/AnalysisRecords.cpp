#include "AnalysisRecords.h"

namespace mirvo {

void to_json(json::Json& j, const FramingHint& v) {
    j = {{"sourceTime", v.sourceTime}, {"rect", v.rect}};
}
void from_json(const json::Node& n, FramingHint& v) {
    v.sourceTime = n.get<double>("sourceTime");
    v.rect = n.get<Rect>("rect");
}

void to_json(json::Json& j, const SemanticNotes::Chapter& v) {
    j = {{"sourceTime", v.sourceTime}, {"title", v.title}};
}
void from_json(const json::Node& n, SemanticNotes::Chapter& v) {
    v.sourceTime = n.get<double>("sourceTime");
    v.title = n.get<std::string>("title");
}

void to_json(json::Json& j, const SemanticNotes& v) {
    j = {{"chapters", v.chapters}};
    json::putOptional(j, "heroSourceTime", v.heroSourceTime);
}
void from_json(const json::Node& n, SemanticNotes& v) {
    v.heroSourceTime = n.getOptional<double>("heroSourceTime");
    v.chapters = n.get<std::vector<SemanticNotes::Chapter>>("chapters");
}

void to_json(json::Json& j, const ChapterMarker& v) {
    j = {{"tOut", v.tOut}, {"title", v.title}};
}
void from_json(const json::Node& n, ChapterMarker& v) {
    v.tOut = n.get<double>("tOut");
    v.title = n.get<std::string>("title");
}

}  // namespace mirvo
