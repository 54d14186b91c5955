/*
 * Checks the dialog that lists the loaded Susie plug-ins and opens their own settings dialogs.
 * LoadedHost loads plug-ins from a test folder in the same way start-up does, and its recorder
 * catches any problem boxes. Each test then builds the dialog on that host and inspects it through
 * its control ids. The ids are 1115 for the list, and 1114 and 1116 for the two buttons, which
 * pass 1 and 0 to the plug-in. The last test reaches the dialog from the advanced settings
 * dialog's button 1117 and inspects it while it is open modally.
 */
#include "ui/plugin_list_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <memory>
#include <string>

#include "inputs/susie/plugin_host.h"
#include "tests/inputs/plugin_fixture.h"
#include "tests/support/message_recorder.h"
#include "tests/ui/advanced_dialogs_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/advanced_settings_dialog.h"

namespace {

using advtest::Control;
using inputstest::PluginFolders;
using inputstest::PluginProbe;
using ui::PluginListDialog;

// The host as the main window has it after start-up (the program's plug-in folder standing in
// for the real one), with the boxes it showed its problems in.
struct LoadedHost {
    // The start-up settings decide the first load option: LoadPlugins below receives the negation
    // of NotSearchRegistry.
    engine::AdvOptionSettings settings = advtest::StartUpSettings();
    // Gathers the string LoadPlugins returns, by appending.
    std::string patterns;
    testsupport::MessageRecorder recorder;
    // Problems the host meets while loading go to the recorder, so a test can require that nothing
    // was reported.
    inputs::SusiePluginHost host{recorder, testsupport::TestPluginCalls()};

    explicit LoadedHost(const PluginFolders& folders) {
        patterns += host.LoadPlugins({!settings.NotSearchRegistry, folders.Program()});
    }
};

// Reads the texts of list 1115 in display order; with no entries the result is an empty list.
QStringList Entries(const QWidget& dialog) {
    QStringList entries;
    const auto* list = Control<QComboBox>(dialog, 1115);
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

// Both buttons always share one state, so a single flag checks them together.
void ExpectButtons(const QWidget& dialog, bool enabled) {
    EXPECT_EQ(Control<QPushButton>(dialog, 1114)->isEnabled(), enabled);
    EXPECT_EQ(Control<QPushButton>(dialog, 1116)->isEnabled(), enabled);
}

// A host with no plug-ins and a null host must look the same: the same title, a disabled list, no
// entries and disabled buttons.
TEST(PluginListDialog, WithoutPluginsEverythingIsDisabled) {
    const PluginFolders folders;
    const LoadedHost loaded(folders);
    ASSERT_EQ(loaded.host.Count(), 0);
    // The cast gives nullptr the pointer type, so the braced list has one element type for the
    // loop.
    for (const inputs::SusiePluginHost* host : {&loaded.host, static_cast<const inputs::SusiePluginHost*>(nullptr)}) {
        const PluginListDialog dialog(host);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Susieプラグインの設定"));
        EXPECT_FALSE(Control<QComboBox>(dialog, 1115)->isEnabled());
        EXPECT_EQ(Entries(dialog), QStringList{});
        ExpectButtons(dialog, false);
    }
    // An empty plug-in folder loads without any message.
    EXPECT_TRUE(loaded.recorder.Messages().empty());
}

TEST(PluginListDialog, ButtonsFollowWhetherTheSelectedPluginHasADialog) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "a_plain.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "b_configurable.spi");
    const LoadedHost loaded(folders);
    ASSERT_EQ(loaded.host.Count(), 2);
    // This precondition makes slot 0 the plug-in without a dialog, so selecting it must disable
    // the buttons.
    ASSERT_FALSE(loaded.host.HasConfigurationDlg(0));

    const PluginListDialog dialog(&loaded.host);
    auto* list = Control<QComboBox>(dialog, 1115);
    EXPECT_TRUE(list->isEnabled());
    // Entry i is slot i, whatever a sorted list would make of the names.
    EXPECT_EQ(Entries(dialog), (QStringList{QString::fromStdString(loaded.host.FileName(0)),
                                            QString::fromStdString(loaded.host.FileName(1))}));
    // Slots follow the installed names here, so the literal order matches the slot order.
    EXPECT_EQ(Entries(dialog), (QStringList{"a_plain.spi", "b_configurable.spi"}));
    EXPECT_EQ(list->currentIndex(), 0);
    ExpectButtons(dialog, false);
    // Changing the selection re-evaluates the buttons in both directions: from 0 to 1 enables
    // them, and back to 0 disables them again.
    list->setCurrentIndex(1);
    ExpectButtons(dialog, true);
    list->setCurrentIndex(0);
    ExpectButtons(dialog, false);
}

TEST(PluginListDialog, ButtonsOpenThePluginsOwnDialogsOwnedByTheList) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kNoConfigPlugin, folders.Program(), "a_plain.spi");
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "b_configurable.spi");
    const LoadedHost loaded(folders);
    const PluginProbe probe(folders.Program() + "/b_configurable.spi");
    // The probe's state before any click, used as the baseline to show that a click did nothing.
    const std::pair<uintptr_t, int32_t> untouched = probe.LastConfiguration();

    PluginListDialog dialog(&loaded.host);
    // Disabled while the first plug-in is selected: a click does not reach anything.
    Control<QPushButton>(dialog, 1114)->click();
    EXPECT_EQ(probe.LastConfiguration(), untouched);

    Control<QComboBox>(dialog, 1115)->setCurrentIndex(1);
    // winId gives the dialog a native window, and that handle must be nonzero to serve as the
    // plug-ins' owner.
    const uintptr_t owner = static_cast<uintptr_t>(dialog.winId());
    ASSERT_NE(owner, 0u);
    EXPECT_EQ(dialog.OwnerForPlugins(), owner);
    Control<QPushButton>(dialog, 1114)->click();
    // Button 1114 passes 1 and button 1116 passes 0, each with the dialog's own window as owner.
    EXPECT_EQ(probe.LastConfiguration(), (std::pair<uintptr_t, int32_t>{owner, 1}));
    Control<QPushButton>(dialog, 1116)->click();
    EXPECT_EQ(probe.LastConfiguration(), (std::pair<uintptr_t, int32_t>{owner, 0}));
    EXPECT_TRUE(loaded.recorder.Messages().empty());
}

TEST(PluginListDialog, AdvancedSettingsOpenItWithTheMainWindowsHost) {
    const PluginFolders folders;
    PluginFolders::Install(inputstest::kReaderPlugin, folders.Program(), "reader.spi");
    const LoadedHost loaded(folders);
    // This is a separate recorder for the advanced dialog's boxes, kept apart from the host's
    // loading messages.
    testsupport::MessageRecorder recorder;
    uitest::RecordingBoxes boxes(recorder);
    ui::AdvancedSettingsDialog advanced(loaded.settings, engine::DefaultOptionSettings(), &loaded.host, boxes);
    advanced.show();
    QStringList shown;
    bool owned_by_advanced = false;
    // The callback runs while the list is open modally; it only captures values, which are checked
    // after the click returns.
    advtest::WhileModal([&](QWidget& list) {
        ASSERT_NE(qobject_cast<PluginListDialog*>(&list), nullptr);
        shown = Entries(list);
        owned_by_advanced = list.parentWidget() == &advanced;
    });
    Control<QPushButton>(advanced, 1117)->click();
    EXPECT_EQ(shown, QStringList{"reader.spi"});
    EXPECT_TRUE(owned_by_advanced);
    // Nothing comes back: the advanced dialog is still open and unchanged.
    EXPECT_TRUE(advanced.isVisible());
    EXPECT_TRUE(recorder.Messages().empty());
}

}  // namespace
