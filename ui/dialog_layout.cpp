/*
 * Turns dialog templates into fixed-size Qt widgets. DialogFont picks the template family, adds a
 * fontconfig Japanese fallback and sets a pixel size that does not depend on the screen.
 * DialogUnits derives base units from that font's metrics and maps template rectangles to pixels.
 * DialogBuilder creates each control at its mapped rectangle, tags it with its id as a property
 * and object name, and records it in creation order. Finish must run after the last control: it
 * fits texts and lists, which may move controls and widen the dialog, then links the focusable
 * controls into a tab chain in that order.
 */
#include "ui/dialog_layout.h"

#include <fontconfig/fontconfig.h>

#include <QFontMetrics>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <memory>

#include "messages/catalogue.h"

namespace ui {
namespace {

// Dynamic property set on every control, kNoId included, so that ControlId can read it back; the
// object name is set only for real ids.
constexpr const char* kIdProperty = "tessavoControlId";
// Room kept free between a widened text and what stands to its right.
constexpr int kTextGap = 2;
// Below this the text of a control is no longer made smaller, even if it does not fit.
constexpr int kSmallestPixelSize = 9;

// Deleters that destroy the fontconfig pattern and font set on every return path of
// JapaneseFallbackFamily.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// A font that reports no language set counts as not Japanese.
bool HasJapanese(FcPattern* font) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return false;
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// Fonts without a spacing entry are proportional.
bool IsProportional(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing == FC_PROPORTIONAL;
}

QString FamilyOf(FcPattern* font) {
    FcChar8* family = nullptr;
    // An empty QString stands for no family, and the caller skips such fonts.
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

// Half-open ranges [top, bottom): edges that only touch do not overlap, e.g. 0..10 and 10..20 give
// 0 < 20 && 10 < 10, which is false.
bool RangesOverlap(int top_a, int bottom_a, int top_b, int bottom_b) { return top_a < bottom_b && top_b < bottom_a; }

}  // namespace

QString JapaneseFallbackFamily(const QString& family) {
    // Each failure along the way (no initialisation, no pattern, no sorted set) yields the empty
    // text, which DialogFont treats as no fallback.
    if (!FcInit()) return QString();
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return QString();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    // Asking for language ja makes fontconfig rank fonts that cover Japanese higher; the
    // configuration and default substitutions are applied before sorting.
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // With trimming off the whole set comes back ranked by closeness, so the first proportional
    // Japanese font found is the best-ranked one.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!fonts) return QString();
    // The template's family is a proportional one; a fixed-pitch Japanese font would give the
    // dialogs narrower units than the template was drawn with. It serves only when no
    // proportional one is there.
    QString fixed_pitch;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!HasJapanese(font)) continue;
        const QString found = FamilyOf(font);
        if (found.isEmpty()) continue;
        if (IsProportional(font)) return found;
        // Only the best-ranked fixed-pitch candidate is kept.
        if (fixed_pitch.isEmpty()) fixed_pitch = found;
    }
    return fixed_pitch;
}

QFont DialogFont(const QString& family, int points) {
    QFont font(family);
    QStringList families{family};
    const QString fallback = JapaneseFallbackFamily(family);
    // The fallback comes after the named family, so Qt turns to it only for characters the first
    // family lacks; a fallback equal to the family is not added twice.
    if (!fallback.isEmpty() && fallback != family) families << fallback;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Points at 96 dots per inch, rounded as the dialog manager rounds them.
    font.setPixelSize((points * 96 + 36) / 72);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // letters / 26 is the average letter width, truncated; (w + 1) / 2 halves it rounding up. For
    // example, an advance of 338 gives 13, then (13 + 1) / 2 = 7.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base_width_ = (letters / 26 + 1) / 2;
    base_height_ = metrics.height();
}

// MulDiv: the product divided with rounding to the nearest integer.
static int MulDivRound(int value, int numerator, int denominator) {
    // The product is taken in 64 bits so that it cannot overflow int. Negative values round
    // symmetrically: (-3, 7, 4) gives -21, then -((21 + 2) / 4) = -5, which mirrors 5 for +3.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// With base width 7, 50 units give 350 / 4 = 87.5, rounded to 88; with base height 15, Y(14) gives
// 210 / 8 = 26.25, rounded to 26.
int DialogUnits::X(int units) const { return MulDivRound(units, base_width_, 4); }
int DialogUnits::Y(int units) const { return MulDivRound(units, base_height_, 8); }

QRect DialogUnits::Map(const DialogRect& rect) const {
    return QRect(X(rect.x), Y(rect.y), X(rect.width), Y(rect.height));
}

DialogBuilder::DialogBuilder(QWidget* dialog, int width_units, int height_units, const QFont& font)
    : dialog_(dialog), font_(font), units_(font) {
    // The font is set before any control exists, so every child inherits it; the fixed size uses
    // the same units as the controls.
    dialog_->setFont(font_);
    dialog_->setFixedSize(units_.MapSize(width_units, height_units));
}

void DialogBuilder::Add(QWidget* widget, int id, const QRect& pixels) {
    widget->setParent(dialog_);
    widget->setGeometry(pixels);
    // The widget becomes the dialog's child. controls_ keeps the creation order that Finish uses
    // for fitting and for the tab chain.
    widget->setProperty(kIdProperty, id);
    if (id != kNoId) widget->setObjectName(QString::number(id));
    controls_.push_back(widget);
}

int ControlId(const QWidget* widget) {
    const QVariant id = widget->property(kIdProperty);
    // A widget that was not placed through the builder has no such property and reads as kNoId.
    return id.isValid() ? id.toInt() : DialogBuilder::kNoId;
}

QLabel* DialogBuilder::Label(const QString& text, const DialogRect& rect, Qt::Alignment alignment) {
    auto* label = new QLabel(text);
    // AlignTop is always added, so a rectangle taller than the text keeps the text at its top.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    Add(label, kNoId, units_.Map(rect));
    texts_.push_back(label);
    return label;
}

QPushButton* DialogBuilder::Button(int id, const QString& text, const DialogRect& rect, bool is_default) {
    auto* button = new QPushButton(text);
    Add(button, id, units_.Map(rect));
    // With auto-default off, Enter goes only to the button created with is_default, not to
    // whichever button has focus.
    button->setAutoDefault(false);
    button->setDefault(is_default);
    texts_.push_back(button);
    return button;
}

QCheckBox* DialogBuilder::CheckBox(int id, const QString& text, const DialogRect& rect) {
    auto* box = new QCheckBox(text);
    Add(box, id, units_.Map(rect));
    texts_.push_back(box);
    return box;
}

QLineEdit* DialogBuilder::Edit(int id, const DialogRect& rect, int style) {
    auto* edit = new QLineEdit;
    Add(edit, id, units_.Map(rect));
    if (style & kEditDigitsOnly) {
        // Typing takes digits only; pasted text is checked when the box is read.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    if (style & kEditRightAligned) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (style & kEditReadOnly) edit->setReadOnly(true);
    // The threshold is four base widths, e.g. 28 pixels for a base width of 7.
    if (edit->width() < 4 * units_.BaseWidth()) {
        // A box a few characters wide (a quality, a percentage): the toolkit's frame and margins
        // would leave no room for three digits, so it gets a thin line instead.
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(mid); padding: 0px; }"));
        // The line, the toolkit's fixed inner margin of 2 pixels a side, and three digits.
        constexpr int kInner = 2 * (1 + 2);
        QFont smaller = edit->font();
        // Shrinks one pixel at a time until "000" fits into the width less kInner or the size
        // reaches kSmallestPixelSize. A 24-pixel box leaves 18 pixels for the three digits.
        while (QFontMetrics(smaller).horizontalAdvance(QStringLiteral("000")) > edit->width() - kInner &&
               smaller.pixelSize() > kSmallestPixelSize) {
            smaller.setPixelSize(smaller.pixelSize() - 1);
        }
        edit->setFont(smaller);
    }
    // Files dropped on a dialog are the dialog's, not text for its boxes.
    edit->setAcceptDrops(false);
    return edit;
}

QComboBox* DialogBuilder::DropDownList(int id, const DialogRect& rect, const QStringList& items) {
    auto* list = new QComboBox;
    for (int i = 0; i < items.size(); ++i) list->insertItem(i, items[i]);
    QRect pixels = units_.Map(rect);
    // The closed box is capped at 14 vertical units, e.g. 26 pixels for a base height of 15,
    // however tall the template's rectangle is.
    pixels.setHeight(std::min(pixels.height(), units_.Y(14)));
    Add(list, id, pixels);
    lists_.push_back(list);
    return list;
}

QGroupBox* DialogBuilder::GroupBox(const QString& text, const DialogRect& rect) {
    auto* box = new QGroupBox(text);
    // NoFocus also keeps the group box out of the tab chain that Finish builds.
    box->setFocusPolicy(Qt::NoFocus);
    Add(box, kNoId, units_.Map(rect));
    return box;
}

QProgressBar* DialogBuilder::ProgressBar(int id, const DialogRect& rect) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    Add(bar, id, units_.Map(rect));
    return bar;
}

// Starts at the dialog's right edge less the gap. An enclosing group box lowers the limit to just
// inside its frame; a control that shares some rows and starts right of this one's left edge
// lowers it to just before that control.
int DialogBuilder::RightLimit(const QWidget* widget) const {
    const QRect own = widget->geometry();
    int limit = dialog_->width() - kTextGap;
    for (const QWidget* other : controls_) {
        if (other == widget) continue;
        const QRect rect = other->geometry();
        if (qobject_cast<const QGroupBox*>(other) && rect.contains(own)) {
            // Inside a group box: up to its frame.
            limit = std::min(limit, rect.right() - 2 * kTextGap);
            continue;
        }
        // QRect::bottom is inclusive, so bottom() + 1 turns the rows into the half-open ranges
        // RangesOverlap expects.
        if (!RangesOverlap(own.top(), own.bottom() + 1, rect.top(), rect.bottom() + 1)) continue;
        if (rect.left() > own.left()) limit = std::min(limit, rect.left() - kTextGap);
    }
    return limit;
}

void DialogBuilder::OpenColumn(const QWidget* widget, int at, int width) {
    for (QWidget* other : controls_) {
        if (other == widget) continue;
        const QRect rect = other->geometry();
        // Controls that start at or past the column move right by its width; those that start left
        // of it but reach it (right() + 1 >= at), such as an enclosing group box, widen instead;
        // those wholly to the left stay where they are.
        if (rect.left() >= at) {
            other->move(rect.x() + width, rect.y());
        } else if (rect.right() + 1 >= at) {
            other->resize(rect.width() + width, rect.height());
        }
    }
    dialog_->setFixedSize(dialog_->width() + width, dialog_->height());
}

void DialogBuilder::FitText(QWidget* widget, bool widen_window) {
    // A text that wraps has its lines laid out in its own rectangle.
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) return;
    const int needed = widget->sizeHint().width();
    if (needed <= widget->width()) return;
    // The room never drops below the current width, even when RightLimit lies left of the
    // control's right edge.
    const int room = std::max(widget->width(), RightLimit(widget) - widget->x());
    // For example, if the text needs 120 pixels, the control is 80 wide and the limit allows 100,
    // it becomes 100 wide.
    widget->resize(std::min(needed, room), widget->height());
    // Only when translating and still short: in that example a 20-pixel column is opened at the
    // new right edge and the control takes its full 120.
    if (widen_window && needed > widget->width()) {
        OpenColumn(widget, widget->x() + widget->width(), needed - widget->width());
        widget->resize(needed, widget->height());
        return;
    }
    QFont smaller = widget->font();
    // The font is set on the widget at each step because sizeHint depends on it; at
    // kSmallestPixelSize the loop stops even if the text is still too wide.
    while (widget->sizeHint().width() > widget->width() && smaller.pixelSize() > kSmallestPixelSize) {
        smaller.setPixelSize(smaller.pixelSize() - 1);
        widget->setFont(smaller);
    }
}

void DialogBuilder::Finish() {
    // The same flag decides between widening the window (translated) and shrinking the font (not
    // translated).
    const bool translated = messages::Translating();
    for (QWidget* text : texts_) FitText(text, translated);
    if (translated) {
        // Lists are widened only when translating; otherwise they keep their template width.
        for (QComboBox* list : lists_) {
            const int needed = list->sizeHint().width();
            if (needed <= list->width()) continue;
            OpenColumn(list, list->x() + list->width(), needed - list->width());
            list->resize(needed, list->height());
        }
    }
    // Controls with NoFocus, such as group boxes, are skipped, so the chain links only focusable
    // controls in creation order.
    QWidget* previous = nullptr;
    for (QWidget* control : controls_) {
        if (control->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

}  // namespace ui
