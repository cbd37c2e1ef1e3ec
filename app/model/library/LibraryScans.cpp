#include "app/model/library/LibraryScans.h"

#include <QThreadPool>
#include <utility>

#include "app/model/library/SearchIndex.h"
#include "app/model/library/SessionLibrary.h"

namespace mirvo::app {

LibraryScans::LibraryScans(std::filesystem::path folder, Apply apply)
    : m_folder(std::move(folder)),
      m_apply(std::move(apply)),
      m_latest(std::make_shared<std::atomic<std::uint64_t>>(0)),
      m_thread(std::make_unique<QThreadPool>()),
      m_receiver(std::make_unique<QObject>()),
      m_results(m_receiver.get()) {
    m_thread->setMaxThreadCount(1);
    m_thread->setObjectName(QStringLiteral("mirvo.library.scans"));
}

LibraryScans::~LibraryScans() {
    m_results.close();
    // Queued scans skip their work; the one under way reads a bounded meta.json per bundle.
    ++*m_latest;
    m_thread->clear();
    m_thread->waitForDone();
}

void LibraryScans::rescan(std::function<void()> then) {
    const std::uint64_t scan = ++*m_latest;
    m_thens.push_back(std::move(then));
    m_thread->start([folder = m_folder, latest = m_latest, results = m_results, scan, this] {
        if (*latest != scan) return;
        std::vector<SessionItem> items = SessionLibrary::scan(folder);
        if (*latest != scan) return;
        SearchIndex::index(items);
        // `this` is touched on its own thread only, and not at all once it has gone.
        results.post(
            [this, scan, items = std::move(items)]() mutable { landed(scan, std::move(items)); });
    });
}

void LibraryScans::index(std::vector<SessionItem> items) {
    m_thread->start([items = std::move(items)] { SearchIndex::index(items); });
}

void LibraryScans::landed(std::uint64_t scan, std::vector<SessionItem> items) {
    // A later scan was asked for after this one started: its items are the ones to show.
    if (scan != *m_latest) return;
    std::vector<std::function<void()>> thens = std::exchange(m_thens, {});
    m_apply(std::move(items));
    for (const auto& then : thens)
        if (then) then();
}

}  // namespace mirvo::app
