#include "app/ui/kit/PaneForm.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/model/settings/SettingsStore.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kSideMargin = 12;
constexpr int kCardRadius = 9;
constexpr int kCardPadding = 10;
constexpr int kSectionSpacing = 14;

// Fills `rect` a few dozen lines at a time. The raster engine hands a fill of more lines to its
// thread pool, and waking those threads costs the painting thread ten times what the fill does.
void fillInBands(QPainter& painter, const QRect& rect, const QColor& colour) {
    constexpr int kBand = 64;
    for (int y = rect.top(); y <= rect.bottom(); y += kBand)
        painter.fillRect(
            QRect(rect.left(), y, rect.width(), std::min(kBand, rect.bottom() + 1 - y)), colour);
}

}  // namespace

PaneSection::PaneSection(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    if (!header.isEmpty()) {
        m_header = theme::plainLabel(header, theme::pixelFont(font(), 11, QFont::DemiBold),
                                     theme::secondaryText(), this);
        m_header->setObjectName(QStringLiteral("sectionHeader"));
        m_header->setContentsMargins(4, 0, 0, 0);
        column->addWidget(m_header);
    }
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("sectionCard"));
    m_form = new QFormLayout(m_card);
    m_form->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_form->setHorizontalSpacing(10);
    m_form->setVerticalSpacing(9);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    column->addWidget(m_card);
}

void PaneSection::addRow(const QString& label, QWidget* field) {
    QLabel* name =
        theme::plainLabel(label, theme::pixelFont(font(), 12, QFont::Normal), Qt::white, m_card);
    name->setBuddy(field);
    if (field->accessibleName().isEmpty()) field->setAccessibleName(label);
    field->setParent(m_card);
    // With a buddy, a label reads "&" as its mnemonic mark: a written "&" is doubled to show.
    name->setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_form->addRow(name, field);
}

void PaneSection::addRow(QWidget* wide) {
    wide->setParent(m_card);
    m_form->addRow(wide);
}

QPushButton* smallButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(theme::captionFont(button->font()));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QString shownFolder(const std::filesystem::path& folder) {
    const QString path = QDir::cleanPath(QString::fromStdString(folder.string()));
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QLabel* PaneSection::addFootnote(const QString& text) {
    QLabel* note =
        theme::plainLabel(text, theme::captionFont(font()), theme::secondaryText(), m_card);
    note->setObjectName(QStringLiteral("footnote"));
    note->setWordWrap(true);
    m_form->addRow(note);
    return note;
}

void PaneSection::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A control inside the card repainting (a preview's new picture, a toggled switch) leaves
    // the card's rounded outline alone; filling the whole antialiased shape and stroking its
    // border for it costs more than the control's own paint. Away from the border and the
    // corners the shape is the plain fill.
    const QRect inside = m_card->geometry();
    const QRect across = inside.adjusted(1, kCardRadius + 1, -1, -kCardRadius - 1);
    const QRect down = inside.adjusted(kCardRadius + 1, 1, -kCardRadius - 1, -1);
    const QRegion& dirty = event->region();
    if (std::all_of(dirty.begin(), dirty.end(),
                    [&](const QRect& r) { return across.contains(r) || down.contains(r); })) {
        for (const QRect& r : dirty) fillInBands(painter, r, theme::cardFill());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(inside).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kCardRadius, kCardRadius);
    painter.fillPath(path, theme::cardFill());
    painter.setPen(QPen(theme::cardStroke(), 1));
    painter.drawPath(path);
}

bool PaneForm::event(QEvent* event) {
    // The form draws no frame and no corner between scroll bars (it has one), so its own paint
    // would draw nothing; it would still set up a style option under every control repainting.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame) return true;
    return QScrollArea::event(event);
}

PaneForm::PaneForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::thinScrollBar(*verticalScrollBar());
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("paneContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(kSideMargin, 12, kSideMargin, 16);
    m_column->setSpacing(kSectionSpacing);
    m_column->addStretch(1);
    setWidget(m_content);
    // After setWidget, which makes the content fill itself with the window colour: the form lies
    // on whatever its host paints.
    m_content->setAutoFillBackground(false);
}

PaneSection* PaneForm::addSection(const QString& header) {
    auto* section = new PaneSection(header, m_content);
    m_column->insertWidget(m_column->count() - 1, section);
    return section;
}

void PaneForm::addWidget(QWidget* widget, int stretch) {
    widget->setParent(m_content);
    m_column->insertWidget(m_column->count() - 1, widget, stretch);
    if (stretch > 0) {
        m_column->setStretch(m_column->count() - 1, 0);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

ToggleSwitch::ToggleSwitch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {32, 18};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.45);
    theme::paintSwitch(painter, QRectF(rect()).adjusted(1, 1, -1, -1), isChecked(), hasFocus());
}

SettingSlider::SettingSlider(Range range, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_range(range) {
    const int steps =
        m_range.step > 0 ? int(std::lround((m_range.max - m_range.min) / m_range.step)) : 1000;
    setRange(0, std::max(steps, 1));
    setSingleStep(1);
    setPageStep(m_range.step > 0 ? 1 : 50);
    connect(this, &QSlider::valueChanged, this, [this](int index) {
        // Only the user's moves write: setDoubleValue blocks this signal.
        emit moved(valueAt(index));
    });
}

double SettingSlider::valueAt(int index) const {
    if (index <= minimum()) return m_range.min;
    if (index >= maximum()) return m_range.max;
    const double step = m_range.step > 0 ? m_range.step : (m_range.max - m_range.min) / maximum();
    const double raw = m_range.min + index * step;
    // A grid value such as 1.2 comes out of 1 + 1 × 0.2 as 1.2000000000000002; the grid is
    // written as the user reads it.
    return m_range.step > 0 ? std::round(raw * 1e9) / 1e9 : raw;
}

int SettingSlider::indexOf(double value) const {
    const double span = m_range.max - m_range.min;
    if (span <= 0) return 0;
    const double t = (value - m_range.min) / span;
    return std::clamp(int(std::lround(t * maximum())), 0, maximum());
}

double SettingSlider::doubleValue() const {
    return valueAt(value());
}

void SettingSlider::setDoubleValue(double value) {
    const QSignalBlocker block(this);
    setValue(indexOf(value));
}

SettingsBinder::SettingsBinder(SettingsStore& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    connect(&m_settings, &SettingsStore::settingsChanged, this, &SettingsBinder::showAll);
}

void SettingsBinder::write(const Edit& edit) {
    AppSettings settings = m_settings.settings();
    edit(settings);
    m_settings.setSettings(std::move(settings));
}

void SettingsBinder::follow(Read read) {
    read(m_settings.settings());
    m_reads.push_back(std::move(read));
}

void SettingsBinder::showAll() {
    const AppSettings& settings = m_settings.settings();
    // A read may add reads (a section built on demand): index, not iterators.
    for (std::size_t i = 0; i < m_reads.size(); ++i) m_reads[i](settings);
}

ToggleSwitch* SettingsBinder::toggle(const QString& label, bool AppSettings::*field,
                                     QWidget* parent) {
    auto* control = new ToggleSwitch(label, parent);
    follow([control, field](const AppSettings& s) {
        const QSignalBlocker block(control);
        control->setChecked(s.*field);
    });
    connect(control, &QAbstractButton::toggled, this,
            [this, field](bool on) { write([&](AppSettings& s) { s.*field = on; }); });
    return control;
}

SettingSlider* SettingsBinder::slider(SettingSlider::Range range, double AppSettings::*field,
                                      QWidget* parent) {
    auto* control = new SettingSlider(range, parent);
    follow([control, field](const AppSettings& s) { control->setDoubleValue(s.*field); });
    connect(control, &SettingSlider::moved, this,
            [this, field](double value) { write([&](AppSettings& s) { s.*field = value; }); });
    return control;
}

QLineEdit* SettingsBinder::text(std::string AppSettings::*field, const QString& placeholder,
                                QWidget* parent) {
    auto* control = new QLineEdit(parent);
    control->setPlaceholderText(placeholder);
    follow([control, field](const AppSettings& s) {
        const QString stored = QString::fromStdString(s.*field);
        // Rewriting the text the user is typing would move the cursor to its end.
        if (control->text() != stored) {
            const QSignalBlocker block(control);
            control->setText(stored);
        }
    });
    connect(control, &QLineEdit::textEdited, this, [this, field](const QString& typed) {
        write([&](AppSettings& s) { s.*field = typed.toStdString(); });
    });
    return control;
}

QComboBox* SettingsBinder::choice(const std::vector<std::pair<QString, std::string>>& choices,
                                  std::string AppSettings::*field, QWidget* parent) {
    auto* control = new QComboBox(parent);
    for (const auto& [label, value] : choices)
        control->addItem(label, QString::fromStdString(value));
    follow([control, field](const AppSettings& s) {
        const QSignalBlocker block(control);
        control->setCurrentIndex(control->findData(QString::fromStdString(s.*field)));
    });
    connect(control, &QComboBox::activated, this, [this, control, field](int index) {
        const std::string value = control->itemData(index).toString().toStdString();
        write([&](AppSettings& s) { s.*field = value; });
    });
    return control;
}

SegmentedPicker* SettingsBinder::makeSegments(const QStringList& labels,
                                              std::function<int(const AppSettings&)> index,
                                              std::function<void(AppSettings&, int)> choose,
                                              QWidget* parent) {
    auto* control = new SegmentedPicker(labels, parent);
    follow([control, index](const AppSettings& s) { control->setCurrentIndex(index(s)); });
    connect(control, &SegmentedPicker::chosen, this,
            [this, choose](int i) { write([&](AppSettings& s) { choose(s, i); }); });
    return control;
}

void SettingsBinder::enabledWhen(QWidget* widget, std::function<bool(const AppSettings&)> when) {
    follow([widget, when = std::move(when)](const AppSettings& s) { widget->setEnabled(when(s)); });
}

}  // namespace mirvo::app
