#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// What a check used and what it cost: the reply's usageMetadata, and an estimate from a small price table per model
// family that the writer can edit (settings lines in imgui.ini's style).

struct Usage {
    long long input = 0;    // promptTokenCount (cached ones included)
    long long output = 0;   // candidatesTokenCount
    long long thinking = 0; // thoughtsTokenCount (billed as output)
    long long cached = 0;   // cachedContentTokenCount
    long long total = 0;    // totalTokenCount
    bool known = false;     // the reply carried usageMetadata
};

// usageMetadata of a reply or of a stream's event (each event carries the totals so far); unknown for another shape.
Usage ReadUsage(const nlohmann::json& usageMetadata);
void AddUsage(Usage& sum, const Usage& more);
// {"promptTokenCount": ..., "candidatesTokenCount": ..., "thoughtsTokenCount": ..., "cachedContentTokenCount": ...,
//  "totalTokenCount": ...}: the service's own names.
nlohmann::json UsageJson(const Usage& usage);

// A model's stage as the reply names it (modelStatus): LEGACY or DEPRECATED, with the day it retires.
struct ModelStatus {
    std::string stage;      // "STABLE", "LEGACY", "DEPRECATED" ... ; empty when not named
    std::string retirement; // "2027-06-17" (the date part of retirementTime); empty when not named
    std::string message;
};
ModelStatus ReadModelStatus(const nlohmann::json& modelStatus);
// 「このモデルは 2027-06-17 に提供を終了します」 for a deprecated or legacy model; "" for another.
std::string RetirementNotice(const ModelStatus& status, const std::string& model);

// US dollars per million tokens. A family is a name like "gemini-2.5-flash" or "gemini-3-pro".
struct Price {
    std::string family;
    double input = 0.0, output = 0.0, cached = 0.0;
};

struct CostSettings {
    std::vector<Price> prices; // defaults: the published paid-tier prices
    double yenPerDollar = 150.0;
};

CostSettings DefaultCostSettings();

// The price that applies to a model: its own family, else the nearest earlier generation of its tier (pro, flash,
// flash-lite), else the latest of that tier (the -latest aliases). Null when none fits.
const Price* PriceFor(const CostSettings& settings, const std::string& model);
// Thinking is billed as output; cached input at its own price. Negative when no price applies.
double EstimateCostDollars(const CostSettings& settings, const std::string& model, const Usage& usage);
// "約 ¥0.4" (yen: at least 0.1, one decimal below 10) or "$0.003" (three significant digits at most).
std::string CostInYen(double dollars, double yenPerDollar);
std::string CostInDollars(double dollars);

// Settings lines, as imgui.ini keeps them: "Price=gemini-2.5-flash 0.30 2.50 0.03" and "YenPerDollar=150".
std::vector<std::string> CostSettingLines(const CostSettings& settings);
// Reads one such line into the settings (a price for a family replaces the one there); false for another line.
bool ReadCostSettingLine(CostSettings& settings, const std::string& line);

// Today's total for the settings dialog: "CostToday=2027-01-02 0.0123 1200 300 40 0".
struct DailyCost {
    std::string date; // YYYY-MM-DD, local time
    double dollars = 0.0;
    Usage usage;
};
void AddToDailyCost(DailyCost& day, const std::string& today, double dollars, const Usage& usage);
std::string DailyCostLine(const DailyCost& day);
bool ReadDailyCostLine(DailyCost& day, const std::string& line);
std::string TodayLocal(); // YYYY-MM-DD

// One line of what a check used: "入力 1,234 / 出力 567 / 思考 89 / キャッシュ 0 トークン・約 ¥0.4 (gemini-2.5-flash-002)".
std::string UsageLine(const Usage& usage, double dollars, const std::string& answeringModel, double yenPerDollar);
