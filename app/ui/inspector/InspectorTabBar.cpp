#include "app/ui/inspector/InspectorTabBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/model/system/MainWindowState.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/TilePaint.h"

namespace mirvo::app {

namespace {

constexpr qreal kSymbolFrame = 16;  // the symbol's row
constexpr qreal kSymbolSide = 15;   // a 13-pixel symbol font's glyphs stand about this tall
constexpr qreal kGap = 3;           // between symbol and title
constexpr int kTitlePixels = 9;
constexpr qreal kTitleMinScale = 0.8;
constexpr qreal kCornerRadius = 7;
constexpr qreal kUnderline = 2;
constexpr qreal kTintOpacity = 0.16;

// A rectangle whose top corners are rounded and whose bottom corners are square.
QPainterPath topRounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// `symbol` at `side` pixels filled with a vertical gradient of `colors`.
QPixmap gradientSymbol(IconSet::Symbol symbol, qreal side, qreal ratio,
                       const QList<QColor>& colors) {
    const int edge = int(std::ceil(side));
    QPixmap shape = IconSet::pixmap(symbol, QSize(edge, edge), ratio, Qt::white);
    if (shape.isNull()) return shape;
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient fill(0, 0, 0, edge);
    fill.setColorAt(0, colors.front());
    fill.setColorAt(1, colors.back());
    painter.fillRect(QRectF(0, 0, edge, edge), fill);
    return shape;
}

class TabItem final : public QAbstractButton {
  public:
    TabItem(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), m_tab(tab) {
        const QString title = QString::fromUtf8(rawValue(tab));
        setText(title);
        setObjectName(QStringLiteral("tab") + title);
        setAccessibleName(title + QStringLiteral(" tab"));
        setToolTip(title + QStringLiteral(" settings"));
        // Checked shows which tab is the model's; the bar sets it, a click never toggles it.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(InspectorTabBar::kHeight);
    }

    QSize sizeHint() const override { return {40, InspectorTabBar::kHeight}; }

  protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        const bool selected = isChecked();
        const QList<QColor> colors = tabColors(m_tab);
        if (selected) {
            QColor tint = colors.front();
            tint.setAlphaF(float(kTintOpacity));
            painter.fillPath(topRounded(area, kCornerRadius), tint);
        }

        const QFont title =
            theme::pixelFont(font(), kTitlePixels, selected ? QFont::DemiBold : QFont::Medium);
        const QFontMetricsF metrics(title);
        const qreal top = (area.height() - (kSymbolFrame + kGap + metrics.height())) / 2;

        const qreal ratio = devicePixelRatioF();
        const QPixmap symbol =
            selected
                ? gradientSymbol(tabSymbol(m_tab), kSymbolSide, ratio, colors)
                : IconSet::pixmap(tabSymbol(m_tab),
                                  QSize(int(std::ceil(kSymbolSide)), int(std::ceil(kSymbolSide))),
                                  ratio, theme::secondaryText());
        const QSizeF shown = QSizeF(symbol.size()) / ratio;
        painter.drawPixmap(QPointF(area.center().x() - shown.width() / 2,
                                   top + (kSymbolFrame - shown.height()) / 2),
                           symbol);

        // A title too wide for its share of the bar shrinks, down to 0.8 of its size.
        tilePaint::fittedTitle(
            painter, text(), title, selected ? QColor(Qt::white) : theme::secondaryText(),
            area.center().x(), top + kSymbolFrame + kGap, area.width() - 2, kTitleMinScale);

        // The underline keeps its place when clear: every item has the same size and layout.
        if (selected) {
            const QRectF bar(area.left(), area.bottom() - kUnderline, area.width(), kUnderline);
            QLinearGradient fill(bar.topLeft(), bar.topRight());
            fill.setColorAt(0, colors.front());
            fill.setColorAt(1, colors.back());
            painter.fillRect(bar, fill);
        }
        if (hasFocus())
            tilePaint::focusOutline(painter,
                                    topRounded(area.adjusted(1, 1, -1, -1), kCornerRadius - 1));
    }

  private:
    SettingsTab m_tab;
};

}  // namespace

QList<QColor> tabColors(SettingsTab tab) {
    const auto rgb = [](float r, float g, float b) { return QColor::fromRgbF(r, g, b); };
    switch (tab) {
        case SettingsTab::edit:
            return {rgb(0.55f, 0.42f, 1.0f), rgb(0.38f, 0.40f, 0.95f)};
        case SettingsTab::camera:
            return {rgb(0.98f, 0.60f, 0.35f), rgb(0.92f, 0.40f, 0.30f)};
        case SettingsTab::style:
            return {rgb(0.98f, 0.48f, 0.60f), rgb(0.92f, 0.30f, 0.45f)};
        case SettingsTab::sound:
            return {rgb(0.20f, 0.78f, 0.75f), rgb(0.12f, 0.58f, 0.72f)};
        case SettingsTab::cards:
            return {rgb(0.75f, 0.42f, 1.0f), rgb(0.95f, 0.40f, 0.75f)};
        case SettingsTab::canvas:
            return {rgb(0.30f, 0.62f, 1.0f), rgb(0.20f, 0.42f, 0.95f)};
    }
    return {};
}

IconSet::Symbol tabSymbol(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::edit:
            return IconSet::Symbol::wandAndStars;
        case SettingsTab::camera:
            return IconSet::Symbol::webCamera;
        case SettingsTab::style:
            return IconSet::Symbol::paintbrush;
        case SettingsTab::sound:
            return IconSet::Symbol::speakerWave2;
        case SettingsTab::cards:
            return IconSet::Symbol::textBelowPhoto;
        case SettingsTab::canvas:
            return IconSet::Symbol::aspectratio;
    }
    return IconSet::Symbol::wandAndStars;
}

InspectorTabBar::InspectorTabBar(MainWindowState& window, QWidget* parent)
    : QWidget(parent), m_window(window) {
    setObjectName(QStringLiteral("inspectorTabBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const SettingsTab tab : kAllSettingsTabs) {
        auto* item = new TabItem(tab, this);
        connect(item, &QAbstractButton::clicked, this,
                [this, tab] { m_window.setInspectorTab(tab); });
        row->addWidget(item, 1);
        m_items.push_back(item);
    }
    connect(&m_window, &MainWindowState::inspectorTabChanged, this, &InspectorTabBar::showTab);
    showTab();
}

QAbstractButton* InspectorTabBar::item(SettingsTab tab) const {
    return m_items.at(std::size_t(tab));
}

void InspectorTabBar::showTab() {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(kAllSettingsTabs[i] == m_window.inspectorTab());
}

}  // namespace mirvo::app
