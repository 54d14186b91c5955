#pragma once
// PluginListDialog (template 114, "Susieプラグインの設定"): the plug-ins loaded at start-up, by slot,
// and the way to each one's own settings and version dialogs. It changes no setting of ours.
// It has no OK or Cancel; the close box and Escape end it.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace inputs {
class SusiePluginHost;
}

namespace ui {

class PluginListDialog : public QDialog {
    Q_OBJECT
public:
    // `host` may be null, which lists no plug-in.
    explicit PluginListDialog(const inputs::SusiePluginHost* host, QWidget* parent = nullptr);
    ~PluginListDialog() override;

    // What the plug-ins get as the owner of their dialogs: the native id of this dialog's window.
    uintptr_t OwnerForPlugins();

private:
    void OnInitDialog();
    void OnSelectionChanged(int index);
    void CallConfiguration(int32_t function);
    bool SelectedHasConfiguration() const;

    const inputs::SusiePluginHost* host_;
    QComboBox* list_ = nullptr;       // 1115
    QPushButton* settings_ = nullptr;  // 1114
    QPushButton* version_ = nullptr;   // 1116
};

}  // namespace ui
