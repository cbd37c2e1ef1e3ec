#include "app/ui/main/SheetPresenter.h"

#include <QDialog>

#include "app/model/AppModel.h"
#include "app/ui/capture/WindowPickerView.h"
#include "app/ui/kit/OwnedWindow.h"
#include "app/ui/sheets/ExportSheet.h"
#include "app/ui/sheets/LibrarySheet.h"
#include "app/ui/sheets/RenameDialog.h"
#include "app/ui/sheets/WelcomeSheet.h"

namespace mirvo::app {

namespace {

bool requiredGrants(const AppModel& model) {
    return canRecord(model.permissionMonitor().permissions());
}

}  // namespace

SheetPresenter::SheetPresenter(AppModel& model, QWidget& window, WindowSourceFactory windowSource)
    : QObject(&window), m_model(model), m_window(window), m_windowSource(std::move(windowSource)) {
    AppModel* m = &model;
    QWidget* w = &window;
    add({.flag = QStringLiteral("showLibrary"),
         .wanted = [m] { return m->mainWindowState().showLibrary(); },
         .closedByUser = [m] { m->mainWindowState().setShowLibrary(false); },
         .make = [m, w] { return new LibrarySheet(*m, w); }});
    add({.flag = QStringLiteral("showWelcome"),
         .wanted = [m] { return m->mainWindowState().showWelcome() && requiredGrants(*m); },
         // Closing the tour is skipping it: it does not come back at the next start.
         .closedByUser = [m] { m->mainWindowState().finishWelcome(); },
         .make =
             [m, w] {
                 return new WelcomeSheet(m->settingsStore(), m->hotkeyBindings(),
                                         m->mainWindowState(), w);
             }});
    add({.flag = QStringLiteral("showExport"),
         .wanted = [m] { return m->exportJobs().showExport(); },
         .closedByUser =
             [m] {
                 // A destination lasts one showing of the sheet: closed without exporting, the
                 // next export goes beside the recording again.
                 m->exportJobs().setExportDestination(std::nullopt);
                 m->exportJobs().setShowExport(false);
             },
         .make =
             [m, w] {
                 return new ExportSheet(m->status(), m->settingsStore(), m->recordings(),
                                        m->exportJobs(), ExportSheet::systemFileChooser(), w);
             }});
    // The library's record bar asks for this one over the library.
    add({.flag = QStringLiteral("pendingWindowPicker"),
         .wanted = [m] { return m->mainWindowState().pendingWindowPicker(); },
         .closedByUser = [m] { m->mainWindowState().setPendingWindowPicker(false); },
         .make =
             [this, m] {
                 return windowPicker(
                     [m](std::optional<std::uint32_t> id) {
                         m->mainWindowState().setPendingWindowPicker(false);
                         if (id) m->takes().startRecording(capture::CaptureTarget::window(*id));
                     },
                     sheetParent());
             }});
    add({.flag = QStringLiteral("pendingShotWindowPicker"),
         .wanted = [m] { return m->mainWindowState().pendingShotWindowPicker(); },
         .closedByUser = [m] { m->mainWindowState().setPendingShotWindowPicker(false); },
         .make =
             [this, m, w] {
                 return windowPicker(
                     [m](std::optional<std::uint32_t> id) {
                         m->mainWindowState().setPendingShotWindowPicker(false);
                         if (id) m->captureTools().screenshot(capture::CaptureTarget::window(*id));
                     },
                     *w);
             }});
    add({.flag = QStringLiteral("renaming"),
         .wanted = [m] { return m->recordings().renaming().has_value(); },
         .closedByUser = [m] { m->recordings().setRenaming(std::nullopt); },
         .make = [this, m]() -> QDialog* {
             // The item the sheet was opened for, whatever the model holds when it is saved.
             const SessionItem item = *m->recordings().renaming();
             auto* dialog = new RenameDialog(item, &sheetParent());
             QObject::connect(dialog, &RenameDialog::saved, m,
                              [m, item](const QString& title) { m->renameSession(item, title); });
             return dialog;
         }});

    const auto followAll = [this] {
        for (auto& sheet : m_sheets) follow(*sheet);
    };
    for (auto signal : {&MainWindowState::showLibraryChanged, &MainWindowState::showWelcomeChanged,
                        &MainWindowState::pendingWindowPickerChanged,
                        &MainWindowState::pendingShotWindowPickerChanged})
        connect(&m_model.mainWindowState(), signal, this, followAll);
    connect(&m_model.permissionMonitor(), &PermissionMonitor::permissionsChanged, this, followAll);
    connect(&m_model.recordings(), &RecordingLibrary::renamingChanged, this, followAll);
    connect(&m_model.exportJobs(), &ExportJobs::showExportChanged, this, followAll);
    followAll();
}

SheetPresenter::~SheetPresenter() {
    // All marked first: a sheet deleted may end another one over it, which must not write back
    // either.
    for (auto& sheet : m_sheets) sheet->closingForModel = true;
    for (auto& sheet : m_sheets) delete sheet->dialog.data();
}

QDialog* SheetPresenter::sheet(const QString& flag) const {
    for (const auto& sheet : m_sheets)
        if (sheet->flag == flag) return sheet->dialog;
    return nullptr;
}

QDialog* SheetPresenter::windowPicker(std::function<void(std::optional<std::uint32_t>)> onPick,
                                      QWidget& parent) const {
    return new WindowPickerView(std::move(onPick), &parent,
                                std::make_unique<WindowList>(m_windowSource));
}

QWidget& SheetPresenter::sheetParent() const {
    if (QDialog* library = sheet(QStringLiteral("showLibrary"))) return *library;
    return m_window;
}

void SheetPresenter::add(Sheet sheet) {
    m_sheets.push_back(std::make_unique<Sheet>(std::move(sheet)));
}

void SheetPresenter::follow(Sheet& sheet) {
    const bool wanted = sheet.wanted();
    if (wanted && !sheet.dialog) {
        QDialog* dialog = sheet.make();
        dialog->setObjectName(sheet.flag + QStringLiteral("Sheet"));
        // A dialog of the window it belongs to: no minimise or maximise, kept above it.
        dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
        dialog->setWindowModality(Qt::WindowModal);
        // A sheet looks like the window it belongs to.
        dialog->setPalette(m_window.window()->palette());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        sheet.dialog = dialog;
        Sheet* s = &sheet;
        // Every way a dialog ends runs finished: its buttons, Escape, the close box.
        connect(dialog, &QDialog::finished, this, [this, s, dialog] {
            s->dialog = nullptr;
            if (!s->closingForModel && s->wanted()) s->closedByUser();
            s->closingForModel = false;
            // A sheet over this one goes with it, as if its user closed it: after this one has
            // written back, so that nothing opens this one again.
            for (auto& other : m_sheets)
                if (other->dialog && other->dialog->parentWidget() == dialog)
                    other->dialog->reject();
        });
        // Centred on the main window and wholly on its screen, each time it opens and as it
        // grows.
        keepSheetOnOwner(*dialog, m_window);
        dialog->open();
    } else if (!wanted && sheet.dialog) {
        sheet.closingForModel = true;
        sheet.dialog->reject();
    }
}

}  // namespace mirvo::app
