/*
 * Keeps the user interface's wording as compile-time constants, so the drawing code holds names
 * instead of literals. Being inline, each constant is one object however many sources include the
 * header. Strings holding a % conversion are the ones named Format: a printf-style call fills
 * them, and its arguments must match in type and order. Dear ImGui takes text as UTF-8, so the
 * compiler must encode these narrow literals that way, or the Japanese and the emoji come out
 * garbled.
 */
#pragma once

// Every text the screen shows, exactly as the user sees it.

inline constexpr char kWelcomeText[] =
    "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。";
inline constexpr char kEmptyManuscriptText[] = "文章を入力してからボタンを押してね！";
inline constexpr char kCheckingText[] = "校正中... AIに問い合わせています...";
// Names the key that TextViewResult::submit reports, so the two have to change together.
inline constexpr char kCheckShortcutTip[] = "Ctrl+Enter でも実行できます";
// Takes whole seconds as an int and has no minutes part: 75 shows as "75秒".
inline constexpr char kElapsedFormat[] = "%d秒";

// Shown in the library's own font, which has no Japanese: so in English.
inline constexpr char kNoJapaneseFontNotice[] =
    "No Japanese font is installed: Japanese text shows as '?'. Install one (Yu Gothic, Meiryo, MS Gothic, "
    "BIZ UDGothic or Noto Sans CJK JP) and start the program again.";
inline constexpr char kTitleText[] = "Brevita Article Proofreading";
inline constexpr char kVersionText[] = "(v0.1.0 Prototype)";
inline constexpr char kSettingsButton[] = "⚙ 設定";
// With no key stored: where it goes and where to get one (an address to type, never opened by the program).
inline constexpr char kFirstStartLine[] =
    "はじめに: 右上の「⚙ 設定」に Gemini の APIキーを入力してください。ローカルチェックはキーなしで動きます。";
inline constexpr char kKeySourceLine[] = "APIキーは Google AI Studio（https://aistudio.google.com/apikey）で発行できます。";
inline constexpr char kManuscriptHeading[] = "📝 原稿入力";
// Takes a C string, not a number, so the caller turns the count into text first, which leaves room
// for digit grouping: "1,234" gives "1,234 文字". An int passed here would be undefined behaviour.
// The selection's format below works the same way.
inline constexpr char kCharacterCountFormat[] = "%s 文字";
inline constexpr char kSelectionCountFormat[] = "（選択 %s）";
inline constexpr char kFindHint[] = "検索";
// Two ints, the left one first: 3 and 12 give "3 / 12".
inline constexpr char kFindPositionFormat[] = "%d / %d";
inline constexpr char kFindNoMatchText[] = "見つかりません";
inline constexpr char kFindWidthToggle[] = "全角/半角";
inline constexpr char kFindCaseToggle[] = "大/小";
// Both tips describe the looser search: by this one "Ａ" and "A" count as the same character. A
// toggle whose on state meant an exact match would need other words.
inline constexpr char kFindWidthTip[] = "全角と半角を同じ文字として探します";
inline constexpr char kFindCaseTip[] = "大文字と小文字を同じ文字として探します";
inline constexpr char kFindKeysTip[] = "Enter: 次へ / Shift+Enter: 前へ / Tab: 置換へ / Esc: 閉じる";
inline constexpr char kReplaceHint[] = "置換後";
inline constexpr char kReplaceButton[] = "置換";
inline constexpr char kReplaceAllButton[] = "すべて置換";
// TextViewReplace applies its whole list of edits as one undo step, so a single Ctrl+Z takes back
// a replace-all made through it, not just its last match.
inline constexpr char kReplaceKeysTip[] = "Enter: 置換して次へ / Ctrl+Alt+Enter: すべて置換 / Ctrl+Z: 元に戻す";
inline constexpr char kReplacedFormat[] = "%d 件を置換しました";
inline constexpr char kCopyAdviceButton[] = "コピー";
inline constexpr char kCheckButton[] = "校正を実行する (Check)";
// Reads the same as kCancelButton. Dear ImGui makes a widget's ID from its label and the ID stack,
// so the two drawn in one ID scope would clash.
inline constexpr char kCancelCheckButton[] = "キャンセル";
inline constexpr char kRecheckPartButton[] = "この部分を再実行";
inline constexpr char kAdviceHeading[] = "🤖 AI / 校正アドバイス";

inline constexpr char kSuggestionsModeButton[] = "指摘リスト";
inline constexpr char kAdviceModeButton[] = "アドバイス文";
inline constexpr char kSuggestionCountFormat[] = "%d 件の指摘";
// What is left comes first and the total second: with 3 of 10 still open it reads "残り 3 / 10 件".
// Swapped arguments would still compile.
inline constexpr char kSuggestionsLeftFormat[] = "残り %d / %d 件";
inline constexpr char kApplyAllButton[] = "すべて適用";
// Drawn once for each finding, a label like this needs an ID scope of its own each time (PushID),
// since the text alone gives every copy the same ID.
inline constexpr char kApplyButton[] = "適用";
inline constexpr char kIgnoreButton[] = "無視";
inline constexpr char kRestoreButton[] = "元に戻す";
inline constexpr char kAppliedText[] = "適用済み";
inline constexpr char kIgnoredText[] = "無視しました";
inline constexpr char kNotFoundInManuscriptText[] = "本文中に見つかりません";
inline constexpr char kSuggestionsWelcomeText[] =
    "「校正を実行する」を押すと、指摘が一覧で表示されます。本文の該当箇所に下線が付き、「適用」で直せます。";
inline constexpr char kTextOrderButton[] = "並び: 本文順";   // a click: in the reply's order
inline constexpr char kReplyOrderButton[] = "並び: 回答順";  // a click: in the text's order
inline constexpr char kApplyCategoryButton[] = "このカテゴリをすべて適用";
inline constexpr char kIgnoreCategoryButton[] = "このカテゴリをすべて無視";

inline constexpr char kSettingsHeading[] = "Google AI Studio APIキー設定";
inline constexpr char kApiKeyLabel[] = "API Key:";
// The file name is spelled out in the text, so it has to follow the name the key is really stored
// under.
inline constexpr char kApiKeyNote[] = "※ APIキーはローカル(api_key.txt)に保存されます。";
inline constexpr char kModelLabel[] = "モデル:";
inline constexpr char kModelHint[] = "モデル名を「設定」で変更してください";
inline constexpr char kSwitchModelFormat[] = "%s に切り替えて再実行";
inline constexpr char kDetailsLabel[] = "詳細";
inline constexpr char kThinkingLabel[] = "思考の深さ:";
// The position is the value, so the order must stay that of Thinking: index 1 is "中", Medium.
// Elements here are pointers, unlike the char arrays around them, so sizeof an element is not a
// text's length.
inline constexpr const char* kThinkingChoices[] = {"低", "中", "高"}; // Thinking::Low, Medium, High
inline constexpr char kThinkingNote[] = "低いほど最初の言葉が早く届きます";
inline constexpr char kCostHeading[] = "使用量と料金";
inline constexpr char kCostTodayLabel[] = "本日: ";
inline constexpr char kCostNoneToday[] = "本日はまだ校正していません";
// Prices are per million tokens: at 0.30 dollars, 250,000 tokens cost 0.075 dollars, which at 150
// yen to the dollar is 11.25 yen.
inline constexpr char kPriceTableNote[] = "料金表（100 万トークンあたりの米ドル。有料枠の公開価格で、変えられます）";
inline constexpr char kPriceFamily[] = "モデル系統";
inline constexpr char kPriceInput[] = "入力";
// Thinking tokens are counted under the output price, so they have no column of their own.
inline constexpr char kPriceOutput[] = "出力（思考を含む）";
inline constexpr char kPriceCached[] = "キャッシュ";
inline constexpr char kYenPerDollar[] = "円／ドル";
inline constexpr char kRefreshModelsButton[] = "更新";
inline constexpr char kModelsLoadingText[] = "モデル一覧を読み込み中...";
// Ends in a colon and a space because the reason is meant to follow directly.
inline constexpr char kModelsFailedText[] = "モデル一覧を取得できませんでした: ";
// Lists the whole permitted set, so a check that lets another character through needs this text
// changed too.
inline constexpr char kBadModelNameText[] = "モデル名には英数字と . - _ だけが使えます";
inline constexpr char kKeyTestButton[] = "接続テスト";
inline constexpr char kKeyTestRunningText[] = "接続を確認しています...";
inline constexpr char kKeyTestOkFormat[] = "接続できました（%d 件のモデル）";
inline constexpr char kSaveButton[] = "保存して閉じる";
inline constexpr char kCancelButton[] = "キャンセル";

// Files: the header's buttons, the chooser, the questions and notices.
inline constexpr char kOpenButton[] = "開く";
inline constexpr char kSaveFileButton[] = "保存";
inline constexpr char kSaveAsButton[] = "名前を付けて保存";
inline constexpr char kSaveAdviceButton[] = "アドバイスを保存";
inline constexpr char kFileShortcutsTip[] = "Ctrl+O で開く / Ctrl+S で保存 / Ctrl+Shift+S で名前を付けて保存";
inline constexpr char kUntitled[] = "無題";
inline constexpr char kOpenTitle[] = "ファイルを開く";
inline constexpr char kSaveTitle[] = "名前を付けて保存";
inline constexpr char kSaveAdviceTitle[] = "アドバイスを保存";
inline constexpr char kFolderLabel[] = "フォルダ:";
inline constexpr char kFileNameLabel[] = "ファイル:";
inline constexpr char kParentFolder[] = "[..] 上のフォルダ";
inline constexpr char kTextFilter[] = "テキスト (*.txt, *.md)";
inline constexpr char kAllFilter[] = "すべてのファイル";
// Dear ImGui hides what follows ## but still hashes it into the ID, which keeps this button apart
// from kOpenButton with the same visible word. Drawn as plain unformatted text, the suffix would
// show.
inline constexpr char kChooserOpenButton[] = "開く##chooser";
inline constexpr char kChooserSaveButton[] = "保存##chooser";
inline constexpr char kOverwriteQuestion[] = "同じ名前のファイルがあります。上書きしますか？";
inline constexpr char kOverwriteButton[] = "上書きする";
inline constexpr char kFolderUnreadable[] = "このフォルダは読めません";
inline constexpr char kDiscardQuestion[] = "保存していない変更があります。変更を破棄して開きますか？";
inline constexpr char kDiscardButton[] = "破棄して開く";
inline constexpr char kSaveAndOpenButton[] = "保存して開く";
// CP932 has no code for characters such as emoji, so a manuscript in that encoding can gain text
// that cannot be written back in it.
inline constexpr char kUtf8Question[] =
    "この原稿には Shift_JIS (CP932) で保存できない文字があります。UTF-8 に切り替えて保存しますか？";
inline constexpr char kUtf8Button[] = "UTF-8 で保存";
inline constexpr char kOpenedNotice[] = "開きました";
inline constexpr char kSavedNotice[] = "保存しました";
inline constexpr char kDesktopChooserNotice[] = "ファイルの選択を待っています…";
inline constexpr char kNotLocalNotice[] = "この場所は扱えません。このコンピューター上のファイルを選んでください";
// Promises another attempt, so it fits only where the draft is tried again without the user
// asking.
inline constexpr char kDraftFailedNotice[] = "下書きを保存できませんでした。続けて再試行します";
inline constexpr char kRestoreQuestion[] = "保存されていない変更があります";
inline constexpr char kRestoreDraftButton[] = "復元";
inline constexpr char kDropDraftButton[] = "破棄";
inline constexpr char kDraftRestoredNotice[] = "前回の下書きを復元しました";
inline constexpr char kDraftSetAsideNotice[] = "読めない下書きを別名で残しました";
inline constexpr char kUnencodableLabel[] = "保存できない文字: ";
inline constexpr char kFileChangedQuestion[] =
    "このファイルは、開いた後（または最後に保存した後）に別のプログラムで変更されています。";
// The three answers differ in what is lost: overwriting drops the other program's change,
// reloading drops the edits made here, and saving under another name keeps both.
inline constexpr char kOverwriteFileButton[] = "上書き保存";
inline constexpr char kReloadFileButton[] = "再読み込み";
inline constexpr char kSaveElsewhereButton[] = "別の名前で保存";
inline constexpr char kDraftFileChangedQuestion[] =
    "前回の下書きの後に、元のファイルが別のプログラムで変更されています。";
inline constexpr char kOpenFileButton[] = "ファイルを開く";
inline constexpr char kKeepDraftButton[] = "下書きを残す";
inline constexpr char kNewerDraftNotice[] = "新しいバージョンのプログラムが書いた下書きがあります（そのまま残しました）";
inline constexpr char kReadOnlyDraftsNotice[] = "下書きのフォルダに書き込めません。下書きは読み取り専用で開きました";
inline constexpr char kRepairedDraftNotice[] = "下書きが壊れていました。読めない文字を � に置き換えました（元の下書きは別名で残しました）";
inline constexpr char kCloseQuestion[] = "下書きを保存できません。閉じると最後の変更が失われます。";
inline constexpr char kSaveAndCloseButton[] = "ファイルに保存して閉じる";
inline constexpr char kCloseAnywayButton[] = "保存せずに閉じる";
inline constexpr char kExportFindingsButton[] = "指摘を書き出す";
inline constexpr char kExportFindingsTitle[] = "指摘を書き出す（.csv / .md）";
inline constexpr char kExportedNotice[] = "書き出しました";
inline constexpr char kSuggestionsDroppedNotice[] = "下書きの指摘リストを読めなかったため、本文だけを復元しました";

// Local checks: the advice pane's section, the editor's cards and the settings.
inline constexpr char kLocalChecksHeadingFormat[] = "ローカルチェック (%d)";
inline constexpr char kLocalChecksSettingsHeading[] = "ローカルチェック";
inline constexpr char kLintFixButton[] = "修正";
inline constexpr char kLineHeadingFormat[] = "%d 行目"; // the manuscript's line, as the export and the CLI count
inline constexpr char kLintFixAllButton[] = "すべて修正";

// Applying findings: what one click did, and what it left and why.
inline constexpr char kAppliedCountFormat[] = "%d 件を適用しました。";
inline constexpr char kNotAppliedHeading[] = "適用しなかった指摘:";
// Stands for a replacement that is empty, which would otherwise show as nothing.
inline constexpr char kDeletionText[] = "（削除）";
// A team's dictionary (prh's YAML): the settings' list of files, and what the local checks say of a broken one.
inline constexpr char kDictionariesHeading[] = "チームの辞書（prh の YAML）";
inline constexpr char kDictionaryBesideLabel[] = "原稿と同じフォルダの prh.yml（自動）:";
inline constexpr char kDictionaryAddButton[] = "追加##dict";
inline constexpr char kDictionaryRemoveButton[] = "外す";
inline constexpr char kDictionaryPathHint[] = "辞書ファイルのパス";
// A prefix: the reason the dictionary could not be read goes straight after the space.
inline constexpr char kDictionaryBrokenPrefix[] = "辞書を読めません: ";
inline constexpr char kDictionaryBrowseButton[] = "参照…##dict";
inline constexpr char kDictionaryChooserTitle[] = "辞書ファイルを選ぶ";
inline constexpr char kDictionaryFilter[] = "辞書 (*.yml, *.yaml)";
inline constexpr char kIgnoredHeading[] = "無視した指摘";
inline constexpr char kIgnoredNone[] = "無視した指摘はありません。";
inline constexpr char kClearIgnoredButton[] = "すべて消去##ignored";
inline constexpr char kIgnoredLocalTag[] = "ローカル";
inline constexpr char kIgnoredAiTag[] = "AI";

// 変更の確認: the manuscript against what it was.
inline constexpr char kAdviceTab[] = "アドバイス";
inline constexpr char kChangesTab[] = "変更の確認";
// Holds the count within the tab's label, so the tab needs a fixed ID to stay the same tab as the
// number changes or gives way to kChangesTab.
inline constexpr char kChangesTabFormat[] = "変更の確認 (%d)";
inline constexpr char kChangeBaseLabel[] = "比べる相手:";
inline constexpr char kChangeBaseOpened[] = "開いたとき";
inline constexpr char kChangeBaseSaved[] = "保存したとき";
inline constexpr char kChangeBaseBeforeCheck[] = "チェックの前";
inline constexpr char kRevertChangeButton[] = "元に戻す";
inline constexpr char kRevertAllChangesButton[] = "すべて元に戻す";
// Kept apart from kNoChangesText so that an unfinished comparison is not taken for one that found
// nothing.
inline constexpr char kComparingText[] = "比べています…";
inline constexpr char kNoChangesText[] = "変更はありません";
// An ordinal counted from 1, so a zero-based line index needs one added: index 0 is "1 行目".
inline constexpr char kChangeLineFormat[] = "%d 行目";
inline constexpr char kAddedText[] = "（追加）";
