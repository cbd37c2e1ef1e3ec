#include "app/ui/ScreenshotEditorWindow.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/ui/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kMargin = 16;
const QString kPngMime = QStringLiteral("image/png");

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture, fitted into the space the window leaves it.
class PictureView final : public QWidget {
  public:
    PictureView(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
        setMinimumSize(120, 80);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedRect(m_image.deviceIndependentSize(), QRectF(rect())), m_image);
    }

  private:
    const QImage& m_image;
};

}  // namespace

QRectF fittedRect(const QSizeF& picture, const QRectF& area) {
    if (picture.isEmpty() || area.isEmpty()) return {area.center(), QSizeF()};
    const double factor =
        std::min({1.0, area.width() / picture.width(), area.height() / picture.height()});
    QRectF placed(QPointF(), picture * factor);
    placed.moveCenter(area.center());
    return placed;
}

ScreenshotEditorWindow::ScreenshotEditorWindow(QImage image, double scale, AppSettings settings,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_image(std::move(image)), m_settings(std::move(settings)) {
    m_image.setDevicePixelRatio(scale > 0 ? scale : 1);
    setWindowTitle(QStringLiteral("Screenshot"));
    setPalette(theme::darkPalette(palette()));
    setAutoFillBackground(true);
    resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(12);
    auto* picture = new PictureView(m_image, this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAccessibleName(QStringLiteral("Screenshot"));
    layout->addWidget(picture, 1);

    auto* row = new QHBoxLayout;
    m_message = theme::plainLabel(QString(), theme::captionFont(font()), theme::systemRed(), this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAccessibleName(QStringLiteral("Error"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_message, 1);
    auto* copyButton = new QPushButton(QStringLiteral("Copy"), this);
    auto* saveButton = new QPushButton(QStringLiteral("Save…"), this);
    for (QPushButton* button : {copyButton, saveButton}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);

    connect(copyButton, &QPushButton::clicked, this, &ScreenshotEditorWindow::copy);
    connect(saveButton, &QPushButton::clicked, this, &ScreenshotEditorWindow::chooseFile);
}

void ScreenshotEditorWindow::copy() {
    auto* data = new QMimeData;
    data->setData(kPngMime, pngBytes(m_image));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool ScreenshotEditorWindow::saveTo(const QString& file) {
    QSaveFile out(file);
    const bool written =
        out.open(QIODevice::WriteOnly) && out.write(pngBytes(m_image)) >= 0 && out.commit();
    m_message->setText(written
                           ? QString()
                           : QStringLiteral("Could not save the screenshot: ") + out.errorString());
    return written;
}

QString ScreenshotEditorWindow::message() const {
    return m_message->text();
}

void ScreenshotEditorWindow::chooseFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A desktop without a pictures folder would otherwise start in the working folder.
    if (!QDir(folder).exists()) folder = QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Screenshot"),
                                   QDir(folder).filePath(QStringLiteral("Screenshot.png")),
                                   QStringLiteral("PNG image (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Opened, not run: hiding the application for a take must not end a nested event loop.
    connect(dialog, &QFileDialog::fileSelected, this, &ScreenshotEditorWindow::saveTo);
    dialog->open();
}

}  // namespace mirvo::app
