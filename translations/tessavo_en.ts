<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Copyright (C) Tessavo の開発者</source>
        <translation>Copyright (C) the Tessavo developers</translation>
    </message>
    <message>
        <source>JPEG の圧縮と展開には libjpeg-turbo を利用しています。
このソフトウェアは Independent JPEG Group の成果に一部基づいています。

画面は Qt で作られています。

JPEG 以外の画像は Susie プラグインを介して読み込みます。</source>
        <translation>JPEG compression and decompression use libjpeg-turbo.
This software is based in part on the work of the Independent JPEG Group.

The windows are made with Qt.

Pictures other than JPEG are read through Susie plug-ins.</translation>
    </message>
    <message>
        <source>クレジット</source>
        <translation>Credits</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About Tessavo</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsDialog</name>
    <message>
        <source>超高精度 (超低速)</source>
        <translation>Highest (slowest)</translation>
    </message>
    <message>
        <source>高精度 (低速)</source>
        <translation>High (slow)</translation>
    </message>
    <message>
        <source>低精度 (高速)</source>
        <translation>Low (fast)</translation>
    </message>
    <message>
        <source>輝度信号用量子化テーブル</source>
        <translation>Luminance table</translation>
    </message>
    <message>
        <source>色差信号用量子化テーブル</source>
        <translation>Chrominance table</translation>
    </message>
    <message>
        <source>高度な設定</source>
        <translation>Advanced Settings</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>DCT係数量子化テーブル</source>
        <translation>DCT quantization table</translation>
    </message>
    <message>
        <source>テーブル値を変更する</source>
        <translation>Use my own values</translation>
    </message>
    <message>
        <source>リセット</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>ダウンサンプリング</source>
        <translation>Downsampling</translation>
    </message>
    <message>
        <source>使用するSIMD命令</source>
        <translation>SIMD instructions</translation>
    </message>
    <message>
        <source>圧縮アルゴリズムの精度</source>
        <translation>DCT precision</translation>
    </message>
    <message>
        <source>スムージング</source>
        <translation>Smoothing</translation>
    </message>
    <message>
        <source>強さ</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>0 (無効)</source>
        <translation>0 (off)</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>生成されるJpegの互換性を高める</source>
        <translation>Make JPEG files that more programs read</translation>
    </message>
    <message>
        <source>Jpeg圧縮処理中のエラーメッセージを無効にする</source>
        <translation>Hide error messages while compressing</translation>
    </message>
    <message>
        <source>画像の展開にSusieプラグインを利用しない</source>
        <translation>Do not read pictures through Susie plug-ins</translation>
    </message>
    <message>
        <source>TessavoのフォルダのみをSusieプラグインの検索対象とする</source>
        <translation>Look for Susie plug-ins only in Tessavo&apos;s folder</translation>
    </message>
    <message>
        <source>Susieプラグインの設定</source>
        <translation>Susie plug-ins...</translation>
    </message>
    <message>
        <source>表示言語</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>英語</source>
        <translation>English</translation>
    </message>
    <message>
        <source>目的サイズに収まらない場合は画像を縮小する</source>
        <translation>Shrink to fit: shrink pictures that no quality brings to the target size</translation>
    </message>
    <message>
        <source>縮小時の品質</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>現在値 : %1</source>
        <translation>Now : %1</translation>
    </message>
    <message>
        <source>現在のダウンサンプリング設定では正しく処理を行えない可能性があります
このまま続行しますか</source>
        <translation>These downsampling settings may not work correctly.
Continue anyway?</translation>
    </message>
    <message>
        <source>輝度信号用量子化テーブルをリセットします</source>
        <translation>Reset the luminance table to its default values.</translation>
    </message>
    <message>
        <source>色差信号用量子化テーブルをリセットします</source>
        <translation>Reset the chrominance table to its default values.</translation>
    </message>
    <message>
        <source>この設定の変更はTessavo再起動後に有効になります</source>
        <translation>This change takes effect when Tessavo is started again.</translation>
    </message>
    <message>
        <source>縮小時の品質には1～100の値を指定してください</source>
        <translation>The quality for shrinking must be from 1 to 100.</translation>
    </message>
    <message>
        <source>合計サイズを目的サイズにする</source>
        <translation>Target size is the total size of all pictures</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>中止します (もう一度押すと直ちに終了します)</source>
        <translation>Stopping (press again to quit at once)</translation>
    </message>
    <message>
        <source>超過</source>
        <translation>over</translation>
    </message>
    <message>
        <source>品質 %1</source>
        <translation>quality %1</translation>
    </message>
    <message>
        <source>結果を標準出力に書き込めません (%1)</source>
        <translation>Cannot write the results to standard output (%1)</translation>
    </message>
    <message>
        <source>出力先のフォルダを作れません: %1 (%2)</source>
        <translation>Cannot create the output folder: %1 (%2)</translation>
    </message>
    <message>
        <source>入力の一覧を読み込めません: %1 (%2)</source>
        <translation>Cannot read the list of inputs: %1 (%2)</translation>
    </message>
    <message>
        <source>入力の一覧にNUL文字があります (NUL文字区切りの一覧には -0 を指定してください): %1</source>
        <translation>The list of inputs has NUL characters (for a NUL-separated list, give -0): %1</translation>
    </message>
    <message>
        <source>出力先に既にファイルがあります: %1
入力が複数なら -o で出力先のフォルダを、元のファイルに上書きするなら --overwrite を、このファイルを置き換えるなら --force を指定してください</source>
        <translation>The output already exists: %1
For several inputs give an output folder with -o, to overwrite the original files give --overwrite, to replace this file give --force</translation>
    </message>
    <message>
        <source>--overwrite と出力先は同時に指定できません (入力が見つかりません): %1</source>
        <translation>--overwrite and an output cannot be given together (input not found): %1</translation>
    </message>
    <message>
        <source>設定ファイルが見つかりません: %1</source>
        <translation>Settings file not found: %1</translation>
    </message>
    <message>
        <source>--size には 300KB, 1.5MB, 300k のような 4GB 以下の正のサイズを指定してください: %1</source>
        <translation>--size needs a positive size of at most 4GB, such as 300KB, 1.5MB or 300k: %1</translation>
    </message>
    <message>
        <source>--output には出力先を指定してください</source>
        <translation>--output needs an output</translation>
    </message>
    <message>
        <source>--jobs には 1～256 の整数を指定してください</source>
        <translation>--jobs needs a whole number from 1 to 256</translation>
    </message>
    <message>
        <source>--mode には standard, progressive, optimized, optimized-progressive のいずれかを指定してください</source>
        <translation>--mode needs one of standard, progressive, optimized, optimized-progressive</translation>
    </message>
    <message>
        <source>--lowest-quality には 0～100 の整数を指定してください</source>
        <translation>--lowest-quality needs a whole number from 0 to 100</translation>
    </message>
    <message>
        <source>--shrink には 1～100 の品質を指定してください (--shrink=75)</source>
        <translation>--shrink needs a quality from 1 to 100 (--shrink=75)</translation>
    </message>
    <message>
        <source>--files-from には入力の一覧のファイルを指定してください (標準入力なら -)</source>
        <translation>--files-from needs the file that lists the inputs (- for standard input)</translation>
    </message>
    <message>
        <source>-0 は --files-from と一緒に指定してください</source>
        <translation>-0 is only for use with --files-from</translation>
    </message>
    <message>
        <source>--shard には 1/4 のように K/N を指定してください (1 ≦ K ≦ N): %1</source>
        <translation>--shard needs K/N, such as 1/4 (1 &lt;= K &lt;= N): %1</translation>
    </message>
    <message>
        <source>--json と --json-lines は同時に指定できません</source>
        <translation>--json and --json-lines cannot be given together</translation>
    </message>
    <message>
        <source>入力が指定されていません</source>
        <translation>No input given</translation>
    </message>
    <message>
        <source>空の引数はファイル名になりません</source>
        <translation>An empty argument is not a file name</translation>
    </message>
    <message>
        <source>--overwrite と出力先は同時に指定できません</source>
        <translation>--overwrite and an output cannot be given together</translation>
    </message>
    <message>
        <source>--files-from のときは -o で出力先のフォルダを指定するか --overwrite を指定してください</source>
        <translation>With --files-from, give an output folder with -o, or give --overwrite</translation>
    </message>
    <message>
        <source>出力先を指定するか --overwrite を指定してください</source>
        <translation>Give an output, or give --overwrite</translation>
    </message>
    <message>
        <source>入力が複数のときは -o で出力先のフォルダを指定してください</source>
        <translation>For several inputs, give an output folder with -o</translation>
    </message>
    <message>
        <source>--settings= には設定ファイルを指定してください</source>
        <translation>--settings= needs a settings file</translation>
    </message>
    <message>
        <source>%1 は値をとりません</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>%1 には値を指定してください</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>コマンドラインを解釈できません: %1</source>
        <translation>Cannot read the command line: %1</translation>
    </message>
    <message>
        <source>不明なオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>標準入出力のための一時フォルダを作れません: %1 (%2)</source>
        <translation>Cannot create a temporary folder for standard input and output: %1 (%2)</translation>
    </message>
    <message>
        <source>入力の - (標準入力) は --files-from と同時に使えません</source>
        <translation>The input - (standard input) cannot be used with --files-from</translation>
    </message>
    <message>
        <source>入力の - (標準入力) は入力が1つだけのときに使えます</source>
        <translation>The input - (standard input) can only be the one input</translation>
    </message>
    <message>
        <source>入力の - (標準入力) は --overwrite と同時に使えません</source>
        <translation>The input - (standard input) cannot be used with --overwrite</translation>
    </message>
    <message>
        <source>標準入力の画像の出力先はファイルか - にしてください</source>
        <translation>The output for standard input must be a file or -</translation>
    </message>
    <message>
        <source>標準出力 (-) に書けるのは画像1つだけです</source>
        <translation>Only one picture can be written to standard output (-)</translation>
    </message>
    <message>
        <source>標準出力に画像を書くときは --json や --json-lines を指定できません</source>
        <translation>--json and --json-lines cannot be given when the picture goes to standard output</translation>
    </message>
    <message>
        <source>画像を端末には書きません (ファイルにリダイレクトするかパイプにつないでください)</source>
        <translation>Will not write a picture to a terminal (redirect it to a file or a pipe)</translation>
    </message>
    <message>
        <source>標準入力を読み込めません (%1)</source>
        <translation>Cannot read standard input (%1)</translation>
    </message>
    <message>
        <source>標準入力の内容はJpegではありません</source>
        <translation>Standard input is not a JPEG file</translation>
    </message>
    <message>
        <source>画像を標準出力に書き込めません (%1)</source>
        <translation>Cannot write the picture to standard output (%1)</translation>
    </message>
    <message>
        <source>縮小 %1×%2 → %3×%4</source>
        <translation>shrunk %1x%2 -&gt; %3x%4</translation>
    </message>
    <message>
        <source>--total-size には 25MB, 300KB, 1.5MB のような 4GB 以下の正のサイズを指定してください: %1</source>
        <translation>--total-size needs a positive size of at most 4GB, such as 25MB, 300KB or 1.5MB: %1</translation>
    </message>
    <message>
        <source>合計 %1 Byte (目的サイズ %2 Byte), 共通の品質 %3, 画像 %4 枚</source>
        <translation>Total %1 Byte (target size %2 Byte), common quality %3, %4 pictures</translation>
    </message>
    <message>
        <source>合計 %1 Byte (品質 %2, 目的サイズ %3 Byte) に収まらないため何も書き込みませんでした</source>
        <translation>Nothing written: total %1 Byte (quality %2) is over the target size %3 Byte</translation>
    </message>
    <message>
        <source>共通の品質が決まる前に中止したため何も書き込みませんでした (目的サイズ %1 Byte)</source>
        <translation>Nothing written: stopped before the common quality was found (target size %1 Byte)</translation>
    </message>
    <message>
        <source>合計 0 Byte (目的サイズ %1 Byte), 画像 0 枚</source>
        <translation>Total 0 Byte (target size %1 Byte), 0 pictures</translation>
    </message>
</context>
<context>
    <name>CliUsage</name>
    <message>
        <source>詳しくは tessavo-cli --help を見てください</source>
        <translation>See tessavo-cli --help for more.</translation>
    </message>
    <message>
        <source>使い方: tessavo-cli [オプション] 入力... -o 出力
        tessavo-cli [オプション] 入力 出力
        tessavo-cli [オプション] --overwrite 入力...
        tessavo-cli [オプション] --files-from 一覧 -o 出力

入力はJpegファイル、フォルダ、またはSusieプラグインで読める画像ファイルです (いくつでも)。
出力はファイルまたはフォルダです。入力が複数のときはフォルダで、なければ作られます。
入力に - を指定すると標準入力のJpegを、出力に - を指定すると標準出力に書きます (画像1つ)。
設定は新しい設定ファイルの既定値にオプションを重ねたもので、どのマシンでも同じ結果になります。
--settings を指定したときだけ設定ファイルを読み、その上にオプションを重ねます。

  -s, --size SIZE        目的サイズ: 300KB, 300k, 1.5MB, 2m, 4GB, 300000B など
                         (KB は 1024 バイト、単位を省くと KB、300000B は 300 000 バイト、
                         上限は 4GB)
  --total-size SIZE      すべての出力の合計サイズの上限 (書き方は --size と同じ)。全画像を
                         同じ品質で書き、合計がこれより小さくなる最も高い品質を探します。
                         --size も指定すると各ファイルはそのサイズも超えません。
                         どの品質でも収まらなければ何も書かずに終了コード 1 で終わります
                         (--shrink があれば全画像を同じ比率で縮小します)
  -o, --output PATH      出力先のファイルまたはフォルダ
  --mode MODE            standard | progressive | optimized | optimized-progressive
  --grayscale            出力画像をグレースケール化する
  --lowest-quality N     品質の下限値 (0～100)
  --shrink[=Q]           どの品質でも目的サイズに収まらない画像は縮小する (Q: 縮小時の品質 1～100)
  --subfolders           フォルダ指定時はサブフォルダも検索対象とする
  --exif                 Exif情報がある場合は保持する
  --settings[=FILE]      設定ファイルを読む (FILE を省くとデスクトップ版の Tessavo.ini;
                         --settings FILE.ini とも書けます)
  --overwrite            元のファイルあるいはフォルダに上書きする (更新日時は保たれます)
  -f, --force            出力先に既にあるファイルを置き換える
  -p, --preserve-times   出力ファイルの更新日時を入力ファイルと同じにする
  -j, --jobs N           同時に処理する画像の数 (既定: CPUのコア数)
  --files-from FILE      入力の一覧を読む (1行に1つ、FILE が - なら標準入力から)
  -0, --null             --files-from の一覧はNUL文字区切り (find -print0 の出力)
  --shard K/N            入力をN個に分けたうちのK番目 (1～N) だけを処理する
                         (N台のマシンで同じ一覧を分け合うとき; 分け方はどのマシンでも同じ)
  --skip-existing        出力先に目的サイズ以下のJpegファイルが既にあればそのまま残し、
                         処理済みとする (中断した処理の再開)
  --json                 結果の一覧をJSONで標準出力に書く
  --json-lines           画像ごとの結果をJSONで1行ずつ、終わるたびに標準出力に書く
  -q, --quiet            進行状況と結果の一覧を表示しない
  --version              版を表示する
  --no-grayscale, --no-lowest-quality, --no-shrink, --no-total-size, --no-subfolders,
  --no-exif, --no-overwrite, --no-force, --no-preserve-times, --no-json, --no-json-lines,
  --no-skip-existing, --no-quiet
                         それぞれのオプションを取り消す (後に書いたものが有効)
  -h, --help             この説明を表示する

既に目的サイズ以下の入力は、出力先がほかのファイルやフォルダならそのまま複写されます
(--exif がなければExifとXMPは除かれます)。出力先に既にあるファイルは -f がなければ置き換えません
(--skip-existing でも、目的サイズを超えるファイルを置き換えるには -f が要ります)。

終了コード: 0 すべての入力が目的サイズ以下になった, 1 そうならなかった入力がある,
            2 使い方の誤り
</source>
        <translation>Usage: tessavo-cli [options] INPUT... -o OUTPUT
       tessavo-cli [options] INPUT OUTPUT
       tessavo-cli [options] --overwrite INPUT...
       tessavo-cli [options] --files-from LIST -o OUTPUT

Inputs are JPEG files, folders, or picture files that a Susie plug-in reads (any number).
The output is a file or a folder; for several inputs it is a folder, made when missing.
An input of - reads a JPEG from standard input; an output of - writes to standard
output (one picture).
Settings are the defaults of a new settings file with the options laid over them, so a
command gives the same result on every machine. Only with --settings is a settings file
read, and the options are laid over it.

  -s, --size SIZE        target size: 300KB, 300k, 1.5MB, 2m, 4GB, 300000B and so on
                         (KB is 1024 bytes; without a unit, KB; 300000B is 300 000 bytes;
                         at most 4GB)
  --total-size SIZE      the most that all outputs together may take (written as for
                         --size). Every picture is written at one quality, the highest
                         whose total fits. With --size too, no file is over that size
                         either. When no quality fits, nothing is written and the exit
                         status is 1 (with --shrink, every picture is shrunk by the same
                         ratio)
  -o, --output PATH      output file or folder
  --mode MODE            standard | progressive | optimized | optimized-progressive
  --grayscale            make the output grayscale
  --lowest-quality N     lowest quality (0-100)
  --shrink[=Q]           shrink to fit: shrink a picture that no quality brings to the
                         target size (Q: quality when shrinking, 1-100)
  --subfolders           for a folder, also process its subfolders
  --exif                 keep the Exif data, if any
  --settings[=FILE]      read a settings file (without FILE, the desktop program&apos;s
                         Tessavo.ini; --settings FILE.ini works too)
  --overwrite            overwrite the original files or folders (keeps their
                         modification times)
  -f, --force            replace files already at the output
  -p, --preserve-times   give outputs the modification time of their input
  -j, --jobs N           pictures processed at once (default: the number of CPU cores)
  --files-from FILE      read the inputs from a list (one a line; FILE - is standard input)
  -0, --null             the --files-from list is NUL-separated (find -print0)
  --shard K/N            process only the K-th (1-N) of N parts of the inputs
                         (to share one list among N machines; every machine splits
                         it the same way)
  --skip-existing        keep a JPEG file already at the output within the target size
                         and count it as done (to resume a stopped run)
  --json                 write the results as JSON to standard output
  --json-lines           write each picture&apos;s result as one line of JSON to standard
                         output as soon as it ends
  -q, --quiet            show no progress and no list of results
  --version              show the version
  --no-grayscale, --no-lowest-quality, --no-shrink, --no-total-size, --no-subfolders,
  --no-exif, --no-overwrite, --no-force, --no-preserve-times, --no-json, --no-json-lines,
  --no-skip-existing, --no-quiet
                         turn the option off (the later one counts)
  -h, --help             show this help

An input already within the target size is copied as it is when the output is another
file or folder (without --exif, Exif and XMP are left out). A file already at the output
is replaced only with -f (with --skip-existing too, -f is needed to replace a file over
the target size).

Exit status: 0 every input is within the target size, 1 some input is not,
             2 wrong usage
</translation>
    </message>
</context>
<context>
    <name>DesktopCommandLine</name>
    <message>
        <source>Jpegファイルを目的サイズ以下になる一番高品質な圧縮率で保存し直します
画像ファイルかフォルダを指定すると、それを読み込んだ状態で起動します</source>
        <translation>Saves JPEG files again at the highest quality that fits the target size.
Given a picture file or a folder, starts with it loaded.</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>picture</translation>
    </message>
    <message>
        <source>読み込む画像ファイルまたはフォルダ</source>
        <translation>The picture file or folder to load.</translation>
    </message>
    <message>
        <source>[画像]</source>
        <translation>[picture]</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>対象フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>メモリ不足のため設定情報ファイルの初期化処理に失敗しました</source>
        <translation>Not enough memory to prepare the settings file</translation>
    </message>
    <message>
        <source>メモリ不足のため初期化に失敗しました</source>
        <translation>Not enough memory to start</translation>
    </message>
    <message>
        <source>メモリ不足です</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>メモリ不足のためファイル情報の取得に失敗しました</source>
        <translation>Not enough memory to read the file information</translation>
    </message>
    <message>
        <source>画像ファイル (*.jpg;*.jpeg;*.jpe;%1)|*.jpg;*.jpeg;*.jpe;%1|</source>
        <translation>Picture files (*.jpg;*.jpeg;*.jpe;%1)|*.jpg;*.jpeg;*.jpe;%1|</translation>
    </message>
    <message>
        <source>Jpegファイル (*.jpg)|*.jpg|</source>
        <translation>JPEG files (*.jpg)|*.jpg|</translation>
    </message>
    <message>
        <source>Shiftキーを押しながらクリックするとフォルダ選択ができます</source>
        <translation>Hold Shift while clicking to choose a folder</translation>
    </message>
    <message>
        <source>クリップボードにある画像を取り込みます</source>
        <translation>Takes the picture on the clipboard</translation>
    </message>
    <message>
        <source>元のJpegファイルあるいはフォルダに上書したい場合にチェックします</source>
        <translation>Check to overwrite the original JPEG file or folder</translation>
    </message>
    <message>
        <source>標準 : 標準的な圧縮
標準 (プログレッシブ) : 標準的なプログレッシブ圧縮
最適化 : ハフマンテーブルを最適化して圧縮
最適化 (プログレッシブ) : ハフマンテーブルを最適化してプログレッシブ圧縮</source>
        <translation>Standard : standard compression
Standard (progressive) : standard progressive compression
Optimized : compression with optimized Huffman tables
Optimized (progressive) : progressive compression with optimized Huffman tables</translation>
    </message>
    <message>
        <source>高度な設定ダイアログを開きます
通常は変更不要です</source>
        <translation>Opens the advanced settings
Usually nothing there needs changing</translation>
    </message>
    <message>
        <source>このサイズ以下になる一番高品質な圧縮率でJpegファイルを生成します</source>
        <translation>Makes the JPEG file at the highest quality that fits this size</translation>
    </message>
    <message>
        <source>ファイルサイズ以上でもこの品質以下にしたくない場合に設定します</source>
        <translation>Set it to keep the quality from going lower than this, even over the target size</translation>
    </message>
    <message>
        <source>必ずグレースケールでJpegファイルを出力します</source>
        <translation>Always writes grayscale JPEG files</translation>
    </message>
    <message>
        <source>フォルダ階層を全て辿って処理を行います</source>
        <translation>Processes every folder inside the folder too</translation>
    </message>
    <message>
        <source>出力JpegファイルにExif情報を引き継ぎます
特にデジカメ写真を処理する場合に有用です</source>
        <translation>Carries the Exif data over to the output JPEG file
Useful for photos from digital cameras</translation>
    </message>
    <message>
        <source>処理を開始します</source>
        <translation>Starts processing</translation>
    </message>
    <message>
        <source>ファイルサイズを調整したい画像</source>
        <translation>Picture to fit</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>クリップボード</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>ファイルサイズ調整後の出力先</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>上書きする</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Jpeg圧縮モード</source>
        <translation>JPEG mode</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>標準 (プログレッシブ)</source>
        <translation>Standard (progressive)</translation>
    </message>
    <message>
        <source>最適化</source>
        <translation>Optimized</translation>
    </message>
    <message>
        <source>最適化 (プログレッシブ)</source>
        <translation>Optimized (progressive)</translation>
    </message>
    <message>
        <source>目的サイズ</source>
        <translation>Target size</translation>
    </message>
    <message>
        <source>品質の下限値を設定する</source>
        <translation>Lowest quality</translation>
    </message>
    <message>
        <source>出力画像をグレースケール化する</source>
        <translation>Make the output grayscale</translation>
    </message>
    <message>
        <source>フォルダ指定時はサブフォルダも検索対象とする</source>
        <translation>For a folder, also process its subfolders</translation>
    </message>
    <message>
        <source>Exif情報がある場合は保持する</source>
        <translation>Keep the Exif data, if any</translation>
    </message>
    <message>
        <source>高度な設定</source>
        <translation>Advanced...</translation>
    </message>
    <message>
        <source>処理開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>画像情報 : %1 x %2 (%3 bit)</source>
        <translation>Picture : %1 x %2 (%3 bit)</translation>
    </message>
    <message>
        <source>画像情報 : %1 x %2 (%3 bit) [Susie]</source>
        <translation>Picture : %1 x %2 (%3 bit) [Susie]</translation>
    </message>
    <message>
        <source>画像情報 : (フォルダ入力)</source>
        <translation>Picture : (a folder)</translation>
    </message>
    <message>
        <source>画像情報 : %1 x %2 (%3 bit, %4)</source>
        <translation>Picture : %1 x %2 (%3 bit, %4)</translation>
    </message>
    <message>
        <source>バージョン情報 (&amp;A)</source>
        <translation>&amp;About Tessavo</translation>
    </message>
    <message>
        <source>ファイルサイズを調整する画像が読み込まれていません</source>
        <translation>No picture is loaded</translation>
    </message>
    <message>
        <source>プレビュー画像の描画に失敗しました</source>
        <translation>Cannot draw the preview</translation>
    </message>
    <message>
        <source>%1 個のファイル (%2) : %3</source>
        <translation>%1 files (%2) : %3</translation>
    </message>
    <message>
        <source>画像情報 : %1 個のファイル (合計 %2)</source>
        <translation>Picture : %1 files (total %2)</translation>
    </message>
</context>
<context>
    <name>MessageBoxes</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>いいえ(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>Outcomes</name>
    <message>
        <source>書き込み</source>
        <translation>written</translation>
    </message>
    <message>
        <source>書き込み (品質の下限値、目的サイズ超過)</source>
        <translation>written (lowest quality, over the target size)</translation>
    </message>
    <message>
        <source>そのまま</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>スキップ</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>未処理</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>失敗</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>書き込み %1 件</source>
        <translation>%1 written</translation>
    </message>
    <message>
        <source>そのまま %1 件</source>
        <translation>%1 unchanged</translation>
    </message>
    <message>
        <source>スキップ %1 件</source>
        <translation>%1 skipped</translation>
    </message>
    <message>
        <source>失敗 %1 件</source>
        <translation>%1 failed</translation>
    </message>
    <message>
        <source>中止 %1 件</source>
        <translation>%1 stopped</translation>
    </message>
    <message>
        <source>未処理 %1 件</source>
        <translation>%1 not started</translation>
    </message>
    <message>
        <source>出力先に同じ名前のファイルが既にあります
置き換えますか?

%1</source>
        <translation>A file with the same name is already at the output.
Replace it?

%1</translation>
    </message>
    <message>
        <source>クリップボード入力)</source>
        <translation>(clipboard input)</translation>
    </message>
</context>
<context>
    <name>PluginListDialog</name>
    <message>
        <source>Susieプラグインの設定</source>
        <translation>Susie Plug-ins</translation>
    </message>
    <message>
        <source>読み込まれているSusieプラグイン</source>
        <translation>Loaded Susie plug-ins</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>Reasons</name>
    <message>
        <source>プラグイン	: %1</source>
        <translation>Plug-in	: %1</translation>
    </message>
    <message>
        <source>画像	: %1</source>
        <translation>Picture	: %1</translation>
    </message>
    <message>
        <source>画像が大きすぎるため処理できません (%1 x %2)</source>
        <translation>The picture is too large to process (%1 x %2)</translation>
    </message>
    <message>
        <source>指定されたファイルは既に上限サイズ以下になっています

画像ファイル	: %1
画像ファイルサイズ	: %2
上限サイズ	: %3</source>
        <translation>The file is already within the target size.

Picture file	: %1
File size	: %2
Target size	: %3</translation>
    </message>
    <message>
        <source>最大圧縮率でも目的サイズ以下にできません
画像を縮小するかパラメータを変更してください

最大圧縮時のサイズ	: %1
上限サイズ	: %2</source>
        <translation>Even the strongest compression does not reach the target size.
Shrink the picture or change the settings.

Size at the strongest compression	: %1
Target size	: %2</translation>
    </message>
    <message>
        <source>目的サイズ以上ですが品質の下限値に達したため処理を中止します

品質の下限値でのサイズ	: %1
上限サイズ	: %2</source>
        <translation>Stopped at the lowest quality, still over the target size.

Size at the lowest quality	: %1
Target size	: %2</translation>
    </message>
    <message>
        <source>処理を中止しました</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>処理を中止したため処理していません</source>
        <translation>Not processed: the run was stopped.</translation>
    </message>
    <message>
        <source>指定されたファイルが見つかりません
%1</source>
        <translation>File not found
%1</translation>
    </message>
    <message>
        <source>Jpegファイルの読み込みに失敗しました
%1</source>
        <translation>Cannot read the JPEG file
%1</translation>
    </message>
    <message>
        <source>フォルダを読み込めないため処理できません
%1</source>
        <translation>Cannot read the folder
%1</translation>
    </message>
    <message>
        <source>対応していないフォーマットです
%1</source>
        <translation>Unsupported format
%1</translation>
    </message>
    <message>
        <source>Jpegファイルが壊れているため処理できません
%1</source>
        <translation>The JPEG file is damaged
%1</translation>
    </message>
    <message>
        <source>Jpegファイルのスキャン数が多すぎるため処理できません
%1</source>
        <translation>The JPEG file has too many scans
%1</translation>
    </message>
    <message>
        <source>入力のファイルが読み込んだ後に変更されたため書き込みません
%1</source>
        <translation>Not written: the input file changed after it was read
%1</translation>
    </message>
    <message>
        <source>パスが長すぎるためSusieプラグインに渡せません
%1</source>
        <translation>The path is too long for a Susie plug-in
%1</translation>
    </message>
    <message>
        <source>--overwrite はJpegファイルとフォルダにだけ使えます; 出力を指定してください
%1</source>
        <translation>--overwrite is only for JPEG files and folders; give an output
%1</translation>
    </message>
    <message>
        <source>Jpegファイル以外は元のファイルに上書きできません
%1</source>
        <translation>Only JPEG files can be overwritten
%1</translation>
    </message>
    <message>
        <source>同じ名前のファイルが既にあるため処理をスキップします
%1
出力先	: %2</source>
        <translation>Skipped: a file with the same name already exists
%1
Output	: %2</translation>
    </message>
    <message>
        <source>書き込み済みの入力	: %1</source>
        <translation>Written from	: %1</translation>
    </message>
    <message>
        <source>出力先に既にファイルがあるため書き込みません (置き換えるには --force を指定してください)
%1</source>
        <translation>Not written: the output already exists (give --force to replace it)
%1</translation>
    </message>
    <message>
        <source>出力先に既にファイルがあるため書き込みません
%1</source>
        <translation>Not written: the output already exists
%1</translation>
    </message>
    <message>
        <source>出力先に目的サイズ以下のJpegファイルが既にあるため、そのまま残します
%1</source>
        <translation>Kept: the output is already a JPEG file within the target size
%1</translation>
    </message>
    <message>
        <source>出力先に別のファイルが作られたため書き込みません
%1</source>
        <translation>Not written: another file appeared at the output
%1</translation>
    </message>
    <message>
        <source>出力先が通常のファイルではないため書き込めません
%1</source>
        <translation>Cannot write: the output is not a regular file
%1</translation>
    </message>
    <message>
        <source>書き込みが許可されていないため上書きできません
%1</source>
        <translation>Cannot overwrite: no permission to write
%1</translation>
    </message>
    <message>
        <source>Jpegファイルの作成に失敗しました
%1</source>
        <translation>Cannot create the JPEG file
%1</translation>
    </message>
    <message>
        <source>Exif情報を保持するためには最低 %1 Byte 以上が必要です

Exif情報保持の設定を無効にするか目的サイズを大きくしてください
処理はスキップされます</source>
        <translation>Keeping the Exif data needs at least %1 Byte.

Turn off keeping Exif data or make the target size larger.
This picture is skipped.</translation>
    </message>
    <message>
        <source>メモリ不足のため画像バッファが確保できません</source>
        <translation>Not enough memory for the picture</translation>
    </message>
    <message>
        <source>メモリ不足のためJpeg展開用バッファを確保できません</source>
        <translation>Not enough memory to decode the JPEG file</translation>
    </message>
    <message>
        <source>メモリ不足のためバッファを確保できません
処理を中止します</source>
        <translation>Not enough memory.
Stopping.</translation>
    </message>
    <message>
        <source>メモリ不足のためExif保存用バッファの確保に失敗しました</source>
        <translation>Not enough memory to keep the Exif data</translation>
    </message>
    <message>
        <source>メモリ不足のためバッファの確保に失敗しました</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Jpegヘッダ情報が異常なためExif処理に失敗しました</source>
        <translation>Cannot handle the Exif data: the JPEG header is not valid</translation>
    </message>
    <message>
        <source>ファイルサイズを調整する画像が指定されていません</source>
        <translation>No picture chosen</translation>
    </message>
    <message>
        <source>ファイルサイズ調整後の出力先が指定されていません</source>
        <translation>No output chosen</translation>
    </message>
    <message>
        <source>目的サイズが指定されていません</source>
        <translation>No target size given</translation>
    </message>
    <message>
        <source>処理可能な上限ファイルサイズは4GBです</source>
        <translation>The target size can be at most 4GB</translation>
    </message>
    <message>
        <source>出力先に無効なパスが指定されています</source>
        <translation>The output path is not valid</translation>
    </message>
    <message>
        <source>出力先が入力のファイルと同じになります (元のファイルに上書きするには --overwrite を指定してください)
出力先: %1
入力: %2</source>
        <translation>The output is the input file (give --overwrite to overwrite the original)
Output: %1
Input: %2</translation>
    </message>
    <message>
        <source>出力先が入力のファイルと同じになるため処理できません
元のファイルに上書きする場合は「上書きする」を選んでください

出力先	: %1
入力	: %2</source>
        <translation>The output is the input file.
To overwrite the original, check &quot;Overwrite&quot;.

Output	: %1
Input	: %2</translation>
    </message>
    <message>
        <source>設定の %1 は使えないため処理できません
%2</source>
        <translation>The setting %1 cannot be used
%2</translation>
    </message>
    <message>
        <source>Interval の設定可能範囲は1～99です (現在の設定値 : %1)

iniファイルを編集し直して下さい. 終了します.</source>
        <translation>Interval must be from 1 to 99 (now: %1)

Please edit the ini file. Tessavo will close.</translation>
    </message>
    <message>
        <source>クリップボードに画像データがありません</source>
        <translation>There is no picture on the clipboard</translation>
    </message>
    <message>
        <source>クリップボードの操作に失敗しました</source>
        <translation>Cannot use the clipboard</translation>
    </message>
    <message>
        <source>クリップボードの画像データの取り込みに失敗しました</source>
        <translation>Cannot take the picture from the clipboard</translation>
    </message>
    <message>
        <source>クリップボード上の画像は未対応の色数です
色数16bit,24bit,32bitのみ対応しています</source>
        <translation>The clipboard picture has an unsupported color depth.
Only 16, 24 and 32 bit pictures are supported.</translation>
    </message>
    <message>
        <source>Susieプラグインを介しての画像読み込みに失敗しました</source>
        <translation>Cannot read the picture through the Susie plug-in</translation>
    </message>
    <message>
        <source>Jpegファイルの読み込みに失敗しました

%1</source>
        <translation>Cannot read the JPEG file

%1</translation>
    </message>
    <message>
        <source>DIBの作成に失敗しました</source>
        <translation>Cannot create the bitmap</translation>
    </message>
    <message>
        <source>読み込めるSusieプラグインの最大数に達しました</source>
        <translation>Too many Susie plug-ins: no more can be loaded</translation>
    </message>
    <message>
        <source>Susieプラグインの初期化に失敗しました
%1</source>
        <translation>Cannot start the Susie plug-in
%1</translation>
    </message>
    <message>
        <source>他のユーザーが書き換えられるためSusieプラグインを読み込みません
%1</source>
        <translation>Not loading the Susie plug-in: other users can change it
%1</translation>
    </message>
    <message>
        <source>Susieプラグインのフォルダが絶対パスではないため読み込みません
%1</source>
        <translation>Not loading Susie plug-ins: their folder is not an absolute path
%1</translation>
    </message>
    <message>
        <source>Susieプラグインを実行するプログラムを起動できません
%1</source>
        <translation>Cannot start the program that runs Susie plug-ins
%1</translation>
    </message>
    <message>
        <source>Susieプラグインが異常終了しました (シグナル %1)</source>
        <translation>The Susie plug-in crashed (signal %1)</translation>
    </message>
    <message>
        <source>Susieプラグインが処理の途中で終了しました (終了コード %1)</source>
        <translation>The Susie plug-in ended before it was done (exit code %1)</translation>
    </message>
    <message>
        <source>Susieプラグインが処理の途中で終了しました</source>
        <translation>The Susie plug-in ended before it was done</translation>
    </message>
    <message>
        <source>Susieプラグインが時間内に応答しないため中止しました</source>
        <translation>Stopped: the Susie plug-in did not answer in time</translation>
    </message>
    <message>
        <source>Susieプラグインの処理を中止しました</source>
        <translation>The Susie plug-in was stopped</translation>
    </message>
    <message>
        <source>Susieプラグインの応答が正しくないため中止しました</source>
        <translation>Stopped: the Susie plug-in gave a wrong answer</translation>
    </message>
    <message>
        <source>Susieプラグインを起動できません</source>
        <translation>Cannot start the Susie plug-in</translation>
    </message>
    <message>
        <source>メモリ不足のためSusieプラグインが画像を読み込めません</source>
        <translation>Not enough memory for the Susie plug-in to read the picture</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めないため既定の設定を使います: %1</source>
        <translation>Cannot read the settings file; using the default settings: %1</translation>
    </message>
    <message>
        <source>設定ファイルがUTF-16で保存されているため既定の設定を使います (UTF-8で保存し直して下さい): %1</source>
        <translation>The settings file is saved as UTF-16; using the default settings (save it again as UTF-8): %1</translation>
    </message>
    <message>
        <source>設定ファイルがUTF-16で保存されているため既定の設定を使います
UTF-8で保存し直して下さい. それまで設定は保存されません

%1</source>
        <translation>The settings file is saved as UTF-16; using the default settings.
Save it again as UTF-8. Until then settings are not saved.

%1</translation>
    </message>
    <message>
        <source>すべての画像を同じ品質にしても合計サイズを目的サイズ以下にできないため、何も書き込みません
画像を縮小するかパラメータを変更してください

品質 %1 での合計サイズ	: %2
上限サイズ	: %3</source>
        <translation>Nothing written: even at one common quality, the total size does not reach the target size.
Shrink the pictures or change the settings.

Total size at quality %1	: %2
Target size	: %3</translation>
    </message>
    <message>
        <source>指定されたファイルを開けません
%1</source>
        <translation>Cannot open the file
%1</translation>
    </message>
    <message>
        <source>カラープロファイルの一部が欠けているため、プロファイルなしで書き込みます
%1</source>
        <translation>Written without the color profile: part of it is missing
%1</translation>
    </message>
    <message>
        <source>値がすべて0です</source>
        <translation>All its values are 0</translation>
    </message>
</context>
<context>
    <name>StatusDialog</name>
    <message>
        <source>処理を中止しました</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>縮小 %1×%2 → %3×%4</source>
        <translation>shrunk %1x%2 -&gt; %3x%4</translation>
    </message>
    <message>
        <source>入力画像</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>↓&#x3000;↓&#x3000;↓</source>
        <translation>↓   ↓   ↓</translation>
    </message>
    <message>
        <source>出力画像</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>現在の品質</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>結果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>品質</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>サイズ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>次回から処理が終了したら自動的にこのウインドウを閉じる</source>
        <translation>Close this window by itself when processing ends</translation>
    </message>
    <message>
        <source>処理中...</source>
        <translation>Processing...</translation>
    </message>
    <message>
        <source>処理完了</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1 枚 (%2)</source>
        <translation>%1 pictures (%2)</translation>
    </message>
    <message>
        <source>合計サイズ : %1 の共通の品質を探しています</source>
        <translation>Total size : finding the common quality for %1</translation>
    </message>
    <message>
        <source>合計 %1 / 目的サイズ %2  共通の品質 %3%</source>
        <translation>Total %1 / target size %2  quality %3%</translation>
    </message>
</context>
</TS>
