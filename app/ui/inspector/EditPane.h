#pragma once
// The inspector's Edit pane: how strongly the automatic camera zooms, pacing, the semantic edit,
// the pointer and the overlays. Every control writes one field of the model's settings. GUI
// thread only.
#include <QString>
#include <functional>
#include <string_view>

#include "app/model/system/QueuedResults.h"
#include "app/ui/kit/PaneForm.h"

class QLabel;

namespace mirvo {
enum class CopyEngineStatus;
}

namespace mirvo::app {

class SettingsStore;

class EditPane final : public PaneForm {
    Q_OBJECT

  public:
    struct Services {
        // Whether the local language model can be used, asked afresh each time the pane is
        // shown. Blocking: called on a pool thread. Empty (the default): the model server that
        // the semantic read uses.
        std::function<CopyEngineStatus()> copyStatus;
    };

    explicit EditPane(SettingsStore& settings, Services services = {}, QWidget* parent = nullptr);
    ~EditPane() override;

    // The sentence under the pointer tiles for a pointer style (exact ids; any other style is
    // drawn as the hand).
    static QString pointerHint(std::string_view style);
    // The sentence under "AI emphasis & chapters" for the language model's status.
    static QString semanticNote(CopyEngineStatus status);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildCamera(SettingsBinder& binder);
    void buildPacing(SettingsBinder& binder);
    void buildSemanticEdit(SettingsBinder& binder);
    void buildPointer(SettingsBinder& binder);
    void buildOverlays(SettingsBinder& binder);
    void askStatus();

    Services m_services;
    QLabel* m_semanticNote = nullptr;
    int m_statusAsks = 0;  // only the latest answer is shown
    QueuedResults m_results{this};
};

}  // namespace mirvo::app
