#include "app/ui/capture/CaptureHUDView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/model/capture/CaptureTools.h"
#include "app/model/recording/TakeLifecycle.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/system/MainWindowState.h"
#include "app/ui/capture/RecordingSources.h"
#include "app/ui/kit/CrossButton.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kTileWidth = 52;
constexpr int kTileHeight = 44;
constexpr qreal kTileRadius = 9;
constexpr int kFaceSpacing = 3;
constexpr int kLabelPixels = 9;
constexpr int kButtonSymbol = 16;
constexpr int kSourceSymbol = 15;
constexpr int kCloseSize = 30;
constexpr int kDividerHeight = 56;
constexpr int kRowSpacing = 18;
constexpr int kGroupSpacing = 6;
constexpr int kItemSpacing = 8;
constexpr QMargins kPadding(20, 12, 20, 12);

// A tile of the row: the symbol above the label, centred, on a rounded fill.
class HUDTile : public QAbstractButton {
  public:
    HUDTile(IconSet::Symbol symbol, int symbolSize, const QString& label, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(symbolSize) {
        setText(label);
        setFixedSize(kTileWidth, kTileHeight);
        setFont(theme::pixelFont(font(), kLabelPixels, QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

  protected:
    // A little brighter under the pointer and while pressed.
    qreal lift() const { return isDown() ? 0.08 : underMouse() ? 0.04 : 0; }

    void paintFace(QPainter& painter, const QColor& symbolInk) const {
        const QFontMetrics metrics = fontMetrics();
        const int column = m_symbolSize + kFaceSpacing + metrics.height();
        const QRect symbol((width() - m_symbolSize) / 2, (height() - column) / 2, m_symbolSize,
                           m_symbolSize);
        painter.drawPixmap(
            symbol, IconSet::pixmap(m_symbol, symbol.size(), devicePixelRatioF(), symbolInk));
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, symbol.bottom() + 1 + kFaceSpacing, width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, text());
    }
    QPainterPath tile() const {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        return path;
    }

  private:
    IconSet::Symbol m_symbol;
    int m_symbolSize;
};

class HUDButton final : public HUDTile {
  public:
    HUDButton(IconSet::Symbol symbol, const QString& label, QWidget* parent)
        : HUDTile(symbol, kButtonSymbol, label, parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(tile(), theme::white(0.08 + lift()));
        paintFace(painter, Qt::white);
    }
};

// A source switch. Its checked state shows the setting: a click asks the model to flip the
// setting, and the setting's change checks it, so it never shows what the model does not hold.
class SourceToggle final : public HUDTile {
  public:
    SourceToggle(const RecordingSource& source, QWidget* parent)
        : HUDTile(source.symbol, kSourceSymbol, QString::fromLatin1(source.label), parent) {
        setCheckable(true);
        setToolTip(recordingSourceHelp(source));
    }

  protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QColor fill = on ? theme::accentA() : theme::white(0.08 + lift());
        if (on) fill.setAlphaF(float(0.22 + lift()));
        painter.fillPath(tile(), fill);
        if (on) {
            // Inside the edge: the outline keeps to the tile's own size.
            QColor edge = theme::accentA();
            edge.setAlphaF(0.7f);
            painter.setPen(QPen(edge, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                    kTileRadius - 0.5, kTileRadius - 0.5);
        }
        paintFace(painter, on ? theme::accentA() : theme::secondaryText());
    }
};

class Divider final : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, kDividerHeight); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::white(0.16)); }
};

// A titled column; answers the row its items go in.
QHBoxLayout* addGroup(QHBoxLayout& row, const QString& title, QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(kGroupSpacing);
    QLabel* heading =
        theme::plainLabel(title, theme::pixelFont(parent->font(), 10, QFont::DemiBold),
                          theme::secondaryText(), parent);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* items = new QHBoxLayout;
    items->setSpacing(kItemSpacing);
    column->addLayout(items);
    row.addLayout(column);
    return items;
}

}  // namespace

CaptureHUDView::CaptureHUDView(SettingsStore& settings, TakeLifecycle& takes,
                               CaptureTools& captureTools, MainWindowState& window, Actions actions,
                               QWidget* parent)
    : QWidget(parent), m_settings(settings), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("captureHUD"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding);
    row->setSpacing(kRowSpacing);
    row->setSizeConstraint(QLayout::SetFixedSize);

    using capture::CaptureTarget;
    using Symbol = IconSet::Symbol;
    TakeLifecycle* t = &takes;
    CaptureTools* tools = &captureTools;
    MainWindowState* w = &window;
    const struct {
        Symbol symbol;
        const char* label;
        const char* name;  // also what assistive technology reads, with the group's title
        std::function<void()> act;
    } record[] = {{Symbol::display, "Screen", "Record Screen",
                   [t] { t->startRecording(CaptureTarget::display()); }},
                  {Symbol::macwindow, "Window", "Record Window",
                   [this, w] {
                       if (m_actions.presentMain) m_actions.presentMain();
                       w->setPendingWindowPicker(true);
                   }},
                  {Symbol::rectangleDashed, "Area", "Record Area", [t] { t->pickArea(); }}},
      shots[] = {
          {Symbol::camera, "Screen", "Screenshot Screen", [tools] { tools->screenshotScreen(); }},
          {Symbol::cameraMacro, "Window", "Screenshot Window",
           [this, w] {
               if (m_actions.presentMain) m_actions.presentMain();
               w->setPendingShotWindowPicker(true);
           }},
          {Symbol::cameraViewfinder, "Area", "Screenshot Area",
           [tools] { tools->screenshotArea(); }},
          {Symbol::arrowDownDoc, "Scrolling", "Scrolling Capture",
           [tools] { tools->screenshotScrolling(); }}};
    const auto addButtons = [&](QHBoxLayout& items, const auto& commands) {
        for (const auto& command : commands) {
            auto* button = new HUDButton(command.symbol, QString::fromLatin1(command.label), this);
            button->setObjectName(QString::fromLatin1(command.name));
            button->setAccessibleName(QString::fromLatin1(command.name));
            // The panel goes first: a picker or a capture must not find it on the screen.
            connect(button, &QAbstractButton::clicked, this, [this, act = command.act] {
                if (m_actions.close) m_actions.close();
                act();
            });
            items.addWidget(button);
        }
    };
    addButtons(*addGroup(*row, QStringLiteral("Record"), this), record);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    addButtons(*addGroup(*row, QStringLiteral("Screenshot"), this), shots);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);

    QHBoxLayout* with = addGroup(*row, QStringLiteral("With"), this);
    for (const RecordingSource& source : kRecordingSources) {
        auto* toggle = new SourceToggle(source, this);
        toggle->setObjectName(QString::fromLatin1(source.label));
        toggle->setAccessibleName(QString::fromLatin1(source.label));
        connect(toggle, &QAbstractButton::clicked, this,
                [this, &source] { flipRecordingSource(m_settings, source); });
        with->addWidget(toggle);
        m_sources.push_back(toggle);
    }
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);

    auto* close = new CrossButton(kCloseSize, 0.08, 0.14, Qt::white, this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.close) m_actions.close();
    });
    row->addWidget(close, 0, Qt::AlignVCenter);

    connect(&m_settings, &SettingsStore::settingsChanged, this, &CaptureHUDView::showSources);
    showSources();
}

void CaptureHUDView::showSources() {
    const AppSettings& settings = m_settings.settings();
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        m_sources[i]->setChecked(settings.*kRecordingSources[i].setting);
}

}  // namespace mirvo::app
