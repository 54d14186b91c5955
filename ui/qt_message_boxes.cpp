// Message boxes as Qt shows them. A box asked for by a run's worker is shown by the GUI thread
// while the worker waits, as a modal box blocks its caller.

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "ui/gui_thread.h"
#include "ui/qt_platform.h"
#include "ui/translations.h"

namespace ui {
namespace {

QMessageBox::Icon IconOf(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Error: return QMessageBox::Critical;
        case platform::MessageIcon::Warning: return QMessageBox::Warning;
        case platform::MessageIcon::Information: return QMessageBox::Information;
        case platform::MessageIcon::Question: return QMessageBox::Question;
        case platform::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonText {
    QMessageBox::StandardButton button;
    const char* text;
};
// The captions a Japanese desktop gives the standard buttons (and their translations).
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, QT_TRANSLATE_NOOP("MessageBoxes", "OK")},
    {QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBoxes", "キャンセル")},
    {QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBoxes", "はい(&Y)")},
    {QMessageBox::No, QT_TRANSLATE_NOOP("MessageBoxes", "いいえ(&N)")},
};

// A text whose lines pair a label and a value with a tab ("画像ファイル\t: ...") is laid out as a
// table, so that the values line up after the longest label; Qt's tab stops are a fixed 80 pixels,
// past which a long label pushes its colon to the next stop. Other texts stay plain.
void SetBoxText(QMessageBox& box, const QString& text) {
    if (!text.contains(QLatin1Char('\t'))) {
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        return;
    }
    // Lines without a tab are paragraphs of their own, so that a long one does not widen the
    // labels' column.
    QString html;
    bool in_table = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            if (in_table) html += QStringLiteral("</table>");
            in_table = false;
            html += QStringLiteral("<p style=\"margin:0; white-space:pre-wrap\">%1</p>")
                        .arg(line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped());
            continue;
        }
        if (!in_table) html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
        in_table = true;
        html += QStringLiteral("<tr><td style=\"white-space:pre\">%1&nbsp;</td><td>%2</td></tr>")
                    .arg(line.left(tab).toHtmlEscaped(), line.mid(tab + 1).toHtmlEscaped());
    }
    if (in_table) html += QStringLiteral("</table>");
    box.setTextFormat(Qt::RichText);
    box.setText(html);
}

platform::MessageAnswer ShowOnGuiThread(QWidget* owner, const platform::Message& message) {
    const std::string& text = message.text;
    const std::string& title = message.title;
    const platform::MessageStyle style = message.style;
    // On the heap with a guard: the owner may go away while the box is open, and takes its
    // children with it.
    QPointer<QMessageBox> box = new QMessageBox(DialogParentFor(owner));
    box->setWindowTitle(QString::fromStdString(title));
    SetBoxText(*box, QString::fromStdString(text));
    box->setIcon(IconOf(style.icon));
    switch (style.buttons) {
        case platform::MessageButtons::Ok:
            box->setStandardButtons(QMessageBox::Ok);
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Ok);
            break;
        case platform::MessageButtons::OkCancel:
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Cancel);
            break;
        case platform::MessageButtons::YesNo:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box->setDefaultButton(QMessageBox::Yes);
            box->setEscapeButton(QMessageBox::No);
            break;
    }
    for (const ButtonText& caption : kButtonTexts) {
        if (QAbstractButton* button = box->button(caption.button)) button->setText(Tr("MessageBoxes", caption.text));
    }
    box->setWindowModality(Qt::ApplicationModal);
    if (style.topmost) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!box->parentWidget()) {
        // A disabled owner cannot be the parent; it still keeps the box above it.
        if (owner) {
            box->winId();
            if (QWindow* owner_window = owner->window()->windowHandle()) box->windowHandle()->setTransientParent(owner_window);
        }
    }
    const int result = box->exec();
    delete box.data();
    switch (result) {
        case QMessageBox::Cancel: return platform::MessageAnswer::Cancel;
        case QMessageBox::Yes: return platform::MessageAnswer::Yes;
        case QMessageBox::No: return platform::MessageAnswer::No;
        case QMessageBox::Ok: return platform::MessageAnswer::Ok;
        default: break;
    }
    // Closed in some other way (the owner went away): the answer of the escape button.
    switch (style.buttons) {
        case platform::MessageButtons::OkCancel: return platform::MessageAnswer::Cancel;
        case platform::MessageButtons::YesNo: return platform::MessageAnswer::No;
        case platform::MessageButtons::Ok: break;
    }
    return platform::MessageAnswer::Ok;
}

}  // namespace

platform::MessageAnswer QtMessageBoxes::Show(QWidget* owner, const platform::Message& message) {
    QPointer<QWidget> guarded = owner;
    return RunOnGuiThread([&] { return ShowOnGuiThread(guarded.data(), message); });
}

}  // namespace ui
