#include "app/ui/main/TopBar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/model/AppModel.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// The orange dot that says the export is older than the edit.
class StaleMark final : public QWidget {
  public:
    explicit StaleMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("staleMark"));
        setFixedSize(8, 8);
        setToolTip(QStringLiteral("Exported file was made with older settings"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 149, 0));
        painter.drawEllipse(rect());
    }
};

// The undo and redo buttons share one rounded background with a hairline between them.
class UndoGroup final : public QWidget {
  public:
    explicit UndoGroup(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(theme::white(0.07));
        painter.setPen(QPen(theme::cardStroke(), 1));
        painter.drawRoundedRect(box, 8, 8);
        painter.fillRect(QRectF(width() / 2.0 - 0.5, (height() - 16) / 2.0, 1, 16),
                         theme::cardStroke());
    }
};

QString withCombo(const QString& name, const QString& combo) {
    return name + QStringLiteral("  ") + combo;
}

}  // namespace

TopBarIconButton::TopBarIconButton(IconSet::Symbol icon, const QString& label, bool bare,
                                   QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_bare(bare) {
    setAccessibleName(label);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void TopBarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    if (!m_bare) {
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(theme::white(enabled ? (isDown() ? 0.12 : 0.07) : 0.03));
        painter.setPen(QPen(theme::cardStroke(), 1));
        painter.drawRoundedRect(box, 8, 8);
    } else if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::white(0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QColor ink = enabled ? Qt::white : theme::tertiaryText();
    const QSize side(15, 15);
    painter.drawPixmap(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2),
                       IconSet::pixmap(m_icon, side, devicePixelRatioF(), ink));
}

TopBar::TopBar(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    using Symbol = IconSet::Symbol;
    m_recordings =
        new TopBarIconButton(Symbol::filmStack, QStringLiteral("Recordings"), false, this);
    m_recordings->setObjectName(QStringLiteral("recordingsButton"));
    m_trash = new TopBarIconButton(Symbol::trash, QStringLiteral("Move to Trash"), false, this);
    m_trash->setObjectName(QStringLiteral("trashButton"));
    m_trash->setToolTip(QStringLiteral("Move this recording to the Trash"));
    auto* group = new UndoGroup(this);
    group->setFixedSize(2 * 32 + 1, 28);
    auto* pair = new QHBoxLayout(group);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(1);
    m_undo = new TopBarIconButton(Symbol::arrowUturnBackward, QStringLiteral("Undo"), true, group);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->setToolTip(withCombo(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")));
    m_redo = new TopBarIconButton(Symbol::arrowUturnForward, QStringLiteral("Redo"), true, group);
    m_redo->setObjectName(QStringLiteral("redoButton"));
    m_redo->setToolTip(withCombo(QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z")));
    pair->addWidget(m_undo);
    pair->addWidget(m_redo);
    m_share = new GlowButton(QStringLiteral("Share"), false, this);
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_share->setSymbol(Symbol::link);
    m_share->setAccessibleName(QStringLiteral("Share"));
    m_export = new GlowButton(QStringLiteral("Export"), true, this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setSymbol(Symbol::squareAndArrowUp);
    m_export->setAccessibleName(QStringLiteral("Export"));
    // The window manager's frame has no inspector control: the bar carries it, so a hidden
    // sidebar can always be brought back.
    m_sidebar = new TopBarIconButton(Symbol::sidebarTrailing, QString(), true, this);
    m_sidebar->setObjectName(QStringLiteral("sidebarButton"));
    // Over Export's top-right corner, 2 px out: a child of the bar so the button's own painting
    // never covers it.
    m_staleMark = new StaleMark(this);

    row->addWidget(m_recordings);
    row->addWidget(m_trash);
    row->addSpacing(10);
    row->addWidget(group);
    row->addStretch(1);
    row->addWidget(m_share);
    row->addSpacing(2);
    row->addWidget(m_export);
    row->addSpacing(4);
    row->addWidget(m_sidebar);

    connect(m_recordings, &QAbstractButton::clicked, this,
            [this] { m_model.mainWindowState().setShowLibrary(true); });
    connect(m_trash, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<SessionItem> item = m_model.recordings().selectedItem())
            m_model.deleteSession(*item);
    });
    connect(m_undo, &QAbstractButton::clicked, this,
            [this] { m_model.editSession().undoManager().undo(); });
    connect(m_redo, &QAbstractButton::clicked, this,
            [this] { m_model.editSession().undoManager().redo(); });
    connect(m_share, &QAbstractButton::clicked, &m_model.exportJobs(),
            &ExportJobs::shareLastExport);
    connect(m_export, &QAbstractButton::clicked, this,
            [this] { m_model.exportJobs().setShowExport(true); });
    connect(m_sidebar, &QAbstractButton::clicked, this, [this] {
        m_model.mainWindowState().setShowInspector(!m_model.mainWindowState().showInspector());
    });

    for (auto signal : {&AppStatus::phaseChanged, &AppStatus::renderStaleChanged})
        connect(&m_model.status(), signal, this, &TopBar::showState);
    for (auto signal : {&RecordingLibrary::selectionChanged, &RecordingLibrary::itemsChanged})
        connect(&m_model.recordings(), signal, this, &TopBar::showState);
    connect(&m_model.settingsStore(), &SettingsStore::settingsChanged, this, &TopBar::showState);
    connect(&m_model.mainWindowState(), &MainWindowState::showInspectorChanged, this,
            &TopBar::showState);
    connect(&m_model.editSession().undoManager(), &UndoManager::changed, this, &TopBar::showState);
    showState();
}

bool TopBar::canMoveToTrash(const AppModel& model) {
    const std::optional<SessionItem> item = model.recordings().selectedItem();
    return item && model.canMoveToTrash(*item);
}

bool TopBar::staleMarkShown() const {
    return !m_staleMark->isHidden();
}

void TopBar::showState() {
    using Kind = AppModel::Phase::Kind;
    const Kind phase = m_model.status().phase().kind;
    const std::optional<SessionItem> item = m_model.recordings().selectedItem();
    const bool exported = item && item->hasRender;
    m_recordings->setToolTip(withCombo(
        QStringLiteral("Recordings"),
        QString::fromStdString(
            effectiveCombo(m_model.settingsStore().settings().shortcuts, ShortcutAction::recordings)
                .display())));
    m_trash->setEnabled(canMoveToTrash(m_model));
    m_undo->setEnabled(m_model.editSession().undoManager().canUndo());
    m_redo->setEnabled(m_model.editSession().undoManager().canRedo());
    const bool actionable = m_model.recordings().selected().has_value() && phase == Kind::idle;
    m_share->setEnabled(actionable);
    m_export->setEnabled(actionable);
    m_share->setToolTip(exported ? QStringLiteral("Share the last export")
                                 : QStringLiteral("Export first, then share it"));
    m_staleMark->setVisible(exported && m_model.status().renderStale());
    placeStaleMark();
    const QString sidebar = m_model.mainWindowState().showInspector()
                                ? QStringLiteral("Hide Settings Sidebar")
                                : QStringLiteral("Show Settings Sidebar");
    m_sidebar->setAccessibleName(sidebar);
    m_sidebar->setToolTip(sidebar);
}

void TopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStaleMark();
}

void TopBar::placeStaleMark() {
    layout()->activate();
    const QRect button = m_export->geometry();
    m_staleMark->move(button.x() + button.width() - m_staleMark->width() + 2, button.top() - 2);
    m_staleMark->raise();
}

}  // namespace mirvo::app
