#pragma once
// What the application is doing and what it tells the user: the phase (idle, a take counting
// down or recording, an export or a GIF under way), whether the export is stale, the error
// message and the toast. The parts that change these reach them through their contexts; the
// views read them here. Every setter emits its signal, also for an equal value. GUI thread only.
#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>

namespace mirvo::app {

class AppStatus final : public QObject {
    Q_OBJECT

  public:
    // Two values are equal when their kind is, and for rendering their progress too.
    struct Phase {
        enum class Kind { idle, countingDown, recording, rendering, exportingGIF };
        Kind kind = Kind::idle;
        double progress = 0;  // of a render, 0 to 1; means nothing for the other kinds

        static Phase rendering(double progress) { return {Kind::rendering, progress}; }
        bool operator==(const Phase& other) const {
            return kind == other.kind && (kind != Kind::rendering || progress == other.progress);
        }
        // An export or a GIF is being written.
        bool isJob() const { return kind == Kind::rendering || kind == Kind::exportingGIF; }
        // A take counts down or records.
        bool isTake() const { return kind == Kind::countingDown || kind == Kind::recording; }
    };

    using QObject::QObject;

    const Phase& phase() const { return m_phase; }
    void setPhase(Phase phase);

    // The selected recording was edited since its last export.
    bool renderStale() const { return m_renderStale; }
    void setRenderStale(bool stale);

    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);

    const std::optional<QString>& toast() const { return m_toast; }
    // A toast about a file just written names it in `file`; any other toast names none.
    void setToast(std::optional<QString> message,
                  std::optional<std::filesystem::path> file = std::nullopt);
    const std::optional<std::filesystem::path>& toastFile() const { return m_toastFile; }

  signals:
    void phaseChanged();
    void renderStaleChanged();
    void errorMessageChanged();
    void toastChanged();

  private:
    Phase m_phase;
    bool m_renderStale = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_toast;
    std::optional<std::filesystem::path> m_toastFile;
};

}  // namespace mirvo::app
