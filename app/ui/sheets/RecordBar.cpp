#include "app/ui/sheets/RecordBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

#include "app/model/AppModel.h"
#include "app/ui/capture/RecordingSources.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kDisabledOpacity = 0.4;

// A record button: the symbol with a red dot over its upper right, the label under it, on a
// rounded tile.
class RecordTile final : public QAbstractButton {
  public:
    static constexpr int kWidth = 62;
    static constexpr int kHeight = 48;
    static constexpr qreal kRadius = 11;
    static constexpr int kSymbol = 15;
    static constexpr int kDot = 6;
    static constexpr int kSpacing = 3;

    RecordTile(IconSet::Symbol symbol, const QString& label, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol) {
        setText(label);
        setAccessibleName(label);
        setFixedSize(kWidth, kHeight);
        setFont(theme::caption2Font(font()));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        const bool lit = isEnabled() && (underMouse() || isDown());
        painter.fillPath(tile, theme::white(isDown() ? 0.14 : lit ? 0.1 : 0.06));
        painter.setPen(QPen(theme::cardStroke(), 1));
        painter.drawPath(tile);

        const QFontMetrics metrics = fontMetrics();
        const int column = kSymbol + kSpacing + metrics.height();
        const int top = (height() - column) / 2;
        const QRect symbol((width() - kSymbol) / 2, top, kSymbol, kSymbol);
        painter.drawPixmap(
            symbol, IconSet::pixmap(m_symbol, symbol.size(), devicePixelRatioF(), Qt::white));
        const QPointF dot = QRectF(symbol).center() + QPointF(12, -10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1.0f, 0.23f, 0.19f));
        painter.drawEllipse(dot, kDot / 2.0, kDot / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, symbol.bottom() + 1 + kSpacing, width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, text());
    }

  private:
    IconSet::Symbol m_symbol;
};

// A source switch: the symbol and the label in a capsule, accent-coloured while on. Its checked
// state shows the setting: a click asks the bar to flip the setting and the setting's change
// checks it, so the chip never shows what the model does not hold.
class SourceChip final : public QAbstractButton {
  public:
    static constexpr int kSymbol = 10;
    static constexpr int kSpacing = 5;
    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 5;

    SourceChip(const RecordingSource& source, QWidget* parent)
        : QAbstractButton(parent), m_symbol(source.symbol) {
        const QString label = QString::fromLatin1(source.label);
        setText(label);
        setToolTip(recordingSourceHelp(source));
        setAccessibleName(label);
        setCheckable(true);
        setFont(theme::pixelFont(font(), 10.5, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        return {kPaddingX + kSymbol + kSpacing + metrics.horizontalAdvance(text()) + kPaddingX,
                kPaddingY + std::max(kSymbol, metrics.height()) + kPaddingY};
    }

  protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
        const bool on = isChecked();
        QColor ink = on ? theme::accentA() : theme::secondaryText();
        QColor fill = on ? theme::accentA() : theme::white(0.05);
        QColor border = on ? theme::accentA() : theme::cardStroke();
        if (on) {
            fill.setAlphaF(0.18f);
            border.setAlphaF(0.6f);
        }
        painter.fillPath(capsule, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(capsule);
        const QRect symbol(kPaddingX, (height() - kSymbol) / 2, kSymbol, kSymbol);
        painter.drawPixmap(symbol,
                           IconSet::pixmap(m_symbol, symbol.size(), devicePixelRatioF(), ink));
        painter.setPen(ink);
        painter.drawText(QRect(symbol.right() + 1 + kSpacing, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

  private:
    IconSet::Symbol m_symbol;
};

QHBoxLayout* centredRow(QVBoxLayout& column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    column.addLayout(row);
    return row;
}

}  // namespace

RecordBar::RecordBar(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("recordBar"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_hint = theme::plainLabel(QStringLiteral("Finish setup to record →"),
                               theme::captionFont(font()), theme::secondaryText(), this);
    m_hint->setObjectName(QStringLiteral("recordHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_hint);

    m_controls = new QWidget(this);
    auto* column = new QVBoxLayout(m_controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QHBoxLayout* buttons = centredRow(*column);
    const struct {
        IconSet::Symbol symbol;
        const char* label;
        std::function<void(AppModel&)> action;
    } records[] = {
        {IconSet::Symbol::display, "Screen",
         [](AppModel& m) { m.takes().startRecording(capture::CaptureTarget::display()); }},
        {IconSet::Symbol::macwindow, "Window",
         [](AppModel& m) { m.mainWindowState().setPendingWindowPicker(true); }},
        {IconSet::Symbol::rectangleDashed, "Area", [](AppModel& m) { m.takes().pickArea(); }},
    };
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto* tile =
            new RecordTile(records[i].symbol, QString::fromLatin1(records[i].label), m_controls);
        connect(tile, &QAbstractButton::clicked, this,
                [this, action = records[i].action] { action(m_model); });
        buttons->addWidget(tile);
        m_buttons[i] = tile;
    }
    buttons->addStretch(1);
    QHBoxLayout* chips = centredRow(*column);
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const RecordingSource& source = kRecordingSources[i];
        auto* chip = new SourceChip(source, m_controls);
        connect(chip, &QAbstractButton::clicked, this,
                [this, &source] { flipRecordingSource(m_model.settingsStore(), source); });
        chips->addWidget(chip);
        m_chips[i] = chip;
    }
    chips->addStretch(1);
    stack->addWidget(m_controls);

    connect(&m_model.permissionMonitor(), &PermissionMonitor::permissionsChanged, this,
            &RecordBar::showGrants);
    connect(&m_model.status(), &AppStatus::phaseChanged, this, &RecordBar::showPhase);
    connect(&m_model.settingsStore(), &SettingsStore::settingsChanged, this,
            &RecordBar::showSources);
    showGrants();
    showPhase();
    showSources();
}

void RecordBar::showGrants() {
    const bool ready = canRecord(m_model.permissionMonitor().permissions());
    m_hint->setVisible(!ready);
    m_controls->setVisible(ready);
}

void RecordBar::showPhase() {
    const bool idle = m_model.status().phase().kind == AppModel::Phase::Kind::idle;
    for (QAbstractButton* button : m_buttons) button->setEnabled(idle);
}

void RecordBar::showSources() {
    const AppSettings& settings = m_model.settingsStore().settings();
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(settings.*kRecordingSources[i].setting);
}

}  // namespace mirvo::app
