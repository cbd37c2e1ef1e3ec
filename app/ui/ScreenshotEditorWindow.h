#pragma once
// One captured picture in a window of its own, to copy or save as PNG: the editor in its least
// form, without marks, crop or looks. GUI thread only.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "app/model/AppSettings.h"

class QLabel;

namespace mirvo::app {

// Where a picture of `picture` points goes in `area`: as large as fits with its aspect kept, never
// larger than itself, centred.
QRectF fittedRect(const QSizeF& picture, const QRectF& area);

class ScreenshotEditorWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 1040;
    static constexpr int kHeight = 720;

    // `image` holds `scale` pixels per point. `settings` are those of the moment the screenshot
    // began, kept for the look the editor will take from them.
    ScreenshotEditorWindow(QImage image, double scale, AppSettings settings,
                           QWidget* parent = nullptr);

    // The picture at full resolution, its device pixel ratio the scale.
    const QImage& image() const { return m_image; }
    const AppSettings& settings() const { return m_settings; }
    // Puts the picture on the clipboard as PNG, and as nothing else.
    void copy();
    // Writes the picture as PNG to `file`, whole or not at all; a failure is said in the window.
    bool saveTo(const QString& file);
    // What the window says about the last save; empty when nothing went wrong.
    QString message() const;

  private:
    // The save dialog, window-modal; the file it gives is written at once.
    void chooseFile();

    QImage m_image;
    AppSettings m_settings;
    QLabel* m_message = nullptr;
};

}  // namespace mirvo::app
