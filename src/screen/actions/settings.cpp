/*
 * Carries the screen's preferences to and from imgui.ini and does the work behind the settings
 * dialog's dictionary and ignore lists. Once RegisterSettingsHandler has run, ImGui calls
 * OpenSettings for a section, ReadSettingsLine for its lines, and WriteSettings when it saves.
 * These work on the shared state behind CurrentScreen(), mainly prefs and the cost figures in
 * jobs. Dictionaries picked in the dialog go to a separate draft list, which nothing here copies
 * into prefs.
 */
#include "settings.h"

#include "local_findings.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/state/screen_state.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

ModelTraits ListedModelTraits(const std::string& model)
{
    for (const ModelInfo& listed : CurrentScreen().settings.listed)
        if (listed.id == model)
            return listed.traits;
    // Empty traits mean nothing is known of the model, which is also the answer before any listing
    // has been made.
    return {};
}

void ResetModelBuffer()
{
    SettingsDialog& d = CurrentScreen().settings;
    std::snprintf(d.modelBuffer, sizeof d.modelBuffer, "%s", CurrentScreen().prefs.model.c_str());
}

// True means the line was of a kind handled here, not that it changed anything: an empty or
// repeated Dict path and an unreadable rule also return true.
bool ReadLintSettingLine(const char* line)
{
    Prefs& prefs = CurrentScreen().prefs;
    if (std::strncmp(line, "Dict=", 5) == 0) {
        std::string path = line + 5;
        bool known = std::find(prefs.dictionaries.begin(), prefs.dictionaries.end(), path) != prefs.dictionaries.end();
        if (!path.empty() && !known)
            prefs.dictionaries.push_back(path);
        return true;
    }
    if (std::strncmp(line, "Rule.", 5) != 0)
        return false;
    std::string error;
    ParseLintRuleSetting(line, &prefs.lint, &error); // a line it cannot read leaves the rule as it was
    return true;
}

std::string LintSettingLines()
{
    const Prefs& prefs = CurrentScreen().prefs;
    const LintSettings defaults = DefaultLintSettings();
    std::string lines;
    for (size_t i = 0; i < LintRules().size(); ++i) {
        std::string value = FormatLintRuleSetting(prefs.lint, static_cast<int>(i));
        // Only differing values are written, so a rule the writer never changed has no line and
        // follows the default, even if that default changes later.
        if (value != FormatLintRuleSetting(defaults, static_cast<int>(i)))
            lines += std::string("Rule.") + LintRules()[i].id + "=" + value + "\n";
    }
    for (const std::string& path : prefs.dictionaries)
        lines += "Dict=" + path + "\n";
    return lines;
}

static void* OpenSettings(ImGuiContext*, ImGuiSettingsHandler*, const char* name)
{
    // For a null entry ImGui skips the section's lines, so only the section named Settings reaches
    // ReadSettingsLine.
    return std::strcmp(name, "Settings") == 0 ? &CurrentScreen().prefs : nullptr;
}

static void ReadSettingsLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line)
{
    Prefs& prefs = CurrentScreen().prefs;
    // An empty Model= fails this test and matches nothing further down, so the model set before
    // loading stays.
    if (std::strncmp(line, "Model=", 6) == 0 && line[6]) {
        prefs.model = line + 6;
        ResetModelBuffer();
    } else if (std::strncmp(line, "Thinking=", 9) == 0) {
        ParseThinking(line + 9, prefs.thinking); // an unknown value keeps the default
    } else if (std::strncmp(line, "ListSplit=", 10) == 0) {
        float split = 0.0f;
        // A split outside 0.05 to 0.95 is ignored, not clamped: ListSplit=0.98 leaves the current
        // split as it is.
        if (std::sscanf(line + 10, "%f", &split) == 1 && split >= 0.05f && split <= 0.95f)
            prefs.listSplit = split;
    } else if (std::strncmp(line, "SuggestionOrder=", 16) == 0) {
        prefs.replyOrder = std::strcmp(line + 16, "reply") == 0;
    } else if (std::strncmp(line, "Mode=", 5) == 0) {
        // The readers are tried in turn until one claims the line. The lint reader comes last and
        // its answer is dropped, so an unknown key is passed over silently.
        prefs.mode = std::strcmp(line + 5, "suggestions") == 0 ? CheckMode::Suggestions : CheckMode::Advice;
    } else if (!ReadCostSettingLine(CurrentScreen().jobs.costs, line) &&
               !ReadDailyCostLine(CurrentScreen().jobs.today, line) && !ReadTextSizeSetting(line)) {
        ReadLintSettingLine(line);
    }
}

// The price lines that differ from the published defaults, and today's total.
static std::string CostLines()
{
    const Jobs& jobs = CurrentScreen().jobs;
    std::vector<std::string> defaults = CostSettingLines(DefaultCostSettings());
    std::string lines;
    for (const std::string& line : CostSettingLines(jobs.costs))
        if (std::find(defaults.begin(), defaults.end(), line) == defaults.end())
            lines += line + "\n";
    // An empty date means there is no day's total to keep, so no line is written.
    if (!jobs.today.date.empty())
        lines += DailyCostLine(jobs.today) + "\n";
    return lines;
}

static void WriteSettings(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
{
    const Prefs& prefs = CurrentScreen().prefs;
    // The text size, rule, dictionary and cost texts bring their own keys. Every key written here
    // needs a branch in ReadSettingsLine that reads the same spelling, or the value is lost at the
    // next start.
    out->appendf("[%s][Settings]\nModel=%s\nMode=%s\nListSplit=%.3f\nThinking=%s\n%s\nSuggestionOrder=%s\n%s%s\n",
                 handler->TypeName, prefs.model.c_str(), prefs.mode == CheckMode::Suggestions ? "suggestions" : "advice",
                 prefs.listSplit, ThinkingName(prefs.thinking), TextSizeSetting().c_str(),
                 prefs.replyOrder ? "reply" : "text", LintSettingLines().c_str(), CostLines().c_str());
}

void RegisterSettingsHandler()
{
    // Fills the field with the default model, for an ini file that has no Model= line to do it.
    ResetModelBuffer();
    ImGuiSettingsHandler handler;
    handler.TypeName = "Brevita";
    handler.TypeHash = ImHashStr("Brevita");
    handler.ReadOpenFn = OpenSettings;
    handler.ReadLineFn = ReadSettingsLine;
    handler.WriteAllFn = WriteSettings;
    // ImGui stores a copy of the handler, so the local one may go out of scope.
    ImGui::AddSettingsHandler(&handler);
}

void AddDictionaryToDraft(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), ec);
    // Normalising works on the path's text alone: from /home/a, ../b/x.yml becomes /home/b/x.yml,
    // so both spellings count as one entry. If no absolute path can be made, the path is kept as
    // given.
    std::string full = ec ? path : absolute.lexically_normal().u8string();
    std::vector<std::string>& draft = CurrentScreen().settings.dictionariesDraft;
    if (std::find(draft.begin(), draft.end(), full) == draft.end())
        draft.push_back(full);
    // Set for a duplicate too, although the list did not grow.
    CurrentScreen().settings.keepDictionaryFieldInView = true;
}

// Where the chooser starts: the folder of the dictionary added last, else the manuscript's.
static std::string ChooserStart()
{
    const std::vector<std::string>& draft = CurrentScreen().settings.dictionariesDraft;
    const std::string& from = draft.empty() ? CurrentScreen().manuscript.path : draft.back();
    return from.empty() ? std::string() : std::filesystem::u8path(from).parent_path().u8string();
}

// Tries the desktop's chooser, then the platform dialog, then the in-window chooser. Only the
// platform dialog gives its answer within this call.
void BrowseDictionary()
{
    SettingsDialog& d = CurrentScreen().settings;
    const Manuscript& files = CurrentScreen().manuscript;
    // The start folder and the dictionaries flag are stored before a route is chosen, because
    // PollDictionaryChooser may open the in-window chooser later with the same values.
    d.dictionaryChooserStart = ChooserStart();
    d.dictionaryChooser.dictionaries = true;
    // Both functions must be set, since PollDictionaryChooser calls pollDialog without checking it
    // again.
    if (files.startDialog && files.pollDialog && files.startDialog(false, kDictionaryChooserTitle, d.dictionaryChooserStart, FileKind::Dictionary)) {
        d.waitingForDictionary = true;
        return;
    }
    if (!files.dialog) {
        OpenFileChooser(d.dictionaryChooser, ChooserMode::Open, kDictionaryChooserTitle, d.dictionaryChooserStart);
        return;
    }
    std::string picked;
    if (files.dialog(false, kDictionaryChooserTitle, d.dictionaryChooserStart, picked, FileKind::Dictionary))
        AddDictionaryToDraft(picked);
}

void PollDictionaryChooser()
{
    SettingsDialog& d = CurrentScreen().settings;
    if (!d.waitingForDictionary)
        return;
    std::string picked;
    DialogAnswer answer = CurrentScreen().manuscript.pollDialog(picked);
    if (answer == DialogAnswer::Pending)
        return;
    // Cleared on any final answer, so the chooser is not polled again. An answer other than Picked
    // or Unavailable leaves the draft as it was.
    d.waitingForDictionary = false;
    if (answer == DialogAnswer::Picked)
        AddDictionaryToDraft(picked);
    else if (answer == DialogAnswer::Unavailable)
        OpenFileChooser(d.dictionaryChooser, ChooserMode::Open, kDictionaryChooserTitle, d.dictionaryChooserStart);
}

void UnignoreEntry(size_t index)
{
    const std::vector<Finding>& ignored = CurrentScreen().local.ignores.ignored;
    // An index past the end does nothing.
    if (index < ignored.size())
        UnignoreFinding(Finding(ignored[index])); // a copy: the entry goes while it is read
}

void ClearIgnoreList()
{
    // Ends only because each UnignoreEntry takes an entry out of this same list. The size is read
    // again each round for that reason.
    while (!CurrentScreen().local.ignores.ignored.empty())
        UnignoreEntry(CurrentScreen().local.ignores.ignored.size() - 1);
}
