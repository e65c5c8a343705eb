/*
 * Draws the settings popup frame by frame and holds what the writer changes until save or cancel.
 * On the frame it appears, the drafts of the thinking, the costs, the lint rules and the
 * dictionaries are loaded from the settings in force, and a model listing starts with the key in
 * the field. Each later frame first collects finished background jobs, then draws the sections
 * from that state, which lives in CurrentScreen().settings. Save commits the lint draft, then the
 * key, and takes over the model, thinking and costs once the key is stored. The key field edits
 * the shared g_apiKeyBuffer directly, so cancel has to put it back. The ignore list has no draft:
 * its buttons act at once.
 */
#include "settings_dialog.h"

#include "screen/actions/local_findings.h"
#include "screen/actions/settings.h"
#include "screen/leaves/item_card.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/state/model_jobs.h"
#include "screen/state/screen_state.h"

#include "client/api_key.h"
#include "client/explanation.h"
#include "client/proofreading.h"
#include "client/app_dirs.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

static SettingsDialog& Dialog()
{
    return CurrentScreen().settings;
}

// How a dictionary file read at the last whole check: its error, or nothing when it loaded or was not read yet.
static void DrawDictionaryStatus(const std::string& path)
{
    for (const DictionaryStatus& file : CurrentScreen().local.dictionaryStatus)
        if (file.path == path && !file.error.empty())
            DrawErrorLine(file.error);
}

// The dictionaries: those added (with 外す), the prh.yml beside the manuscript, and a field to add one by its path.
static void DrawDictionarySettings()
{
    ImGui::SeparatorText(kDictionariesHeading);
    // The removal waits until the loop is done: erasing inside it would shift the entries still to
    // be drawn.
    int removed = -1;
    for (size_t i = 0; i < CurrentScreen().settings.dictionariesDraft.size(); ++i) {
        // The index after ## gives each button its own ImGui ID, since they all show the same
        // label.
        if (ImGui::SmallButton((std::string(kDictionaryRemoveButton) + "##dict" + std::to_string(i)).c_str()))
            removed = static_cast<int>(i);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", CurrentScreen().settings.dictionariesDraft[i].c_str());
        DrawDictionaryStatus(CurrentScreen().settings.dictionariesDraft[i]);
    }
    if (removed >= 0)
        CurrentScreen().settings.dictionariesDraft.erase(CurrentScreen().settings.dictionariesDraft.begin() + removed);
    // These come from the status of the last check, not from the draft, so they get no remove
    // button.
    for (const DictionaryStatus& file : CurrentScreen().local.dictionaryStatus)
        if (file.beside && file.read) {
            ImGui::TextDisabled("%s", kDictionaryBesideLabel);
            ImGui::TextWrapped("%s", file.path.c_str());
            DrawDictionaryStatus(file.path);
        }
    const ImGuiStyle& style = ImGui::GetStyle();
    // A negative width leaves that much room at the right edge: both button labels, four frame
    // paddings (two for each button) and the two gaps between the three items.
    ImGui::SetNextItemWidth(-(ImGui::CalcTextSize(kDictionaryAddButton, nullptr, true).x +
                              ImGui::CalcTextSize(kDictionaryBrowseButton, nullptr, true).x + style.FramePadding.x * 4.0f +
                              style.ItemSpacing.x * 2.0f));
    bool entered = ImGui::InputTextWithHint("##dictpath", kDictionaryPathHint, CurrentScreen().settings.dictionaryPath,
                                            sizeof CurrentScreen().settings.dictionaryPath, ImGuiInputTextFlags_EnterReturnsTrue);
    bool& keepInView = CurrentScreen().settings.keepDictionaryFieldInView; // the field, after the list grew over it
    // Must come straight after the field, because the scroll target is the line just drawn; 1.0
    // puts it at the bottom of the visible area. The flag is cleared below, so it scrolls for one
    // frame and then leaves the writer free to scroll.
    if (keepInView)
        ImGui::SetScrollHereY(1.0f);
    keepInView = false;
    ImGui::SameLine();
    std::string path = CurrentScreen().settings.dictionaryPath;
    ImGui::BeginDisabled(path.empty());
    // The disabled state covers just the button. Enter in the field arrives through `entered`, so
    // the empty path is tested here again.
    if ((ImGui::Button(kDictionaryAddButton) || entered) && !path.empty()) {
        AddDictionaryToDraft(path);
        CurrentScreen().settings.dictionaryPath[0] = '\0';
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Dialog().waitingForDictionary);
    if (ImGui::Button(kDictionaryBrowseButton))
        BrowseDictionary();
    ImGui::EndDisabled();
    PollDictionaryChooser();
    std::string picked;
    if (DrawFileChooser(Dialog().dictionaryChooser, picked))
        AddDictionaryToDraft(picked);
}

// What 無視 set aside, of both kinds: each with its rule or category, its text and 元に戻す; すべて消去 for all.
static void DrawIgnoreList()
{
    const std::vector<Finding>& ignored = CurrentScreen().local.ignores.ignored;
    // ImGui takes the ID from ### onwards, so the header stays open when the count in its label
    // goes from (2) to (3).
    std::string heading = std::string(kIgnoredHeading) + " (" + std::to_string(ignored.size()) + ")###ignored";
    if (!ImGui::CollapsingHeader(heading.c_str()))
        return;
    if (ignored.empty()) {
        ImGui::TextDisabled("%s", kIgnoredNone);
        return;
    }
    // `ignored` refers to the live list, so the entry to restore is remembered and taken out after
    // the loop and the child window are finished.
    int restored = -1;
    // Two entries give a list two rows high; ten give three rows and a scrollbar.
    float rows = static_cast<float>(std::min<size_t>(ignored.size(), 3)); // the dialog stays within the window
    ImGui::BeginChild("##ignoredlist", ImVec2(ImGui::GetFontSize() * 26.0f, ImGui::GetFrameHeightWithSpacing() * rows),
                      ImGuiChildFlags_Borders);
    for (size_t i = 0; i < ignored.size(); ++i) {
        const Finding& f = ignored[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::SmallButton(kRestoreButton))
            restored = static_cast<int>(i);
        ImGui::SameLine();
        bool local = f.source == FindingSource::Local;
        // A local finding holds a rule id that is looked up for its display name; for the others
        // the rule text is itself the category and is shown as it is.
        ImGui::TextDisabled("%s %s", local ? kIgnoredLocalTag : kIgnoredAiTag, local ? LintRuleName(f.rule.c_str()) : f.rule.c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted(FindingExcerpt(f).c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (restored >= 0)
        UnignoreEntry(static_cast<size_t>(restored));
    if (ImGui::Button(kClearIgnoredButton))
        ClearIgnoreList();
}

// Edits the draft of the local rules; the settings in force stay as they are until save commits
// it. `appearing` is true on the popup's first frame and makes the draft start afresh.
static void DrawLintSettings(bool appearing)
{
    const std::vector<LintRuleInfo>& rules = LintRules();
    // Done before the collapsed header returns, since save commits the draft even if this section
    // was never opened. The size test keeps on[i] and number[i] below within range when the draft
    // has not been filled for the present rules.
    if (appearing || CurrentScreen().settings.lintDraft.on.size() != rules.size()) {
        CurrentScreen().settings.lintDraft = CurrentScreen().prefs.lint;
        CurrentScreen().settings.dictionariesDraft = CurrentScreen().prefs.dictionaries;
    }
    // Closed at first: the dialog keeps its size for the key and the model.
    if (!ImGui::CollapsingHeader(kLocalChecksSettingsHeading))
        return;
    ImGui::BeginChild("##lintrules", ImVec2(ImGui::GetFontSize() * 26.0f, ImGui::GetFrameHeightWithSpacing() * 5.0f),
                      ImGuiChildFlags_Borders);
    for (size_t i = 0; i < rules.size(); ++i) {
        bool on = CurrentScreen().settings.lintDraft.on[i];
        if (ImGui::Checkbox((std::string(rules[i].name) + "##rule." + rules[i].id).c_str(), &on))
            CurrentScreen().settings.lintDraft.on[i] = on;
        // A rule with named choices keeps the chosen index in number[i]. The combo is hidden while
        // the rule is off, but the value stays in the draft.
        if (rules[i].choices && on) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 8.0f);
            ImGui::Combo((std::string("##rule.choice.") + rules[i].id).c_str(), &CurrentScreen().settings.lintDraft.number[i],
                         rules[i].choiceNames);
        }
        // A positive default marks a rule that takes a number. Whatever is typed is raised to at
        // least 1, so 0 or -5 is stored as 1.
        if (rules[i].defaultNumber > 0 && on) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6.0f);
            int number = CurrentScreen().settings.lintDraft.number[i];
            if (ImGui::InputInt((std::string("##rule.number.") + rules[i].id).c_str(), &number))
                CurrentScreen().settings.lintDraft.number[i] = std::max(1, number);
        }
    }
    DrawDictionarySettings(); // in the same scrolling list: the dialog must stay within the window
    ImGui::EndChild();
}

// Polls both jobs without waiting and moves their results into the dialog. A failed listing
// replaces the error but keeps the models listed before, so the combo still offers them. A
// successful key test returns models too, so it refreshes the list and clears an older listing
// error.
static void TakeFinishedJobs()
{
    ModelList list;
    if (TakeModelJobResult(Dialog().listJob, list)) {
        Dialog().listError = list.error;
        if (list.error.empty())
            Dialog().listed = std::move(list.models);
    }
    if (TakeModelJobResult(Dialog().testJob, list)) {
        if (list.error.empty()) {
            char line[128];
            // The count has to be read here, before the models are moved away below.
            std::snprintf(line, sizeof line, kKeyTestOkFormat, static_cast<int>(list.models.size()));
            Dialog().testLine = line;
            Dialog().listed = std::move(list.models);
            Dialog().listError.clear();
        } else { // never the key: only what the service or the transport said, and what to do
            std::string why = Explain(list.outcome, Frontend::Window);
            // With no explanation for the outcome, the raw error stands alone; otherwise it
            // follows on a second line.
            Dialog().testLine = why.empty() ? list.error : why + "\n" + list.error;
        }
    }
}

// Shared by save and cancel. Stops both jobs and clears the messages so they do not show at the
// next opening. Must run while the popup is the current one, as CloseCurrentPopup acts on that.
static void CloseDialog()
{
    CancelModelJob(Dialog().listJob);
    CancelModelJob(Dialog().testJob);
    Dialog().saveError.clear();
    Dialog().testLine.clear();
    ImGui::CloseCurrentPopup();
}

// The model field: free text, with the listed models one click away.
static void DrawModelChoice()
{
    ImGui::Text("%s", kModelLabel);
    // Narrowed by one frame height, the width of the combo's square arrow button, which then joins
    // the field without a gap.
    ImGui::SetNextItemWidth(ImGui::CalcItemWidth() - ImGui::GetFrameHeight());
    ImGui::InputText("##model", Dialog().modelBuffer, sizeof Dialog().modelBuffer);
    ImGui::SameLine(0.0f, 0.0f);
    if (ImGui::BeginCombo("##models", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) {
        // Slot 0 is the saved model and slot 1 the default, if it differs, so both are offered
        // even before a listing arrives or after it fails.
        std::vector<ModelInfo> offered = {{CurrentScreen().prefs.model, "", {}}};
        if (CurrentScreen().prefs.model != kDefaultModel)
            offered.push_back({kDefaultModel, "", {}});
        for (const ModelInfo& model : Dialog().listed) {
            // A listed model already in one of those slots just lends it its display name, so it
            // is not offered twice. If the saved model is the default, the id matches slot 0 first
            // and the missing slot 1 is never touched.
            if (model.id == CurrentScreen().prefs.model || model.id == kDefaultModel)
                offered[model.id == CurrentScreen().prefs.model ? 0 : 1].displayName = model.displayName;
            else
                offered.push_back(model);
        }
        for (const ModelInfo& model : offered) {
            std::string label = model.displayName.empty() ? model.id : model.id + "  (" + model.displayName + ")";
            // Picking a model overwrites the text field, cut to fit the buffer; the preference
            // itself changes on save.
            if (ImGui::Selectable(label.c_str(), model.id == Dialog().modelBuffer))
                std::snprintf(Dialog().modelBuffer, sizeof Dialog().modelBuffer, "%s", model.id.c_str());
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(ModelJobRunning(Dialog().listJob));
    if (ImGui::Button(kRefreshModelsButton))
        StartModelJob(Dialog().listJob, g_apiKeyBuffer);
    ImGui::EndDisabled();
    if (!IsValidModelName(Dialog().modelBuffer))
        ImGui::TextDisabled("%s", kBadModelNameText);
    if (ModelJobRunning(Dialog().listJob))
        ImGui::TextDisabled("%s", kModelsLoadingText);
    else if (!Dialog().listError.empty())
        ImGui::TextDisabled("%s%s", kModelsFailedText, Dialog().listError.c_str());
}

// The button's index is stored in the draft and cast to Thinking on save, so the order of
// kThinkingChoices must follow the enum's values.
static void DrawThinkingChoice()
{
    ImGui::Text("%s", kThinkingLabel);
    for (int i = 0; i < 3; ++i) {
        ImGui::SameLine();
        ImGui::RadioButton(kThinkingChoices[i], &Dialog().thinkingChoice, i);
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%s", kThinkingNote);
}

// Today's total and the price table the estimates use (a draft, taken over with 保存).
static void DrawCostSettings()
{
    const Jobs& jobs = CurrentScreen().jobs;
    CostSettings& draft = Dialog().costsDraft;
    if (!ImGui::CollapsingHeader(kCostHeading))
        return;
    // The stored total carries its date: one left from an earlier day counts as nothing spent
    // today.
    if (jobs.today.date == TodayLocal() && jobs.today.usage.known) {
        std::string line = UsageLine(jobs.today.usage, jobs.today.dollars, "", jobs.costs.yenPerDollar);
        ImGui::TextWrapped("%s%s", kCostTodayLabel, line.c_str());
    } else {
        ImGui::TextDisabled("%s", kCostNoneToday);
    }
    ImGui::TextDisabled("%s", kPriceTableNote);
    if (ImGui::BeginTable("##prices", 4, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp)) {
        // The number of headings must match the 4 columns given to BeginTable.
        for (const char* heading : {kPriceFamily, kPriceInput, kPriceOutput, kPriceCached})
            ImGui::TableSetupColumn(heading);
        ImGui::TableHeadersRow();
        for (size_t i = 0; i < draft.prices.size(); ++i) {
            Price& price = draft.prices[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(price.family.c_str());
            // Pointers into the draft row, in the order of the headings after the family. The row
            // and column IDs pushed around each field keep the equal "##price" labels apart.
            double* fields[] = {&price.input, &price.output, &price.cached};
            for (int f = 0; f < 3; ++f) {
                ImGui::TableNextColumn();
                ImGui::SetNextItemWidth(-FLT_MIN);
                ImGui::PushID(f);
                // A negative price becomes 0, which is allowed; the check runs when the field
                // changes.
                if (ImGui::InputDouble("##price", fields[f], 0.0, 0.0, "%.3f") && *fields[f] < 0.0)
                    *fields[f] = 0.0;
                ImGui::PopID();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::SetNextItemWidth(120.0f * g_uiScale);
    // Unlike a price, the rate may not be 0: zero or less brings back the default rate.
    if (ImGui::InputDouble(kYenPerDollar, &draft.yenPerDollar, 0.0, 0.0, "%.1f") && draft.yenPerDollar <= 0.0)
        draft.yenPerDollar = DefaultCostSettings().yenPerDollar;
}

// Expects the caller to have begun the popup successfully, and ends it itself, so the caller must
// not call EndPopup again. Job results are taken before anything is drawn, so a finished job shows
// in the same frame.
void DrawSettingsDialog()
{
    bool appearing = ImGui::IsWindowAppearing();
    if (appearing) {
        Dialog().listError.clear();
        Dialog().testLine.clear();
        StartModelJob(Dialog().listJob, g_apiKeyBuffer);
        Dialog().thinkingChoice = static_cast<int>(CurrentScreen().prefs.thinking);
        Dialog().costsDraft = CurrentScreen().jobs.costs;
    }
    TakeFinishedJobs();

    ImGui::Text("%s", kSettingsHeading);
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::Text("%s", kApiKeyLabel);
    ImGui::InputText("##apikey", g_apiKeyBuffer, sizeof g_apiKeyBuffer, ImGuiInputTextFlags_Password);
    // Asks about the item drawn last, so nothing may come between this and the key field. It fires
    // once, when the field is left after a change, and not for each character typed.
    if (ImGui::IsItemDeactivatedAfterEdit() && !Dialog().listError.empty()) { // that failure was the old key's: ask again
        Dialog().listError.clear();
        StartModelJob(Dialog().listJob, g_apiKeyBuffer);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(ModelJobRunning(Dialog().testJob));
    if (ImGui::Button(kKeyTestButton)) // the key in the field, saved or not
        StartModelJob(Dialog().testJob, g_apiKeyBuffer);
    ImGui::EndDisabled();
    ImGui::TextDisabled("%s", kKeySourceLine);
    if (ModelJobRunning(Dialog().testJob))
        ImGui::TextDisabled("%s", kKeyTestRunningText);
    else if (!Dialog().testLine.empty())
        ImGui::TextWrapped("%s", Dialog().testLine.c_str());
    DrawModelChoice();
    DrawThinkingChoice();
    ImGui::Spacing();
    ImGui::TextDisabled("%s", kApiKeyNote);
    ImGui::TextDisabled("%s", KeyFilePath().c_str()); // where it actually is (app_dirs.h)
    DrawLintSettings(appearing);
    DrawIgnoreList();
    DrawCostSettings();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    if (ImGui::Button(kSaveButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        CommitLintSettingsDraft(); // whether or not the key can be saved
        SaveKeyResult saved = SaveApiKey(g_apiKeyBuffer);
        Dialog().saveError = saved.error;
        // If the key cannot be saved, the dialog stays open with the error, and the model,
        // thinking and costs in force are left unchanged.
        if (saved.ok) {
            if (g_apiKeyBuffer[0] && g_feedbackBuffer == kNoKeyText) // no longer true
                g_feedbackBuffer = kWelcomeText;
            CurrentScreen().prefs.model = Dialog().modelBuffer;
            CurrentScreen().prefs.thinking = static_cast<Thinking>(Dialog().thinkingChoice);
            CurrentScreen().jobs.costs = Dialog().costsDraft;
            // ImGui cannot see these plain assignments, so it is told that its settings need
            // writing.
            ImGui::MarkIniSettingsDirty();
            CloseDialog();
        }
    }
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(kCancelButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        // The key and model fields write to buffers that are not reloaded on opening, so they are
        // reset here. The thinking, cost, lint and dictionary drafts need no reset, being loaded
        // again at the next opening.
        SetApiKeyBuffer(GetApiKey());
        ResetModelBuffer();
        CloseDialog();
    }
    if (!Dialog().saveError.empty())
        ImGui::TextDisabled("%s", Dialog().saveError.c_str());

    // Reached on every path, also after CloseDialog, because ImGui needs the popup ended even in
    // the frame that closes it.
    ImGui::EndPopup();
}
