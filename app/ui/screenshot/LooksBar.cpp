#include "app/ui/screenshot/LooksBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/screenshot/PresetSwatch.h"

namespace mirvo::app {

namespace {

constexpr qreal kFontPixels = 11.5;
constexpr int kChevron = 9;
constexpr int kDividerHeight = 18;
constexpr int kBarPadding = 8;

const QColor& barFill() {
    static const QColor fill = QColor::fromRgbF(0.06f, 0.06f, 0.08f);
    return fill;
}

void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& edge) {
    const QRectF inside = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
}

// The strip has no scroll bars: the wheel turned up or down moves it sideways.
class LookStrip final : public QScrollArea {
  public:
    explicit LookStrip(QWidget* parent) : QScrollArea(parent) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
    }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
        event->accept();
    }
};

// A thin upright line, painted, so that a style sheet around the bar cannot fill it over.
class Divider final : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, kDividerHeight); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::white(0.18)); }
};

}  // namespace

// The shown group's name and a chevron on a faint capsule; opens the menu of groups.
class GroupMenuButton final : public QToolButton {
  public:
    explicit GroupMenuButton(QWidget* parent) : QToolButton(parent) {
        setPopupMode(QToolButton::InstantPopup);
        setToolTip(QStringLiteral("Which backgrounds to show"));
        setFont(theme::pixelFont(font(), kFontPixels, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {10 + metrics.horizontalAdvance(text()) + 4 + kChevron + 10,
                5 + std::max(metrics.height(), kChevron) + 5};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCapsule(painter, rect(), theme::white(0.08), theme::white(0.12));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
        const QRect chevron(10 + textWidth + 4, (height() - kChevron) / 2, kChevron, kChevron);
        painter.drawPixmap(chevron, IconSet::pixmap(IconSet::Symbol::chevronDown, chevron.size(),
                                                    devicePixelRatioF(), theme::secondaryText()));
    }
};

// One look: its swatch and name on a capsule that shows whether it is the chosen one.
class LookButton final : public QAbstractButton {
  public:
    LookButton(const ShotPreset& look, QWidget* parent)
        : QAbstractButton(parent), m_id(look.id), m_swatch(new PresetSwatch(look.style, this)) {
        setObjectName(look.id);
        setText(look.name);
        setAccessibleName(look.name);
        setFont(theme::pixelFont(font(), kFontPixels, QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        // Checked is the chosen look, which screen readers announce too; the bar sets it.
        setCheckable(true);
        setFixedSize(sizeHint());
        m_swatch->move(9, (height() - PresetSwatch::kHeight) / 2);
    }

    const QString& id() const { return m_id; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {9 + PresetSwatch::kWidth + 6 + metrics.horizontalAdvance(text()) + 9,
                5 + std::max(metrics.height(), PresetSwatch::kHeight) + 5};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme::accentA();
        fill.setAlphaF(0.3f);
        paintCapsule(painter, rect(), isChecked() ? fill : theme::white(0.05),
                     isChecked() ? theme::accentA() : theme::white(0.1));
        painter.setPen(Qt::white);
        const int left = 9 + PresetSwatch::kWidth + 6;
        painter.drawText(QRect(left, 0, width() - left - 9, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }

  private:
    QString m_id;
    PresetSwatch* m_swatch;
};

LooksBar::LooksBar(ShotPreset match, QString presetID, QWidget* parent)
    : QWidget(parent), m_match(std::move(match)), m_presetID(std::move(presetID)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, kBarPadding, 0, kBarPadding);
    row->setSpacing(10);

    m_groupButton = new GroupMenuButton(this);
    auto* menu = new QMenu(m_groupButton);
    for (const auto& [name, looks] : ShotPreset::groups()) {
        QAction* item = menu->addAction(name);
        // Checked by showGroup; a check mark, not a radio dot.
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, name = name] { showGroup(name); });
    }
    // The bar is dark whatever the window around it: so is its menu.
    QPalette dark = menu->palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor::fromRgbF(0.11f, 0.11f, 0.14f));
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Highlight, theme::accentA());
    dark.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu->setPalette(dark);
    m_groupButton->setMenu(menu);
    row->addWidget(m_groupButton);

    row->addWidget(new Divider(this));

    auto* strip = new LookStrip(this);
    m_strip = new QWidget(strip);
    m_strip->setAutoFillBackground(false);
    auto* looks = new QHBoxLayout(m_strip);
    looks->setContentsMargins(0, 0, 12, 0);
    looks->setSpacing(8);
    looks->addStretch(1);
    strip->setWidget(m_strip);
    row->addWidget(strip, 1);

    showGroup(m_group);
    const QFontMetrics metrics(theme::pixelFont(font(), kFontPixels, QFont::Normal));
    setFixedHeight(kBarPadding + 5 + std::max(metrics.height(), PresetSwatch::kHeight) + 5 +
                   kBarPadding);
}

LooksBar::~LooksBar() = default;

void LooksBar::showGroup(const QString& name) {
    m_group = name;
    m_groupButton->setText(name);
    m_groupButton->setFixedSize(m_groupButton->sizeHint());
    for (QAction* item : m_groupButton->menu()->actions()) item->setChecked(item->text() == name);

    for (LookButton* button : m_buttons) delete button;
    m_buttons.clear();
    std::vector<ShotPreset> shown;
    if (name == QStringLiteral("Looks")) shown.push_back(m_match);
    for (const auto& [group, looks] : ShotPreset::groups())
        if (group == name) shown.insert(shown.end(), looks.begin(), looks.end());

    auto* row = static_cast<QHBoxLayout*>(m_strip->layout());
    for (const ShotPreset& look : shown) {
        auto* button = new LookButton(look, m_strip);
        button->setChecked(look.id == m_presetID);
        connect(button, &QAbstractButton::clicked, this, [this, look] { choose(look); });
        // Before the stretch that keeps a short row at the start.
        row->insertWidget(row->count() - 1, button);
        m_buttons.push_back(button);
    }
}

void LooksBar::choose(const ShotPreset& look) {
    m_presetID = look.id;
    for (LookButton* button : m_buttons) button->setChecked(button->id() == m_presetID);
    emit lookChosen(look);
}

void LooksBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), barFill());
}

}  // namespace mirvo::app
