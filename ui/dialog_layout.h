#pragma once
// What every dialog of the program shares: the dialog font, the conversion of dialog units into
// pixels with that font's average character size, and a builder that places controls at their
// template positions under their ids (the object name is the id, "1014").

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace ui {

// The family the dialog templates name.
inline constexpr const char* kDialogFontFamily = "MS UI Gothic";
inline constexpr int kDialogFontPoints = 9;

// A proportional Japanese Gothic family that fontconfig offers in place of `family`, or the empty
// text when there is none.
QString JapaneseFallbackFamily(const QString& family);

// The template font: the named family first, then its Japanese fallback. The size is that of
// `points` at 96 dots per inch, in pixels, so that a layout does not depend on the screen.
QFont DialogFont(const QString& family = QString::fromUtf8(kDialogFontFamily), int points = kDialogFontPoints);

// A template's rectangle in dialog units.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The dialog base units of a font, found the way the dialog manager finds them: the width of the
// 52 letters A-Z, a-z divided by 26, halved with rounding; the height is the font's height.
// One horizontal dialog unit is a quarter of the base width, one vertical unit an eighth of the
// base height, each product rounded to the nearest pixel.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int base_width, int base_height) : base_width_(base_width), base_height_(base_height) {}

    int BaseWidth() const { return base_width_; }
    int BaseHeight() const { return base_height_; }
    int X(int units) const;
    int Y(int units) const;
    QRect Map(const DialogRect& rect) const;
    QSize MapSize(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    int base_width_;
    int base_height_;
};

// Builds a dialog template into a widget: sets the font and the fixed client size, creates each
// control at its converted position with its id as object name, and keeps the creation order,
// which is the tab order. Call Finish() once every control is there.
class DialogBuilder {
public:
    DialogBuilder(QWidget* dialog, int width_units, int height_units, const QFont& font = DialogFont());

    const DialogUnits& Units() const { return units_; }
    QWidget* Dialog() const { return dialog_; }

    // Controls without an id (static texts, group boxes) pass kNoId.
    static constexpr int kNoId = -1;

    QLabel* Label(const QString& text, const DialogRect& rect, Qt::Alignment alignment = Qt::AlignLeft);
    QPushButton* Button(int id, const QString& text, const DialogRect& rect, bool is_default = false);
    QCheckBox* CheckBox(int id, const QString& text, const DialogRect& rect);
    enum EditStyle { kEditPlain = 0, kEditDigitsOnly = 1, kEditRightAligned = 2, kEditReadOnly = 4 };
    QLineEdit* Edit(int id, const DialogRect& rect, int style = kEditPlain);
    // A drop-down list with fixed items, never sorted. The template's height includes the opened
    // list; the closed box is as high as an edit box.
    QComboBox* DropDownList(int id, const DialogRect& rect, const QStringList& items);
    QGroupBox* GroupBox(const QString& text, const DialogRect& rect);
    // Range 0 to 100, no text.
    QProgressBar* ProgressBar(int id, const DialogRect& rect);
    // A control made by the caller, placed and named like the others.
    template <typename Widget>
    Widget* Place(Widget* widget, int id, const DialogRect& rect) {
        Add(widget, id, units_.Map(rect));
        return widget;
    }

    // Sets the tab order to the creation order and lets texts that are wider than their control
    // use the free room to their right (up to the next control or the edge of their group box).
    // A Japanese text that still does not fit gets a smaller font, so that the windows keep the
    // template's size; a translated one (longer, as a rule) widens the window instead: a column
    // as wide as it lacks is opened at its right edge, what lies beyond moves right and what
    // spans the column (its group box, the window) grows with it. Drop-down lists grow likewise
    // to show their longest item.
    void Finish();

private:
    void Add(QWidget* widget, int id, const QRect& pixels);
    void FitText(QWidget* widget, bool widen_window);
    int RightLimit(const QWidget* widget) const;
    // Opens a column `width` pixels wide at x = `at` for `widget`.
    void OpenColumn(const QWidget* widget, int at, int width);

    QWidget* dialog_;
    QFont font_;
    DialogUnits units_;
    std::vector<QWidget*> controls_;
    std::vector<QWidget*> texts_;  // labels, check boxes and buttons whose text must fit
    std::vector<QComboBox*> lists_;
};

// The id a control was created with, or kNoId.
int ControlId(const QWidget* widget);

// A control of `parent` by id ("1014"); null when there is none.
template <typename Widget = QWidget>
Widget* FindControl(const QWidget* parent, int id) {
    return parent->findChild<Widget*>(QString::number(id));
}

}  // namespace ui
