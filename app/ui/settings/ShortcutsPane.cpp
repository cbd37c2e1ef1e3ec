#include "app/ui/settings/ShortcutsPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/model/settings/HotkeyBindings.h"
#include "app/model/settings/SettingsTab.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/MainMenus.h"

namespace mirvo::app {

namespace {

const QString kHint = QStringLiteral(
    "Click a shortcut, then press the keys you want. Backspace alone restores the default; Esc "
    "cancels. Menu shortcuts need a modifier; the two that work anywhere need Ctrl or Super.");

struct FixedKey {
    QString keys;
    const char* description;
};
struct FixedSection {
    const char* title;
    std::vector<FixedKey> rows;
};

QString shown(const KeyCombo& combo) {
    return QString::fromStdString(combo.display());
}

// What these keys do is fixed by the player, the editor and the screenshot editor; the texts are
// the reference, written as this desktop names the keys. The editor's are the menus' own.
const std::vector<FixedSection>& fixedSections() {
    static const std::vector<FixedSection> sections = {
        {"Player",
         {{"Space", "Play / pause"},
          {"\u2190 \u2192", "Step one frame"},
          {"Shift+\u2190 Shift+\u2192", "Skip 5 seconds"},
          {"Two-finger scroll", "Two fingers over the preview: scrub frame by frame"}}},
        {"Editor",
         {{shown(MainMenus::kUndoKeys) + QStringLiteral(" / ") + shown(MainMenus::kRedoKeys),
           "Undo / redo an edit"},
          {shown(MainMenus::kDeleteRecordingKeys), "Delete recording"},
          {shown(MainMenus::tabKeys(1)) + QStringLiteral(" \u2013 ") +
               shown(MainMenus::tabKeys(kAllSettingsTabs.size())),
           "Edit / Camera / Style / Sound / Cards / Canvas tab"},
          {shown(MainMenus::kPreferencesKeys), "Settings window"}}},
        {"Screenshot editor",
         {{"V A L R O H P B S N T C",
           "Select \u00b7 arrow \u00b7 line \u00b7 box \u00b7 ellipse \u00b7 highlighter \u00b7 "
           "pen \u00b7 blur \u00b7 spotlight \u00b7 number \u00b7 text \u00b7 crop"},
          {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
          {"Backspace", "Delete the selected mark"},
          {"Ctrl+C", "Copy image"},
          {"Ctrl+S", "Save image"}}},
    };
    return sections;
}

// Keys as a small cap: monospaced, on a faint rounded plate.
class KeyCap final : public QLabel {
  public:
    KeyCap(const QString& keys, QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("keys"));
        setTextFormat(Qt::PlainText);
        setText(keys);
        QFont mono = theme::pixelFont(font(), 12, QFont::DemiBold);
        mono.setFamilies({QStringLiteral("JetBrains Mono"), mono.family()});
        mono.setStyleHint(QFont::Monospace);
        setFont(mono);
        theme::styleLabel(this, mono, Qt::white);
        setContentsMargins(8, 2, 8, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(plate, theme::white(0.08));
        painter.end();
        QLabel::paintEvent(event);
    }
};

QWidget* commandRow(HotkeyBindings& bindings, ShortcutAction action,
                    const ShortcutRecorder::Services& services) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("row:") + QString::fromUtf8(rawValue(action)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QFont base = row->font();
    line->addWidget(theme::plainLabel(QString::fromUtf8(title(action)),
                                      theme::pixelFont(base, 12, QFont::Normal), Qt::white, row));
    if (isGlobal(action)) {
        QLabel* anywhere = theme::plainLabel(QStringLiteral("works anywhere"),
                                             theme::captionFont(base), theme::tertiaryText(), row);
        anywhere->setObjectName(QStringLiteral("worksAnywhere"));
        line->addWidget(anywhere);
    }
    line->addStretch(1);
    line->addWidget(new ShortcutRecorder(bindings, action, services, row));
    return row;
}

QWidget* fixedRow(const FixedKey& key) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new KeyCap(key.keys, row), 0, Qt::AlignVCenter);
    QLabel* what =
        theme::plainLabel(QString::fromUtf8(key.description),
                          theme::pixelFont(row->font(), 12, QFont::Normal), Qt::white, row);
    what->setObjectName(QStringLiteral("description"));
    what->setWordWrap(true);
    line->addWidget(what, 1);
    return row;
}

}  // namespace

ShortcutsPane::ShortcutsPane(HotkeyBindings& bindings, QWidget* parent,
                             const ShortcutRecorder::Services& services)
    : PaneForm(parent) {
    setObjectName(QStringLiteral("ShortcutsPane"));
    // One reader of the session's keyboard for all the recorders: each would set up its own.
    ShortcutRecorder::Services shared = services;
    if (!shared.readKey) shared.readKey = sessionKeyReader();
    for (const ShortcutGroup& group : shortcutGroups()) {
        PaneSection* section = addSection(QString::fromUtf8(group.title));
        for (const ShortcutAction action : group.actions)
            section->addRow(commandRow(bindings, action, shared));
    }
    QLabel* hint = addSection()->addFootnote(kHint);
    theme::styleLabel(hint, hint->font(), theme::tertiaryText());
    for (const FixedSection& fixed : fixedSections()) {
        PaneSection* section = addSection(QString::fromUtf8(fixed.title));
        for (const FixedKey& key : fixed.rows) section->addRow(fixedRow(key));
    }
}

}  // namespace mirvo::app
