// The library sheet following a search typed into it, keystroke by keystroke, over 2000
// recordings: each keystroke filters the model's library, updates the list and paints the visible
// rows once (the list's viewport rendered into an image). Beside it the plain way in the same run:
// the same filter, then a QListWidget cleared and refilled with the matches' two lines of text and
// painted the same way. The typing is a day's date ("Dec 14" in English) and back to nothing, so
// that both the long lists of the first letters and the short ones of the whole date are timed.
// Medians of interleaved rounds (their order alternating), per keystroke; the aim is a ratio of at
// most 0.5.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QListView>
#include <QListWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/library/SessionLibrary.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/sheets/LibraryListModel.h"
#include "app/ui/sheets/LibrarySheet.h"
#include "bench/Comparison.h"
#include "core/tests/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mirvo::app::AppModel;
using mirvo::app::LibraryListModel;
using mirvo::app::LibrarySheet;
using mirvo::app::SessionItem;
using mirvo::bench::Comparison;
using mirvo::bench::timed;

constexpr int kRecordings = 2000;
constexpr int kRounds = 21;

// Two years of recording, newest first, about one every nine hours: most with a title and an
// application, every third exported.
std::vector<SessionItem> makeLibrary() {
    std::vector<SessionItem> items;
    const QDateTime newest(QDate(2026, 12, 20), QTime(17, 30));
    for (int i = 0; i < kRecordings; ++i) {
        SessionItem item;
        item.url = "/videos/Mirvo/" + std::to_string(i) + ".mirvo";
        item.date = newest.addSecs(-qint64(i) * 9 * 3600 - (i % 7) * 600);
        if (i % 5 != 0) item.title = QStringLiteral("Walkthrough of the release %1").arg(i);
        item.name = item.title.value_or(mirvo::app::dateText(item.date));
        item.duration = 20 + (i * 37) % 600 + 0.4;
        if (i % 4 != 0) item.appName = i % 2 ? QStringLiteral("Firefox") : QStringLiteral("Kate");
        item.hasRender = i % 3 == 0;
        items.push_back(std::move(item));
    }
    return items;
}

// A day's date as the user's locale writes it ("Dec 14" in English), typed and erased.
std::vector<QString> keystrokes(const std::vector<SessionItem>& library) {
    const QString typed = mirvo::app::dateText(library[kRecordings / 3].date).left(6);
    std::vector<QString> texts;
    for (qsizetype n = 1; n <= typed.size(); ++n) texts.push_back(typed.left(n));
    for (qsizetype n = typed.size() - 1; n >= 0; --n) texts.push_back(typed.left(n));
    return texts;
}

QImage canvas(QWidget& viewport) {
    const qreal ratio = viewport.devicePixelRatioF();
    QImage image(viewport.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

void BM_LibrarySearchAgainstListWidget(benchmark::State& state) {
    mirvo::testing::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    fs::create_directories(dir.path() / "sessions");
    mirvo::app::testing::FakeClock clock;
    mirvo::app::FileWriter writer;
    mirvo::platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model =
        mirvo::app::testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
    const std::vector<SessionItem> library = makeLibrary();
    model->recordings().setItems(library);

    LibrarySheet sheet(*model, nullptr);
    sheet.show();
    QListView& list = *sheet.list();
    QListWidget plain;
    plain.resize(list.viewport()->size());
    plain.show();
    QImage ours = canvas(*list.viewport());
    QImage theirs = canvas(*plain.viewport());

    const std::vector<QString> texts = keystrokes(library);
    const auto type = [&] {
        for (const QString& text : texts) {
            model->recordings().setSearch(text);
            list.doItemsLayout();
            list.viewport()->render(&ours);
        }
    };
    const auto refill = [&] {
        for (const QString& text : texts) {
            const std::vector<SessionItem> found =
                mirvo::app::SessionLibrary::filter(library, text);
            plain.clear();
            const mirvo::app::DateTextFormat dates;
            for (const SessionItem& item : found)
                plain.addItem(item.name + u'\n' + LibraryListModel::detailText(item, dates));
            plain.doItemsLayout();
            plain.viewport()->render(&theirs);
        }
    };
    Comparison rounds;
    std::size_t shown = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            mirvo::bench::Timing job, reference;
            if (k % 2) {
                job = timed(RUSAGE_SELF, type);
                reference = timed(RUSAGE_SELF, refill);
            } else {
                reference = timed(RUSAGE_SELF, refill);
                job = timed(RUSAGE_SELF, type);
            }
            const double per = 1.0 / double(texts.size());
            rounds.add({job.elapsed * per, job.cpu * per},
                       {reference.elapsed * per, reference.cpu * per});
        }
        model->recordings().setSearch(texts[texts.size() / 2 - 1]);
        shown = std::size_t(sheet.rows()->rowCount());
    }
    if (shown == 0 || shown == library.size()) {
        state.SkipWithError("the search found nothing, or everything");
        return;
    }
    rounds.report(state, "sheet_keystroke", "list_widget", "ms");
    state.counters["day_rows"] = double(shown);
}

BENCHMARK(BM_LibrarySearchAgainstListWidget)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
