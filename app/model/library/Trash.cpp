#include "Trash.h"

#include <stdexcept>

#include <QFile>

namespace mirvo::app {

void SystemTrash::moveToTrash(const std::filesystem::path& path) {
    // The member function rather than the static one: only a QFile keeps the reason it failed.
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.moveToTrash()) throw std::runtime_error(file.errorString().toStdString());
}

}  // namespace mirvo::app
