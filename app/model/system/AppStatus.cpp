#include "app/model/system/AppStatus.h"

#include <utility>

namespace mirvo::app {

void AppStatus::setPhase(Phase phase) {
    m_phase = phase;
    emit phaseChanged();
}

void AppStatus::setRenderStale(bool stale) {
    m_renderStale = stale;
    emit renderStaleChanged();
}

void AppStatus::setErrorMessage(std::optional<QString> message) {
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void AppStatus::setToast(std::optional<QString> message,
                         std::optional<std::filesystem::path> file) {
    m_toast = std::move(message);
    m_toastFile = m_toast ? std::move(file) : std::nullopt;
    emit toastChanged();
}

}  // namespace mirvo::app
