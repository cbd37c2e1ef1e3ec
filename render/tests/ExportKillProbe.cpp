// Exports a recording and is killed by its own hand once the third frame is written, as a crash
// or a SIGKILL cuts an export short: nothing of the export's own gets to remove its files.
// Usage: mirvo_export_kill_probe <bundle> <plan.json> <destination> <journals folder>
#include <QGuiApplication>
#include <csignal>

#include "core/EditPlan.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/ScratchJournal.h"
#include "core/SessionBundle.h"
#include "render/OfflineExporter.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    // The cards and captions are drawn with Qt's fonts, which need an application but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    using namespace mirvo;
    ScratchJournal journal(argv[4]);
    OfflineExporter(SessionBundle::load(argv[1]), json::decode<EditPlan>(readFile(argv[2])))
        .exportTo(
            argv[3],
            [](const OfflineExporter::Progress& p) {
                if (p.frame == 3) std::raise(SIGKILL);
            },
            nullptr, &journal);
    return 1;  // never killed
}
