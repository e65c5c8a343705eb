/*
 * Counts the tokens a reply used, prices them and writes both as lines for the screen and the
 * settings. ReadUsage turns the service's metadata into a Usage, EstimateCostDollars prices it
 * with the entry PriceFor picks, and AddToDailyCost adds both to the day's sum. Two marks for
 * missing data run through it all: a Usage that is not `known`, and a negative cost. The functions
 * that write setting lines have readers that must keep to the same format.
 */
#include "usage.h"

#include "generation_settings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

using json = nlohmann::json;

// A count that is missing, negative or not an integer becomes 0, so sums never shrink.
static long long Count(const json& object, const char* name)
{
    auto it = object.find(name);
    return it != object.end() && it->is_number_integer() && it->get<long long>() > 0 ? it->get<long long>() : 0;
}

Usage ReadUsage(const json& usageMetadata)
{
    Usage usage;
    if (!usageMetadata.is_object())
        return usage;
    usage.input = Count(usageMetadata, "promptTokenCount");
    usage.output = Count(usageMetadata, "candidatesTokenCount");
    usage.thinking = Count(usageMetadata, "thoughtsTokenCount");
    usage.cached = Count(usageMetadata, "cachedContentTokenCount");
    usage.total = Count(usageMetadata, "totalTokenCount");
    // Cached tokens are left out of this sum because they are already part of the input.
    if (usage.total == 0)
        usage.total = usage.input + usage.output + usage.thinking;
    // Set for any object, even one without counts: usage was reported, though it may be zero.
    usage.known = true;
    return usage;
}

void AddUsage(Usage& sum, const Usage& more)
{
    // Unknown usage leaves the sum as it is, so `known` becomes true only once something real was
    // added.
    if (!more.known)
        return;
    sum.input += more.input;
    sum.output += more.output;
    sum.thinking += more.thinking;
    sum.cached += more.cached;
    sum.total += more.total;
    sum.known = true;
}

// Uses the names ReadUsage looks for, so its output can be read back.
json UsageJson(const Usage& usage)
{
    return {{"promptTokenCount", usage.input},        {"candidatesTokenCount", usage.output},
            {"thoughtsTokenCount", usage.thinking},   {"cachedContentTokenCount", usage.cached},
            {"totalTokenCount", usage.total}};
}

ModelStatus ReadModelStatus(const json& modelStatus)
{
    ModelStatus status;
    if (!modelStatus.is_object())
        return status;
    auto text = [&](const char* name) {
        auto it = modelStatus.find(name);
        return it != modelStatus.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (char c : text("modelStage")) // a name from the service: only the characters such names have
        if ((c >= 'A' && c <= 'Z') || c == '_')
            status.stage += c;
    // The date part of a timestamp: "2030-01-31T00:00:00Z" gives "2030-01-31". Only length and
    // characters are checked, not whether such a day exists.
    std::string retirement = text("retirementTime").substr(0, 10);
    if (retirement.size() == 10 && retirement.find_first_not_of("0123456789-") == std::string::npos)
        status.retirement = retirement;
    status.message = text("message");
    return status;
}

std::string RetirementNotice(const ModelStatus& status, const std::string& model)
{
    if (status.stage != "DEPRECATED" && status.stage != "LEGACY" && status.stage != "RETIRED")
        return "";
    std::string name;
    // The name goes into a sentence for the user, so other characters are dropped from it.
    for (char c : model)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')
            name += c;
    std::string when = status.retirement.empty() ? "近く" : status.retirement + " に";
    return "モデル「" + name + "」は" + when + "提供を終了します（" + status.stage + "）。別のモデルへの切り替えをおすすめします。";
}

CostSettings DefaultCostSettings()
{
    // Paid-tier prices per million tokens as the service publishes them (prompts up to 200k tokens).
    CostSettings settings;
    // Starting values: a Price= line read by ReadCostSettingLine replaces the entry of the same
    // family or adds a new one.
    settings.prices = {
        {"gemini-2.0-flash-lite", 0.075, 0.30, 0.0},   {"gemini-2.0-flash", 0.10, 0.40, 0.025},
        {"gemini-2.5-flash-lite", 0.10, 0.40, 0.01},   {"gemini-2.5-flash", 0.30, 2.50, 0.03},
        {"gemini-2.5-pro", 1.25, 10.00, 0.125},        {"gemini-3-flash", 0.50, 3.00, 0.05},
        {"gemini-3-pro", 2.00, 12.00, 0.20},           {"gemini-3.1-flash-lite", 0.25, 1.50, 0.025},
    };
    return settings;
}

// pro, flash or flash-lite: the words after the generation, up to a stage or a date.
static std::string Tier(const std::string& model)
{
    // "-lite" matters only together with "-flash". A model with neither "-flash" nor "-pro" has no
    // tier, and then PriceFor has no fallback for it.
    bool lite = model.find("-lite") != std::string::npos;
    if (model.find("-flash") != std::string::npos)
        return lite ? "flash-lite" : "flash";
    if (model.find("-pro") != std::string::npos)
        return "pro";
    return "";
}

// Looks for the model's own family first, else takes the newest priced generation of the same tier
// that is not newer than the model. The result points into settings.prices, so it is valid only
// while that list is unchanged; nullptr when nothing fits.
const Price* PriceFor(const CostSettings& settings, const std::string& model)
{
    const Price* best = nullptr;
    int generation = GeminiGeneration(model), bestGeneration = -1;
    std::string tier = Tier(model);
    for (const Price& price : settings.prices) {
        // The family must end where the name ends or at a hyphen, and the tier must agree:
        // "gemini-2.5-flash-lite" also begins with "gemini-2.5-flash-", but must not get the price
        // of flash.
        if (model.rfind(price.family, 0) == 0 &&
            (model.size() == price.family.size() || model[price.family.size()] == '-') &&
            Tier(price.family) == tier)
            return &price; // its own family
        int priced = GeminiGeneration(price.family);
        // When the model's generation is not known, entries of its tier are not ruled out for
        // being newer.
        if (tier.empty() || Tier(price.family) != tier || (generation > 0 && priced > generation))
            continue;
        if (priced > bestGeneration) {
            best = &price;
            bestGeneration = priced;
        }
    }
    return best;
}

double EstimateCostDollars(const CostSettings& settings, const std::string& model, const Usage& usage)
{
    const Price* price = PriceFor(settings, model);
    // -1 keeps "no price known" apart from a real cost of 0.
    if (!price || !usage.known)
        return -1.0;
    // Cached tokens are taken out of the input so they are not charged twice. On gemini-2.5-flash,
    // 1,000,000 input tokens with 200,000 cached and 100,000 output tokens make 800,000 × 0.30 +
    // 200,000 × 0.03 + 100,000 × 2.50 = 496,000, or $0.496 after the division.
    long long fresh = usage.input > usage.cached ? usage.input - usage.cached : 0;
    return (fresh * price->input + usage.cached * price->cached + (usage.output + usage.thinking) * price->output) /
           1e6;
}

std::string CostInYen(double dollars, double yenPerDollar)
{
    double yen = dollars * yenPerDollar;
    char text[64];
    // Fewer decimals as the sum grows: 0.05 is shown as below 0.1, 3.14 as 3.1 and 12.6 as 13.
    if (yen < 0.1)
        std::snprintf(text, sizeof text, "約 ¥0.1 未満");
    else if (yen < 10.0)
        std::snprintf(text, sizeof text, "約 ¥%.1f", yen);
    else
        std::snprintf(text, sizeof text, "約 ¥%.0f", yen);
    return text;
}

std::string CostInDollars(double dollars)
{
    char text[64];
    // Two significant digits keep a tiny cost from showing as zero: 0.00012 stays $0.00012, where
    // three decimals would give $0.000.
    if (dollars < 0.0005)
        std::snprintf(text, sizeof text, "$%.2g", dollars);
    else if (dollars < 1.0)
        std::snprintf(text, sizeof text, "$%.3f", dollars);
    else
        std::snprintf(text, sizeof text, "$%.2f", dollars);
    return text;
}

std::vector<std::string> CostSettingLines(const CostSettings& settings)
{
    std::vector<std::string> lines;
    char line[160];
    for (const Price& price : settings.prices) {
        // The order is input, output, cached, as ReadCostSettingLine expects:
        // "Price=gemini-2.5-pro 1.25 10 0.125".
        std::snprintf(line, sizeof line, "Price=%s %g %g %g", price.family.c_str(), price.input, price.output,
                      price.cached);
        lines.push_back(line);
    }
    std::snprintf(line, sizeof line, "YenPerDollar=%g", settings.yenPerDollar);
    lines.push_back(line);
    return lines;
}

// Reads a whole word and requires all of it to be a number, so "1.5x" fails. strtod also accepts
// "nan" and "inf", hence the test for a finite value. `value` may be changed on failure too, so
// callers read into temporaries.
static bool Number(std::istringstream& in, double& value)
{
    std::string word;
    if (!(in >> word))
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value) && value >= 0.0;
}

bool ReadCostSettingLine(CostSettings& settings, const std::string& line)
{
    if (line.rfind("YenPerDollar=", 0) == 0) {
        std::istringstream in(line.substr(13));
        double rate = 0.0;
        // A rate of 0 is refused here although Number allows it; a price of 0 is valid.
        if (!Number(in, rate) || rate <= 0.0)
            return false;
        settings.yenPerDollar = rate;
        return true;
    }
    if (line.rfind("Price=", 0) != 0)
        return false;
    std::istringstream in(line.substr(6));
    // Filled completely before settings are touched, so a line that breaks off halfway changes
    // nothing.
    Price price;
    if (!(in >> price.family) || price.family.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") !=
                                     std::string::npos)
        return false;
    if (!Number(in, price.input) || !Number(in, price.output) || !Number(in, price.cached))
        return false;
    // Replaced in place, so of several lines for one family the last one counts.
    for (Price& known : settings.prices)
        if (known.family == price.family) {
            known = price;
            return true;
        }
    settings.prices.push_back(price);
    return true;
}

void AddToDailyCost(DailyCost& day, const std::string& today, double dollars, const Usage& usage)
{
    // The first check of a new day starts again from zero.
    if (day.date != today)
        day = DailyCost{today, 0.0, {}};
    // An unknown cost of -1 adds no money, while the tokens below are still counted.
    if (dollars > 0.0)
        day.dollars += dollars;
    AddUsage(day.usage, usage);
}

std::string DailyCostLine(const DailyCost& day)
{
    char line[200];
    // The total is not written; ReadDailyCostLine works it out from the counts.
    std::snprintf(line, sizeof line, "CostToday=%s %.6f %lld %lld %lld %lld", day.date.c_str(), day.dollars,
                  day.usage.input, day.usage.output, day.usage.thinking, day.usage.cached);
    return line;
}

bool ReadDailyCostLine(DailyCost& day, const std::string& line)
{
    if (line.rfind("CostToday=", 0) != 0)
        return false;
    std::istringstream in(line.substr(10));
    DailyCost read;
    double counts[4];
    if (!(in >> read.date) || read.date.size() != 10 || !Number(in, read.dollars))
        return false;
    for (double& count : counts)
        if (!Number(in, count))
            return false;
    // The total is input, output and thinking, without cached, as in ReadUsage's own fallback.
    read.usage = {static_cast<long long>(counts[0]), static_cast<long long>(counts[1]),
                  static_cast<long long>(counts[2]), static_cast<long long>(counts[3]),
                  static_cast<long long>(counts[0] + counts[1] + counts[2]), true};
    // Assigned only after every field was read, so a damaged line leaves the caller's day
    // untouched.
    day = read;
    return true;
}

std::string TodayLocal()
{
    std::time_t now = std::time(nullptr);
    // localtime returns a buffer it shares between calls, so the result is copied at once.
    std::tm local = *std::localtime(&now); // the UI thread's, once a check
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

static std::string Grouped(long long count)
{
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: in 1234567 before the
        // 2 and the 5, giving 1,234,567. A minus sign would be counted as a digit, so counts must
        // not be negative.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string UsageLine(const Usage& usage, double dollars, const std::string& answeringModel, double yenPerDollar)
{
    if (!usage.known)
        return "";
    std::string line = "入力 " + Grouped(usage.input) + " / 出力 " + Grouped(usage.output) + " / 思考 " +
                       Grouped(usage.thinking);
    if (usage.cached > 0)
        line += " / キャッシュ " + Grouped(usage.cached);
    line += " トークン";
    // A negative cost is left out altogether. Without a positive yen rate the amount is shown in
    // dollars.
    if (dollars >= 0.0)
        line += "・" + (yenPerDollar > 0.0 ? CostInYen(dollars, yenPerDollar) : CostInDollars(dollars));
    if (!answeringModel.empty())
        line += " (" + answeringModel + ")";
    return line;
}
