#include "app/ui/timeline/ZoomLaneRules.h"

#include <algorithm>
#include <cmath>

namespace mirvo::app::zoomlane {

double resizeZone(double barWidth) {
    return std::clamp(barWidth / 3, 4.0, 10.0);
}

DragKind dragKind(double pressX, double x0, double x1) {
    const double width = x1 - x0;
    return pressX - x0 > width - resizeZone(width) ? DragKind::resize : DragKind::move;
}

BarRect barRect(double x0, double x1, double moveOffset, double resizeOffset) {
    return {std::max(0.0, moveOffset + x0), std::max(kMinBarWidth, resizeOffset + x1 - x0)};
}

double levelFraction(double zoom) {
    return std::clamp((zoom - 1) / 1.1, 0.0, 1.0);
}

QString levelText(double zoom) {
    return QString::asprintf("%.1f×", zoom);
}

QString levelEntryTitle(double level) {
    return QString::asprintf("%.2g×", level);
}

bool levelEntryChecked(double level, double zoom) {
    return std::abs(level - zoom) < 0.01;
}

std::vector<LevelEntry> levelEntries(double zoom) {
    std::vector<LevelEntry> entries;
    for (double level : kLevels)
        entries.push_back({level, levelEntryTitle(level), levelEntryChecked(level, zoom)});
    const bool shown =
        std::any_of(entries.begin(), entries.end(), [](const LevelEntry& e) { return e.checked; });
    if (!shown && std::isfinite(zoom)) {
        const auto place = std::find_if(entries.begin(), entries.end(),
                                        [zoom](const LevelEntry& e) { return e.level > zoom; });
        entries.insert(place, {zoom, levelEntryTitle(zoom), true});
    }
    std::vector<bool> alike(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = 0; j < entries.size(); ++j)
            if (i != j && entries[i].title == entries[j].title) alike[i] = true;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (alike[i]) entries[i].title = QString::asprintf("%g×", entries[i].level);
    return entries;
}

std::optional<QRectF> labelPlace(const QRectF& bar, double freeRight, const QSizeF& label) {
    constexpr double kInset = 3;  // from the bar's left edge and the grip or the next bar
    constexpr double kGripRoom = 8;
    const double right = std::min(bar.right(), freeRight);
    const double room = right - bar.left();
    if (room <= kLabelWidth) return std::nullopt;
    const double gripRoom = right < bar.right() ? kInset : kGripRoom;
    if (label.width() + kInset + gripRoom > room) return std::nullopt;
    // Centred on the free part, then kept clear of the grip.
    double left = bar.left() + (room - label.width()) / 2;
    left = std::min(left, right - gripRoom - label.width());
    return QRectF(QPointF(left, bar.center().y() - label.height() / 2), label);
}

QString switchTitle(bool enabled) {
    return enabled ? QStringLiteral("Switch Off") : QStringLiteral("Switch On");
}

std::optional<QString> restoreTitle(std::size_t deleted) {
    if (deleted == 0) return std::nullopt;
    return QStringLiteral("Restore %1 Deleted Zoom%2")
        .arg(deleted)
        .arg(deleted == 1 ? QString() : QStringLiteral("s"));
}

QString tooltip(double zoom, bool enabled) {
    return QStringLiteral("Zoom ") + levelText(zoom) + QStringLiteral(" — ") +
           (enabled ? QStringLiteral("click to switch off")
                    : QStringLiteral("click to switch back on")) +
           QStringLiteral(
               " · drag to move · drag the right edge to stretch · right-click to "
               "delete or change level");
}

QString emptyHint(double timelineDuration) {
    return timelineDuration > 0 ? QStringLiteral("No zooms — double-click to add one") : QString();
}

double movedSource(double s0, double s1, double effTime) {
    return s1 - s0 + effTime;
}

double stretchedHold(double end, double effTime) {
    return end - effTime;
}

FocusMoment toggledMoment(const std::vector<FocusMoment>& moments, double barSourceTime) {
    const auto match = std::find_if(moments.begin(), moments.end(), [&](const FocusMoment& m) {
        return std::abs(m.sourceTime - barSourceTime) < 0.01;
    });
    FocusMoment moment = match != moments.end() ? *match : FocusMoment{};
    moment.sourceTime = barSourceTime;
    return moment;
}

}  // namespace mirvo::app::zoomlane
