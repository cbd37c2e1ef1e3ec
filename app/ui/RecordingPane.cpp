#include "app/ui/RecordingPane.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/CaptureDeviceList.h"
#include "app/model/ShortcutAction.h"

namespace mirvo::app {

namespace {

// The countdown lengths offered, (label, seconds), in menu order.
const std::pair<const char*, std::int64_t> kCountdowns[] = {
    {"Off", 0}, {"3 seconds", 3}, {"5 seconds", 5}, {"10 seconds", 10}};

}  // namespace

RecordingPane::RecordingPane(AppModel& model, Services services, QWidget* parent)
    : PaneForm(parent), m_model(model), m_services(std::move(services)) {
    setObjectName(QStringLiteral("RecordingPane"));
    if (!m_services.devices) m_services.devices = platform::systemDeviceSource;
    m_binder = new SettingsBinder(m_model, this);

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

    // One label column across both sections, so that the pop-ups line up.
    QWidget* labels[] = {recording->form()->labelForField(countdown),
                         devices->form()->labelForField(m_microphone.combo),
                         devices->form()->labelForField(m_camera.combo)};
    int widest = 0;
    for (QWidget* label : labels) widest = std::max(widest, label->sizeHint().width());
    for (QWidget* label : labels) label->setMinimumWidth(widest);
}

RecordingPane::~RecordingPane() = default;

void RecordingPane::showEvent(QShowEvent* event) {
    PaneForm::showEvent(event);
    if (m_devices) return;  // its watch has kept it current since
    m_devices = new CaptureDeviceList(m_services.devices(), this);
    connect(m_devices, &CaptureDeviceList::devicesChanged, this,
            [this] { fillDevices(m_model.settings()); });
    m_devices->refresh();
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
