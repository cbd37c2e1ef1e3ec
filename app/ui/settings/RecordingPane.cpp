#include "app/ui/settings/RecordingPane.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/model/capture/CaptureTools.h"
#include "app/model/capture/FocusShortcuts.h"
#include "app/model/recording/CaptureDeviceList.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// The countdown lengths offered, (label, seconds), in menu order.
const std::pair<const char*, std::int64_t> kCountdowns[] = {
    {"Off", 0}, {"3 seconds", 3}, {"5 seconds", 5}, {"10 seconds", 10}};

constexpr QSize kHookSymbolSize(16, 16);

}  // namespace

RecordingPane::RecordingPane(SettingsStore& settings, CaptureTools& captureTools, Services services,
                             QWidget* parent)
    : PaneForm(parent),
      m_settings(settings),
      m_captureTools(captureTools),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("RecordingPane"));
    if (!m_services.devices) m_services.devices = platform::systemDeviceSource;
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    m_binder = new SettingsBinder(m_settings, this);

    PaneSection* recording = addSection(QStringLiteral("Recording"));
    auto* countdown = new QComboBox(recording);
    countdown->setObjectName(QStringLiteral("countdown"));
    for (const auto& [label, seconds] : kCountdowns)
        countdown->addItem(QString::fromLatin1(label), qint64(seconds));
    recording->addRow(QStringLiteral("Countdown"), countdown);
    m_binder->follow([countdown](const AppSettings& s) {
        const QSignalBlocker block(countdown);
        // A length none of the choices has selects no row.
        countdown->setCurrentIndex(countdown->findData(qint64(s.countdownSeconds)));
    });
    connect(countdown, &QComboBox::activated, this, [this, countdown](int index) {
        const std::int64_t seconds = countdown->itemData(index).toLongLong();
        m_binder->write([seconds](AppSettings& s) { s.countdownSeconds = seconds; });
    });
    QLabel* note = recording->addFootnote({});
    note->setObjectName(QStringLiteral("countdownNote"));
    m_binder->follow([note](const AppSettings& s) {
        // The combination the hot key really grabs, which follows a rebinding.
        const KeyCombo keys = hotkeyCombo(s.shortcuts, ShortcutAction::toggleRecording);
        note->setText(QStringLiteral("Time to get your hands in place after you press record. ") +
                      QString::fromStdString(keys.display()) +
                      QStringLiteral(" or the panel's button cancels."));
    });
    const QString muteLabel = QStringLiteral("Mute notifications while recording");
    ToggleSwitch* mute = m_binder->toggle(muteLabel, &AppSettings::muteNotifications, recording);
    mute->setObjectName(QStringLiteral("muteNotifications"));
    recording->addRow(muteLabel, mute);
    buildFocusSetup(*recording);

    PaneSection* devices = addSection(QStringLiteral("Devices"));
    m_microphone = {nullptr, &AppSettings::microphoneID, QStringLiteral("Unplugged microphone")};
    m_camera = {nullptr, &AppSettings::cameraID, QStringLiteral("Unplugged camera")};
    devicePicker(m_microphone, QStringLiteral("Microphone"), *devices)
        ->setObjectName(QStringLiteral("microphone"));
    devicePicker(m_camera, QStringLiteral("Camera"), *devices)
        ->setObjectName(QStringLiteral("camera"));
    devices->addFootnote(
        QStringLiteral("Used for narration and the camera bubble when those are on. A chosen "
                       "device that is unplugged at record time falls back to the system "
                       "default."));
    m_binder->follow([this](const AppSettings& s) { fillDevices(s); });

    // One label column across both sections, so that the pop-ups and fields line up.
    QWidget* labels[] = {recording->form()->labelForField(countdown),
                         recording->form()->labelForField(mute),
                         recording->form()->labelForField(m_focusRows[0]),
                         recording->form()->labelForField(m_focusRows[1]),
                         devices->form()->labelForField(m_microphone.combo),
                         devices->form()->labelForField(m_camera.combo)};
    int widest = 0;
    for (QWidget* label : labels) widest = std::max(widest, label->sizeHint().width());
    for (QWidget* label : labels) label->setMinimumWidth(widest);
}

RecordingPane::~RecordingPane() = default;

void RecordingPane::showEvent(QShowEvent* event) {
    PaneForm::showEvent(event);
    // Nothing tells us when the user adds a hook: look again each time the block comes into view.
    if (m_settings.settings().muteNotifications) scanHooks();
    if (m_devices) return;  // its watch has kept it current since
    m_devices = new CaptureDeviceList(m_services.devices(), this);
    connect(m_devices, &CaptureDeviceList::devicesChanged, this,
            [this] { fillDevices(m_settings.settings()); });
    m_devices->refresh();
}

void RecordingPane::buildFocusSetup(PaneSection& section) {
    struct Field {
        const char* label;
        const char* name;
        std::string AppSettings::*field;
    };
    const Field fields[] = {
        {"Hook that turns Do Not Disturb on", "focusOn", &AppSettings::focusOnShortcut},
        {"Hook that turns Do Not Disturb off", "focusOff", &AppSettings::focusOffShortcut}};
    for (const Field& f : fields) {
        QLineEdit* edit = m_binder->text(f.field, {}, &section);
        edit->setObjectName(QString::fromLatin1(f.name));
        section.addRow(QString::fromLatin1(f.label), edit);
        m_focusRows.push_back(edit);
    }

    auto* status = new QWidget(&section);
    status->setObjectName(QStringLiteral("focusStatus"));
    auto* column = new QVBoxLayout(status);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_hookSymbol = new QLabel(status);
    m_hookSymbol->setObjectName(QStringLiteral("hookSymbol"));
    m_hookSymbol->setFixedSize(kHookSymbolSize);
    m_hookNote = theme::plainLabel({}, theme::captionFont(font()), theme::secondaryText(), status);
    m_hookNote->setObjectName(QStringLiteral("hookNote"));
    m_hookNote->setWordWrap(true);
    // Room for the two lines of the instruction either way: a row that shrank with the shorter
    // "found" note kept its old height for its width in the form and squeezed the buttons.
    m_hookNote->setMinimumHeight(2 * m_hookNote->fontMetrics().lineSpacing());
    m_hookNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hookNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(m_hookSymbol, 0, Qt::AlignTop);
    line->addWidget(m_hookNote, 1);
    column->addLayout(line);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* install = smallButton(QStringLiteral("Install Default Hooks"),
                                       QStringLiteral("installHooks"), status);
    QPushButton* open =
        smallButton(QStringLiteral("Open Hooks Folder"), QStringLiteral("openHooks"), status);
    QPushButton* check = smallButton(QStringLiteral("Check"), QStringLiteral("checkHooks"), status);
    for (QPushButton* button : {install, open, check}) buttons->addWidget(button);
    column->addLayout(buttons);
    section.addRow(status);
    m_focusRows.push_back(status);

    connect(install, &QPushButton::clicked, this, [this] {
        const AppSettings& s = m_settings.settings();
        m_captureTools.focusShortcuts().installDefaults(s.focusOnShortcut, s.focusOffShortcut);
        scanHooks();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        const std::filesystem::path folder = m_captureTools.focusShortcuts().folder();
        if (folder.empty()) return;
        // A file manager cannot show a folder that is not there yet.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        m_services.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
    connect(check, &QPushButton::clicked, this, &RecordingPane::scanHooks);

    m_binder->follow([this, form = section.form()](const AppSettings& s) {
        for (QWidget* row : m_focusRows) form->setRowVisible(row, s.muteNotifications);
        // Coming into view lists the folder afresh; a typed name is checked against the last
        // listing.
        const bool appeared = s.muteNotifications && !m_muting;
        m_muting = s.muteNotifications;
        if (appeared && isVisible())
            scanHooks();
        else
            showHooks(s);
    });
}

void RecordingPane::scanHooks() {
    m_hooks = m_captureTools.focusShortcuts().installed();
    showHooks(m_settings.settings());
}

void RecordingPane::showHooks(const AppSettings& s) {
    // Exactly as stored: a stray space or another case is another name.
    const bool found = m_hooks.count(s.focusOnShortcut) && m_hooks.count(s.focusOffShortcut);
    m_hookSymbol->setPixmap(IconSet::pixmap(
        found ? IconSet::Symbol::checkmarkCircleFill : IconSet::Symbol::circleDashed,
        kHookSymbolSize, devicePixelRatioF(),
        found ? theme::doneGreen() : theme::attentionOrange()));
    m_hookSymbol->setAccessibleName(found ? QStringLiteral("Found") : QStringLiteral("Not found"));
    if (found) {
        m_hookNote->setText(QStringLiteral(
            "Both hooks found. Recording turns Do Not Disturb on; stopping turns it off."));
        return;
    }
    m_hookNote->setText(
        QStringLiteral("Put two executable programs in ") +
        shownFolder(m_captureTools.focusShortcuts().folder()) + QStringLiteral(", named \u201C") +
        QString::fromStdString(s.focusOnShortcut) + QStringLiteral("\u201D and \u201C") +
        QString::fromStdString(s.focusOffShortcut) +
        QStringLiteral("\u201D: the first turns Do Not Disturb on, the second turns it off."));
}

QComboBox* RecordingPane::devicePicker(DevicePicker& picker, const QString& label,
                                       PaneSection& section) {
    picker.combo = new QComboBox(&section);
    section.addRow(label, picker.combo);
    connect(picker.combo, &QComboBox::activated, this, [this, &picker](int index) {
        const std::string id = picker.combo->itemData(index).toString().toStdString();
        m_binder->write([&picker, &id](AppSettings& s) { s.*picker.field = id; });
    });
    return picker.combo;
}

void RecordingPane::fillDevices(const AppSettings& settings) {
    static const std::vector<platform::CaptureDevice> none;
    fill(m_microphone, m_devices ? m_devices->microphones() : none, settings);
    fill(m_camera, m_devices ? m_devices->cameras() : none, settings);
}

void RecordingPane::fill(DevicePicker& picker, const std::vector<platform::CaptureDevice>& devices,
                         const AppSettings& settings) {
    const QString stored = QString::fromStdString(settings.*picker.field);
    std::vector<std::pair<QString, QString>> rows = {{QStringLiteral("System default"), {}}};
    bool present = false;
    for (const platform::CaptureDevice& device : devices) {
        rows.emplace_back(QString::fromStdString(device.localizedName),
                          QString::fromStdString(device.uniqueID));
        present = present || rows.back().second == stored;
    }
    // The stored choice stays chosen and in sight until it is plugged in again.
    if (!stored.isEmpty() && !present) rows.emplace_back(picker.unplugged, stored);

    QComboBox& combo = *picker.combo;
    const QSignalBlocker block(&combo);
    // Rebuilt only when the rows change: a change of another setting leaves an open list alone.
    bool same = combo.count() == int(rows.size());
    for (int i = 0; same && i < combo.count(); ++i)
        same = combo.itemText(i) == rows[i].first && combo.itemData(i).toString() == rows[i].second;
    if (!same) {
        combo.clear();
        for (const auto& [name, id] : rows) {
            combo.addItem(name, id);
            // Two devices of one name are told apart by their ids.
            if (!id.isEmpty()) combo.setItemData(combo.count() - 1, id, Qt::ToolTipRole);
        }
    }
    combo.setCurrentIndex(combo.findData(stored));
}

}  // namespace mirvo::app
