/*
 * Implements the desktop window: the constructor builds the controls, loads the settings and the
 * plug-in patterns, fills the controls and loads any command-line input, and the destructor reads
 * the controls back and saves the settings. The settings live in option_ and adv_; the edit boxes
 * and check boxes are copies that the Read and Write methods move in each direction. The open,
 * clipboard and drop commands go through TryLoadInput or LoadSeveralInputs, which set
 * source_path_, input_kind_ and the shown text, drive the Preview, then refresh the information
 * line and the control states. The open, save, clipboard, drop and advanced-settings handlers
 * return at once while RunInProgress is true. An application-wide event filter handles F1 and the
 * tips for this window and its child widgets.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolTip>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "engine/profile.h"
#include "engine/settings_file.h"
#include "messages/sizes.h"
#include "pipeline/exif_segment.h"
#include "pipeline/file_facts.h"
#include "pipeline/planning.h"
#include "platform/message_boxes.h"
#include "ui/about_dialog.h"
#include "ui/dialog_layout.h"
#include "ui/multiline_check_box.h"
#include "ui/preview_canvas.h"
#include "ui/resources.h"
#include "ui/run_session.h"
#include "ui/status_dialog.h"
#include "ui/tooltips.h"
#include "ui/translations.h"

namespace ui {
namespace {

using pipeline::InputKind;

// The window title, set in BuildControls as it stands, without translation.
constexpr const char* kCaption = "Tessavo";
// Capacity reserved for patterns_ in the constructor and for the open filter in OnOpen; reserving
// first lets an allocation failure be caught as bad_alloc and shown as a message before any work
// is done.
constexpr size_t kPatternListBytes = 64000;

// Messages of the main window.
constexpr const char* kNoMemoryForInit = QT_TRANSLATE_NOOP("MainWindow", "メモリ不足のため初期化に失敗しました");
// Shown by OnOpen when the filter's capacity cannot be reserved.
constexpr const char* kNoMemory = QT_TRANSLATE_NOOP("MainWindow", "メモリ不足です");
// Shown by dropEvent when the dropped names cannot be copied into std::string.
constexpr const char* kNoMemoryForDroppedName =
    QT_TRANSLATE_NOOP("MainWindow", "メモリ不足のためファイル情報の取得に失敗しました");
// The toolkit's own field-exchange messages.
constexpr const char* kEnterInteger = "Please enter an integer.";
// This and kEnterInteger are not marked for translation; ReadEditBoxes passes them to ShowMessage
// as they are.
constexpr const char* kEnterQuality = "Please enter an integer between 0 and 100.";

// Both halves carry %1, which OnOpen replaces with the plug-ins' pattern list, so the plug-in
// formats show in the description and are matched as well.
constexpr const char* kOpenFilter =
    QT_TRANSLATE_NOOP("MainWindow", "画像ファイル (*.jpg;*.jpeg;*.jpe;%1)|*.jpg;*.jpeg;*.jpe;%1|");
// The save filter offers only .jpg, whatever the input's format.
constexpr const char* kSaveFilter = QT_TRANSLATE_NOOP("MainWindow", "Jpegファイル (*.jpg)|*.jpg|");

// Pairs a control's id with its tip text, kept untranslated here; InstallToolTips looks the
// control up by id and translates the text when it installs the tip.
struct Tip {
    int control;
    const char* text;
};
// Strings 102 to 112; buttons 1002 and 1005 share one.
constexpr Tip kTips[] = {
    {1002, QT_TRANSLATE_NOOP("MainWindow", "Shiftキーを押しながらクリックするとフォルダ選択ができます")},
    {1005, QT_TRANSLATE_NOOP("MainWindow", "Shiftキーを押しながらクリックするとフォルダ選択ができます")},
    {1003, QT_TRANSLATE_NOOP("MainWindow", "クリップボードにある画像を取り込みます")},
    {1010, QT_TRANSLATE_NOOP("MainWindow", "元のJpegファイルあるいはフォルダに上書したい場合にチェックします")},
    {1007, QT_TRANSLATE_NOOP("MainWindow",
                             "標準 : 標準的な圧縮\n標準 (プログレッシブ) : 標準的なプログレッシブ圧縮\n"
                             "最適化 : ハフマンテーブルを最適化して圧縮\n"
                             "最適化 (プログレッシブ) : ハフマンテーブルを最適化してプログレッシブ圧縮")},
    {1030, QT_TRANSLATE_NOOP("MainWindow", "高度な設定ダイアログを開きます\n通常は変更不要です")},
    {1006, QT_TRANSLATE_NOOP("MainWindow", "このサイズ以下になる一番高品質な圧縮率でJpegファイルを生成します")},
    {1024, QT_TRANSLATE_NOOP("MainWindow", "ファイルサイズ以上でもこの品質以下にしたくない場合に設定します")},
    {1009, QT_TRANSLATE_NOOP("MainWindow", "必ずグレースケールでJpegファイルを出力します")},
    {1011, QT_TRANSLATE_NOOP("MainWindow", "フォルダ階層を全て辿って処理を行います")},
    {1012, QT_TRANSLATE_NOOP("MainWindow",
                             "出力JpegファイルにExif情報を引き継ぎます\n特にデジカメ写真を処理する場合に有用です")},
    {1014, QT_TRANSLATE_NOOP("MainWindow", "処理を開始します")},
};

// A number as the field exchange reads it: blanks around an optional sign and decimal digits,
// nothing else, within the 32-bit range.
bool ParseInteger(const QString& text, int32_t& value) {
    // The check below is byte by byte on the trimmed text, so anything other than ASCII digits
    // after the sign fails; for example " +42 " becomes "+42", digits start at 1, and the value is
    // 42.
    const std::string bytes = text.trimmed().toStdString();
    // An empty or all-blank box is not a number and fails.
    if (bytes.empty()) return false;
    size_t digits_from = (bytes[0] == '-' || bytes[0] == '+') ? 1 : 0;
    // A lone sign such as "-" has no digits and fails.
    if (digits_from == bytes.size()) return false;
    for (size_t i = digits_from; i < bytes.size(); ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    }
    // errno is cleared so that an ERANGE seen below can only come from this strtoll call.
    errno = 0;
    const long long parsed = std::strtoll(bytes.c_str(), nullptr, 10);
    // strtoll reads into long long, so values past 32 bits still parse; for example "2147483648"
    // parses and then fails because it exceeds INT32_MAX, and `value` is left untouched.
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Fills %1, %2 and %3 in order; with "%1 x %2 (%3 bit)", 640, 480 and 24 the result is "640 x 480
// (24 bit)". UpdateInfoLine turns the std::string back into a QString.
std::string ComposeInfo(const QString& format, uint32_t width, uint32_t height, int bits) {
    return format.arg(width).arg(height).arg(bits).toStdString();
}

// The folder a chosen path stands for: a folder itself, a file's own folder; none when there is
// no path or that folder is not there (any more).
std::optional<std::string> FolderOf(const std::string& path) {
    // No chosen path means no folder, so callers fall back to the input's folder or the home
    // folder.
    if (path.empty()) return std::nullopt;
    // A folder path is returned as given; a file such as "/pics/a.jpg" gives "/pics" below, but
    // only when "/pics" still exists.
    if (pipeline::IsDirectory(path)) return path;
    std::string folder = FromQtPath(QFileInfo(ToQtPath(path)).absolutePath());
    if (!pipeline::IsDirectory(folder)) return std::nullopt;
    return folder;
}

// The last fallback of InputStartFolder and OutputStartFolder.
std::string HomeFolder() { return FromQtPath(QDir::homePath()); }

}  // namespace

// Members are initialised in declaration order, and services_ comes before own_boxes_, so
// own_boxes_ gets the moved-in message boxes; services.message_boxes must not be null because it
// is dereferenced here.
MainWindow::MainWindow(StartUp start_up, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      settings_path_(std::move(start_up.settings_path)),
      plugin_folder_(std::move(start_up.plugin_folder)),
      services_(std::move(start_up.services)),
      own_boxes_(*services_.message_boxes, this) {
    // The controls of the template.
    BuildControls();
    // The About item: no system menu can be extended portably, so the window offers it as its
    // context menu; F1 opens it as well.
    about_action_ = new QAction(Tr("MainWindow", kAboutMenuText), this);
    // The action is added to the window and the context-menu policy lists the window's actions, so
    // right-clicking the window shows About.
    connect(about_action_, &QAction::triggered, this, &MainWindow::ShowAbout);
    addAction(about_action_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Icon 128.
    setWindowIcon(ProgramIcon());
    // The plug-in host and the image loader, whose picture the preview frame shows.
    host_ = std::make_unique<inputs::SusiePluginHost>(own_reports_, std::move(start_up.plugin_calls));
    loader_ = std::make_unique<inputs::ImageLoader>(
        inputs::ImageLoader::Services{&own_reports_, host_.get(), services_.clipboard, services_.image_decoder});
    preview_ = std::make_unique<Preview>(*loader_, *preview_frame_, own_boxes_);
    // The runs of the start command.
    session_ = std::make_unique<RunSession>(*this, *services_.message_boxes, services_.beep);
    // The status dialog's auto-close choice goes back into option_, so the destructor saves it
    // with the other settings.
    connect(session_.get(), &RunSession::dialogClosed, this,
            [this](bool auto_close) { option_.AutoCloseStatusDialog = auto_close; });
    // The settings.
    const engine::LoadedSettings loaded = engine::LoadSettings(settings_path_, engine::FrontEnd::Desktop);
    option_ = loaded.settings.option;
    adv_ = loaded.settings.adv;
    // A settings file in UTF-16 is only reported; the settings it yielded stay in use.
    if (loaded.file == engine::SettingsFileState::Utf16) {
        engine::Report report = engine::ReportOf(engine::Reason::settings_utf16);
        report.path = settings_path_;
        ShowReport(report);
    }
    // The plug-ins and their patterns.
    try {
        // On failure the constructor returns here: no plug-ins, controls, tips or input are set
        // up, and RequestEnd closes the window once the event loop runs.
        patterns_.reserve(kPatternListBytes);
    } catch (const std::bad_alloc&) {
        ShowMessage(messages::Tr("MainWindow", kNoMemoryForInit), platform::kErrorStyle);
        RequestEnd();
        return;
    }
    // LoadPlugins gets whether to search the registry and the program's plug-in folder; the
    // pattern text it returns is appended to patterns_, which OnOpen puts into its filter.
    if (!adv_.NotUseSusie) patterns_ += host_->LoadPlugins({!adv_.NotSearchRegistry, plugin_folder_});
    // Lists, check boxes and tips.
    WriteOptionControls();
    if (option_.ToolTip) InstallToolTips();
    // The first argument of the command line; only the decoders' own messages are shown.
    if (start_up.first_argument) LoadInput(*start_up.first_argument);
    // A coarse search step outside 1 to 99 ends the program after its message.
    if (const std::optional<engine::Report> refusal = engine::IntervalCheck(option_)) {
        ShowReport(*refusal);
        RequestEnd();
    }
    // The boxes show the settings and the input; the controls take their states from them.
    WriteEditBoxes();
    RefreshControlStates();
    // Installed on the whole application so that events of the child controls reach eventFilter;
    // the destructor removes it first.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    // Removed first so that no event reaches eventFilter during the teardown below.
    qApp->removeEventFilter(this);
    // A run still there (the window torn down from outside) ends before what it reads goes away.
    session_.reset();
    // Closing.
    ReadEditBoxes(false);
    ReadOptionControls();
    engine::SaveSettings(settings_path_, {option_, adv_});
    if (loader_->HasPicture()) preview_->ClearPreview();
    // Torn down in the reverse of construction: the preview holds the loader and the loader holds
    // the host.
    preview_.reset();
    loader_.reset();
    host_.reset();  // unloads the plug-ins
}

void MainWindow::RequestEnd() {
    // The exit code is set at once, so ExitCode reports 1 even before the window has closed.
    exit_code_ = 1;
    // The window closes as soon as its event loop runs; initialisation goes on to its end.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void MainWindow::BuildControls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    setAcceptDrops(true);
    // The builder places each control by its rectangle in the dialog's units and names it by its
    // id, which FindControl later uses to attach the tips.
    DialogBuilder build(this, 342, 255);
    using B = DialogBuilder;
    build.Label(Tr("MainWindow", "ファイルサイズを調整したい画像"), {10, 10, 86, 8});
    input_edit_ = build.Edit(1001, {10, 20, 206, 14});
    open_button_ = build.Button(1002, Tr("MainWindow", "開く"), {222, 18, 50, 14});
    clipboard_button_ = build.Button(1003, Tr("MainWindow", "クリップボード"), {277, 18, 50, 14});
    build.Label(Tr("MainWindow", "ファイルサイズ調整後の出力先"), {10, 40, 84, 8});
    output_edit_ = build.Edit(1004, {10, 50, 206, 14});
    save_button_ = build.Button(1005, Tr("MainWindow", "保存"), {222, 48, 50, 14});
    overwrite_ = build.CheckBox(1010, Tr("MainWindow", "上書きする"), {277, 48, 46, 10});
    preview_frame_ = build.Place(new PreviewCanvas, 1015, {12, 78, 150, 150});
    build.GroupBox(Tr("MainWindow", "オプション"), {174, 72, 156, 126});
    build.Label(Tr("MainWindow", "Jpeg圧縮モード"), {186, 87, 45, 8});
    comp_mode_ = build.DropDownList(1007, {241, 84, 78, 57},
                                    {Tr("MainWindow", "標準"), Tr("MainWindow", "標準 (プログレッシブ)"),
                                     Tr("MainWindow", "最適化"), Tr("MainWindow", "最適化 (プログレッシブ)")});
    build.Label(Tr("MainWindow", "目的サイズ"), {186, 106, 31, 8});
    max_size_ = build.Edit(1006, {241, 102, 37, 14}, B::kEditDigitsOnly);
    size_unit_ = build.DropDownList(1008, {282, 102, 36, 55},
                                    {QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
    lowest_enabled_ = build.CheckBox(1024, Tr("MainWindow", "品質の下限値を設定する"), {186, 122, 82, 10});
    lowest_quality_ = build.Edit(1023, {289, 120, 19, 14}, B::kEditDigitsOnly | B::kEditRightAligned);
    build.Label(QStringLiteral("%"), {313, 123, 8, 8});
    gray_scale_ = build.CheckBox(1009, Tr("MainWindow", "出力画像をグレースケール化する"), {186, 138, 136, 10});
    // The longest text of the group takes two lines at the dialog font rather than a smaller font;
    // the two controls under it move down to make room.
    sub_folders_ = build.Place(new MultilineCheckBox(Tr("MainWindow", "フォルダ指定時はサブフォルダも検索対象とする")),
                               1011, {186, 150, 136, 18});
    save_exif_ = build.CheckBox(1012, Tr("MainWindow", "Exif情報がある場合は保持する"), {186, 170, 136, 10});
    advanced_button_ = build.Button(1030, Tr("MainWindow", "高度な設定"), {270, 181, 50, 14});
    start_button_ = build.Button(1014, Tr("MainWindow", "処理開始"), {174, 204, 156, 22}, true);
    build.Finish();

    // The information line along the bottom edge, one part, empty at first.
    status_bar_ = new QStatusBar(this);
    // Named 100 like the ids of the other controls; the bar is placed by hand along the bottom
    // edge, using the window height as it stands after build.Finish().
    status_bar_->setObjectName(QStringLiteral("100"));
    status_bar_->setSizeGripEnabled(false);
    const int bar_height = status_bar_->sizeHint().height();
    status_bar_->setGeometry(0, height() - bar_height, width(), bar_height);

    connect(open_button_, &QPushButton::clicked, this, &MainWindow::OnOpen);
    connect(clipboard_button_, &QPushButton::clicked, this, &MainWindow::OnClipboard);
    connect(save_button_, &QPushButton::clicked, this, &MainWindow::OnSave);
    // Checking or unchecking overwrite or the quality floor changes which boxes are enabled, so
    // both refresh the control states.
    connect(overwrite_, &QCheckBox::clicked, this, &MainWindow::RefreshControlStates);
    connect(lowest_enabled_, &QCheckBox::clicked, this, &MainWindow::RefreshControlStates);
    connect(advanced_button_, &QPushButton::clicked, this, [this] {
        // The advanced settings cannot change during a run; with no handler set the button does
        // nothing.
        if (RunInProgress()) return;
        if (advanced_settings_) advanced_settings_(*this);
    });
    connect(start_button_, &QPushButton::clicked, this, &MainWindow::OnStart);
}

void MainWindow::InstallToolTips() {
    // The tips speak the dialog's font, like the rest of the window.
    QToolTip::setFont(font());
    for (const Tip& tip : kTips) {
        // An id that matches no control is skipped.
        if (QWidget* control = FindControl(this, tip.control)) control->setToolTip(Tr("MainWindow", tip.text));
    }
}

void MainWindow::ShowMessage(const std::string& text, platform::MessageStyle style) {
    services_.message_boxes->Show(this, {text, platform::kAppTitle, style});
}

void MainWindow::ShowReport(const engine::Report& report) { services_.message_boxes->Show(this, messages::Box(report)); }

QString MainWindow::InfoLine() const { return status_bar_->currentMessage(); }

// Reads the keyboard state when the handler runs, not the state carried by the click event.
bool MainWindow::ShiftHeld() const { return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; }

// ---- Controls and field exchange ----

void MainWindow::WriteOptionControls() {
    // Each list index is the option's value itself, so the order of the items in BuildControls
    // must match the engine's CompModeIndex and MaxSizeUnitIndex.
    comp_mode_->setCurrentIndex(option_.CompMode);
    size_unit_->setCurrentIndex(option_.MaxSizeUnit);
    overwrite_->setChecked(option_.OverWrite);
    gray_scale_->setChecked(option_.GrayScale);
    sub_folders_->setChecked(option_.SearchSubFolder);
    save_exif_->setChecked(option_.SaveExif);
    lowest_enabled_->setChecked(option_.EnableLowestQuality);
}

void MainWindow::ReadOptionControls() {
    // The reverse of WriteOptionControls: a list index becomes the enum value by cast.
    option_.CompMode = static_cast<engine::CompModeIndex>(comp_mode_->currentIndex());
    option_.MaxSizeUnit = static_cast<engine::MaxSizeUnitIndex>(size_unit_->currentIndex());
    option_.EnableLowestQuality = lowest_enabled_->isChecked();
    option_.SaveExif = save_exif_->isChecked();
    option_.SearchSubFolder = sub_folders_->isChecked();
    option_.GrayScale = gray_scale_->isChecked();
    option_.OverWrite = overwrite_->isChecked();
}

// Reading stops at the first failure and what was stored before it remains; for example, with a
// lowest quality of "150", MaxSize and LowestQuality=150 are stored and false is returned with the
// quality message.
bool MainWindow::ReadEditBoxes(bool report) {
    const auto fail = [&](QLineEdit* box, const char* text) {
        if (report) {
            ShowMessage(text, platform::kWarningStyle);
            box->setFocus();
            box->selectAll();
        }
        return false;
    };
    // The path texts are copied whatever the numbers hold, before any check can return.
    shown_input_ = input_edit_->text();
    shown_output_ = output_edit_->text();
    int32_t value = 0;
    if (!ParseInteger(max_size_->text(), value)) return fail(max_size_, kEnterInteger);
    option_.MaxSize = value;
    if (!ParseInteger(lowest_quality_->text(), value)) return fail(lowest_quality_, kEnterInteger);
    // Stored before the range check, as the field exchange does.
    option_.LowestQuality = value;
    // kQualityRange is the 0 to 100 range named in kEnterQuality.
    if (!engine::kQualityRange.Holds(value)) return fail(lowest_quality_, kEnterQuality);
    return true;
}

void MainWindow::WriteEditBoxes() {
    input_edit_->setText(shown_input_);
    output_edit_->setText(shown_output_);
    max_size_->setText(QString::number(option_.MaxSize));
    lowest_quality_->setText(QString::number(option_.LowestQuality));
}

void MainWindow::RefreshControlStates() {
    // Reads with messages, so a bad number in a box gives its warning whenever the states are
    // refreshed.
    ReadEditBoxes();
    // With no input chosen yet, the input box and overwrite keep their current enabled states.
    if (!source_path_.empty()) {
        // A clipboard picture or a plug-in file cannot be overwritten in place; only the clipboard
        // also locks the input box, and a plug-in file leaves the input box as it was.
        if (input_kind_ == InputKind::Clipboard || input_kind_ == InputKind::PluginFile) {
            overwrite_->setEnabled(false);
            if (input_kind_ == InputKind::Clipboard) input_edit_->setEnabled(false);
        } else {
            overwrite_->setEnabled(true);
            input_edit_->setEnabled(true);
        }
    }
    const bool overwrite = overwrite_->isChecked();
    // Overwriting writes to the input, so the output box and its button are only usable when
    // overwrite is off.
    save_button_->setEnabled(!overwrite);
    output_edit_->setEnabled(!overwrite);
    lowest_quality_->setEnabled(lowest_enabled_->isChecked());
}

// ---- Input and output ----

void MainWindow::SetSource(const std::string& path, InputKind kind) {
    // Any single input replaces a several-file input; LoadSeveralInputs fills these again after
    // loading its first file.
    several_sources_.clear();
    several_bytes_ = 0;
    shown_input_ = ToQtPath(path);
    source_path_ = path;
    input_kind_ = kind;
}

// Null when the settings turn the plug-ins off, so ClassifyInput then does not try them.
const inputs::SusiePluginHost* MainWindow::PluginsInUse() const { return adv_.NotUseSusie ? nullptr : host_.get(); }

bool MainWindow::LoadInput(const std::string& path) { return !TryLoadInput(path); }

std::optional<engine::Report> MainWindow::TryLoadInput(const std::string& path) {
    const pipeline::ClassifiedInput input = pipeline::ClassifyInput(path, PluginsInUse());
    if (input.refusal) return input.refusal;
    // A picture that its decoder could not read counts as a format that is not supported.
    engine::Report unread = engine::ReportOf(engine::Reason::unsupported);
    unread.path = path;
    if (input.kind == InputKind::Folder) {
        // A folder: the check box and the output stay as they are.
        SetSource(path, InputKind::Folder);
        preview_->ClearPreview();
        preview_->ShowFolderMarker();
    } else {
        // The paths and the kind change before the decoding; a failed decoding leaves them changed.
        SetSource(path, input.kind);
        preview_->ClearPreview();
        if (input.kind == InputKind::File) {
            if (!preview_->LoadFile(path)) return unread;
        } else if (!preview_->LoadThroughPlugins(path)) {
            return unread;
        }
        if (!preview_->DrawPreview()) return unread;
        // Reached only after a successful draw; a new picture input always starts with overwrite
        // off.
        overwrite_->setChecked(false);
    }
    WriteEditBoxes();
    UpdateInfoLine();
    return std::nullopt;
}

QString MainWindow::SeveralText() const {
    QStringList names;
    // Only the file names are listed; with three files the text reads as the count 3, the
    // formatted total size, then the three names joined by ", ".
    for (const std::string& path : several_sources_) names << QFileInfo(ToQtPath(path)).fileName();
    return Tr("MainWindow", "%1 個のファイル (%2) : %3")
        .arg(several_sources_.size())
        .arg(QString::fromStdString(messages::FormatByteCount(several_bytes_)))
        .arg(names.join(QStringLiteral(", ")));
}

bool MainWindow::LoadSeveralInputs(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    // A single path is an ordinary input and leaves several_sources_ empty.
    if (paths.size() == 1) return LoadInputOrSay(paths.front());
    uint64_t bytes = 0;
    for (const std::string& path : paths) {
        // Only files: a folder is an input of its own.
        const pipeline::ClassifiedInput input = pipeline::ClassifyInput(path, PluginsInUse());
        // Every path is checked before anything is loaded, so one refused path or folder leaves
        // the current input as it was.
        if (input.refusal || input.kind == InputKind::Folder) {
            engine::Report refusal = input.refusal.value_or(engine::ReportOf(engine::Reason::unsupported));
            refusal.path = path;
            ShowReport(refusal);
            return false;
        }
        // The sizes are summed as they are classified; several_bytes_ is set only if the first
        // file then loads.
        bytes += pipeline::QueryFileSize(path);
    }
    // The first is previewed; the paths become all of them.
    if (!LoadInputOrSay(paths.front())) return false;
    several_sources_ = paths;
    several_bytes_ = bytes;
    shown_input_ = SeveralText();
    WriteEditBoxes();
    UpdateInfoLine();
    RefreshControlStates();
    return true;
}

bool MainWindow::LoadInputOrSay(const std::string& path) {
    const std::optional<engine::Report> refusal = TryLoadInput(path);
    if (!refusal) return true;
    ShowReport(*refusal);
    return false;
}

void MainWindow::UpdateInfoLine() {
    // A clipboard or plug-in picture has no file of its own to size or scan for Exif, so only the
    // loader's dimensions are shown.
    if (input_kind_ == InputKind::Clipboard || input_kind_ == InputKind::PluginFile) {
        const QString format = input_kind_ == InputKind::Clipboard
                                   ? Tr("MainWindow", "画像情報 : %1 x %2 (%3 bit)")
                                   : Tr("MainWindow", "画像情報 : %1 x %2 (%3 bit) [Susie]");
        status_bar_->showMessage(QString::fromStdString(
            ComposeInfo(format, loader_->Width(), loader_->Height(), loader_->BitsPerPixel())));
        // Clipboard and plug-in inputs also refresh the control states here, which disables the
        // overwrite check box.
        RefreshControlStates();
        return;
    }
    QString text;
    if (!several_sources_.empty()) {
        text = Tr("MainWindow", "画像情報 : %1 個のファイル (合計 %2)")
                   .arg(several_sources_.size())
                   .arg(QString::fromStdString(messages::FormatByteCount(several_bytes_)));
    } else if (pipeline::IsDirectory(source_path_)) {
        text = Tr("MainWindow", "画像情報 : (フォルダ入力)");
    } else {
        text = Tr("MainWindow", "画像情報 : %1 x %2 (%3 bit, %4)")
                   .arg(loader_->Width())
                   .arg(loader_->Height())
                   .arg(loader_->BitsPerPixel())
                   .arg(QString::fromStdString(messages::FormatByteCount(pipeline::QueryFileSize(source_path_))));
        // The file is read each time the line is refreshed; an offset of 0 means no Exif segment
        // was found, while a bad header is reported separately.
        const pipeline::ExifLocation exif = pipeline::FindExifSegmentInFile(source_path_);
        if (!exif.header_ok) ShowReport(engine::ReportOf(engine::Reason::exif_header));
        if (exif.offset != 0) text += QStringLiteral(" [Exif]");
    }
    status_bar_->showMessage(text);
}

std::string MainWindow::InputStartFolder() const {
    // The clipboard's marker names no folder.
    if (input_kind_ == InputKind::Clipboard) return HomeFolder();
    return FolderOf(source_path_).value_or(HomeFolder());
}

std::string MainWindow::OutputStartFolder() const {
    // The output's folder if it still exists, else the input's folder, else home.
    if (std::optional<std::string> folder = FolderOf(destination_path_)) return *folder;
    return InputStartFolder();
}

void MainWindow::OnOpen() {
    if (RunInProgress()) return;
    ReadEditBoxes();
    if (ShiftHeld()) {
        // The second argument is false for the input and true for the output in OnSave; with no
        // folder browser given, the command does nothing.
        const std::string folder = services_.file_dialogs.browse_folder
                                       ? services_.file_dialogs.browse_folder(this, false, InputStartFolder())
                                       : std::string();
        if (folder.empty()) return;
        // Choosing an input folder this way clears the output.
        SetSource(folder, InputKind::Folder);
        shown_output_.clear();
        destination_path_.clear();
        WriteEditBoxes();
        preview_->ClearPreview();
        preview_->ShowFolderMarker();
        UpdateInfoLine();
        RefreshControlStates();
        return;
    }
    std::string filter;
    try {
        filter.reserve(kPatternListBytes);
    } catch (const std::bad_alloc&) {
        ShowMessage(messages::Tr("MainWindow", kNoMemory), platform::kErrorStyle);
        return;
    }
    const QString patterns = QString::fromStdString(patterns_);
    // %1 takes the whole plug-in pattern list; with no plug-ins it is empty and the filter lists
    // only the JPEG patterns.
    filter = Tr("MainWindow", kOpenFilter).arg(patterns).toStdString();
    const FileDialogs& dialogs = services_.file_dialogs;
    // A multi-file dialog is used whenever one is given; its list goes through LoadSeveralInputs,
    // where an empty list does nothing.
    if (dialogs.open_files) {
        if (LoadSeveralInputs(dialogs.open_files(this, filter, InputStartFolder()))) RefreshControlStates();
        return;
    }
    const std::string path = dialogs.open_file ? dialogs.open_file(this, filter, InputStartFolder()) : std::string();
    if (path.empty()) return;
    if (!LoadInputOrSay(path)) return;
    RefreshControlStates();
}

void MainWindow::OnSave() {
    if (RunInProgress()) return;
    ReadEditBoxes();
    const FileDialogs& dialogs = services_.file_dialogs;
    std::string path;
    // A folder's output is a folder, and so is that of several files: the folder browser, with or
    // without Shift.
    const bool folder = ShiftHeld() || input_kind_ == InputKind::Folder || !several_sources_.empty();
    if (folder) {
        if (dialogs.browse_folder) path = dialogs.browse_folder(this, true, OutputStartFolder());
    } else if (dialogs.save_file) {
        path = dialogs.save_file(this, messages::Tr("MainWindow", kSaveFilter), OutputStartFolder());
    }
    if (path.empty()) return;
    shown_output_ = ToQtPath(path);
    destination_path_ = path;
    // Only a file chosen in the save dialog is recorded as confirmed for replacing; a folder
    // output clears the record.
    replace_confirmed_ = folder ? std::string() : path;
    WriteEditBoxes();
}

void MainWindow::OnClipboard() {
    if (RunInProgress()) return;
    // If nothing is imported, the current input and controls stay as they are.
    if (!preview_->ImportClipboard()) return;
    preview_->DrawPreview();
    source_path_ = pipeline::kClipboardSource;
    input_kind_ = InputKind::Clipboard;
    // The boxes are not read first: what was typed since they were last read is replaced.
    WriteEditBoxes();
    overwrite_->setChecked(false);
    // For a clipboard input this also refreshes the control states, disabling the input box and
    // the overwrite check box.
    UpdateInfoLine();
}

void MainWindow::OnDropFile(const std::string& path) {
    if (RunInProgress()) return;
    // A single dropped file follows the same path as a file chosen in the open dialog.
    if (!LoadInputOrSay(path)) return;
    RefreshControlStates();
}

void MainWindow::ShowAbout() {
    // Modal: the window waits until the About box closes.
    AboutDialog about(this);
    about.exec();
}

// ---- Message pre-processing ----

namespace {

// The first dropped file, or the empty text when the drop holds none.
QString FirstDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    // Only the first URL is looked at; a URL that is not a local file yields empty text, so such a
    // drag is refused.
    return urls.isEmpty() ? QString() : urls.constFirst().toLocalFile();
}

// Every dropped local file, in the order of the drop.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // URLs that are not local files are skipped, so they do not count towards one or several
        // files.
        if (!url.toLocalFile().isEmpty()) files << url.toLocalFile();
    }
    return files;
}

}  // namespace

// Entering and moving share one rule, so a drag is refused from the start while a run exists.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    // During a run, or without a local file first in the drag, the drop is refused.
    if (!RunInProgress() && !FirstDroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Several files dropped at once are one input of several pictures.
    const QStringList files = DroppedFiles(event->mimeData());
    // The drop is accepted before the checks below, so a refusal or a run in progress is handled
    // here rather than by rejecting the drag.
    if (files.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    std::vector<std::string> names;
    try {
        for (const QString& file : files) names.push_back(FromQtPath(file));
    } catch (const std::bad_alloc&) {
        ShowMessage(messages::Tr("MainWindow", kNoMemoryForDroppedName), platform::kErrorStyle);
        return;
    }
    // One file goes through OnDropFile, which checks for a run itself; several files are checked
    // here.
    if (names.size() == 1) return OnDropFile(names.front());
    if (RunInProgress()) return;
    if (LoadSeveralInputs(names)) RefreshControlStates();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the events of the whole application; anything that is not this window or one
    // of its widgets is passed on untouched.
    if (!widget || (widget != this && !isAncestorOf(widget))) return QDialog::eventFilter(watched, event);
    const int type = event->type();
    // Dropped files come through the drop handlers below.
    // F1: the information sound and the About box.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // The sound is optional; without a beep service, F1 only opens the About box.
        if (services_.beep) services_.beep();
        ShowAbout();
        return true;
    }
    // The tips, at most 400 pixels wide.
    if (type == QEvent::ToolTip && option_.ToolTip && !widget->toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), WrapTipText(widget->toolTip(), QToolTip::font()), widget);
        // Returning true stops the toolkit from showing its own unwrapped tip.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ui
