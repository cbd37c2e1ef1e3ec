#pragma once
// One captured picture in an editor window of its own: the toolbar, the looks bar, the canvas and,
// while a text mark waits for its words, the text-entry row; and the ways the finished picture
// leaves it: the clipboard, a PNG file, a drag and the share menu. GUI thread only.
#include <QImage>
#include <QWidget>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "app/screenshot/ShotExport.h"

class QLineEdit;
class QMenu;
class QShortcut;

namespace mirvo::app {

class DesktopShare;
class EditorToolbar;
class LooksBar;
class ShotCanvas;
class ShotEditor;

class ScreenshotEditorWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 1040;
    static constexpr int kHeight = 720;

    // `image` holds `scale` pixels per point. `settings` are those of the moment the screenshot
    // began: the first look follows them (`desktopPicture` answers the desktop picture's file).
    // `share` opens files and writes mail for the share menu; none: the menu offers nothing
    // that needs it.
    ScreenshotEditorWindow(QImage image, double scale, AppSettings settings,
                           DesktopShare* share = nullptr,
                           const AppSettings::DesktopPicture& desktopPicture = {},
                           QWidget* parent = nullptr);
    ~ScreenshotEditorWindow() override;

    ShotEditor& editor() { return *m_editor; }
    const AppSettings& settings() const { return m_settings; }

    // The finished picture's PNG, and only that, on the clipboard; the note says "Copied". Here
    // and wherever the finished picture leaves, one that cannot be made is said in an alert
    // (kOutputError) and goes nowhere.
    void copy();
    // The save dialog, window-modal, suggesting fileName(); the file it gives is written at once.
    void save();
    // Writes the finished picture as PNG to `file`, whole or not at all (the old file stays); the
    // note says "Saved" when it worked and stays as it was when not.
    bool saveTo(const QString& file);
    // The finished picture as it is now, for a drag or the share menu.
    ShotExport exportItem() const;
    // The data a drag offers: PNG bytes and a PNG file, made when the receiver asks; the file
    // goes where sharedShotRoot() says and stays when the window closes.
    QMimeData* dragData() const;
    // The share menu under `anchor`, made now with the picture as it is now: "Open With Default
    // Application" and, with a mail client, "Email…", each handing on a file as a drag does. It
    // deletes itself once closed.
    QMenu* shareMenu(QWidget& anchor);

    // The alert's object name and text.
    static constexpr const char* kOutputError = "outputError";
    static QString outputErrorText();

  private:
    void buildShortcuts();
    void refresh();
    void updateShortcuts();
    void startDrag();
    // The finished picture as PNG; empty, after the alert, when it cannot be made.
    QByteArray finishedPng();
    void showOutputError();

    QImage m_image;
    AppSettings m_settings;
    DesktopShare* m_share;
    ShotEditor* m_editor = nullptr;
    EditorToolbar* m_toolbar = nullptr;
    LooksBar* m_looks = nullptr;
    ShotCanvas* m_canvas = nullptr;
    QWidget* m_textRow = nullptr;
    QLineEdit* m_textField = nullptr;
    // The keys that are plain letters, Backspace, Delete and Escape: off while text is typed.
    std::vector<QShortcut*> m_plainKeys;
    QShortcut* m_undoKey = nullptr;
    QShortcut* m_redoKey = nullptr;
};

}  // namespace mirvo::app
