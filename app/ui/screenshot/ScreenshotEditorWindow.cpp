#include "app/ui/screenshot/ScreenshotEditorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <utility>

#include "app/model/render/DesktopShare.h"
#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/ShotEditor.h"
#include "app/screenshot/ShotPreset.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/screenshot/EditorToolbar.h"
#include "app/ui/screenshot/LooksBar.h"
#include "app/ui/screenshot/ShotCanvas.h"

namespace mirvo::app {

namespace {

const QString kPngType = QStringLiteral("image/png");

ShotPreset matchLook(const AppSettings& settings, const AppSettings::DesktopPicture& desktop) {
    const AppSettings::DesktopPicture none = [] { return std::optional<std::string>(); };
    return ShotPreset::matchVideo(settings, desktop ? desktop : none);
}

// A band of `fill` around `content`, `vertical` points above and below it.
QWidget* band(QWidget* content, const QColor& fill, int vertical, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, fill);
    box->setPalette(colours);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, vertical, 0, vertical);
    layout->addWidget(content);
    return box;
}

}  // namespace

ScreenshotEditorWindow::ScreenshotEditorWindow(QImage image, double scale, AppSettings settings,
                                               DesktopShare* share,
                                               const AppSettings::DesktopPicture& desktopPicture,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_image(std::move(image)),
      m_settings(std::move(settings)),
      m_share(share) {
    const ShotPreset match = matchLook(m_settings, desktopPicture);
    m_editor = new ShotEditor(m_image, scale > 0 ? scale : 1, match.style, this);
    setWindowTitle(QStringLiteral("Screenshot"));
    setPalette(theme::darkPalette(palette()));
    setAutoFillBackground(true);
    setMinimumSize(900, 600);
    resize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new EditorToolbar(*m_editor, this);
    column->addWidget(m_toolbar);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, theme::white(0.1 * 0.4 + 0.02));
    divider->setPalette(line);
    column->addWidget(divider);
    m_looks = new LooksBar(match, m_editor->state().presetID, this);
    column->addWidget(band(m_looks, QColor::fromRgbF(0.06f, 0.06f, 0.08f), 8, this));
    m_canvas = new ShotCanvas(*m_editor, this);
    column->addWidget(m_canvas, 1);

    m_textRow = new QWidget(this);
    m_textRow->setObjectName(QStringLiteral("textRow"));
    auto* entry = new QHBoxLayout(m_textRow);
    entry->setContentsMargins(10, 10, 10, 10);
    m_textField = new QLineEdit(m_textRow);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setPlaceholderText(QStringLiteral("Text…"));
    m_textField->setAccessibleName(QStringLiteral("Text"));
    auto* add = new QPushButton(QStringLiteral("Add"), m_textRow);
    add->setObjectName(QStringLiteral("addText"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_textRow);
    cancel->setObjectName(QStringLiteral("cancelText"));
    for (QPushButton* button : {add, cancel}) button->setAutoDefault(false);
    entry->addWidget(m_textField, 1);
    entry->addWidget(add);
    entry->addWidget(cancel);
    column->addWidget(m_textRow);
    m_textRow->hide();

    connect(m_textField, &QLineEdit::textEdited, m_editor, &ShotEditor::setTextInput);
    connect(m_textField, &QLineEdit::returnPressed, m_editor, &ShotEditor::commitText);
    connect(add, &QPushButton::clicked, m_editor, &ShotEditor::commitText);
    connect(cancel, &QPushButton::clicked, m_editor, &ShotEditor::cancelText);
    connect(m_looks, &LooksBar::lookChosen, m_editor,
            [this](const ShotPreset& look) { m_editor->chooseLook(look.style, look.id); });
    connect(m_toolbar, &EditorToolbar::copyRequested, this, &ScreenshotEditorWindow::copy);
    connect(m_toolbar, &EditorToolbar::saveRequested, this, &ScreenshotEditorWindow::save);
    connect(m_toolbar, &EditorToolbar::dragRequested, this, &ScreenshotEditorWindow::startDrag);
    connect(m_toolbar, &EditorToolbar::shareRequested, this,
            [this](QWidget* anchor) { shareMenu(*anchor); });
    connect(m_editor, &ShotEditor::changed, this, &ScreenshotEditorWindow::refresh);
    connect(m_editor, &ShotEditor::closeRequested, this, &QWidget::close);
    connect(qApp, &QApplication::focusChanged, this, &ScreenshotEditorWindow::updateShortcuts);
    buildShortcuts();
    refresh();
}

ScreenshotEditorWindow::~ScreenshotEditorWindow() {
    // The focus moves while the children go; the shortcuts must not be asked about then.
    disconnect(qApp, nullptr, this, nullptr);
}

void ScreenshotEditorWindow::buildShortcuts() {
    const auto plain = [this](QKeySequence keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, m_editor, action);
        m_plainKeys.push_back(shortcut);
    };
    for (const EditorTool& tool : EditorTool::allCases())
        plain(QKeySequence(tool.key().toUpper()), [this, tool] { m_editor->selectTool(tool); });
    plain(QKeySequence(Qt::Key_Backspace), [this] { m_editor->deleteSelection(); });
    plain(QKeySequence(Qt::Key_Delete), [this] { m_editor->deleteSelection(); });
    plain(QKeySequence(Qt::Key_Escape), [this] { m_editor->escape(); });
    m_undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    m_redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    connect(m_undoKey, &QShortcut::activated, m_editor, &ShotEditor::undo);
    connect(m_redoKey, &QShortcut::activated, m_editor, &ShotEditor::redo);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this), &QShortcut::activated, this,
            &ScreenshotEditorWindow::copy);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            &ScreenshotEditorWindow::save);
    const auto zoom = [this](QKeySequence keys, void (ShotCanvas::*action)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, m_canvas, action);
    };
    zoom(QKeySequence::ZoomIn, &ShotCanvas::zoomIn);
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Equal), &ShotCanvas::zoomIn);
    zoom(QKeySequence::ZoomOut, &ShotCanvas::zoomOut);
    zoom(QKeySequence(Qt::CTRL | Qt::Key_0), &ShotCanvas::zoomToFit);
}

void ScreenshotEditorWindow::updateShortcuts() {
    // Keys typed into the text field are text, never tools or commands.
    const bool typing = m_textField->hasFocus();
    for (QShortcut* shortcut : m_plainKeys) shortcut->setEnabled(!typing);
    m_undoKey->setEnabled(!m_editor->state().undoStack.empty());
    m_redoKey->setEnabled(!m_editor->state().redoStack.empty());
}

void ScreenshotEditorWindow::refresh() {
    const ShotEditorState& state = m_editor->state();
    const bool pending = state.pendingText.has_value();
    if (m_textField->text() != state.textInput) m_textField->setText(state.textInput);
    if (pending != m_textRow->isVisible()) {
        m_textRow->setVisible(pending);
        if (pending)
            m_textField->setFocus(Qt::OtherFocusReason);
        else if (m_textField->hasFocus())
            m_canvas->setFocus(Qt::OtherFocusReason);
    }
    updateShortcuts();
}

QString ScreenshotEditorWindow::outputErrorText() {
    return QStringLiteral(
        "The picture could not be made: there was not enough memory for it or for a blurred "
        "area. Nothing was copied, saved or shared.");
}

void ScreenshotEditorWindow::showOutputError() {
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Screenshot"),
                                  outputErrorText(), QMessageBox::Ok, this);
    alert->setObjectName(QString::fromLatin1(kOutputError));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Opened, not run: as with the save dialog, no nested event loop.
    alert->open();
}

QByteArray ScreenshotEditorWindow::finishedPng() {
    const QByteArray png = AnnotationRenderer::pngData(m_editor->flattened(), m_editor->scale());
    if (png.isEmpty()) showOutputError();
    return png;
}

void ScreenshotEditorWindow::copy() {
    const QByteArray png = finishedPng();
    if (png.isEmpty()) return;
    auto* data = new QMimeData;
    data->setData(kPngType, png);
    QGuiApplication::clipboard()->setMimeData(data);
    m_editor->setSavedNote(QStringLiteral("Copied"));
}

void ScreenshotEditorWindow::save() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A desktop without a pictures folder would otherwise start in the working folder.
    if (!QDir(folder).exists()) folder = QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Screenshot"),
                                   QDir(folder).filePath(ShotExport::fileName()),
                                   QStringLiteral("PNG image (*.png)"));
    dialog->setObjectName(QStringLiteral("saveDialog"));
    // A window of its own, which takes nothing of the editor's colours by itself.
    dialog->setPalette(theme::darkPalette(dialog->palette()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Opened, not run: hiding the application for a take must not end a nested event loop.
    connect(dialog, &QFileDialog::fileSelected, this, &ScreenshotEditorWindow::saveTo);
    dialog->open();
}

bool ScreenshotEditorWindow::saveTo(const QString& file) {
    const QByteArray png = finishedPng();
    if (png.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit())
        return false;
    m_editor->setSavedNote(QStringLiteral("Saved"));
    return true;
}

ShotExport ScreenshotEditorWindow::exportItem() const {
    return {ShotExport::fileName(), m_editor->flattened(), m_editor->scale()};
}

QMimeData* ScreenshotEditorWindow::dragData() const {
    return new ShotExportMime(exportItem(), sharedShotRoot());
}

void ScreenshotEditorWindow::startDrag() {
    ShotExport shot = exportItem();
    if (shot.picture.isNull()) {
        showOutputError();
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(new ShotExportMime(std::move(shot), sharedShotRoot()));
    drag->exec(Qt::CopyAction);
}

QMenu* ScreenshotEditorWindow::shareMenu(QWidget& anchor) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAccessibleName(QStringLiteral("Share"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    theme::darkMenu(*menu, *this);
    const ShotExport shot = exportItem();
    const auto withFile = [this, shot](auto use) {
        return [this, shot, use] {
            if (shot.picture.isNull()) {
                showOutputError();
                return;
            }
            const QString path = writeSharedShotFile(shot, sharedShotRoot());
            if (!path.isEmpty() && m_share)
                use(*m_share, std::filesystem::path(path.toStdString()));
        };
    };
    menu->addAction(QStringLiteral("Open With Default Application"), this,
                    withFile([](DesktopShare& share, const std::filesystem::path& file) {
                        share.openWithDefaultApplication(file);
                    }))
        ->setObjectName(QStringLiteral("shareOpenWithDefaultApplication"));
    if (m_share && m_share->canEmail())
        menu->addAction(QStringLiteral("Email…"), this,
                        withFile([](DesktopShare& share, const std::filesystem::path& file) {
                            share.email(file);
                        }))
            ->setObjectName(QStringLiteral("shareEmail"));
    menu->popup(anchor.mapToGlobal(QPoint(0, anchor.height())));
    return menu;
}

}  // namespace mirvo::app
