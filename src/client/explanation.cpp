/*
 * Words the end of a check by testing the Outcome's fields in a fixed order in Explain; the first
 * field that applies picks the helper that writes the line. A helper usually joins what happened,
 * a code in parentheses and a next step, and takes that step from a window or a command-line
 * wording when the two differ. The functions keep no state between calls and share only constant
 * tables. RetryNotice stands apart: it formats a countdown from a RetryWait and never looks at an
 * Outcome.
 */
#include "explanation.h"

#include "service_error.h"

#include <cstdio>

namespace {

// One piece of advice in both front ends' words. Each text ends its own sentence, so nothing has
// to be added after it.
struct Step {
    const char* window;
    const char* cli;
};

const Step kCheckKey = {"「設定」でAPIキーを確かめてください。",
                        "api_key.txt（または環境変数 GEMINI_API_KEY）のキーを確かめてください。"};
const Step kOtherModel = {"「設定」で別のモデルを選んでください。",
                          "brevita-check --list-models で使えるモデルを確かめ、--model で指定してください。"};
const Step kLessThinking = {"「設定」で思考の深さを「低」にするか、原稿を分けて校正してください。",
                            "--thinking low を指定するか、原稿を分けて校正してください。"};

// A name from the service, shown with only the characters such names have.
std::string Name(const std::string& name)
{
    // Anything outside ASCII letters, digits, '_', '-' and '.' is dropped, not replaced, so
    // "models/x" becomes "modelsx". The result can be empty, which the 404 case of StatusText
    // checks for.
    std::string shown;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.')
            shown += c;
    return shown;
}

bool Has(const std::string& text, const char* part)
{
    // The match is case-sensitive: "token" does not find "Token".
    return text.find(part) != std::string::npos;
}

// `what` is either a finished sentence or a clause left open at "、", which the step then
// completes; nothing is put between the two.
std::string Explained(const std::string& what, const Step& step, Frontend frontend)
{
    return what + (frontend == Frontend::Window ? step.window : step.cli);
}

std::string TransportText(const Outcome& outcome)
{
    // With layer "libcurl" and code 28 this is " (libcurl 28)。". The closing "。" ends the
    // sentence, so the advice follows directly.
    std::string code = " (" + outcome.layer + " " + std::to_string(outcome.errorCode) + ")。";
    // Receive means the request had gone out, so the service may already have done the work. The
    // texts below depend on this.
    bool sent = outcome.failure == HttpFailure::Receive;
    switch (outcome.error) {
    case TransportError::Resolve:
        return "サービスのホストが見つかりません" + code + "インターネットに接続されているか確かめてください。";
    case TransportError::Proxy:
        return "プロキシが見つからないか、その設定を読み込めません" + code + "プロキシの設定を確かめてください。";
    case TransportError::Connect:
        return "サービスに接続できません" + code + "インターネット接続と、ファイアウォールやプロキシの設定を確かめてください。";
    case TransportError::Timeout:
        if (sent)
            return "サービスの応答が時間切れになりました" + code +
                   "依頼は届いている可能性があるため、二重に料金がかからないよう自動では送り直していません。"
                   "もう一度実行するかどうか決めてください。";
        return "接続が時間切れになりました" + code + "ネットワークの状態を確かめて、もう一度実行してください。";
    case TransportError::Tls:
        return "安全な接続 (TLS) を確立できません" + code + "ネットワークやプロキシが通信を妨げていないか確かめてください。";
    case TransportError::Certificate:
        return "サーバーの証明書を確認できません" + code +
               "パソコンの日付と時刻、社内プロキシやセキュリティソフトの設定を確かめてください。";
    case TransportError::ConnectionLost:
        return (sent ? "応答が届く前に接続が切れました" : "接続が途中で切れました") + code + "もう一度実行してください。";
    // Other leaves the switch for the general text. With no default label, a compiler that warns
    // about unhandled enumerators can point at a newly added one.
    case TransportError::Other: break;
    }
    return "通信に失敗しました" + code + "ネットワークの状態を確かめて、もう一度実行してください。";
}

std::string FailureText(const Outcome& outcome)
{
    switch (outcome.failure) {
    // These three show the layer without a number, because errorCode is meant for Send and Receive
    // failures.
    case HttpFailure::Open:
    case HttpFailure::Connect:
    case HttpFailure::OpenRequest:
        return "通信を始められませんでした (" + outcome.layer + ")。もう一度実行してください。";
    case HttpFailure::Send:
    case HttpFailure::Receive: return TransportText(outcome);
    case HttpFailure::Deadline:
        return "応答が長く続きすぎたため中断しました。原稿を分けるか、しばらく待ってからもう一度実行してください。";
    case HttpFailure::TooLarge: return "応答が大きすぎるため受信を中断しました。接続先を確かめてください。";
    case HttpFailure::CaBundle:
        return "BREVITA_CA_BUNDLE の証明書ファイルを読み込めません。ファイルの場所を確かめてください。";
    // A cancelled check gets the empty text. None does not come here from Explain, which tests for
    // it first.
    case HttpFailure::Cancelled:
    case HttpFailure::None: break;
    }
    return "";
}

std::string RefusalText(Refusal refusal, Frontend frontend)
{
    // Only the refusals about the key and the model differ by front end; the other texts read the
    // same in both.
    bool window = frontend == Frontend::Window;
    switch (refusal) {
    case Refusal::NoKey:
        return window ? "APIキーが設定されていません。「設定」でキーを入力してください。"
                      : "APIキーがありません。api_key.txt に書くか、環境変数 GEMINI_API_KEY に設定してください。";
    case Refusal::BadKey:
        return Explained("APIキーに使えない文字（空白や全角文字など）が含まれています。", kCheckKey, frontend);
    case Refusal::BadModel: return Explained("モデル名に使えない文字が含まれています。", kOtherModel, frontend);
    // The host comes from an environment variable, so there is no window setting to name.
    case Refusal::BadHost:
        return "BREVITA_API_HOST の値が正しくありません。ホスト名か「ホスト名:ポート」で指定してください。";
    case Refusal::BadManuscript:
        return "原稿に UTF-8 として正しくないバイトが含まれているため送れません。文字コードを確かめてください。";
    case Refusal::Internal: return "校正中に問題が起きました。もう一度実行してください。";
    case Refusal::None: break;
    }
    return "";
}

// Within a status, the narrow tests on reason, message or error status come before the general
// text, so a new case belongs above the last return of its status.
std::string StatusText(const Outcome& outcome, Frontend frontend)
{
    ServiceError error = ParseServiceError(outcome.body);
    // A 503 whose body names UNAVAILABLE gives " (HTTP 503 UNAVAILABLE)。"; without a name in the
    // body it is " (HTTP 503)。".
    std::string http = " (HTTP " + std::to_string(outcome.status) +
                       (error.status.empty() ? "" : " " + Name(error.status)) + ")。";
    std::string model = Name(outcome.model);
    switch (outcome.status) {
    case 400:
        // A wrong key also arrives as a 400, so it is picked out first; the general text for 400
        // would send the writer to another model instead.
        if (error.reason == "API_KEY_INVALID" || Has(error.message, "API key not valid"))
            return Explained("APIキーが正しくありません" + http, kCheckKey, frontend);
        if (Has(error.message, "location is not supported"))
            return "お使いの地域からはこのサービスの無料枠を使えません" + http + "Google AI Studio で課金の設定を確かめてください。";
        // Comes after the location test, because a reply about the location can carry this status
        // too and deserves its narrower text.
        if (error.status == "FAILED_PRECONDITION")
            return "サービスを使う条件が満たされていません" + http + "Google AI Studio でプロジェクトの設定（課金など）を確かめてください。";
        // The word "token" alone could stand in many messages; it counts as a length problem only
        // together with "exceed" or "too long".
        if (Has(error.message, "token") && (Has(error.message, "exceed") || Has(error.message, "too long")))
            return "原稿が長すぎてモデルが受け付けません" + http + "原稿を分けて校正してください。";
        return Explained("サービスが依頼を受け付けませんでした" + http, kOtherModel, frontend);
    case 401: return Explained("APIキーが認められませんでした" + http, kCheckKey, frontend);
    case 403:
        // The first part ends in an open clause, "新しいキーを作り、", and the step given in braces
        // finishes it for each front end.
        if (Has(error.message, "leaked"))
            return Explained("このAPIキーは漏えいが報告されたため使えなくなっています" + http +
                                 "Google AI Studio で新しいキーを作り、",
                             {"「設定」で入れ替えてください。", "api_key.txt（または GEMINI_API_KEY）を入れ替えてください。"},
                             frontend);
        if (error.reason == "SERVICE_DISABLED" || Has(error.message, "has not been used") || Has(error.message, "is disabled"))
            return "このキーのプロジェクトでは Gemini API (Generative Language API) が有効になっていません" + http +
                   "Google Cloud コンソールで有効にしてください。";
        // A substring test, so a reason such as API_KEY_SERVICE_BLOCKED matches whatever stands
        // before BLOCKED.
        if (Has(error.reason, "BLOCKED"))
            return "このAPIキーには利用制限があり、このサービスに使えません" + http + "キーの制限を確かめてください。";
        return Explained("このAPIキーには、このサービスやモデルを使う権限がありません" + http, kCheckKey, frontend);
    case 404:
        // The model is blamed only when the parsed body gave an error code or status and there is
        // a name to show. Otherwise the 404 may come from something else at that address, and the
        // text points at the connection.
        if (!model.empty() && (error.code != 0 || !error.status.empty()))
            return Explained("モデル「" + model + "」が見つかりません" + http + "提供が終わったか、名前が違います。",
                             kOtherModel, frontend);
        return "サービスの宛先が見つかりません" + http + "接続先の設定を確かめてください。";
    case 408: return "サービスが依頼を受け取りきれませんでした" + http + "もう一度実行してください。";
    case 429:
        // Tested before the daily and the minute limits, since those texts tell the writer to wait
        // and waiting does not help here. The model named in the quota error is preferred to the
        // one asked for.
        if (IsZeroQuota(error))
            return Explained("このAPIキーには、モデル「" + Name(error.quotaModel.empty() ? outcome.model : error.quotaModel) +
                                 "」の無料枠がありません" + http + "待っても使えるようにはなりません。Google AI Studio で課金を有効にするか、",
                             {"「設定」で別のモデルを選んでください。", "--model で別のモデルを指定してください（brevita-check --list-models）。"},
                             frontend);
        if (IsDailyQuota(error))
            return "モデル「" + Name(error.quotaModel.empty() ? outcome.model : error.quotaModel) +
                   "」の本日の利用上限に達しました" + http +
                   "上限は太平洋時間の0時（日本時間の16時か17時）に戻ります。それまでは別のモデルを選ぶか、課金を設定してください。";
        // A quota id, or a delay of zero or more, is enough to call it the minute limit; a 429
        // with neither gets the vaguer text below.
        if (!error.quotaIds.empty() || error.retryDelay >= 0.0) {
            // Adding 0.999 before the cast turns 12.3 into 13 and leaves 12.0 at 12. A delay that
            // is zero or not given becomes 60, a full minute.
            int seconds = error.retryDelay > 0.0 ? static_cast<int>(error.retryDelay + 0.999) : 60;
            return "1分あたりの利用上限に達しました" + http + std::to_string(seconds) +
                   " 秒ほど待ってから、もう一度実行してください。";
        }
        return "利用上限に達したか、サービスが混み合っています" + http + "しばらく待ってから、もう一度実行してください。";
    case 500:
        return "サービスの内部でエラーが起きました" + http +
               "しばらく待ってからもう一度実行してください。原稿が長いときは分けると通ることがあります。";
    case 502:
        return "サービスへの中継でエラーが起きました" + http + "しばらく待ってから、もう一度実行してください。";
    case 503:
        return Explained("サービスが混み合っています" + http + "しばらく待ってからもう一度実行するか、",
                         {"「設定」で別のモデルを選んでください。", "--model で別のモデルを指定してください。"}, frontend);
    case 504:
        return "サービスの処理が時間内に終わりませんでした" + http + "原稿を分けるか、しばらく待ってからもう一度実行してください。";
    }
    // Reached by each status without a case of its own.
    return "サービスがエラーを返しました" + http + "しばらく待ってから、もう一度実行してください。";
}

// One row serves both a stopped answer and a refused manuscript, so `cause` has to read well after
// either sentence's opening.
struct Stop {
    const char* reason;
    const char* cause; // "...ため" completes it
    const char* todo;
};

// Reasons are compared whole with the service's spelling and are distinct, so the order of the
// rows does not matter. A reason missing here still gets a general sentence from both users of the
// table.
const Stop kStops[] = {
    {"SAFETY", "安全上の理由で止められた", "暴力や性的な描写などを含む部分を外すか、分けて校正してください。"},
    {"PROHIBITED_CONTENT", "禁止された内容を含むと判断された", "該当する部分を外して校正してください。"},
    {"SPII", "個人を特定できる機微な情報を含むと判断された", "氏名や連絡先などを伏せて校正してください。"},
    {"BLOCKLIST", "禁止語のリストにある語を含むと判断された", "該当する語を外して校正してください。"},
    {"RECITATION", "既存の文章の引き写しに近いと判断された", "もう一度実行するか、引用の部分を外して校正してください。"},
    {"LANGUAGE", "対応していない言語と判断された", "日本語の原稿か確かめてください。"},
};

std::string StopText(const Outcome& outcome, Frontend frontend)
{
    std::string reason = " (" + Name(outcome.finishReason) + ")。";
    const char* ended = outcome.anyText ? "、アドバイスが途中で止まりました" : "、アドバイスが出力されませんでした";
    // Running out of output with no text at all means thinking used it up, so less thinking is the
    // first advice. With some text present, a shorter manuscript is what helps.
    if (outcome.finishReason == "MAX_TOKENS") {
        if (outcome.anyText)
            return std::string("出力の上限に達したため") + ended + reason + "原稿を分けて校正してください。";
        return Explained("モデルの思考が出力の上限を使い切ったため" + std::string(ended) + reason, kLessThinking, frontend);
    }
    for (const Stop& stop : kStops)
        if (outcome.finishReason == stop.reason)
            return std::string(stop.cause) + "ため" + ended + reason + stop.todo;
    return std::string("サービスが理由を示さずに止めたため") + ended + reason + "もう一度実行してください。";
}

std::string BlockText(const Outcome& outcome)
{
    std::string said; // the service's own words, on one line and not too long
    for (char c : outcome.blockMessage.substr(0, 300))
        said += c == '\n' || c == '\r' ? ' ' : c;
    // The service's words are added after a colon only when there are any, so an empty message
    // leaves just the reason in the parentheses.
    std::string reason = " (" + Name(outcome.blockReason) + (said.empty() ? "" : ": " + said) + ")。";
    for (const Stop& stop : kStops)
        if (outcome.blockReason == stop.reason)
            return std::string("原稿が") + stop.cause + "ため、受け付けられませんでした" + reason + stop.todo;
    return "原稿がサービスに受け付けられませんでした" + reason + "表現を見直すか、分けて校正してください。";
}

} // namespace

// The order of the tests is the rule here: several fields can be set at once, and the earlier one
// explains the later ones.
std::string Explain(const Outcome& outcome, Frontend frontend)
{
    if (outcome.refusal != Refusal::None)
        return RefusalText(outcome.refusal, frontend);
    // Comes before the status, because an exchange ended by its deadline or by size can already
    // hold a 200.
    if (outcome.failure != HttpFailure::None)
        return FailureText(outcome);
    if (outcome.status == 0)
        return ""; // nothing happened that needs words
    if (outcome.status != 200)
        return StatusText(outcome, frontend);
    if (!outcome.blockReason.empty())
        return BlockText(outcome);
    // From here on the status is 200 and the prompt was not refused. A reported error and a broken
    // connection come before the finish reason, which may be missing because of them.
    if (outcome.streamError)
        return "サービスが途中でエラーを返したため、アドバイスが途中までです。もう一度実行してください。";
    if (outcome.cut)
        return outcome.anyText ? "通信が途中で切れたため、アドバイスが途中までです。もう一度実行してください。"
                               : "通信が途中で切れたため、アドバイスを受け取れませんでした。もう一度実行してください。";
    // An empty finish reason is not a fault in itself; the checks below still decide whether there
    // was any advice.
    if (!outcome.finishReason.empty() && outcome.finishReason != "STOP")
        return StopText(outcome, frontend);
    if (outcome.unreadable)
        return "サービスの応答を読み取れませんでした。プロキシなどが応答を書き換えていないか確かめて、もう一度実行してください。";
    if (!outcome.anyText)
        return "サービスの応答にアドバイスが含まれていませんでした。もう一度実行してください。";
    // Last, because the advice is there and ended normally; only pieces of it may be lost.
    if (outcome.damaged)
        return "受信したデータの一部を読み取れませんでした。もう一度実行すると全体が届くことがあります。";
    return "";
}

std::string RetryNotice(const RetryWait& wait)
{
    // Stays for RetryCause::Busy, which has no branch below.
    const char* cause = "サービスが一時的に応答できません。";
    if (wait.cause == RetryCause::MinuteQuota)
        cause = "1分あたりの利用上限に達しました。";
    else if (wait.cause == RetryCause::Timeout)
        cause = "接続が時間切れになりました。";
    // Room enough: the longest cause is 51 bytes of UTF-8 and the rest, with the widest numbers,
    // stays under 100.
    char line[256];
    // With 5 seconds left before try 2 of 3 the line ends "5 秒後に自動で再試行します (2/3)。"; at 0 it says
    // the retry is under way.
    if (wait.secondsLeft > 0)
        std::snprintf(line, sizeof line, "%s%d 秒後に自動で再試行します (%d/%d)。", cause, wait.secondsLeft, wait.attempt,
                      wait.attempts);
    else
        std::snprintf(line, sizeof line, "%s再試行しています (%d/%d)。", cause, wait.attempt, wait.attempts);
    return line;
}
