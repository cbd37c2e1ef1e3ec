#pragma once
// Row helpers of the inspector panes on top of the grouped form. GUI thread only.
#include <QFormLayout>
#include <QLabel>
#include <QWidget>
#include <functional>

#include "app/ui/kit/PaneForm.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

// `widget` stretched across whatever width its row has, sharing it out as it does its own.
inline QWidget* fullWidth(QWidget* widget) {
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    widget->setMinimumWidth(1);
    return widget;
}

// Enables the row of `field` in `section`, its label with it, exactly while `when` holds. A
// disabled label dims as its control does.
inline void enableRowWhen(SettingsBinder& binder, PaneSection& section, QWidget* field,
                          const std::function<bool(const AppSettings&)>& when) {
    binder.enabledWhen(field, when);
    if (auto* label = qobject_cast<QLabel*>(section.form()->labelForField(field))) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, theme::quaternaryText());
        label->setPalette(palette);
        binder.enabledWhen(label, when);
    }
}

}  // namespace mirvo::app
