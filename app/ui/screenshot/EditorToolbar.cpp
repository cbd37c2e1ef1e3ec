#include "app/ui/screenshot/EditorToolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/screenshot/ShotEditor.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/screenshot/StylePopover.h"

namespace mirvo::app {

namespace {

using Symbol = IconSet::Symbol;

Symbol toolSymbol(const EditorTool& tool) {
    switch (tool.mode) {
        case EditorTool::Mode::select:
            return Symbol::cursorarrow;
        case EditorTool::Mode::crop:
            return Symbol::crop;
        case EditorTool::Mode::draw:
            break;
    }
    constexpr std::array<Symbol, 10> byKind = {
        Symbol::arrowUpRight,  Symbol::lineDiagonal, Symbol::rectangle, Symbol::circle,
        Symbol::highlighter,   Symbol::pencilTip,    Symbol::eyeSlash,  Symbol::flashlightOnFill,
        Symbol::oneCircleFill, Symbol::textformat};
    return byKind[std::size_t(tool.kind)];
}

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

QWidget* stripDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 16);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(theme::white(0.18))));
    return line;
}

// The style button's face: the colour for new marks, a bar as thick as their weight, a chevron.
class StyleButton final : public QAbstractButton {
  public:
    StyleButton(ShotEditor& editor, QWidget* parent) : QAbstractButton(parent), m_editor(editor) {
        setObjectName(QStringLiteral("styleButton"));
        setAccessibleName(QStringLiteral("Colour and thickness"));
        setFixedSize(2 * 8 + 14 + 5 + 16 + 5 + 9, 26);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::white(isDown() ? 0.12 : 0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        double x = 8;
        const double mid = height() / 2.0;
        painter.setBrush(QColor(m_editor.state().colorHex));
        painter.drawEllipse(QRectF(x, mid - 7, 14, 14));
        painter.setPen(QPen(theme::white(0.35), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(x + 0.5, mid - 6.5, 13, 13));
        x += 14 + 5;
        const double bar = 2 * m_editor.state().strokeWidth + 1.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::white(0.8));
        painter.drawRoundedRect(QRectF(x, mid - bar / 2, 16, bar), bar / 2, bar / 2);
        x += 16 + 5;
        painter.drawPixmap(QRectF(x, mid - 4.5, 9, 9).toRect(),
                           IconSet::pixmap(Symbol::chevronDown, QSize(9, 9), devicePixelRatioF(),
                                           theme::secondaryText()));
    }

  private:
    ShotEditor& m_editor;
};

// The handle the finished picture is dragged out by.
class DragHandle final : public QWidget {
  public:
    explicit DragHandle(EditorToolbar& bar) : QWidget(&bar), m_bar(bar) {
        setObjectName(QStringLiteral("dragHandle"));
        setAccessibleName(QStringLiteral("Drag"));
        setToolTip(QStringLiteral("Drag the finished picture into another app"));
        setFixedSize(26, 22);
        setCursor(Qt::OpenHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::white(0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.drawPixmap(QRect((width() - 14) / 2, (height() - 14) / 2, 14, 14),
                           IconSet::pixmap(Symbol::handDraw, QSize(14, 14), devicePixelRatioF(),
                                           theme::white(0.85)));
    }
    void mousePressEvent(QMouseEvent* event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - m_press).manhattanLength() <
            QApplication::startDragDistance())
            return;
        emit m_bar.dragRequested();
    }

  private:
    EditorToolbar& m_bar;
    QPoint m_press;
};

QPushButton* symbolButton(Symbol symbol, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(IconSet::icon(symbol, Qt::white));
    button->setIconSize(QSize(15, 15));
    button->setObjectName(name);
    button->setAccessibleName(tip.section(QStringLiteral("  "), 0, 0));
    button->setToolTip(tip);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* textButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

EditorToolbar::EditorToolbar(ShotEditor& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(makeToolStrip());

    auto* styleButton = new StyleButton(editor, this);
    m_styleButton = styleButton;
    row->addWidget(styleButton);
    m_popover = new StylePopover(editor, this);
    connect(styleButton, &QAbstractButton::clicked, this, &EditorToolbar::toggleStyle);
    connect(m_popover, &StylePopover::closed, styleButton, qOverload<>(&QWidget::update));

    auto* history = new QHBoxLayout;
    history->setSpacing(2);
    m_undo = symbolButton(Symbol::arrowUturnBackward, QStringLiteral("undo"),
                          QStringLiteral("Undo  Ctrl+Z"), this);
    m_redo = symbolButton(Symbol::arrowUturnForward, QStringLiteral("redo"),
                          QStringLiteral("Redo  Ctrl+Shift+Z"), this);
    history->addWidget(m_undo);
    history->addWidget(m_redo);
    row->addLayout(history);
    m_delete = symbolButton(Symbol::trash, QStringLiteral("delete"),
                            QStringLiteral("Delete the selected mark  Backspace"), this);
    row->addWidget(m_delete);
    m_uncrop = textButton(QStringLiteral("Uncrop"), QStringLiteral("uncrop"), this);
    m_uncrop->setToolTip(QStringLiteral("Show the whole capture again"));
    row->addWidget(m_uncrop);
    row->addStretch(1);

    m_note = theme::plainLabel(QString(), theme::captionFont(font()), theme::secondaryText(), this);
    m_note->setObjectName(QStringLiteral("note"));
    row->addWidget(m_note);
    row->addWidget(new DragHandle(*this));
    auto* share = new QToolButton(this);
    share->setObjectName(QStringLiteral("share"));
    share->setAccessibleName(QStringLiteral("Share"));
    share->setToolTip(QStringLiteral("Share"));
    share->setIcon(IconSet::icon(Symbol::squareAndArrowUp, Qt::white));
    share->setIconSize(QSize(15, 15));
    share->setAutoRaise(true);
    share->setFocusPolicy(Qt::NoFocus);
    row->addWidget(share);
    auto* copy = textButton(QStringLiteral("Copy"), QStringLiteral("copy"), this);
    row->addWidget(copy);
    auto* save = textButton(QStringLiteral("Save…"), QStringLiteral("save"), this);
    // The prominent button: the accent fill.
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                       " border-radius: 6px; padding: 4px 12px; }"
                                       " QPushButton:pressed { background: %2; }")
                            .arg(theme::accentA().name(), theme::accentA().darker(120).name()));
    row->addWidget(save);

    connect(m_undo, &QPushButton::clicked, &editor, &ShotEditor::undo);
    connect(m_redo, &QPushButton::clicked, &editor, &ShotEditor::redo);
    connect(m_delete, &QPushButton::clicked, &editor, &ShotEditor::deleteSelection);
    connect(m_uncrop, &QPushButton::clicked, &editor, &ShotEditor::uncrop);
    connect(share, &QToolButton::clicked, this, [this, share] { emit shareRequested(share); });
    connect(copy, &QPushButton::clicked, this, &EditorToolbar::copyRequested);
    connect(save, &QPushButton::clicked, this, &EditorToolbar::saveRequested);
    connect(&editor, &ShotEditor::changed, this, &EditorToolbar::refresh);
    refresh();
}

QWidget* EditorToolbar::makeToolStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("toolStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    QColor chosen = theme::accentA();
    chosen.setAlphaF(0.35f);
    strip->setStyleSheet(
        QStringLiteral("#toolStrip { background: %1; border-radius: 8px; }"
                       " QToolButton { border: none; border-radius: 6px; background: transparent; }"
                       " QToolButton:checked { background: %2; }"
                       " QToolButton:hover:!checked { background: %3; }")
            .arg(rgba(theme::white(0.06)), rgba(chosen), rgba(theme::white(0.05))));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    const auto& tools = EditorTool::allCases();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const EditorTool tool = tools[i];
        auto* button = new QToolButton(strip);
        button->setObjectName(QStringLiteral("tool-") + tool.id());
        button->setAccessibleName(tool.help().section(QStringLiteral("  "), 0, 0));
        button->setToolTip(tool.help());
        button->setIcon(IconSet::icon(toolSymbol(tool), Qt::white));
        button->setIconSize(QSize(15, 15));
        button->setFixedSize(30, 26);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, tool] { m_editor.selectTool(tool); });
        m_tools[i] = button;
        row->addWidget(button);
        if (tool.mode == EditorTool::Mode::select ||
            (tool.mode == EditorTool::Mode::draw && tool.kind == Annotation::Kind::text))
            row->addWidget(stripDivider(strip));
    }
    return strip;
}

void EditorToolbar::toggleStyle() {
    if (m_popover->isVisible())
        m_popover->hide();
    else
        m_popover->popUpUnder(*m_styleButton);
    m_styleButton->update();
}

bool EditorToolbar::styleShown() const {
    return m_popover->isVisible();
}

void EditorToolbar::refresh() {
    const ShotEditorState& state = m_editor.state();
    const auto& tools = EditorTool::allCases();
    for (std::size_t i = 0; i < tools.size(); ++i) m_tools[i]->setChecked(tools[i] == state.tool);
    m_styleButton->setToolTip(state.selectedID
                                  ? QStringLiteral("Colour and thickness of the selected mark")
                                  : QStringLiteral("Colour and thickness for new marks"));
    m_styleButton->update();
    m_undo->setEnabled(!state.undoStack.empty());
    m_redo->setEnabled(!state.redoStack.empty());
    m_delete->setEnabled(m_editor.selectedMark() != nullptr);
    m_uncrop->setVisible(state.doc.crop.has_value());
    m_note->setText(state.savedNote.value_or(QString()));
    m_note->setVisible(state.savedNote.has_value());
}

}  // namespace mirvo::app
