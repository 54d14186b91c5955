#pragma once
// What the tests of the advanced settings and plug-in list dialogs share: the settings a main
// window hands in after start-up, and a way to act on a modal dialog while exec() runs it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/settings.h"
#include "ui/dialog_layout.h"

namespace advtest {

// The first start's settings as the main window holds them once it has detected the processor's
// sets: enabled exactly where supported.
inline engine::AdvOptionSettings StartUpSettings(engine::SimdFlags supported = {1, 1, 1, 0}) {
    engine::AdvOptionSettings settings = engine::DefaultAdvOptionSettings();
    settings.SimdSupported = supported;
    settings.SimdEnabled = supported;
    return settings;
}

template <typename Widget = QWidget>
Widget* Control(const QWidget& dialog, int id) {
    Widget* control = ui::FindControl<Widget>(&dialog, id);
    if (!control) throw std::runtime_error("no control " + std::to_string(id));
    return control;
}

// A user's choice in a drop-down list.
inline void Select(const QWidget& dialog, int id, int index) { Control<QComboBox>(dialog, id)->setCurrentIndex(index); }

// Runs `action` on the modal dialog that exec() is running, as soon as its event loop turns, and
// then closes that dialog if the action has not. Call it just before exec().
inline void WhileModal(const std::function<void(QWidget&)>& action) {
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog is running";
            for (QWidget* window : QApplication::topLevelWidgets()) window->close();
            return;
        }
        action(*modal);
        if (modal->isVisible()) modal->close();
    });
}

}  // namespace advtest
