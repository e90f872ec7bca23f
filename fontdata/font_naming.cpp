/*
 * Loads font names from a stream, derives names from family and style, and expands placeholders in
 * name texts. TFontNaming sets default names first and then lays custom per-language records over
 * them, filling lists that belong to TGlobalMetrics and TVarInstance. TFontNameLists works on the
 * same kinds of object by reference, so its const methods still change the font's names. In
 * AutoCalcNaming the numbered steps depend on their order, since what is cleared or defaulted
 * early decides what the later steps find.
 */
#include "fontdata/font_naming.h"

#include <algorithm>

#include "fontdata/font_global_metrics.h"
#include "fontdata/integer_list.h"
#include "fontdata/named_instance.h"
#include "fontdata/stream_helper.h"
#include "foundation/system_utils.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

TFontNaming::TFontNaming() : fNameInfoList(std::make_unique<TNameInfoList>()) {}

// Passes on the matching records, each under its own language; a name ID without records leaves
// the list as it is.
void TFontNaming::FillFromCustom(TSingleNameList& aSingleNameList, int32_t aNameID) const
{
    for (const auto& record : *fNameInfoList)
        if (record->NameID == aNameID)
            aSingleNameList.ForceName(record->LanguageID, record->NameString);
}

// The stream holds a version, the custom records from version 3, one byte from version 4, and then
// default strings: 3 in version 1, 22 from version 2 and 25 from version 7.
void TFontNaming::LoadFromStream(TStream& aStream, TGlobalMetrics& aGlobalMetrics, TVarInstance& aVarInstance)
{
    TStreamHelper h(aStream);
    const int32_t version = h.ReadInteger();
    if (version >= 3) {
        fNameInfoList->LoadFromStream(aStream);
        if (version <= 4)
            fNameInfoList->UpdateTagsToV5();
    }
    // The byte is read and dropped to bring the position to the first string.
    if (version >= 4)
        h.ReadByte();
    // Each call consumes one string, so the order of the calls below is the stream layout and must
    // not be sorted by name ID.
    auto readDefault = [&](TSingleNameList& set) { set.SetDefaultName(h.ReadString()); };
    TGlobalMetrics& gm = aGlobalMetrics;
    TVarInstance& vi = aVarInstance;
    if (version >= 1) {
        readDefault(*vi.fNameFullFontName);
        readDefault(*vi.fNameFontFamily);
        readDefault(gm.NameCopyright());
    }
    if (version >= 2) {
        readDefault(*vi.fNameFontSubfamily);
        readDefault(gm.FontName());
        readDefault(*vi.fStyleName);
        readDefault(*vi.fNameWWSFamily);
        readDefault(*vi.fNameWWSSubfamily);
        readDefault(*vi.fNameVersion);
        readDefault(*vi.fNameUniqueFontID);
        readDefault(*vi.fNamePostScript);
        readDefault(*vi.fNamePostScriptCIDFindfontName);
        readDefault(*vi.fNameCompatibleFull);
        readDefault(gm.NameSample());
        readDefault(gm.NameTrademark());
        readDefault(gm.NameLicense());
        readDefault(gm.NameLicenseURL());
        readDefault(gm.NameVendor());
        readDefault(gm.NameVendorURL());
        readDefault(gm.NameDesigner());
        readDefault(gm.NameDesignerURL());
        readDefault(gm.NameDescription());
    }
    if (version >= 7) {
        readDefault(gm.NamePaletteBackgroundLight());
        readDefault(gm.NamePaletteBackgroundDark());
        readDefault(gm.NameVarPostScriptPrefix());
    }
    if (version < 1)
        return;
    // Pairs lists with name IDs in the same way as GetSingleNameListByNameID, so keep both in
    // step; ID 15 has no list.
    const struct {
        TSingleNameList* set;
        int32_t id;
    } custom[] = {
        {&gm.NameCopyright(), 0},
        {vi.fNameFontFamily.get(), 1},
        {vi.fNameFontSubfamily.get(), 2},
        {vi.fNameUniqueFontID.get(), 3},
        {vi.fNameFullFontName.get(), 4},
        {vi.fNameVersion.get(), 5},
        {vi.fNamePostScript.get(), 6},
        {&gm.NameTrademark(), 7},
        {&gm.NameVendor(), 8},
        {&gm.NameDesigner(), 9},
        {&gm.NameDescription(), 10},
        {&gm.NameVendorURL(), 11},
        {&gm.NameDesignerURL(), 12},
        {&gm.NameLicense(), 13},
        {&gm.NameLicenseURL(), 14},
        {&gm.FontName(), 16},
        {vi.fStyleName.get(), 17},
        {vi.fNameCompatibleFull.get(), 18},
        {&gm.NameSample(), 19},
        {vi.fNamePostScriptCIDFindfontName.get(), 20},
        {vi.fNameWWSFamily.get(), 21},
        {vi.fNameWWSSubfamily.get(), 22},
        {&gm.NamePaletteBackgroundLight(), 23},
        {&gm.NamePaletteBackgroundDark(), 24},
        {&gm.NameVarPostScriptPrefix(), 25},
    };
    for (const auto& c : custom)
        FillFromCustom(*c.set, c.id);
}

// ---- Derived names

QString FontRevisionText(int32_t aRevision)
{
    return TFixedRec::FromRaw(static_cast<uint32_t>(aRevision)).ToFontVersionString();
}

// Joins the revision, the date and the application's name and version with semicolons. Month names
// are English whatever the system language. The modified time is first turned from UTC into local
// time, so near midnight the day can differ between time zones.
QString FontVersionString(int32_t aRevision, int64_t aModified)
{
    static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    int year = 0, month = 0, day = 0;
    DecodeDate(UTCToLocalTime(LongDateTimeToDateTime(aModified)), year, month, day);
    // The clamp keeps the index within 0 to 11: month 3 gives entry 2, March, and a month of 0
    // would give January.
    const QString monthName = QLatin1String(kMonths[std::clamp(month, 1, 12) - 1]);
    return Format(QStringLiteral("Version %s;%s %d, %d"), {FontRevisionText(aRevision), monthName, day, year}) +
           QLatin1Char(';') + TSystemUtils::AppName() + QLatin1Char(' ') + TSystemUtils::AppVersion() +
           QStringLiteral(" 64-bit");
}

namespace {

// Blank text counts as empty here, whereas HasDefaultText accepts a single space as a name.
QString TrimmedDefault(const TSingleNameList& aList) { return Trim(aList.DefaultName()); }

bool HasDefaultText(const TSingleNameList& aList) { return !aList.DefaultName().isEmpty(); }

// The text of a language, or the language removed when the text is empty.
void SetOrDelete(TSingleNameList& aList, int32_t aLanguage, const QString& aText)
{
    if (aText.isEmpty())
        aList.DeleteName(aLanguage);
    else
        aList.ForceName(aLanguage, aText);
}

} // namespace

// Refers to the caller's metrics and instances, so they must outlive this object.
TFontNameLists::TFontNameLists(TGlobalMetrics& aGlobalMetrics, TVarInstance& aDefaultInstance,
                               std::vector<TVarInstance*> aInstances)
    : fGlobalMetrics(aGlobalMetrics), fDefault(aDefaultInstance), fInstances(std::move(aInstances))
{
}

// Font-wide IDs lead to the metrics, the others to the default instance. Returns null for 15 and
// for IDs outside 0 to 25, which callers must check. The typographic lists have no ID here: 16 and
// 17 lead to the font name and the style name.
TSingleNameList* TFontNameLists::GetSingleNameListByNameID(int32_t aNameID) const
{
    TGlobalMetrics& gm = fGlobalMetrics;
    TVarInstance& d = fDefault;
    switch (aNameID) {
    case 0: return &gm.NameCopyright();
    case 1: return &d.NameFontFamily();
    case 2: return &d.NameFontSubfamily();
    case 3: return &d.NameUniqueFontID();
    case 4: return &d.NameFullFontName();
    case 5: return &d.NameVersion();
    case 6: return &d.NamePostScript();
    case 7: return &gm.NameTrademark();
    case 8: return &gm.NameVendor();
    case 9: return &gm.NameDesigner();
    case 10: return &gm.NameDescription();
    case 11: return &gm.NameVendorURL();
    case 12: return &gm.NameDesignerURL();
    case 13: return &gm.NameLicense();
    case 14: return &gm.NameLicenseURL();
    case 16: return &gm.FontName();
    case 17: return &d.StyleName();
    case 18: return &d.NameCompatibleFull();
    case 19: return &gm.NameSample();
    case 20: return &d.NamePostScriptCIDFindfontName();
    case 21: return &d.NameWWSFamily();
    case 22: return &d.NameWWSSubfamily();
    case 23: return &gm.NamePaletteBackgroundLight();
    case 24: return &gm.NamePaletteBackgroundDark();
    case 25: return &gm.NameVarPostScriptPrefix();
    default: return nullptr;
    }
}

void TFontNameLists::ForceNamingRecord(int32_t aLanguageID, int32_t aNameID, const QString& aContent) const
{
    if (TSingleNameList* list = GetSingleNameListByNameID(aNameID))
        list->ForceName(aLanguageID, aContent);
}

// Leaves the target alone for an unknown ID, and also when it is itself the list behind that ID.
void TFontNameLists::AssignNameValuesByID(TSingleNameList& aSingleNameList, int32_t aNameID) const
{
    if (TSingleNameList* list = GetSingleNameListByNameID(aNameID))
        if (list != &aSingleNameList)
            aSingleNameList.Assign(*list);
}

// Tells whether a style is left out of composed names. The comparison is exact, so "regular" or a
// padded "Regular " would count as a style; the callers here trim first.
bool TFontNameLists::ExcludeSubfamily(const QString& aSubfamily, bool /*aAsVariable*/)
{
    return aSubfamily.isEmpty() || aSubfamily == QLatin1String("Regular");
}

void TFontNameLists::SetFontTestName(const QString& aFontName) const
{
    fGlobalMetrics.FontName().SetDefaultName(aFontName);
    fDefault.NameFullFontName().SetDefaultName(aFontName);
    fDefault.NamePostScript().SetDefaultName(aFontName);
}

// aFamilyNames rebuilds the typographic and style-map lists, aExtendedNames the PostScript, full,
// unique and version names; with both false only gaps are filled. f and s point to the family and
// style that the other names are derived from. When they point to the local copies, later writes
// through them do not reach the font.
void TFontNameLists::AutoCalcNaming(bool aAsVariable, bool aFamilyNames, bool aExtendedNames) const
{
    TVarInstance& d = fDefault;
    TSingleNameList* f = &fGlobalMetrics.FontName();
    TSingleNameList* s = &d.StyleName();
    // A font exported static under its typographic names is named after them; the
    // font's own family and style stay as they are.
    TSingleNameList familyCopy, styleCopy;

    // 1. Family lists.
    if (aFamilyNames) {
        // Cleared first so that step 4 refills the typographic lists from f and s, and step 9 then
        // decides per language what stays.
        d.NameTypographicFamily().Clear();
        d.NameTypographicSubfamily().Clear();
        d.NameFontFamily().Clear();
        d.NameFontSubfamily().Clear();
    } else if (!aAsVariable && HasDefaultText(d.NameTypographicFamily()) &&
               HasDefaultText(d.NameTypographicSubfamily())) {
        familyCopy.Assign(d.NameTypographicFamily());
        styleCopy.Assign(d.NameTypographicSubfamily());
        f = &familyCopy;
        s = &styleCopy;
    }

    // 2. PostScript names of the named instances.
    if (aExtendedNames && aAsVariable) {
        // Instances share the font's family but use their own style: with family "Foo", "Bold"
        // passes both parts on, while "Regular" passes only "Foo".
        const QString family = TrimmedDefault(*f);
        for (TVarInstance* instance : fInstances) {
            const QString style = TrimmedDefault(instance->StyleName());
            instance->NamePostScript().Clear();
            instance->NamePostScript().SetDefaultName(
                MakePostScriptName(family, ExcludeSubfamily(style, aAsVariable) ? QString() : style));
        }
    }

    // 3. Defaults.
    if (TrimmedDefault(*f).isEmpty())
        f->SetDefaultName(QStringLiteral("Font"));
    if (TrimmedDefault(*s).isEmpty())
        s->SetDefaultName(QStringLiteral("Regular"));

    // 4. Typographic names when there are neither those nor style-map names.
    if (!HasDefaultText(d.NameTypographicFamily()) && !HasDefaultText(d.NameFontFamily()))
        d.NameTypographicFamily().Assign(*f);
    // Family and subfamily are tested separately. A font with only style-map names keeps just
    // those and gets no typographic names beside them.
    if (!HasDefaultText(d.NameTypographicSubfamily()) && !HasDefaultText(d.NameFontSubfamily()))
        d.NameTypographicSubfamily().Assign(*s);

    // 5. Version.
    const QString v = FontRevisionText(fGlobalMetrics.FontRevision());
    const QString version = FontVersionString(fGlobalMetrics.FontRevision(), fGlobalMetrics.Modified());

    // 6. Full and unique names.
    const QString family = TrimmedDefault(*f);
    const QString style = TrimmedDefault(*s);
    const QString fullDefault =
        ExcludeSubfamily(style, aAsVariable) ? family : family + QLatin1Char(' ') + style;
    const QString versionTag = QStringLiteral(":Version ");
    if (!aExtendedNames) {
        if (!HasDefaultText(d.NameFullFontName()))
            d.NameFullFontName().SetDefaultName(fullDefault);
        if (!HasDefaultText(d.NameUniqueFontID()))
            d.NameUniqueFontID().SetDefaultName(fullDefault + versionTag + v);
    } else {
        // Clearing whole lists also drops languages that step 9 does not visit.
        d.NamePostScript().Clear();
        d.NameFullFontName().Clear();
        d.NameUniqueFontID().Clear();
        d.NameVersion().Clear();
    }

    // 7. Languages.
    TIntegerList languages;
    for (const TSingleNameList* list : {f, s, &d.NameTypographicFamily(), &d.NameTypographicSubfamily(),
                                        &d.NameFontFamily(), &d.NameFontSubfamily()})
        list->CollectLanguages(languages);

    // 8. Style-map test: Regular and Italic, and Bold and Bold Italic at weight 700.
    const bool allowBold = d.WeightClass() == 700;
    // rest receives the part of the style that moves into the family name, word the style-map
    // style. If "Light Italic" splits into "Light" and "Italic", family "Foo" gets the style-map
    // names "Foo Light" and "Italic".
    QString rest, word;
    SplitStyleFromName(style, allowBold, rest, word);
    // True when nothing moves into the family and word is the whole style. The style-map names
    // then equal the typographic ones, so step 9 removes the typographic pair as a repetition.
    const bool plain = Trim(family + QLatin1Char(' ') + rest) == family && word == style;

    // 9. Per language.
    for (int i = 0; i < languages.Count(); ++i) {
        const int32_t language = languages.Items(i);
        const bool isDefault = language == kDefaultNameLanguage;
        QString famL = Trim(f->NameByLanguage(language));
        const QString styL = Trim(s->NameByLanguage(language));
        if (aFamilyNames) {
            QString restL, wordL;
            // Only the default language is split. A translated style goes whole into the style-map
            // subfamily, and its family gets no addition because restL stays empty.
            if (isDefault)
                SplitStyleFromName(styL, allowBold, restL, wordL);
            else
                wordL = styL;
            // Without a family in this language the result stays empty, so SetOrDelete removes the
            // entry instead of storing restL alone as a family.
            const QString smFamily = famL.isEmpty() ? QString() : Trim(famL + QLatin1Char(' ') + restL);
            if (plain) {
                d.NameTypographicFamily().DeleteName(language);
                d.NameTypographicSubfamily().DeleteName(language);
            } else {
                if (!famL.isEmpty())
                    d.NameTypographicFamily().ForceName(language, famL);
                if (!styL.isEmpty())
                    d.NameTypographicSubfamily().ForceName(language, styL);
            }
            SetOrDelete(d.NameFontFamily(), language, smFamily);
            SetOrDelete(d.NameFontSubfamily(), language, wordL);
        }
        if (aExtendedNames) {
            // This fallback must stay below the family block: above it, the default family would
            // be stored as if it were a translation.
            if (famL.isEmpty())
                famL = family;
            const bool excluded = ExcludeSubfamily(styL, aAsVariable);
            const QString fullL = excluded ? famL : famL + QLatin1Char(' ') + styL;
            const QString psL = MakePostScriptName(famL, excluded ? QString() : styL);
            if (isDefault)
                d.NamePostScript().ForceName(language, psL);
            else
                d.NamePostScript().DeleteName(language);
            // A translation equal to the default full name adds nothing and is dropped, as when
            // both languages give "Foo Bold".
            if (!isDefault && fullL == fullDefault)
                d.NameFullFontName().DeleteName(language);
            else
                d.NameFullFontName().ForceName(language, fullL);
            // Unique and version names exist in the default language alone; "Foo Bold" gives "Foo
            // Bold:Version " followed by the revision text.
            if (isDefault) {
                d.NameUniqueFontID().ForceName(language, fullL + versionTag + v);
                d.NameVersion().ForceName(language, version);
            } else {
                d.NameUniqueFontID().DeleteName(language);
            }
        }
    }
}

// Overwrites the stored texts in rising ID order, so a text taken from a list with a lower ID is
// already expanded. Expanded placeholders are lost, so later changes to a family or vendor no
// longer reach these names.
void TFontNameLists::ReplaceNameVariables() const
{
    for (int32_t id = 0; id <= 25; ++id) {
        TSingleNameList* list = GetSingleNameListByNameID(id);
        if (list == nullptr)
            continue;
        for (const auto& entry : *list)
            entry->Value = GetSingleNameOutput(&fDefault, *entry, id);
    }
}

// Works on a copy of the text. The replacements run once, in the order below, so a placeholder
// that arrives inside an inserted text is expanded only if its own step is still to come. The
// closing bracket is part of the search text, which keeps the Vendor placeholder from matching the
// start of Vendor URL.
QString TFontNameLists::GetSingleNameOutput(const TVarInstance* aVarInstance, const TSingleName& aSingleName,
                                            int32_t /*aNameID*/) const
{
    const TGlobalMetrics& gm = fGlobalMetrics;
    const int32_t language = aSingleName.Language;
    QString text = aSingleName.Value;
    auto replace = [&text](const char* aPlaceholder, const QString& aValue) {
        text.replace(QLatin1String(aPlaceholder), aValue, Qt::CaseInsensitive);
    };
    int year = 0, month = 0, day = 0;
    // The year comes from the clock, not from the font's dates, so the output can change from one
    // year to the next.
    DecodeDate(Now(), year, month, day);
    replace("<Year>", QString::number(year));
    replace("<Family>", gm.FontName().DefaultName());
    replace("<Copyright>", gm.NameCopyright().DefaultName());
    replace("<Trademark>", gm.NameTrademark().DefaultName());
    replace("<License Agreement>", gm.NameLicense().DefaultName());
    replace("<License Agreement URL>", gm.NameLicenseURL().DefaultName());
    replace("<Vendor>", gm.NameVendor().DefaultName());
    replace("<Vendor URL>", gm.NameVendorURL().DefaultName());
    replace("<Designer>", gm.NameDesigner().DefaultName());
    replace("<Designer URL>", gm.NameDesignerURL().DefaultName());
    replace("<Family Localized>", gm.FontName().NameByLanguage(language));
    // Without an instance, the style, version and other instance placeholders stay in the text as
    // written.
    if (aVarInstance != nullptr) {
        const TVarInstance& v = *aVarInstance;
        replace("<Style>", v.StyleName().DefaultName());
        replace("<Typographic Family>", v.NameTypographicFamily().DefaultName());
        replace("<Typographic Subfamily>", v.NameTypographicSubfamily().DefaultName());
        replace("<Style Map Family>", v.NameFontFamily().DefaultName());
        replace("<Style Map Subfamily>", v.NameFontSubfamily().DefaultName());
        replace("<Full Font>", v.NameFullFontName().DefaultName());
        replace("<Version>", v.NameVersion().DefaultName());
        replace("<Unique Font ID>", v.NameUniqueFontID().DefaultName());
        replace("<PostScript>", v.NamePostScript().DefaultName());
        replace("<Style Localized>", v.StyleName().NameByLanguage(language));
        replace("<Full Font Localized>", v.NameFullFontName().NameByLanguage(language));
    }
    return text;
}

// Fills an empty family or style from the style-map lists, then clears a style-map list that says
// the same. The order matters: a "Foo" found only in the style-map family is first assigned to the
// font and then cleared where it came from. Where both are set and differ, both stay.
void TFontNameLists::FixFontNames() const
{
    TSingleNameList& family = fGlobalMetrics.FontName();
    TVarInstance& d = fDefault;
    if (!HasDefaultText(family))
        family.Assign(d.NameFontFamily());
    if (family.Same(d.NameFontFamily()))
        d.NameFontFamily().Clear();
    if (!HasDefaultText(d.StyleName()))
        d.StyleName().Assign(d.NameFontSubfamily());
    if (d.StyleName().Same(d.NameFontSubfamily()))
        d.NameFontSubfamily().Clear();
}

// Passes the style on even when it is "Regular", unlike AutoCalcNaming, and adds no file
// extension.
QString TFontNameLists::CalcFileName() const
{
    return MakePostScriptName(fGlobalMetrics.FontName().DefaultName(), fDefault.StyleName().DefaultName());
}

QString TFontNameLists::DisplayName(bool aIsVariable) const
{
    QString name = TrimmedDefault(fGlobalMetrics.FontName());
    const QString style = fDefault.StyleName().DefaultName();
    // "Foo" with "Bold" shows "Foo Bold". With an empty family the outer Trim removes the leading
    // space and leaves "Bold"; "Font" appears only when nothing remains.
    if (!aIsVariable && style != QLatin1String("Regular"))
        name = Trim(name + QLatin1Char(' ') + Trim(style));
    return name.isEmpty() ? QStringLiteral("Font") : name;
}

} // namespace vellumite
