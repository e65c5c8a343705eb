// 同音異義語: a word written with the kanji of another word that sounds the same (確率する for 確立する, 品質保障 for
// 品質保証). Each entry names the context that makes the slip certain, read from MeCab's neighbouring words; only
// there is it flagged, and fixed. Elsewhere either word may be meant, so nothing is said.
#include "text/lint/internal.h"


enum Context
{
    C_SuruAfter,     // the word is used as a サ変 verb (確率する): only the other one is
    C_NaAfter,       // followed by the adjectival な (以上な動作)
    C_NumberBefore,  // right after a number or counter (10個異常)
    C_NounBefore,    // right after one of `words` (品質保障, 左右対象)
    C_NounAfter,     // right before one of `words` (保障期間, 対称外)
    C_ThenVerb,      // followed by が/は and a word starting with one of `words` (確立が高い)
    C_ToNaru,        // followed by と + なる/する, no symmetric axis before (対称となる)
    C_AdjBefore,     // right after one of `words` as an adjective, before で/が/は (高い確立で)
    C_ObjectBefore,  // one of `words` + を right before (品質を保障する)
    C_TimeBefore,    // right after a time or a demonstrative of `words` (これ移行, それ異常), no する after
    C_ParticleBefore, // right after one of the particles `words` (温度が以上に, 通信の以上)
    C_ToNo,          // right after へ の / に の (新環境への以降)
    C_WoNi,          // を + the word + に, no axis before を (子供を対称に調べる)
};

struct Homophone
{
    std::string_view written;
    std::string_view meant;
    Context context;
    const char* words; // '|' separated, for the contexts that name words
};

static const Homophone kHomophones[] = {
    {"確率", "確立", C_SuruAfter, nullptr},
    {"確立", "確率", C_ThenVerb, "高|低|上が|下が|大き|小さ"},
    {"確立", "確率", C_AdjBefore, "高い|低い|大きい|小さい"},
    {"以上", "異常", C_NaAfter, nullptr},
    {"以上", "異常", C_NounAfter, "終了|値|系|検知|事態|動作|発生|停止"},
    {"異常", "以上", C_NumberBefore, nullptr},
    {"以上", "異常", C_ParticleBefore, "が|は|も|を|に|の"},
    {"異常", "以上", C_TimeBefore, "これ|それ"},
    {"対称", "対象", C_NounAfter, "外|者|物|範囲|期間|年齢|製品|商品|ユーザー|ファイル"},
    {"対称", "対象", C_ToNaru, nullptr},
    {"対称", "対象", C_WoNi, nullptr},
    {"対象", "対照", C_NounAfter, "的"},
    {"対象", "対称", C_NounBefore, "左右|上下|点|線|軸|鏡像|回転"},
    {"保障", "保証", C_NounBefore, "品質|動作|性能|互換|互換性|身元|債務|連帯"},
    {"保障", "保証", C_NounAfter, "書|期間|人|付き|金|対象|外"},
    {"保障", "保証", C_ObjectBefore, "品質|動作|性能|互換性|正しさ|正確さ|品質"},
    {"保証", "保障", C_NounBefore, "安全|社会|人権|生存|生活"},
    {"以降", "移行", C_SuruAfter, nullptr},
    {"以降", "移行", C_ToNo, nullptr},
    {"以降", "移行", C_NounAfter, "作業|計画|手順|ツール|措置|期間"},
    {"移行", "以降", C_NumberBefore, nullptr},
    {"移行", "以降", C_TimeBefore, "これ|それ|明日|来週|来月|来年|翌日|翌週|翌月|翌年|次回|今回|前回|午後|夕方"},
    {"感心", "関心", C_ThenVerb, "あ|な|高|持|寄せ|集"},
    {"関心", "感心", C_SuruAfter, nullptr},
};

static bool OneOf(std::string_view s, const char* words, bool prefix)
{
    for (std::string_view list = words; !list.empty();) {
        size_t bar = list.find('|');
        std::string_view w = list.substr(0, bar);
        if (prefix ? StartsWith(s, w) : s == w)
            return true;
        list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
    }
    return false;
}

static bool Holds(const Checker& c, size_t k, const Homophone& h)
{
    const std::vector<LintWord>& w = c.words;
    const LintWord* before = k > 0 && w[k - 1].end == w[k].begin ? &w[k - 1] : nullptr;
    const LintWord* after = k + 1 < w.size() && w[k + 1].begin == w[k].end ? &w[k + 1] : nullptr;
    if ((h.written == "以上" || h.written == "以降") && before &&
        (before->pos1 == "数" || before->pos1 == "接尾" || before->pos1 == "副詞可能"))
        return false; // 10件以上発生した, 3月以降作業する
    switch (h.context) {
    case C_SuruAfter:
        return after && after->pos == "動詞" && after->base == "する";
    case C_NaAfter:
        return after && after->pos == "助動詞" && c.Surface(*after) == "な";
    case C_NumberBefore:
        return before && (before->pos1 == "数" || (before->pos1 == "接尾" && k >= 2 && w[k - 2].pos1 == "数")) &&
               !(after && after->base == "する");
    case C_NounBefore:
        return before && before->pos == "名詞" && OneOf(c.Surface(*before), h.words, false);
    case C_NounAfter:
        return after && (after->pos == "名詞" || after->pos == "接尾") && OneOf(c.Surface(*after), h.words, false);
    case C_ThenVerb:
        return after && (c.Surface(*after) == "が" || c.Surface(*after) == "は" || c.Surface(*after) == "を") &&
               k + 2 < w.size() && OneOf(c.Surface(w[k + 2]), h.words, true);
    case C_AdjBefore:
        return before && before->pos == "形容詞" && OneOf(c.Surface(*before), h.words, false) && after &&
               (c.Surface(*after) == "で" || c.Surface(*after) == "が" || c.Surface(*after) == "は");
    case C_ObjectBefore:
        return k >= 2 && c.Surface(w[k - 1]) == "を" && OneOf(c.Surface(w[k - 2]), h.words, false) && after &&
               after->base == "する";
    case C_TimeBefore:
        return before && before->pos == "名詞" && OneOf(c.Surface(*before), h.words, false) &&
               !(after && after->base == "する");
    case C_ParticleBefore:
        return before && before->pos == "助詞" && OneOf(c.Surface(*before), h.words, false);
    case C_ToNo:
        return k >= 2 && c.Surface(w[k - 1]) == "の" && (c.Surface(w[k - 2]) == "へ" || c.Surface(w[k - 2]) == "に");
    case C_WoNi: {
        bool axis = k >= 2 && OneOf(c.Surface(w[k - 2]), "軸|点|線|直線|平面|中心|原点", false);
        return k >= 2 && c.Surface(w[k - 1]) == "を" && !axis && after && c.Surface(*after) == "に";
    }
    case C_ToNaru: {
        bool axis = before && before->pos == "名詞" && OneOf(c.Surface(*before), "左右|上下|点|線|軸|鏡像|回転", false);
        return !axis && after && c.Surface(*after) == "と" && k + 2 < w.size() &&
               (w[k + 2].base == "なる" || w[k + 2].base == "する");
    }
    }
    return false;
}

void CheckHomophones(Checker& c)
{
    const std::vector<LintWord>& w = c.words;
    for (size_t k = 0; k < w.size(); k++) {
        std::string_view s = c.Surface(w[k]);
        if (s.size() != 6) // every word of the list is two kanji
            continue;
        for (const Homophone& h : kHomophones)
            if (s == h.written && Holds(c, k, h)) {
                c.AddFix(R_Homophone, w[k].begin, w[k].end,
                         "「" + std::string(h.meant) + "」の誤りではありませんか（同音の「" + std::string(h.written) + "」）",
                         std::string(h.meant));
                break;
            }
    }
}

// A cheap superset of the contexts above, as text: 以上 and 移行 are common words, worth splitting only where the
// context may hold (以上な, 3移行).
bool MayHoldHomophone(std::string_view s)
{
    static const PhraseIndex index({"確率す", "確率し", "確率さ", "確立が", "確立は", "確立を", "以上な", "以上終", "以上値",
                                    "以上系", "以上検", "以上事", "以上動", "以上発", "以上停", "対称", "左右対象", "上下対象",
                                    "点対象", "線対象", "軸対象", "鏡像対象", "回転対象", "保障", "安全保証", "社会保証",
                                    "人権保証", "生存保証", "生活保証", "以降す", "以降し", "以降さ", "感心が", "感心は", "感心を",
                                    "関心す", "関心し", "関心さ", "い確立", "を保障", "が以上", "は以上", "も以上", "を以上", "に以上",
                                    "の以上", "を対称に", "対象的", "の以降", "以降作", "以降計", "以降手", "以降ツ", "以降措",
                                    "以降期", "異常", "移行"});
    bool found = false;
    index.Find(s, [&](size_t at, size_t k) {
        if (found)
            return;
        if (k + 2 < index.phrases.size()) {
            found = true;
            return;
        }
        // 異常 and 移行 only after a number or a counter (10個異常, 3月移行)
        if (at == 0)
            return;
        size_t b;
        uint32_t before = Last(s.substr(0, at), &b);
        bool counter = std::u32string_view(U"個件回年月日版目時分秒台人つれ週後方").find(before) != std::u32string_view::npos;
        found = (before >= '0' && before <= '9') || (before >= 0xFF10 && before <= 0xFF19) || counter;
    });
    return found;
}
