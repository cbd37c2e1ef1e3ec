#pragma once
// A modal question the model asks the user through the windows. A plain value; any thread.
#include <QString>
#include <QStringList>

namespace mirvo::app {

struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons;  // the first is the default
    bool operator==(const Alert&) const = default;
};

}  // namespace mirvo::app
