#include "app/model/capture/SystemDesktopIcons.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>

#include "app/model/settings/UserDefaults.h"
#include "app/model/system/ProgramRun.h"

namespace mirvo::app {

// One desktop's switch: the program that draws its icons, how its setting is read and written,
// and the values that hide and (when nothing was kept) show them.
struct SystemDesktopIcons::Backend {
    const char* name;
    QStringList desktops;  // lower-case XDG_CURRENT_DESKTOP entries
    QString process;       // its "comm" name
    QStringList read;
    // The setting from the read tool's exit; none when it does not tell.
    std::optional<QString> (*parse)(const ProgramExit& exit);
    QString hiddenValue, shownValue;
    QStringList (*writing)(const QString& value);
};

namespace {

const QString kDing = QStringLiteral("ding@rastersoft.com");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");
const QString kXfceStyle = QStringLiteral("/desktop-icons/style");

std::optional<QString> printedValue(const ProgramExit& exit) {
    if (exit.code != 0) return std::nullopt;
    return QString::fromUtf8(exit.output).trimmed();
}

// "gnome-extensions info" says "Enabled: Yes" from GNOME 44 on, "State: ENABLED" before.
std::optional<QString> extensionState(const ProgramExit& exit) {
    if (exit.code != 0) return std::nullopt;
    std::optional<QString> state;
    for (const QString& raw : QString::fromUtf8(exit.output).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Enabled:")))
            return line.mid(8).trimmed() == QLatin1String("Yes") ? QStringLiteral("enabled")
                                                                 : QStringLiteral("disabled");
        if (line.startsWith(QLatin1String("State:")))
            state = line.mid(6).trimmed() == QLatin1String("ENABLED") ? QStringLiteral("enabled")
                                                                      : QStringLiteral("disabled");
    }
    return state;
}

// An unset style reads as a failure of the tool; the empty value stands for it, so that showing
// unsets it again.
std::optional<QString> xfceStyle(const ProgramExit& exit) {
    return exit.code == 0 ? QString::fromUtf8(exit.output).trimmed() : QString();
}

const std::array<SystemDesktopIcons::Backend, 4>& backends() {
    static const std::array<SystemDesktopIcons::Backend, 4> all{{
        {"gnome",
         {QStringLiteral("gnome")},
         QStringLiteral("gnome-shell"),
         {QStringLiteral("gnome-extensions"), QStringLiteral("info"), kDing},
         extensionState,
         QStringLiteral("disabled"),
         QStringLiteral("enabled"),
         [](const QString& value) -> QStringList {
             return {QStringLiteral("gnome-extensions"),
                     value == QLatin1String("enabled") ? QStringLiteral("enable")
                                                       : QStringLiteral("disable"),
                     kDing};
         }},
        {"nemo",
         {QStringLiteral("x-cinnamon"), QStringLiteral("cinnamon")},
         QStringLiteral("nemo-desktop"),
         {QStringLiteral("gsettings"), QStringLiteral("get"), QStringLiteral("org.nemo.desktop"),
          QStringLiteral("desktop-layout")},
         printedValue,
         QStringLiteral("'false::false'"),
         QStringLiteral("'true::false'"),
         [](const QString& value) -> QStringList {
             return {QStringLiteral("gsettings"), QStringLiteral("set"),
                     QStringLiteral("org.nemo.desktop"), QStringLiteral("desktop-layout"), value};
         }},
        {"caja",
         {QStringLiteral("mate")},
         QStringLiteral("caja"),
         {QStringLiteral("gsettings"), QStringLiteral("get"), QStringLiteral("org.mate.background"),
          QStringLiteral("show-desktop-icons")},
         printedValue,
         QStringLiteral("false"),
         QStringLiteral("true"),
         [](const QString& value) -> QStringList {
             return {QStringLiteral("gsettings"), QStringLiteral("set"),
                     QStringLiteral("org.mate.background"), QStringLiteral("show-desktop-icons"),
                     value};
         }},
        {"xfdesktop",
         {QStringLiteral("xfce")},
         QStringLiteral("xfdesktop"),
         {QStringLiteral("xfconf-query"), QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"),
          kXfceStyle},
         xfceStyle,
         QStringLiteral("0"),
         QStringLiteral("2"),
         [](const QString& value) -> QStringList {
             QStringList argv{QStringLiteral("xfconf-query"), QStringLiteral("-c"), kXfceChannel,
                              QStringLiteral("-p"), kXfceStyle};
             if (value.isEmpty()) return argv << QStringLiteral("-r");
             return argv << QStringLiteral("-n") << QStringLiteral("-t") << QStringLiteral("int")
                         << QStringLiteral("-s") << value;
         }},
    }};
    return all;
}

QString storeKey(const SystemDesktopIcons::Backend& backend) {
    return QStringLiteral("desktopIcons/") + QLatin1String(backend.name);
}

}  // namespace

SystemDesktopIcons::SystemDesktopIcons() : SystemDesktopIcons(Options{}) {}

SystemDesktopIcons::SystemDesktopIcons(Options options, std::unique_ptr<UserDefaults> store)
    : m_options(std::move(options)),
      m_store(store ? std::move(store) : std::make_unique<UserDefaults>()) {}

SystemDesktopIcons::~SystemDesktopIcons() = default;

bool SystemDesktopIcons::available() const {
    // A desktop program may start after this one did (or stop): looked for afresh each time.
    m_backend.reset();
    return backend() != nullptr;
}

bool SystemDesktopIcons::hidden() const {
    const Backend* chosen = backend();
    if (!chosen) return false;
    const auto current = value(*chosen);
    return current && *current == chosen->hiddenValue;
}

void SystemDesktopIcons::setHidden(bool hide) {
    const Backend* chosen = backend();
    if (!chosen) return;
    const auto current = value(*chosen);
    if (!current || (*current == chosen->hiddenValue) == hide) return;
    const QString key = storeKey(*chosen);
    if (hide) {
        // Kept before the change, so that a crash between the two still finds it.
        m_store->setString(key, *current);
        if (!write(*chosen, chosen->hiddenValue)) m_store->remove(key);
        return;
    }
    QString shown = m_store->stringValue(key).value_or(chosen->shownValue);
    if (shown == chosen->hiddenValue) shown = chosen->shownValue;
    if (write(*chosen, shown)) m_store->remove(key);
}

const SystemDesktopIcons::Backend* SystemDesktopIcons::backend() const {
    if (m_backend) return *m_backend;
    m_backend = nullptr;
    for (const QString& desktop : m_options.currentDesktop.toLower().split(QLatin1Char(':'))) {
        for (const Backend& candidate : backends()) {
            if (!candidate.desktops.contains(desktop)) continue;
            // A desktop whose drawing program is missing, or whose tool cannot read the setting
            // (no such extension or schema), has nothing to switch.
            if (runs(candidate.process) && value(candidate)) {
                m_backend = &candidate;
                return &candidate;
            }
        }
    }
    return nullptr;
}

std::optional<QString> SystemDesktopIcons::value(const Backend& backend) const {
    const auto exit = runProgram(backend.read, m_options.timeout);
    if (!exit) return std::nullopt;
    return backend.parse(*exit);
}

bool SystemDesktopIcons::write(const Backend& backend, const QString& value) const {
    const auto exit = runProgram(backend.writing(value), m_options.timeout);
    return exit && exit->code == 0;
}

bool SystemDesktopIcons::runs(const QString& process) const {
    const QDir folder(m_options.processes);
    const uint user = uint(::getuid());
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numbered = false;
        entry.toLongLong(&numbered);
        if (!numbered) continue;
        // Another user's desktop is not the one this session shows.
        const QString path = folder.filePath(entry);
        if (QFileInfo(path).ownerId() != user) continue;
        QFile comm(path + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(comm.readAll()).trimmed() == process)
            return true;
    }
    return false;
}

}  // namespace mirvo::app
