#include "app/ui/screenshot/StylePopover.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/ShotEditor.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// One palette colour: a 22-point disc, ringed in the accent colour while it is the current one.
class ColourDot final : public QAbstractButton {
  public:
    ColourDot(ShotEditor& editor, QString hex, QWidget* parent)
        : QAbstractButton(parent), m_editor(editor), m_hex(std::move(hex)) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_hex);
        setToolTip(m_hex);
        connect(this, &QAbstractButton::clicked, this, [this] { m_editor.setColor(m_hex); });
        connect(&editor, &ShotEditor::changed, this, qOverload<>(&QWidget::update));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = m_editor.state().colorHex == m_hex;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(m_hex));
        painter.drawEllipse(QRectF(rect()));
        const double ring = current ? 2.5 : 1;
        painter.setPen(QPen(current ? theme::accentA() : theme::white(0.25), ring));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }

  private:
    ShotEditor& m_editor;
    QString m_hex;
};

// One line weight: a bar as thick as the weight draws, over its name.
class WeightChoice final : public QAbstractButton {
  public:
    WeightChoice(ShotEditor& editor, ShotEditor::Thickness choice, QWidget* parent)
        : QAbstractButton(parent), m_editor(editor), m_choice(choice) {
        setFixedSize(66, 44);
        setCursor(Qt::PointingHandCursor);
        setText(QString::fromLatin1(choice.label));
        setAccessibleName(text());
        connect(this, &QAbstractButton::clicked, this,
                [this] { m_editor.setStrokeWidth(m_choice.value); });
        connect(&editor, &ShotEditor::changed, this, qOverload<>(&QWidget::update));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = m_editor.state().strokeWidth == m_choice.value;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(current ? theme::accentA() : theme::white(0.1), 1));
        QColor fill = theme::accentA();
        fill.setAlphaF(0.3f);
        painter.setBrush(current ? fill : theme::white(0.06));
        painter.drawRoundedRect(box, 8, 8);
        const double barHeight = 2.5 * m_choice.value + 1.5;
        const QFont label =
            theme::pixelFont(font(), 10.5, current ? QFont::DemiBold : QFont::Medium);
        const double labelHeight = QFontMetricsF(label).height();
        const double top = (height() - barHeight - 6 - labelHeight) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(current ? QColor(Qt::white) : theme::white(0.55));
        painter.drawRoundedRect(QRectF((width() - 34) / 2.0, top, 34, barHeight), barHeight / 2,
                                barHeight / 2);
        painter.setFont(label);
        painter.setPen(current ? QColor(Qt::white) : theme::secondaryText());
        painter.drawText(QRectF(0, top + barHeight + 6, width(), labelHeight), Qt::AlignCenter,
                         text());
    }

  private:
    ShotEditor& m_editor;
    ShotEditor::Thickness m_choice;
};

QLabel* heading(const QString& text, QWidget* parent) {
    return theme::plainLabel(text, theme::pixelFont(parent->font(), 11, QFont::DemiBold),
                             theme::secondaryText(), parent);
}

}  // namespace

StylePopover::StylePopover(ShotEditor& editor, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_editor(editor) {
    setObjectName(QStringLiteral("stylePopover"));
    setAccessibleName(QStringLiteral("Colour and thickness"));
    setPalette(theme::darkPalette(palette()));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(heading(QStringLiteral("Colour"), this));
    auto* colours = new QHBoxLayout;
    colours->setSpacing(8);
    for (const char* hex : AnnotationRenderer::palette)
        colours->addWidget(new ColourDot(editor, QString::fromLatin1(hex), this));
    column->addLayout(colours);
    column->addSpacing(2);
    column->addWidget(heading(QStringLiteral("Thickness"), this));
    auto* weights = new QHBoxLayout;
    weights->setSpacing(6);
    for (const ShotEditor::Thickness& choice : ShotEditor::kThicknesses)
        weights->addWidget(new WeightChoice(editor, choice, this));
    weights->addStretch(1);
    column->addLayout(weights);
}

void StylePopover::popUpUnder(const QWidget& anchor) {
    adjustSize();
    const QPoint bottom = anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height()));
    move(bottom.x() - width() / 2, bottom.y() + 4);
    show();
}

void StylePopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace mirvo::app
