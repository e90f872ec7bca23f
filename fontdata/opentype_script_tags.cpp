#include "fontdata/opentype_script_tags.h"

#include "fontdata/opentype_feature_tags.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

namespace {

// Searched in this order; the first match wins.
const TOpenTypeScriptDesc kScriptRows[] = {
    {"adlm", u"Adlam"},
    {"ahom", u"Ahom"},
    {"hluw", u"Anatolian Hieroglyphs"},
    {"arab", u"Arabic"},
    {"armn", u"Armenian"},
    {"avst", u"Avestan"},
    {"bali", u"Balinese"},
    {"bamu", u"Bamum"},
    {"bass", u"Bassa Vah"},
    {"batk", u"Batak"},
    {"beng", u"Bengali"},
    {"bng2", u"Bengali v.2"},
    {"bhks", u"Bhaiksuki"},
    {"bopo", u"Bopomofo"},
    {"brah", u"Brahmi"},
    {"brai", u"Braille"},
    {"bugi", u"Buginese"},
    {"buhd", u"Buhid"},
    {"byzm", u"Byzantine Music"},
    {"cans", u"Canadian Syllabics"},
    {"cari", u"Carian"},
    {"aghb", u"Caucasian Albanian"},
    {"cakm", u"Chakma"},
    {"cham", u"Cham"},
    {"cher", u"Cherokee"},
    {"chrs", u"Chorasmian"},
    {"hani", u"CJK Ideographic"},
    {"copt", u"Coptic"},
    {"cprt", u"Cypriot Syllabary"},
    {"cpmn", u"Cypro-Minoan"},
    {"cyrl", u"Cyrillic"},
    {"DFLT", u"Default"},
    {"dsrt", u"Deseret"},
    {"deva", u"Devanagari"},
    {"dev2", u"Devanagari v.2"},
    {"diak", u"Dives Akuru"},
    {"dogr", u"Dogra"},
    {"dupl", u"Duployan"},
    {"egyp", u"Egyptian Hieroglyphs"},
    {"elba", u"Elbasan"},
    {"elym", u"Elymaic"},
    {"ethi", u"Ethiopic"},
    {"geor", u"Georgian"},
    {"glag", u"Glagolitic"},
    {"goth", u"Gothic"},
    {"gran", u"Grantha"},
    {"grek", u"Greek"},
    {"gujr", u"Gujarati"},
    {"gjr2", u"Gujarati v.2"},
    {"gong", u"Gunjala Gondi"},
    {"guru", u"Gurmukhi"},
    {"gur2", u"Gurmukhi v.2"},
    {"hang", u"Hangul"},
    {"jamo", u"Hangul Jamo"},
    {"rohg", u"Hanifi Rohingya"},
    {"hano", u"Hanunoo"},
    {"hatr", u"Hatran"},
    {"hebr", u"Hebrew"},
    {"kana", u"Hiragana"},
    {"armi", u"Imperial Aramaic"},
    {"phli", u"Inscriptional Pahlavi"},
    {"prti", u"Inscriptional Parthian"},
    {"java", u"Javanese"},
    {"kthi", u"Kaithi"},
    {"knda", u"Kannada"},
    {"knd2", u"Kannada v.2"},
    {"kana", u"Katakana"},
    {"kali", u"Kayah Li"},
    {"khar", u"Kharosthi"},
    {"kits", u"Khitan Small Script"},
    {"khmr", u"Khmer"},
    {"khoj", u"Khojki"},
    {"sind", u"Khudawadi"},
    {"lao ", u"Lao"},
    {"latn", u"Latin"},
    {"lepc", u"Lepcha"},
    {"limb", u"Limbu"},
    {"lina", u"Linear A"},
    {"linb", u"Linear B"},
    {"lisu", u"Lisu"},
    {"lyci", u"Lycian"},
    {"lydi", u"Lydian"},
    {"mahj", u"Mahajani"},
    {"maka", u"Makasar"},
    {"mlym", u"Malayalam"},
    {"mlm2", u"Malayalam v.2"},
    {"mand", u"Mandaic, Mandaean"},
    {"mani", u"Manichaean"},
    {"marc", u"Marchen"},
    {"gonm", u"Masaram Gondi"},
    {"math", u"Mathematical Alphanumeric Symbols"},
    {"medf", u"Medefaidrin"},
    {"mtei", u"Meitei Mayek"},
    {"mend", u"Mende Kikakui"},
    {"merc", u"Meroitic Cursive"},
    {"mero", u"Meroitic Hieroglyphs"},
    {"plrd", u"Miao"},
    {"modi", u"Modi"},
    {"mong", u"Mongolian"},
    {"mroo", u"Mro"},
    {"mult", u"Multani"},
    {"musc", u"Musical Symbols"},
    {"mymr", u"Myanmar"},
    {"mym2", u"Myanmar v.2"},
    {"nbat", u"Nabataean"},
    {"nand", u"Nandinagari"},
    {"newa", u"Newa"},
    {"talu", u"New Tai Lue"},
    {"nko ", u"N'Ko"},
    {"nshu", u"Nüshu"},
    {"hmnp", u"Nyiakeng Puachue Hmong"},
    {"orya", u"Odia"},
    {"ory2", u"Odia v.2"},
    {"ogam", u"Ogham"},
    {"olck", u"Ol Chiki"},
    {"ital", u"Old Italic"},
    {"hung", u"Old Hungarian"},
    {"narb", u"Old North Arabian"},
    {"perm", u"Old Permic"},
    {"xpeo", u"Old Persian Cuneiform"},
    {"sogo", u"Old Sogdian"},
    {"sarb", u"Old South Arabian"},
    {"orkh", u"Old Turkic, Orkhon Runic"},
    {"ougr", u"Old Uyghur"},
    {"osge", u"Osage"},
    {"osma", u"Osmanya"},
    {"hmng", u"Pahawh Hmong"},
    {"palm", u"Palmyrene"},
    {"pauc", u"Pau Cin Hau"},
    {"phag", u"Phags-pa"},
    {"phnx", u"Phoenician"},
    {"phlp", u"Psalter Pahlavi"},
    {"rjng", u"Rejang"},
    {"runr", u"Runic"},
    {"samr", u"Samaritan"},
    {"saur", u"Saurashtra"},
    {"shrd", u"Sharada"},
    {"shaw", u"Shavian"},
    {"sidd", u"Siddham"},
    {"sgnw", u"Sign Writing"},
    {"sinh", u"Sinhala"},
    {"sogd", u"Sogdian"},
    {"sora", u"Sora Sompeng"},
    {"soyo", u"Soyombo"},
    {"xsux", u"Sumero-Akkadian Cuneiform"},
    {"sund", u"Sundanese"},
    {"sylo", u"Syloti Nagri"},
    {"syrc", u"Syriac"},
    {"tglg", u"Tagalog"},
    {"tagb", u"Tagbanwa"},
    {"tale", u"Tai Le"},
    {"lana", u"Tai Tham"},
    {"tavt", u"Tai Viet"},
    {"takr", u"Takri"},
    {"taml", u"Tamil"},
    {"tml2", u"Tamil v.2"},
    {"tnsa", u"Tangsa"},
    {"tang", u"Tangut"},
    {"telu", u"Telugu"},
    {"tel2", u"Telugu v.2"},
    {"thaa", u"Thaana"},
    {"thai", u"Thai"},
    {"tibt", u"Tibetan"},
    {"tfng", u"Tifinagh"},
    {"tirh", u"Tirhuta"},
    {"toto", u"Toto"},
    {"ugar", u"Ugaritic Cuneiform"},
    {"vai ", u"Vai"},
    {"vith", u"Vithkuqi"},
    {"wcho", u"Wancho"},
    {"wara", u"Warang Citi"},
    {"yezi", u"Yezidi"},
    {"yi  ", u"Yi"},
    {"zanb", u"Zanabazar Square"},
};

// The description with blanks, "-", ",", "'" and "." removed, the letter after each
// removed character upper-cased, and "ü" written "u".
QString ShortNameOf(const QString& description) {
    QString result;
    bool upper = false;
    for (QChar c : description) {
        if (c == u' ' || c == u'-' || c == u',' || c == u'\'' || c == u'.') {
            upper = true;
            continue;
        }
        if (c == QChar(0xFC)) c = u'u';
        result += upper ? c.toUpper() : c;
        upper = false;
    }
    return result;
}

const std::vector<QString>& ShortNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const TOpenTypeScriptDesc& row : kScriptRows) v.push_back(ShortNameOf(QString::fromUtf16(row.Description)));
        return v;
    }();
    return names;
}

} // namespace

bool IsKnownScriptTag(const TTag& tag) {
    // The rows' padded tags by value, searched by halves: every shaping asks.
    static const std::vector<TTag> known = [] {
        std::vector<TTag> tags;
        for (const TOpenTypeScriptDesc& row : kScriptRows) tags.push_back(TTag::Padded(row.Tag));
        std::sort(tags.begin(), tags.end(), [](const TTag& a, const TTag& b) { return a.Value() < b.Value(); });
        return tags;
    }();
    const auto it = std::lower_bound(known.begin(), known.end(), tag,
                                     [](const TTag& a, const TTag& b) { return a.Value() < b.Value(); });
    return it != known.end() && *it == tag;
}

QString ScriptTagToDescription(const TTag& tag) {
    for (const TOpenTypeScriptDesc& row : kScriptRows)
        if (TTag::Padded(row.Tag) == tag) return QString::fromUtf16(row.Description);
    return QStringLiteral("Unknown");
}

QString ScriptTagToTrimmedString(const TTag& tag) { return TagToTrimmedString(tag); }

TTag IndicScriptTagToV2(const TTag& tag) {
    static const char* const pairs[][2] = {{"deva", "dev2"}, {"beng", "bng2"}, {"gujr", "gjr2"},
                                           {"guru", "gur2"}, {"knda", "knd2"}, {"mlym", "mlm2"},
                                           {"orya", "ory2"}, {"taml", "tml2"}, {"telu", "tel2"},
                                           {"mymr", "mym2"}};
    for (const auto& p : pairs)
        if (TTag(p[0]) == tag) return TTag(p[1]);
    return tag;
}

TTag ScriptTagFromUnicodeScriptName(const QString& name) {
    QString bare = name;
    bare.remove(u'_');
    const std::vector<QString>& shortNames = ShortNames();
    for (size_t i = 0; i < shortNames.size(); ++i)
        if (bare.compare(shortNames[i], Qt::CaseInsensitive) == 0)
            return IndicScriptTagToV2(TTag::Padded(kScriptRows[i].Tag));
    static const struct {
        const char* name;
        const char* tag;
        TTag value;
    } special[] = {
        {"Common", nullptr, SCRIPT_COMMON},         {"Inherited", nullptr, SCRIPT_INHERITED},
        {"Oriya", "orya", {}},                     {"Han", "hani", {}},
        {"Ugaritic", "ugar", {}},                  {"Cypriot", "cprt", {}},
        {"Old_Persian", "xpeo", {}},               {"Kharoshthi", "khar", {}},
        {"Meetei_Mayek", "mtei", {}},              {"Old_Turkic", "orkh", {}},
        {"Mandaic", "mand", {}},                   {"Canadian_Aboriginal", nullptr, SCRIPT_UNTAGGED},
        {"Cuneiform", nullptr, SCRIPT_UNTAGGED},
    };
    for (const auto& s : special)
        if (name == QLatin1String(s.name)) return s.tag ? TTag::Padded(s.tag) : s.value;
    return SCRIPT_NONE;
}

bool IsNeutralScript(const TTag& script) {
    return script == SCRIPT_NONE || script == SCRIPT_COMMON || script == SCRIPT_INHERITED;
}

bool IsRightToLeftScript(const TTag& tag) {
    const TTag padded = TTag::Padded(tag);
    for (const char* rtl : {"nko ", "thaa", "arab", "syrc", "mand", "adlm", "hebr", "samr"})
        if (padded == TTag(rtl)) return true;
    return false;
}

bool ScriptMatchesDirection(const TTag& tag, int32_t direction) {
    if (direction == 0) return !IsRightToLeftScript(tag);
    if (direction == 1) return IsRightToLeftScript(tag);
    return true;
}

int32_t ScriptRegistryCount() { return static_cast<int32_t>(std::size(kScriptRows)); }

const TOpenTypeScriptDesc& ScriptRegistryRow(int32_t index) {
    if (index < 0 || index >= ScriptRegistryCount())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return kScriptRows[index];
}

QString ScriptRegistryShortName(int32_t index) {
    ScriptRegistryRow(index);
    return ShortNames()[static_cast<size_t>(index)];
}

TTag CombineScripts(const TTag& a, const TTag& b)
{
    for (const TTag& neutral : {SCRIPT_NONE, SCRIPT_INHERITED, SCRIPT_COMMON}) {
        if (a == neutral) return b;
        if (b == neutral) return a;
    }
    return a == b ? a : SCRIPT_MIXED;
}

} // namespace vellumite
