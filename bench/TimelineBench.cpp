// The edit timeline's drawing on an hour-long recording, every lane filled (thumbnails, zoom bars
// and cuts, levels, captions), beside a reference drawn with plain QPainter calls (the card, the
// lane frames and the filmstrip's cells): the first paint, a repaint after new zoom bars and one
// after new levels, and a playback tick's strip beside a full repaint from the caches and beside
// an uncached one. Offscreen, at pixel ratios 1 and 2, lanes 1112 wide. Medians of interleaved
// rounds.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/EditTimeline.h"
#include "app/ui/timeline/TimelineGeometry.h"
#include "app/ui/timeline/tests/FakeTimelineSources.h"
#include "bench/Comparison.h"

namespace {

using mirvo::app::EditTimeline;
using mirvo::app::TimelineChange;
using mirvo::app::testing::FakeTimelineEngine;
using mirvo::app::testing::FakeTimelineModel;
using mirvo::bench::Comparison;
using mirvo::bench::timed;
using namespace mirvo::app::timeline;

constexpr int kRounds = 21;
constexpr double kLaneWidth = 1112;
constexpr double kDuration = 3600;

// An hour of timeline with everything the lanes show.
struct Sources {
    Sources() {
        engine.duration = kDuration;
        engine.playhead = 600;
        for (int i = 0; i < 18; ++i) {
            QImage frame(213, 120, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv(i * 20, 120, 160));
            engine.frames.push_back(frame);
        }
        newLevels(0);
        newBars(0);
        for (int i = 0; i < 300; ++i) engine.cutTimes.push_back(i * 12.0 + 3);
        for (int i = 0; i < 1000; ++i)
            model.transcript.push_back({i * 3.6, i * 3.6 + 3, "a caption of a few words"});
        model.recordingDuration = kDuration;
        model.start = 300;
        model.end = 3300;
    }
    void newBars(int seed) {
        engine.bars.clear();
        for (int i = 0; i < 200; ++i) {
            const double t = i * 18.0 + seed % 3;
            const double zoom = 1.25 + 0.25 * ((i + seed) % 5);
            engine.bars.push_back({t, t, t, t + 4, zoom, i % 7 != 0, i % 11 == 0, i % 5 == 0});
        }
    }
    void newLevels(int seed) {
        engine.levels.clear();
        for (int i = 0; i < 480; ++i) engine.levels.push_back(float((i * 37 + seed) % 100) / 100);
    }
    FakeTimelineEngine engine;
    FakeTimelineModel model;
};

QImage canvas(QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// What any timeline must draw at least, with plain calls.
void reference(QImage& image, const Sources& sources, double cardWidth, bool words) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mirvo::app::theme::cardStroke(), 1));
    painter.setBrush(mirvo::app::theme::cardFill());
    painter.drawRoundedRect(QRectF(0.5, 0.5, cardWidth - 1, cardHeight(words) - 1), 16, 16);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25));
    for (Lane lane : kLanes)
        if (framed(lane) && !laneRect(lane, cardWidth, words).isEmpty())
            painter.drawRoundedRect(laneRect(lane, cardWidth, words), 7, 7);
    const QRectF video = laneRect(Lane::video, cardWidth, words);
    const double cell = video.width() / double(sources.engine.frames.size());
    for (std::size_t i = 0; i < sources.engine.frames.size(); ++i)
        painter.drawImage(
            QRectF(video.left() + cell * double(i), video.top(), cell, video.height()),
            sources.engine.frames[i]);
}

void BM_TimelinePaintAgainstPlainCard(benchmark::State& state) {
    const qreal ratio = qreal(state.range(0));
    Sources sources;
    const double cardWidth = kLaneWidth + 2 * kCardPadding;
    Comparison first, newBars, newLevels;
    QImage target, plain;  // made once: the rounds draw into the same memory
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            auto view = std::make_unique<EditTimeline>(sources.engine, sources.model);
            view->resize(int(cardWidth), view->height());
            if (!view->wordsShown()) {
                state.SkipWithError("the captions lane is not shown");
                return;
            }
            const QRect all = view->rect();
            if (target.isNull()) {
                target = canvas(view->size(), ratio);
                plain = canvas(view->size(), ratio);
            }
            // The timeline's whole paint beside the reference's, both on cleared canvases.
            const auto round = [&](Comparison& into) {
                target.fill(Qt::transparent);
                plain.fill(Qt::transparent);
                const auto job = timed(RUSAGE_SELF, [&] {
                    QPainter painter(&target);
                    view->paint(painter, all, ratio);
                });
                into.add(job, timed(RUSAGE_SELF, [&] {
                             reference(plain, sources, cardWidth, view->wordsShown());
                         }));
            };
            round(first);
            sources.newBars(k + 1);
            sources.engine.tell(TimelineChange::zoomBars);
            round(newBars);
            sources.newLevels(k + 1);
            sources.engine.tell(TimelineChange::waveform);
            round(newLevels);
        }
    }
    first.report(state, "first_paint", "plain_card", "ms");
    newBars.report(state, "new_bars", "plain_card_bars", "ms");
    newLevels.report(state, "new_levels", "plain_card_levels", "ms");
}

void BM_TimelineTickAgainstFullRepaint(benchmark::State& state) {
    const qreal ratio = qreal(state.range(0));
    Sources sources;
    EditTimeline view(sources.engine, sources.model);
    view.resize(int(kLaneWidth + 2 * kCardPadding), view.height());
    QImage target = canvas(view.size(), ratio);
    {
        QPainter painter(&target);
        view.paint(painter, view.rect(), ratio);  // the caches, as after the first paint
    }
    Comparison rounds, uncached;
    double stripWidth = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            const QRect before = view.playheadStrip();
            sources.engine.playhead += 1.0 / 30;
            sources.engine.tell(TimelineChange::playhead);
            const QRect after = view.playheadStrip();
            stripWidth = std::max(stripWidth, double(std::max(before.width(), after.width())));
            const auto tick = timed(RUSAGE_SELF, [&] {
                QPainter painter(&target);
                view.paint(painter, before, ratio);
                view.paint(painter, after, ratio);
            });
            const auto full = timed(RUSAGE_SELF, [&] {
                QPainter painter(&target);
                view.paint(painter, view.rect(), ratio);
            });
            rounds.add(tick, full);
            // The whole timeline drawn without its cache, as a first paint.
            EditTimeline fresh(sources.engine, sources.model);
            fresh.resize(view.size());
            const auto drawn = timed(RUSAGE_SELF, [&] {
                QPainter painter(&target);
                fresh.paint(painter, fresh.rect(), ratio);
            });
            uncached.add(tick, drawn);
        }
    }
    rounds.report(state, "tick", "full_repaint", "ms");
    uncached.report(state, "tick_again", "uncached_repaint", "ms");
    state.counters["strip_px"] = stripWidth;
}

BENCHMARK(BM_TimelinePaintAgainstPlainCard)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineTickAgainstFullRepaint)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
