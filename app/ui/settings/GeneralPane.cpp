#include "app/ui/settings/GeneralPane.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/library/RecordingLibrary.h"
#include "app/model/settings/SettingsStore.h"
#include "app/model/system/Permissions.h"
#include "app/model/system/SingleInstance.h"
#include "app/model/system/UpdateChecker.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/DesktopAccessibility.h"
#include "app/ui/main/PermissionsView.h"

namespace mirvo::app {

namespace {

constexpr QSize kStatusSize(18, 18);

struct GrantText {
    const char* name;  // object names: "<name>Row", "<name>Button"
    const char* title;
    const char* detail;
    bool optional;
};

// In display order, the order of the enumeration.
constexpr GrantText kGrants[] = {
    {"screen", kScreenGrantTitle, kScreenGrantDetail, false},
    {"input", kInputGrantTitle, kInputGrantDetail, false},
    {"accessibility", kAccessibilityGrantTitle, kAccessibilityGrantDetail, false},
    {"microphone", "Microphone", "narration — only when 'Mic' is on", true},
    {"camera", "Camera", "the camera bubble — only when 'Camera' is on", true},
};

QString updateNote(bool weekly, const QString& host) {
    if (host.isEmpty())
        // A build that names no host has nowhere to check: say so rather than name nothing.
        return QStringLiteral(
            "This build names no update server, so checking for updates cannot reach one. (The "
            "only network feature is online music search, only when you use it.)");
    if (weekly)
        return QStringLiteral("Once a week at launch, Mirvo fetches one version file from ") +
               host +
               QStringLiteral(
                   " — nothing about you goes with it. (The only other network feature is "
                   "online music search, only when you use it.)");
    return QStringLiteral("Off: checking is manual and fetches one version file from ") + host +
           QStringLiteral(
               ". (The only other network feature is online music search — also only when you "
               "use it.)");
}

}  // namespace

GeneralPane::GeneralPane(SettingsStore& settings, RecordingLibrary& library, UpdateChecker& updates,
                         PermissionMonitor& permissions, Services services, QWidget* parent)
    : PaneForm(parent),
      m_settings(settings),
      m_library(library),
      m_updates(updates),
      m_permissions(permissions),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("GeneralPane"));
    if (!m_services.build) m_services.build = BuildInfo::current();
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_services.enableAccessibility)
        m_services.enableAccessibility = enableDesktopAccessibility;
    if (!m_services.relaunch)
        m_services.relaunch = [] {
            return relaunch(QCoreApplication::applicationFilePath(),
                            {SingleInstance::kRelaunchedArgument}, [] { QApplication::quit(); });
        };
    m_binder = new SettingsBinder(m_settings, this);
    buildPermissions();
    buildUpdates();
    buildStorage();
    connect(&m_permissions, &PermissionMonitor::permissionsChanged, this,
            &GeneralPane::showPermissions);
    connect(&m_library, &RecordingLibrary::itemsChanged, this, &GeneralPane::showStorage);
    showPermissions();
    showStorage();
}

void GeneralPane::buildPermissions() {
    PaneSection* section = addSection(QStringLiteral("Permissions"));
    for (std::size_t i = 0; i < std::size(kGrants); ++i) {
        const GrantText& text = kGrants[i];
        const QString name = QString::fromLatin1(text.name);
        auto* line = new QWidget(section);
        line->setObjectName(name + QStringLiteral("Row"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        Row made{Grant(i), text.optional};
        made.status = new QLabel(line);
        made.status->setObjectName(QStringLiteral("status"));
        made.status->setFixedSize(kStatusSize);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(theme::plainLabel(QString::fromUtf8(text.title),
                                           theme::pixelFont(font(), 13, QFont::Medium), Qt::white,
                                           line));
        texts->addWidget(theme::plainLabel(QString::fromUtf8(text.detail),
                                           theme::captionFont(font()), theme::tertiaryText(),
                                           line));
        made.granted = theme::plainLabel(QStringLiteral("Granted"), theme::captionFont(font()),
                                         theme::secondaryText(), line);
        made.granted->setObjectName(QStringLiteral("granted"));
        made.button = smallButton(QStringLiteral("Grant…"), name + QStringLiteral("Button"), line);
        made.button->setAccessibleName(QStringLiteral("Grant ") + QString::fromUtf8(text.title));
        connect(made.button, &QPushButton::clicked, this,
                [this, grant = made.grant] { this->grant(grant); });
        row->addWidget(made.status);
        row->addLayout(texts, 1);
        row->addWidget(made.granted);
        row->addWidget(made.button);
        section->addRow(line);
        m_rows.push_back(made);
    }
    m_answer =
        theme::plainLabel(QString(), theme::captionFont(font()), theme::secondaryText(), section);
    m_answer->setObjectName(QStringLiteral("permissionAnswer"));
    m_answer->setWordWrap(true);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->addRow(m_answer);
    m_answer->hide();

    QPushButton* relaunchButton =
        smallButton(QStringLiteral("Relaunch Mirvo"), QStringLiteral("relaunchButton"), section);
    noteRow(*section,
            QStringLiteral("Screen capture needs an X11 (Xorg) session; after changing sessions "
                           "or groups, relaunch Mirvo."),
            relaunchButton);
    connect(relaunchButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> failed = m_services.relaunch())
            say(QStringLiteral("Could not relaunch Mirvo: ") + *failed);
    });
}

void GeneralPane::buildUpdates() {
    PaneSection* section = addSection(QStringLiteral("Updates"));
    QLabel* version =
        theme::plainLabel(m_updates.appVersion(), theme::pixelFont(font(), 12, QFont::Normal),
                          theme::secondaryText(), section);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->addRow(QStringLiteral("Version"), version);
    ToggleSwitch* weekly = m_binder->toggle(QStringLiteral("Check for updates weekly"),
                                            &AppSettings::autoCheckUpdates, section);
    weekly->setObjectName(QStringLiteral("autoCheckUpdates"));
    section->addRow(QStringLiteral("Check for updates weekly"), weekly);

    auto* check = new QPushButton(QStringLiteral("Check for Updates…"), section);
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setCursor(Qt::PointingHandCursor);
    check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(check, &QPushButton::clicked, this, [this] { m_updates.checkForUpdates(false); });
    QLabel* note = noteRow(*section, {}, check);
    note->setObjectName(QStringLiteral("updateNote"));
    m_binder->follow([note, host = m_services.build->webHost](const AppSettings& s) {
        note->setText(updateNote(s.autoCheckUpdates, host));
    });
}

void GeneralPane::buildStorage() {
    PaneSection* section = addSection(QStringLiteral("Storage"));
    m_recordings = theme::plainLabel(QString(), theme::pixelFont(font(), 12, QFont::Normal),
                                     theme::secondaryText(), section);
    m_recordings->setObjectName(QStringLiteral("recordingsCount"));
    m_recordings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->addRow(QStringLiteral("Recordings"), m_recordings);
    QPushButton* open =
        smallButton(QStringLiteral("Open Folder"), QStringLiteral("openFolder"), section);
    connect(open, &QPushButton::clicked, this, [this] {
        m_services.openUrl(
            QUrl::fromLocalFile(QString::fromStdString(m_library.sessionsFolder().string())));
    });
    noteRow(*section,
            QStringLiteral("Each recording is a plain folder — delete it here or in your file "
                           "manager and it's gone."),
            open);
}

QLabel* GeneralPane::noteRow(PaneSection& section, const QString& text, QPushButton* button) {
    auto* line = new QWidget(&section);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The look of the form's other footnotes.
    QLabel* note =
        theme::plainLabel(text, theme::captionFont(font()), theme::secondaryText(), line);
    note->setObjectName(QStringLiteral("footnote"));
    note->setWordWrap(true);
    button->setParent(line);
    row->addWidget(note, 1);
    row->addWidget(button, 0, Qt::AlignVCenter);
    section.addRow(line);
    return note;
}

bool GeneralPane::isGranted(const Permissions& p, Grant grant) {
    switch (grant) {
        case Grant::screen:
            return p.screen;
        case Grant::input:
            return p.input;
        case Grant::accessibility:
            return p.accessibility;
        case Grant::microphone:
            return p.microphone;
        case Grant::camera:
            return p.camera;
    }
    return false;
}

void GeneralPane::showPermissions() {
    const Permissions& p = m_permissions.permissions();
    for (Row& row : m_rows) {
        const bool granted = isGranted(p, row.grant);
        const QColor tint = granted        ? theme::doneGreen()
                            : row.optional ? theme::secondaryText()
                                           : theme::attentionOrange();
        row.status->setPixmap(IconSet::pixmap(
            granted ? IconSet::Symbol::checkmarkCircleFill : IconSet::Symbol::circleDashed,
            kStatusSize, devicePixelRatioF(), tint));
        row.status->setAccessibleName(granted ? QStringLiteral("Granted")
                                              : QStringLiteral("Missing"));
        // A grant cannot be taken back from here: a granted row has no button.
        row.granted->setVisible(granted);
        row.button->setVisible(!granted);
    }
    // What to do about a grant that is there now has nothing left to say.
    if (m_answerAbout && isGranted(p, *m_answerAbout)) say({});
}

void GeneralPane::showStorage() {
    m_recordings->setText(QString::number(m_library.items().size()) + QStringLiteral(" in ") +
                          shownFolder(m_library.sessionsFolder()));
}

void GeneralPane::grant(Grant grant) {
    PermissionMonitor& monitor = m_permissions;
    switch (grant) {
        case Grant::screen:
            // Nothing grants screen capture but an X11 session: say how to get one.
            say(m_permissions.hint().value_or(PermissionMonitor::kWaylandHint), grant);
            return;
        case Grant::input:
            monitor.requestInputPermission();
            say(m_permissions.hint().value_or(PermissionMonitor::kInputHint), grant);
            return;
        case Grant::accessibility:
            // The poll turns the row green once the session's switch is on.
            if (const std::optional<QString> failed = m_services.enableAccessibility())
                say(QStringLiteral("Could not switch accessibility on: ") + *failed, grant);
            else
                say(QStringLiteral("Accessibility is switched on. Apps that were already open "
                                   "may need a restart before Mirvo can see their controls."),
                    grant);
            return;
        case Grant::microphone:
            // The request looks again later; until a microphone shows up this is what to do.
            monitor.requestMicrophonePermission();
            say(PermissionMonitor::kMicrophoneHint, grant);
            return;
        case Grant::camera:
            monitor.requestCameraPermission();
            say(PermissionMonitor::kCameraHint, grant);
            return;
    }
}

void GeneralPane::say(const QString& text, std::optional<Grant> about) {
    m_answerAbout = text.isEmpty() ? std::nullopt : about;
    m_answer->setText(text);
    m_answer->setVisible(!text.isEmpty());
}

}  // namespace mirvo::app
