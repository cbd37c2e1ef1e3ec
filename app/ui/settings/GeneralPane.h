#pragma once
// The General tab of the settings window: the five grants recording depends on, each with what
// the user can do while it is missing; the version and the update check; where the recordings
// are kept. Linux asks no one for a grant, so "Grant…" looks again and says in words what to do.
// It keeps no state of its own beyond that answer. GUI thread only.
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/system/BuildInfo.h"
#include "app/ui/kit/PaneForm.h"

class QLabel;
class QPushButton;

namespace mirvo::app {

class PermissionMonitor;
class RecordingLibrary;
class SettingsStore;
class UpdateChecker;
struct Permissions;

class GeneralPane final : public PaneForm {
    Q_OBJECT

  public:
    // Each returns why it failed, none when it worked.
    using Attempt = std::function<std::optional<QString>()>;
    struct Services {
        // The build whose web host the update notes name, the one the update check contacts;
        // none: this build.
        std::optional<BuildInfo> build;
        // Opens a folder; none: the desktop's file manager.
        std::function<void(const QUrl&)> openUrl;
        // Switches the session's accessibility on; none: through the accessibility bus.
        Attempt enableAccessibility;
        // Starts a new Mirvo and quits this one; none: this executable, relaunched.
        Attempt relaunch;
    };

    GeneralPane(SettingsStore& settings, RecordingLibrary& library, UpdateChecker& updates,
                PermissionMonitor& permissions, Services services = {}, QWidget* parent = nullptr);

  private:
    enum class Grant { screen, input, accessibility, microphone, camera };
    struct Row {
        Grant grant;
        bool optional = false;
        QLabel* status = nullptr;
        QLabel* granted = nullptr;
        QPushButton* button = nullptr;
    };

    void buildPermissions();
    void buildUpdates();
    void buildStorage();
    // A wide row of `text` in the footnote look beside `button` at the right; returns the text.
    QLabel* noteRow(PaneSection& section, const QString& text, QPushButton* button);
    void showPermissions();
    void showStorage();
    void grant(Grant grant);
    // Shows `text` under the rows, about `about` (none: about no one grant); empty hides it.
    void say(const QString& text, std::optional<Grant> about = std::nullopt);
    static bool isGranted(const Permissions& permissions, Grant grant);

    SettingsStore& m_settings;
    RecordingLibrary& m_library;
    UpdateChecker& m_updates;
    PermissionMonitor& m_permissions;
    Services m_services;
    SettingsBinder* m_binder = nullptr;
    std::vector<Row> m_rows;
    QLabel* m_answer = nullptr;
    std::optional<Grant> m_answerAbout;
    QLabel* m_recordings = nullptr;
};

}  // namespace mirvo::app
