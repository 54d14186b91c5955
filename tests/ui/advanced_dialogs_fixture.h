#pragma once
// What the tests of the advanced settings and plug-in list dialogs share: the settings a main
// window hands in after start-up, and a way to act on a modal dialog while exec() runs it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/settings.h"
#include "ui/dialog_layout.h"

namespace advtest {

// The first start's settings as the main window holds them; the instruction-set flags as stored.
inline engine::AdvOptionSettings StartUpSettings(engine::SimdFlags simd = {1, 1, 1, 1}) {
    engine::AdvOptionSettings settings = engine::DefaultAdvOptionSettings();
    settings.SimdEnabled = simd;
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

// Runs `action` on the modal dialog that exec() is about to run, as soon as it is up, and then
// closes that dialog if the action has not. Call it just before exec(). Should no new modal
// dialog come up within a minute, the test fails and every window is closed so that exec() returns.
inline void WhileModal(const std::function<void(QWidget&)>& action) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    // A modal window already running (the main window's own exec) is not the one awaited.
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, before, action] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible()) {
            if (waited->elapsed() < 60000) return;
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no modal dialog came up";
            for (QWidget* window : QApplication::topLevelWidgets()) window->close();
            return;
        }
        poll->stop();
        poll->deleteLater();
        action(*modal);
        if (modal && modal->isVisible()) modal->close();
    });
    poll->start();
}

}  // namespace advtest
