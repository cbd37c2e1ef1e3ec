#include "app/ui/settings/ShortcutRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <optional>
#include <utility>

#include "app/model/settings/HotkeyBindings.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kMinWidth = 84;
constexpr int kPadX = 8, kPadY = 4;
constexpr qreal kRadius = 6;
// The X modifier mask's Lock bit, which Qt's modifiers leave out.
constexpr quint32 kCapsLockMask = 0x2;

// The recorder taking key presses: one at a time, or two would both read "Press keys…" and the
// first would keep its event filter and its suspension of the hot keys.
ShortcutRecorder* activeRecorder = nullptr;

QColor conflictOrange() {
    return QColor::fromRgbF(1.0f, 0.62f, 0.04f);
}

// The combination as a rounded key cap: accent while recording, an orange border on a conflict.
class ComboButton final : public QAbstractButton {
  public:
    explicit ComboButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("comboButton"));
        setFont(theme::pixelFont(font(), 12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLook(const QString& text, bool recording, bool conflict) {
        m_recording = recording;
        m_conflict = conflict;
        setText(text);  // updates the geometry and repaints
        update();       // a new look under an unchanged text
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {std::max(kMinWidth, metrics.horizontalAdvance(text()) + 2 * kPadX),
                metrics.height() + 2 * kPadY};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, kRadius, kRadius);
        QColor fill = theme::accentB();
        fill.setAlphaF(0.15f);
        painter.fillPath(path, m_recording ? fill : theme::white(0.08));
        const QColor border = m_conflict    ? conflictOrange()
                              : m_recording ? theme::accentB()
                                            : theme::cardStroke();
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
        painter.setPen(m_recording ? theme::accentB() : QColor(Qt::white));
        painter.drawText(rect().adjusted(kPadX, 0, -kPadX, 0), Qt::AlignCenter, text());
    }

  private:
    bool m_recording = false;
    bool m_conflict = false;
};

}  // namespace

ShortcutRecorder::ShortcutRecorder(HotkeyBindings& bindings, ShortcutAction action,
                                   Services services, QWidget* parent)
    : QWidget(parent), m_bindings(bindings), m_action(action), m_services(std::move(services)) {
    if (!m_services.readKey) m_services.readKey = sessionKeyReader();
    if (!m_services.beep) m_services.beep = [] { QApplication::beep(); };
    setObjectName(QString::fromUtf8(rawValue(action)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_combo = new ComboButton(this);
    m_combo->setAccessibleName(QString::fromUtf8(title(action)));
    row->addWidget(m_combo, 0, Qt::AlignVCenter);
    m_reset = new QToolButton(this);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setAutoRaise(true);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setIcon(IconSet::icon(IconSet::Symbol::arrowCounterclockwise, theme::secondaryText()));
    m_reset->setIconSize(QSize(14, 14));
    m_reset->setAccessibleName(QStringLiteral("Reset"));
    m_reset->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px; }"));
    // Its place is kept while hidden, so that rows of recorders stay aligned.
    QSizePolicy keep = m_reset->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_reset->setSizePolicy(keep);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);

    connect(m_combo, &QAbstractButton::clicked, this, [this] { m_recording ? stop() : start(); });
    connect(m_reset, &QAbstractButton::clicked, this,
            [this] { m_bindings.setCombo(std::nullopt, m_action); });
    connect(&m_bindings, &HotkeyBindings::shortcutsChanged, this,
            &ShortcutRecorder::showCombination);
    showCombination();
}

ShortcutRecorder::~ShortcutRecorder() {
    stop();
}

void ShortcutRecorder::start() {
    if (m_recording) return;
    m_recording = true;
    qApp->installEventFilter(this);
    // Suspended before the other recorder resumes: the hot keys stay given back throughout.
    m_bindings.suspendHotkeys();
    if (activeRecorder) activeRecorder->stop();
    activeRecorder = this;
    showCombination();
}

void ShortcutRecorder::stop() {
    if (!m_recording) return;
    m_recording = false;
    if (activeRecorder == this) activeRecorder = nullptr;
    qApp->removeEventFilter(this);
    m_bindings.resumeHotkeys();
    showCombination();
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    stop();
    QWidget::hideEvent(event);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Accepted, the press is no shortcut of a menu or a control: it comes as a key press.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // The press reaches the window first and then its focus widget: handled at the first,
            // it never reaches the second.
            handleKey(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
            // Left armed in a window the user has gone from, it would keep the hot keys from every
            // application and the keys of every other window: it lets go as Escape does.
            if (watched == window() && !window()->isActiveWindow()) stop();
            return QWidget::eventFilter(watched, event);
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ShortcutRecorder::handleKey(const QKeyEvent& press) {
    if (press.key() == Qt::Key_Escape) {
        stop();
        return;
    }
    // Backspace alone restores the default; with Caps Lock on it is not alone, and is answered as
    // any other key without a modifier.
    const bool capsLock = press.nativeModifiers() & kCapsLockMask;
    if (press.key() == Qt::Key_Backspace && press.modifiers() == Qt::NoModifier && !capsLock) {
        m_bindings.setCombo(std::nullopt, m_action);
        stop();
        return;
    }
    const std::optional<KeyCombo> combo = comboFromKeyEvent(press, m_services.readKey);
    if (!combo) return;
    // A hot key of every application must not take a plain or shifted key from all of them.
    const bool enough =
        isGlobal(m_action) ? combo->command || combo->control : combo->hasModifier();
    if (!enough) {
        m_services.beep();
        return;
    }
    m_bindings.setCombo(combo, m_action);
    stop();
}

void ShortcutRecorder::showCombination() {
    const KeyCombo combo = m_bindings.combo(m_action);
    const KeyCombo fallback = defaultCombo(m_action);
    const std::optional<ShortcutAction> conflict = m_bindings.shortcutConflict(m_action);
    static_cast<ComboButton*>(m_combo)->setLook(
        m_recording ? QStringLiteral("Press keys…") : QString::fromStdString(combo.display()),
        m_recording, conflict.has_value());
    m_combo->setToolTip(conflict
                            ? QStringLiteral("Also used by ") + QString::fromUtf8(title(*conflict))
                            : QStringLiteral("Click, then press the new shortcut"));
    m_reset->setVisible(combo != fallback);
    m_reset->setToolTip(QStringLiteral("Back to ") + QString::fromStdString(fallback.display()));
}

}  // namespace mirvo::app
