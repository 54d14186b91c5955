#pragma once
// AboutDialog (template 100): the program icon, the version line and the credits with their picture.

#include <QDialog>

namespace ui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = QT_TRANSLATE_NOOP("AboutDialog", "バージョン情報");
    static constexpr const char* kVersionLine = "Tessavo Version 2.32 (Unicode)";

    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace ui
