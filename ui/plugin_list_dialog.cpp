/*
 * Lists the plug-ins a SusiePluginHost has loaded, one drop-down entry per slot, and opens the
 * selected plug-in's settings or version dialog. The constructor builds the controls with
 * DialogBuilder in template units, fills the list, and only then connects the signals. Both
 * buttons are enabled only while the selected slot reports a configuration dialog. With a null
 * host or no plug-ins, the list and both buttons stay disabled.
 */
#include "ui/plugin_list_dialog.h"

#include <QComboBox>
#include <QPushButton>

#include "inputs/susie/plugin_host.h"
#include "ui/dialog_layout.h"
#include "ui/translations.h"

namespace ui {
namespace {

constexpr const char* kTemplateFont = "ＭＳ Ｐゴシック";
constexpr int kTemplatePoints = 9;

// The plug-ins' own function numbers.
constexpr int32_t kVersionDialog = 0;
constexpr int32_t kSettingsDialog = 1;

}  // namespace

PluginListDialog::PluginListDialog(const inputs::SusiePluginHost* host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      host_(host) {
    setWindowTitle(Tr("PluginListDialog", "Susieプラグインの設定"));
    DialogBuilder build(this, 143, 75, DialogFont(QString::fromUtf8(kTemplateFont), kTemplatePoints));
    build.Label(Tr("PluginListDialog", "読み込まれているSusieプラグイン"), {12, 12, 99, 8});
    list_ = build.DropDownList(1115, {12, 24, 120, 54}, QStringList{});
    settings_ = build.Button(1114, Tr("PluginListDialog", "設定"), {18, 48, 50, 14});
    version_ = build.Button(1116, Tr("PluginListDialog", "バージョン情報"), {78, 48, 50, 14});
    build.Finish();

    // The list is filled before the selection signal is connected, so OnInitDialog sets the
    // buttons' first state itself.
    OnInitDialog();
    connect(list_, &QComboBox::currentIndexChanged, this, &PluginListDialog::OnSelectionChanged);
    connect(settings_, &QPushButton::clicked, this, [this] { CallConfiguration(kSettingsDialog); });
    connect(version_, &QPushButton::clicked, this, [this] { CallConfiguration(kVersionDialog); });
}

PluginListDialog::~PluginListDialog() = default;

// Asking for winId gives the dialog a native window if it has none yet, so the plug-ins always get
// a real owner.
uintptr_t PluginListDialog::OwnerForPlugins() { return static_cast<uintptr_t>(winId()); }

void PluginListDialog::OnInitDialog() {
    // A null host counts as zero plug-ins.
    const int count = host_ ? host_->Count() : 0;
    if (count == 0) {
        list_->setEnabled(false);
        settings_->setEnabled(false);
        version_->setEnabled(false);
        return;
    }
    // Entry i is the plug-in in slot i.
    for (int slot = 0; slot < count; ++slot) list_->insertItem(slot, QString::fromStdString(host_->FileName(slot)));
    list_->setCurrentIndex(0);
    OnSelectionChanged(0);
}

bool PluginListDialog::SelectedHasConfiguration() const {
    const int slot = list_->currentIndex();
    // The range check covers an index of -1, as from an empty list, and any slot past the host's
    // count.
    return host_ && slot >= 0 && slot < host_->Count() && host_->HasConfigurationDlg(slot);
}

void PluginListDialog::OnSelectionChanged(int) {
    const bool has_dialog = SelectedHasConfiguration();
    settings_->setEnabled(has_dialog);
    version_->setEnabled(has_dialog);
}

void PluginListDialog::CallConfiguration(int32_t function) {
    // The plug-in's dialog runs inside the call; its result means nothing to us.
    if (!SelectedHasConfiguration()) return;
    // The selected entry's index is the slot, because entries were inserted in slot order.
    host_->ConfigurationDlg(list_->currentIndex(), OwnerForPlugins(), function);
}

}  // namespace ui
