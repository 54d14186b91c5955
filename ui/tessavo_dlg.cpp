/*
 * The program's main window: it builds the template's controls, loads the settings and plug-ins
 * when constructed, keeps the chosen input and output in paths_ and the option records, and saves
 * the settings when destroyed. Input arrives from the open button, a Shift-click folder browse,
 * the clipboard, a drop or the first command-line argument; file input goes through LoadInput, and
 * RefreshControlStates then enables controls by input kind. OnStart creates run_ over context_.
 * The run's threads report back through run messages that eventFilter catches on this window and
 * HandleRunMessage dispatches, opening, updating and closing the status dialog until EndRun. While
 * run_ exists, the buttons, drops and closing are refused.
 */
#include "ui/tessavo_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "engine/profile.h"
#include "engine/settings_file.h"
#include "pipeline/exif_ctrl.h"
#include "pipeline/file_ctrl.h"
#include "pipeline/start_checks.h"
#include "platform/beep.h"
#include "platform/message_box.h"
#include "platform/simd.h"
#include "ui/about_dlg.h"
#include "ui/dialog_layout.h"
#include "ui/preview_canvas.h"
#include "ui/qt_platform.h"
#include "ui/resources.h"
#include "ui/status_dlg.h"
#include "ui/tooltips.h"

namespace ui {
namespace {

using engine::JobPaths;

constexpr const char* kCaption = "Tessavo";
// Capacity reserved for the plug-in pattern list and for the open filter; a failed reservation
// shows a no-memory message instead of going on.
constexpr size_t kPatternListBytes = 64000;

// Messages of the main window.
constexpr const char* kNoMemoryForInit = "メモリ不足のため初期化に失敗しました";
constexpr const char* kNoMemory = "メモリ不足です";
// The trailing newline puts the path, which OnOpen and OnDropFile append, on a line of its own.
constexpr const char* kUnsupported = "対応していないフォーマットです\n";
constexpr const char* kNoPicture = "ファイルサイズを調整する画像が読み込まれていません";
// The toolkit's own field-exchange messages.
constexpr const char* kEnterInteger = "Please enter an integer.";
// Shown when the lower quality limit parses as an integer but lies outside 0 to 100.
constexpr const char* kEnterQuality = "Please enter an integer between 0 and 100.";

// OnOpen replaces %1 with the plug-ins' pattern list, so both the description and the filter part
// list the plug-in formats after the JPEG ones.
constexpr const char* kOpenFilter = "画像ファイル (*.jpg;*.jpeg;*.jpe;%1)|*.jpg;*.jpeg;*.jpe;%1|";
constexpr const char* kSaveFilter = "Jpegファイル (*.jpg)|*.jpg|";

// A control id, as FindControl looks it up, and its tip text; InstallToolTips skips ids that match
// no control.
struct Tip {
    int control;
    const char* text;
};
// Strings 102 to 112; buttons 1002 and 1005 share one.
constexpr Tip kTips[] = {
    {1002, "Shiftキーを押しながらクリックするとフォルダ選択ができます"},
    {1005, "Shiftキーを押しながらクリックするとフォルダ選択ができます"},
    {1003, "クリップボードにある画像を取り込みます"},
    {1010, "元のJpegファイルあるいはフォルダに上書したい場合にチェックします"},
    {1007, "標準 : 標準的な圧縮\n標準 (プログレッシブ) : 標準的なプログレッシブ圧縮\n最適化 : ハフマンテーブルを最適化して圧縮\n"
           "最適化 (プログレッシブ) : ハフマンテーブルを最適化してプログレッシブ圧縮"},
    {1030, "高度な設定ダイアログを開きます\n通常は変更不要です"},
    {1006, "このサイズ以下になる一番高品質な圧縮率でJpegファイルを生成します"},
    {1024, "ファイルサイズ以上でもこの品質以下にしたくない場合に設定します"},
    {1009, "必ずグレースケールでJpegファイルを出力します"},
    {1011, "フォルダ階層を全て辿って処理を行います"},
    {1012, "出力JpegファイルにExif情報を引き継ぎます\n特にデジカメ写真を処理する場合に有用です"},
    {1014, "処理を開始します"},
};

// True for event types within either of two ranges, so each group of run messages must be numbered
// without gaps between its first and last member.
bool IsRunMessage(int type) {
    return (type >= static_cast<int>(engine::WM_JOB_FINISHED) && type <= static_cast<int>(engine::WM_JOB_CANCEL)) ||
           (type >= static_cast<int>(engine::WM_STATUS_OPEN) && type <= static_cast<int>(engine::WM_STATUS_CLOSE_ACK));
}

// A number as the field exchange reads it: blanks around an optional sign and decimal digits,
// nothing else, within the 32-bit range.
bool ParseInteger(const QString& text, int32_t& value) {
    const std::string bytes = text.trimmed().toStdString();
    if (bytes.empty()) return false;
    // A lone sign is refused: "+" gives digits_from 1, equal to the size.
    size_t digits_from = (bytes[0] == '-' || bytes[0] == '+') ? 1 : 0;
    if (digits_from == bytes.size()) return false;
    for (size_t i = digits_from; i < bytes.size(); ++i) {
        // Anything but digits after the sign is refused, for example "1e3" at the 'e' or "12 5" at
        // the blank.
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    }
    // Cleared so that an ERANGE left by an earlier call cannot be mistaken for an overflow of this
    // one.
    errno = 0;
    const long long parsed = std::strtoll(bytes.c_str(), nullptr, 10);
    // Example: "3000000000" passes the digit check, strtoll gives 3000000000 without error, and it
    // is refused as above INT32_MAX; " -42 " is trimmed and yields -42.
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Fills %1, %2 and %3 in that order with width, height and bits; used for the clipboard and
// plug-in information lines.
std::string ComposeInfo(const char* format, uint32_t width, uint32_t height, int bits) {
    return QString::fromUtf8(format).arg(width).arg(height).arg(bits).toStdString();
}

}  // namespace

CTessavoDlg::CTessavoDlg(StartUp start_up, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      settings_path_(std::move(start_up.settings_path)),
      window_(this),
      file_dialogs_(std::move(start_up.file_dialogs)) {
    // context_ holds pointers to this window's own records, so what the run's threads read through
    // it lives as long as the window; the input kind starts as file input.
    context_.Image = &image_;
    context_.Output = &output_;
    context_.Paths = &paths_;
    context_.InputKind = engine::FileInput;

    // 1. The controls of the template.
    BuildControls();
    // 2. The About item: no system menu can be extended portably, so the window offers it as its
    // context menu; F1 opens it as well.
    about_action_ = new QAction(QString::fromUtf8(kAboutMenuText), this);
    connect(about_action_, &QAction::triggered, this, &CTessavoDlg::ShowAbout);
    addAction(about_action_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // 3. Icon 128.
    setWindowIcon(ProgramIcon());
    // 4. The plug-in host and the image loader, which paints into the preview frame.
    host_ = std::make_unique<sources::SusiePluginHost>(Handle());
    // The loader takes host_.get(), so the host is created first; both take Handle(), which relies
    // on window_ being built in the initialiser list.
    loader_ = std::make_unique<sources::ImageLoader>(Handle(), preview_, host_.get());
    // 5. The settings.
    engine::Profile profile(settings_path_);
    // option_ and adv_ must be filled before the plug-in step and WriteOptionControls read them.
    engine::LoadSettings(profile, option_, adv_);
    // 6.
    context_.MainWindow = Handle();
    context_.StatusWindow = platform::WindowHandle{};
    // 7. The plug-ins and their patterns.
    context_.PluginHost = host_.get();
    // On failure the constructor returns at once: no plug-ins, option controls, tips or event
    // filter are set up, and the window closes with exit code 1 as soon as its event loop starts.
    try {
        patterns_.reserve(kPatternListBytes);
    } catch (const std::bad_alloc&) {
        ShowMessage(kNoMemoryForInit, platform::kErrorStyle);
        RequestEnd();
        return;
    }
    // With plug-ins turned off, patterns_ stays empty and the open filter lists only the JPEG
    // patterns.
    if (adv_.NotUseSusie == 0) {
        host_->SetSettings(&adv_);
        host_->LoadPlugins(patterns_);
    }
    context_.PluginPatterns = &patterns_;
    // 8. Lists, check boxes and tips.
    WriteOptionControls();
    // Tips are installed only if the option is on at start-up; eventFilter checks the option again
    // each time a tip would show.
    if (option_.ToolTip != 0) InstallToolTips();
    // 9.
    DetectInstructionSets();
    // 10. The first argument of the command line; only the decoders' own messages are shown.
    if (start_up.first_argument) LoadInput(*start_up.first_argument);
    // 11.
    if (const std::optional<std::string> message = engine::IntervalCheckMessage(option_)) {
        // Unlike the failed reservation above, initialisation goes on here after the end is
        // requested, so the boxes are still written and the filter installed.
        ShowMessage(*message, platform::kErrorStyle);
        RequestEnd();
    }
    // 12.
    WriteEditBoxes();
    // RefreshControlStates also reads the boxes back, so shown_input_ and shown_output_ match what
    // was just written.
    RefreshControlStates();
    // Installed on the whole application so that key presses and tip events aimed at any child
    // control reach eventFilter; the destructor removes it.
    qApp->installEventFilter(this);
}

// Order matters: the run is stopped before the records it reads go, the settings are saved from
// the controls as they stand, and the loader goes before the host whose pointer it holds.
CTessavoDlg::~CTessavoDlg() {
    qApp->removeEventFilter(this);
    if (run_) {
        // Only reached when the window is torn down from outside during a run: the threads are
        // told to end and are waited for before the records they read go away.
        run_->OnJobCancel();
        run_->OnCloseAck();
        run_.reset();
    }
    // Deleted directly here, while CloseStatusDialog defers the deletion with deleteLater.
    delete status_;
    status_ = nullptr;
    // Closing.
    ReadEditBoxes(false);
    ReadOptionControls();
    engine::Profile profile(settings_path_);
    engine::SaveSettings(profile, option_, adv_);
    if (loader_->HasPicture()) loader_->ClearPreview();
    loader_.reset();
    host_.reset();  // unloads the plug-ins
    context_.PluginHost = nullptr;
    context_.PluginPatterns = nullptr;
}

void CTessavoDlg::RequestEnd() {
    // The code that CTessavoApp::Run returns through ExitCode.
    exit_code_ = 1;
    // The window closes as soon as its event loop runs; initialisation goes on to its end.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void CTessavoDlg::BuildControls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    setAcceptDrops(true);
    // Each control is registered under its template id, which FindControl uses to attach the tips.
    DialogBuilder build(this, 342, 255);
    using B = DialogBuilder;
    build.Label(QStringLiteral("ファイルサイズを調整したい画像"), {10, 10, 86, 8});
    input_edit_ = build.Edit(1001, {10, 20, 206, 14});
    open_button_ = build.Button(1002, QStringLiteral("開く"), {222, 18, 50, 14});
    clipboard_button_ = build.Button(1003, QStringLiteral("クリップボード"), {277, 18, 50, 14});
    build.Label(QStringLiteral("ファイルサイズ調整後の出力先"), {10, 40, 84, 8});
    output_edit_ = build.Edit(1004, {10, 50, 206, 14});
    save_button_ = build.Button(1005, QStringLiteral("保存"), {222, 48, 50, 14});
    overwrite_ = build.CheckBox(1010, QStringLiteral("上書きする"), {277, 48, 46, 10});
    preview_ = build.Place(new PreviewCanvas, 1015, {12, 78, 150, 150});
    build.GroupBox(QStringLiteral("オプション"), {174, 72, 156, 126});
    build.Label(QStringLiteral("Jpeg圧縮モード"), {186, 87, 45, 8});
    comp_mode_ = build.DropDownList(1007, {241, 84, 78, 57},
                                    {QStringLiteral("標準"), QStringLiteral("標準 (プログレッシブ)"), QStringLiteral("最適化"),
                                     QStringLiteral("最適化 (プログレッシブ)")});
    build.Label(QStringLiteral("目的サイズ"), {186, 106, 31, 8});
    max_size_ = build.Edit(1006, {241, 102, 37, 14}, B::kEditDigitsOnly);
    size_unit_ = build.DropDownList(1008, {282, 102, 36, 55},
                                    {QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
    lowest_enabled_ = build.CheckBox(1024, QStringLiteral("品質の下限値を設定する"), {186, 122, 82, 10});
    lowest_quality_ = build.Edit(1023, {289, 120, 19, 14}, B::kEditDigitsOnly | B::kEditRightAligned);
    build.Label(QStringLiteral("%"), {313, 123, 8, 8});
    gray_scale_ = build.CheckBox(1009, QStringLiteral("出力画像をグレースケール化する"), {186, 138, 136, 10});
    sub_folders_ = build.CheckBox(1011, QStringLiteral("フォルダ指定時はサブフォルダも検索対象とする"), {186, 150, 136, 10});
    save_exif_ = build.CheckBox(1012, QStringLiteral("Exif情報がある場合は保持する"), {186, 162, 136, 10});
    advanced_button_ = build.Button(1030, QStringLiteral("高度な設定"), {270, 177, 50, 14});
    start_button_ = build.Button(1014, QStringLiteral("処理開始"), {174, 204, 156, 22}, true);
    build.Finish();

    // The information line along the bottom edge, one part, empty at first.
    status_bar_ = new QStatusBar(this);
    status_bar_->setObjectName(QStringLiteral("100"));
    status_bar_->setSizeGripEnabled(false);
    const int bar_height = status_bar_->sizeHint().height();
    // Placed by hand along the bottom edge, using the dialog's size at this point.
    status_bar_->setGeometry(0, height() - bar_height, width(), bar_height);

    connect(open_button_, &QPushButton::clicked, this, &CTessavoDlg::OnOpen);
    connect(clipboard_button_, &QPushButton::clicked, this, &CTessavoDlg::OnClipboard);
    connect(save_button_, &QPushButton::clicked, this, &CTessavoDlg::OnSave);
    // Ticking or unticking either check box re-enables the controls that depend on it.
    connect(overwrite_, &QCheckBox::clicked, this, &CTessavoDlg::RefreshControlStates);
    connect(lowest_enabled_, &QCheckBox::clicked, this, &CTessavoDlg::RefreshControlStates);
    connect(advanced_button_, &QPushButton::clicked, this, [this] {
        // The handler is optional; without one the button does nothing, and during a run it is
        // ignored.
        if (run_) return;
        if (advanced_settings_) advanced_settings_(*this);
    });
    connect(start_button_, &QPushButton::clicked, this, &CTessavoDlg::OnStart);
}

void CTessavoDlg::InstallToolTips() {
    // The tips speak the dialog's font, like the rest of the window.
    QToolTip::setFont(font());
    for (const Tip& tip : kTips) {
        if (QWidget* control = FindControl(this, tip.control)) control->setToolTip(QString::fromUtf8(tip.text));
    }
}

void CTessavoDlg::DetectInstructionSets() {
    // The masked bits themselves are stored (1, 4, 8, 2), and what the processor lacks is never enabled.
    const int mask = platform::QuerySimdSupport();
    adv_.SimdSupported.MMX = mask & platform::kSimdMmx;
    adv_.SimdSupported.SSE = mask & platform::kSimdSse;
    adv_.SimdSupported.SSE2 = mask & platform::kSimdSse2;
    adv_.SimdSupported.ThreeDNow = mask & platform::kSimd3DNow;
    // This runs after LoadSettings, so any enabled flags read from the settings are replaced by
    // the detected set.
    adv_.SimdEnabled = adv_.SimdSupported;
}

void CTessavoDlg::ShowMessage(const std::string& text, platform::MessageStyle style) {
    platform::ShowMessage(Handle(), text, platform::kAppTitle, style);
}

QString CTessavoDlg::InfoLine() const { return status_bar_->currentMessage(); }

bool CTessavoDlg::ShiftHeld() const { return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; }

// ---- Controls and field exchange ----

void CTessavoDlg::WriteOptionControls() {
    comp_mode_->setCurrentIndex(option_.CompMode);
    size_unit_->setCurrentIndex(option_.MaxSizeUnit);
    overwrite_->setChecked(option_.OverWrite != 0);
    gray_scale_->setChecked(option_.GrayScale != 0);
    sub_folders_->setChecked(option_.SearchSubFolder != 0);
    save_exif_->setChecked(option_.SaveExif != 0);
    lowest_enabled_->setChecked(option_.EnableLowestQuality != 0);
}

void CTessavoDlg::ReadOptionControls() {
    option_.CompMode = comp_mode_->currentIndex();
    option_.MaxSizeUnit = size_unit_->currentIndex();
    option_.EnableLowestQuality = lowest_enabled_->isChecked() ? 1 : 0;
    option_.SaveExif = save_exif_->isChecked() ? 1 : 0;
    option_.SearchSubFolder = sub_folders_->isChecked() ? 1 : 0;
    option_.GrayScale = gray_scale_->isChecked() ? 1 : 0;
    option_.OverWrite = overwrite_->isChecked() ? 1 : 0;
}

// Both path boxes are copied into shown_input_ and shown_output_ unconditionally, and only there:
// paths_ is not changed by typing. The two numbers are then parsed in order, stopping at the first
// failure; with report set, the bad box is warned about, focused and selected. Example: a maximum
// size of "12a" fails and leaves LowestQuality untouched; a quality of "150" is stored and then
// refused.
bool CTessavoDlg::ReadEditBoxes(bool report) {
    const auto fail = [&](QLineEdit* box, const char* text) {
        if (report) {
            ShowMessage(text, platform::kWarningStyle);
            box->setFocus();
            box->selectAll();
        }
        return false;
    };
    shown_input_ = input_edit_->text();
    shown_output_ = output_edit_->text();
    int32_t value = 0;
    if (!ParseInteger(max_size_->text(), value)) return fail(max_size_, kEnterInteger);
    option_.MaxSize = value;
    if (!ParseInteger(lowest_quality_->text(), value)) return fail(lowest_quality_, kEnterInteger);
    // Stored before the range check, as the field exchange does.
    option_.LowestQuality = value;
    if (value < 0 || value > 100) return fail(lowest_quality_, kEnterQuality);
    return true;
}

// The only place the shown texts and the two numbers reach the edit boxes, so every change to
// shown_input_ or shown_output_ needs this call to appear.
void CTessavoDlg::WriteEditBoxes() {
    input_edit_->setText(shown_input_);
    output_edit_->setText(shown_output_);
    max_size_->setText(QString::number(option_.MaxSize));
    lowest_quality_->setText(QString::number(option_.LowestQuality));
}

// The input box and the overwrite check box change only once a source is set: clipboard input
// disables both, plug-in input disables only the check box, and file or folder input enables both.
// The output box and Save follow the overwrite tick, and the quality box follows the lower-limit
// tick.
void CTessavoDlg::RefreshControlStates() {
    ReadEditBoxes();
    if (!paths_.Get(JobPaths::kSource).empty()) {
        const int32_t kind = context_.InputKind;
        if (kind == engine::ClipboardInput || kind == engine::PluginInput) {
            overwrite_->setEnabled(false);
            if (kind == engine::ClipboardInput) input_edit_->setEnabled(false);
        } else {
            overwrite_->setEnabled(true);
            input_edit_->setEnabled(true);
        }
    }
    const bool overwrite = overwrite_->isChecked();
    save_button_->setEnabled(!overwrite);
    output_edit_->setEnabled(!overwrite);
    lowest_quality_->setEnabled(lowest_enabled_->isChecked());
}

// ---- Input and output ----

bool CTessavoDlg::LoadInput(const std::string& path) {
    // A folder is only recorded and marked: no picture is decoded, and the overwrite tick and the
    // output stay as they are.
    if (pipeline::CFileCtrl::IsDirectory(path)) {
        // A folder: the check box and the output stay as they are.
        shown_input_ = ToQtPath(path);
        paths_.Set(JobPaths::kSource, engine::AddLongPathPrefix(path));
        context_.InputKind = engine::FolderInput;
        loader_->ClearPreview();
        loader_->ShowFolderMarker();
    } else {
        if (pipeline::IsJpegName(path)) {
            shown_input_ = ToQtPath(path);
            paths_.Set(JobPaths::kSource, engine::AddLongPathPrefix(path));
            context_.InputKind = engine::FileInput;
            loader_->ClearPreview();
            if (!loader_->LoadWithPlatformDecoder(path)) return false;
        } else {
            // With plug-ins off, or with no plug-in claiming the file, a non-JPEG name is refused
            // before anything is changed.
            if (adv_.NotUseSusie != 0) return false;
            if (!host_->AnyPluginSupports(path)) return false;
            shown_input_ = ToQtPath(path);
            paths_.Set(JobPaths::kSource, engine::AddLongPathPrefix(path));
            context_.InputKind = engine::PluginInput;
            loader_->ClearPreview();
            if (!loader_->LoadThroughPlugins(path, true)) return false;
        }
        // A failed decode or draw returns false before the boxes and the information line are
        // updated.
        if (!loader_->DrawPreview()) return false;
        // Any single file that loads unticks the overwrite box.
        overwrite_->setChecked(false);
    }
    WriteEditBoxes();
    UpdateInfoLine();
    return true;
}

void CTessavoDlg::UpdateInfoLine() {
    const int32_t kind = context_.InputKind;
    // Clipboard and plug-in pictures have no file to inspect, so only the picture's own measures
    // are shown; this branch also refreshes the controls, while the file and folder branch leaves
    // that to its callers.
    if (kind == engine::ClipboardInput || kind == engine::PluginInput) {
        const char* format = kind == engine::ClipboardInput ? "画像情報 : %1 x %2 (%3 bit)" : "画像情報 : %1 x %2 (%3 bit) [Susie]";
        status_bar_->showMessage(QString::fromStdString(
            ComposeInfo(format, loader_->Width(), loader_->Height(), loader_->BitsPerPixel())));
        RefreshControlStates();
        return;
    }
    const std::string source = paths_.Get(JobPaths::kSource);
    QString text;
    if (pipeline::CFileCtrl::IsDirectory(source)) {
        text = QStringLiteral("画像情報 : (フォルダ入力)");
    } else {
        // Example: a 640 x 480, 24-bit file gives "画像情報 : 640 x 480 (24 bit, " followed by the
        // size that FormatSize gives, then ")", plus " [Exif]" when FindExif returns nonzero.
        text = QStringLiteral("画像情報 : %1 x %2 (%3 bit, %4)")
                   .arg(loader_->Width())
                   .arg(loader_->Height())
                   .arg(loader_->BitsPerPixel())
                   .arg(QString::fromStdString(pipeline::CFileCtrl::FormatSize(source)));
        const pipeline::CExifCtrl exif(Handle());
        if (exif.FindExif(source) != 0) text += QStringLiteral(" [Exif]");
    }
    status_bar_->showMessage(text);
}

void CTessavoDlg::OnOpen() {
    if (run_) return;
    ReadEditBoxes();
    // Shift held while clicking browses for a folder instead of a file; an empty result, from a
    // cancelled browse, changes nothing.
    if (ShiftHeld()) {
        const std::string folder = pipeline::CFileCtrl::BrowseFolder(Handle(), false);
        if (folder.empty()) return;
        // Choosing an input folder this way clears the output.
        shown_input_ = ToQtPath(folder);
        paths_.Set(JobPaths::kSource, engine::AddLongPathPrefix(folder));
        shown_output_.clear();
        paths_.Set(JobPaths::kDestination, std::string());
        context_.InputKind = engine::FolderInput;
        WriteEditBoxes();
        loader_->ClearPreview();
        loader_->ShowFolderMarker();
        UpdateInfoLine();
        RefreshControlStates();
        return;
    }
    std::string filter;
    try {
        filter.reserve(kPatternListBytes);
    } catch (const std::bad_alloc&) {
        ShowMessage(kNoMemory, platform::kErrorStyle);
        return;
    }
    const QString patterns = QString::fromStdString(patterns_);
    filter = QString::fromUtf8(kOpenFilter).arg(patterns).toStdString();
    // With no open-file function set, the path is empty and the click does nothing, as after a
    // cancelled dialog.
    const std::string path = file_dialogs_.open_file ? file_dialogs_.open_file(this, filter) : std::string();
    if (path.empty()) return;
    if (!LoadInput(path)) {
        ShowMessage(kUnsupported + path, platform::kErrorStyle);
        return;
    }
    RefreshControlStates();
}

void CTessavoDlg::OnSave() {
    if (run_) return;
    ReadEditBoxes();
    std::string path;
    // Shift held browses for an output folder; Save changes only the destination and leaves the
    // overwrite tick alone.
    if (ShiftHeld()) {
        path = pipeline::CFileCtrl::BrowseFolder(Handle(), true);
    } else if (file_dialogs_.save_file) {
        path = file_dialogs_.save_file(this, kSaveFilter);
    }
    if (path.empty()) return;
    shown_output_ = ToQtPath(path);
    paths_.Set(JobPaths::kDestination, engine::AddLongPathPrefix(path));
    WriteEditBoxes();
}

void CTessavoDlg::OnClipboard() {
    if (run_) return;
    // A failed import changes nothing; on success the source becomes the clipboard marker, and
    // UpdateInfoLine then disables the input box and the overwrite box.
    if (!loader_->ImportClipboard(true)) return;
    loader_->DrawPreview();
    paths_.Set(JobPaths::kSource, engine::kClipboardMarker);
    context_.InputKind = engine::ClipboardInput;
    // The boxes are not read first: what was typed since they were last read is replaced.
    WriteEditBoxes();
    overwrite_->setChecked(false);
    UpdateInfoLine();
}

// A drop follows the same path as a file chosen with the open button.
void CTessavoDlg::OnDropFile(const std::string& path) {
    if (run_) return;
    if (!LoadInput(path)) {
        ShowMessage(kUnsupported + path, platform::kErrorStyle);
        return;
    }
    RefreshControlStates();
}

// Modal: exec runs its own event loop until the About box is closed.
void CTessavoDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

// ---- A run ----

void CTessavoDlg::OnStart() {
    // One run at a time: after a stop the job thread may still be working on the records.
    if (run_) return;
    // Reports the first bad number and refuses to start.
    if (!ReadEditBoxes()) return;
    ReadOptionControls();
    const std::string source = paths_.Get(JobPaths::kSource);
    const std::string destination = paths_.Get(JobPaths::kDestination);
    if (const std::optional<std::string> refusal =
            pipeline::StartCheckMessage(source, destination, option_.OverWrite != 0, option_.MaxSize, option_.MaxSizeUnit)) {
        ShowMessage(*refusal, platform::kWarningStyle);
        return;
    }
    if (!loader_->HasPicture()) {
        ShowMessage(kNoPicture, platform::kWarningStyle);
        return;
    }
    // Checked before the run is set up, so that a refused folder run leaves nothing behind.
    if (context_.InputKind == engine::FolderInput && option_.OverWrite == 0 &&
        !pipeline::CFileCtrl::IsDirectory(destination)) {
        ShowMessage(pipeline::kInvalidOutputFolderMessage, platform::kWarningStyle);
        return;
    }
    // Disabling the window disables all its controls too; it stays disabled until EndRun.
    setEnabled(false);
    context_.Simd = &adv_.SimdEnabled;
    // The manager receives pointers to settings_ and context_; both outlive run_, since the
    // destructor resets run_ first.
    run_ = std::make_unique<pipeline::CThreadMgr>(&settings_, &context_);
    // Only a single-file input with overwrite ticked is redirected onto itself; a folder run with
    // overwrite keeps its recorded destination.
    if (context_.InputKind == engine::FileInput && option_.OverWrite != 0) {
        // The file is written over itself for this run only: the destination the user chose
        // comes back when the run is over, so that unticking 1010 never writes over the input.
        destination_before_run_ = destination;
        paths_.Set(JobPaths::kDestination, source);
    }
    // An optional hook that sees the manager after it is built and before it starts.
    if (run_prepare_) run_prepare_(*run_);
    run_->StartForInputKind();
}

void CTessavoDlg::HandleRunMessage(uint32_t message) {
    // Each case checks run_ or status_, since a message can arrive after the run has ended or
    // before the status dialog exists; a run ends only when the manager's handler returns true.
    switch (message) {
        case engine::WM_JOB_FINISHED:
            if (run_ && run_->OnJobFinished()) EndRun();
            break;
        case engine::WM_JOB_CANCEL:
            if (run_) run_->OnJobCancel();
            break;
        case engine::WM_STATUS_OPEN:
            OpenStatusDialog();
            break;
        case engine::WM_STATUS_CLOSE:
            CloseStatusDialog();
            break;
        case engine::WM_STATUS_CLOSE_LABEL:
            if (status_) status_->ShowCloseLabel();
            break;
        case engine::WM_STATUS_COMPLETE:
            if (status_) status_->ShowComplete();
            break;
        case engine::WM_STATUS_REFRESH:
            if (status_) status_->UpdateStatusReadouts();
            break;
        case engine::WM_STATUS_AUTOCLOSE:
            if (status_) option_.AutoCloseStatusDialog = status_->AutoCloseChecked() ? 1 : 0;
            break;
        case engine::WM_STATUS_CLOSE_ACK:
            if (run_) run_->OnCloseAck();
            break;
        default:
            break;
    }
}

void CTessavoDlg::OpenStatusDialog() {
    // Ignored outside a run and when a status dialog is already open.
    if (!run_ || status_) return;
    status_ = new CStatusDlg(Handle(), &context_);
    status_->SetAutoClose(option_.AutoCloseStatusDialog != 0);
    // Not a child widget: a child of the disabled main window would be disabled with it. It
    // stays above the main window as its transient window.
    status_->winId();
    if (QWindow* main_window = windowHandle()) status_->windowHandle()->setTransientParent(main_window);
    // Centred on the main window only when that window is shown.
    if (isVisible()) status_->move(geometry().center() - status_->rect().center());
    status_->show();
    status_->raise();
    status_->activateWindow();
    setEnabled(false);
    // Last: the job thread starts its work once the status window is there.
    context_.StatusWindow = status_->Handle();
}

void CTessavoDlg::CloseStatusDialog() {
    if (status_) {
        // The auto-close choice is kept in the options before the dialog goes, and the status
        // handle is cleared before the dialog is hidden.
        option_.AutoCloseStatusDialog = status_->AutoCloseChecked() ? 1 : 0;
        context_.StatusWindow = platform::WindowHandle{};
        status_->hide();
        // Deletion waits until control returns to the event loop, after this message has been
        // handled.
        status_->deleteLater();
        status_ = nullptr;
    }
    if (run_ && run_->OnStatusClosed()) EndRun();
    // After a stop the job thread may still be working: the window stays disabled until it has
    // finished (EndRun).
    activateWindow();
}

// Example: with overwrite ticked and "out.jpg" chosen, the destination during the run is the
// source itself; after the manager is destroyed here, "out.jpg" is recorded again.
void CTessavoDlg::EndRun() {
    run_.reset();
    if (destination_before_run_) {
        paths_.Set(JobPaths::kDestination, *destination_before_run_);
        destination_before_run_.reset();
    }
    setEnabled(true);
    activateWindow();
}

void CTessavoDlg::done(int result) {
    // During a run every way of closing is refused, including Escape, the close button and a
    // queued RequestEnd.
    if (run_) return;
    QDialog::done(result);
}

// ---- Message pre-processing ----

namespace {

// The first dropped file, or the empty text when the drop holds none.
QString FirstDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    // toLocalFile gives the empty text for a URL that is not a local file, so such a drop is
    // refused.
    return urls.isEmpty() ? QString() : urls.constFirst().toLocalFile();
}

}  // namespace

// Entering uses the same test as moving, so the cursor shows refusal from the first moment.
void CTessavoDlg::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CTessavoDlg::dragMoveEvent(QDragMoveEvent* event) {
    // Refused during a run and when the drop holds no local file.
    if (!run_ && !FirstDroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CTessavoDlg::dropEvent(QDropEvent* event) {
    // Only the first file counts.
    const QString path = FirstDroppedFile(event->mimeData());
    if (path.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    // OnDropFile checks run_ again and shows a message if the file cannot be loaded.
    OnDropFile(FromQtPath(path));
}

bool CTessavoDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events for every object in the application; only this window and its
    // descendants are handled here, and everything else passes on unchanged.
    if (!widget || (widget != this && !isAncestorOf(widget))) return QDialog::eventFilter(watched, event);
    const int type = event->type();
    // 1. Run messages (seen, and passed on to their default handling, which ignores them);
    // dropped files come through the drop handlers below.
    if (widget == this && IsRunMessage(type)) {
        HandleRunMessage(static_cast<uint32_t>(type));
        return false;
    }
    // 2. F1: the information sound and the About box.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        platform::Beep(platform::BeepKind::Information);
        ShowAbout();
        // F1 is consumed wherever the focus is inside the window, so no control receives it.
        return true;
    }
    // 3. The tips, at most 400 pixels wide.
    if (type == QEvent::ToolTip && option_.ToolTip != 0 && !widget->toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), WrapTipText(widget->toolTip(), QToolTip::font()), widget);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ui
