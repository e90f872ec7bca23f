#pragma once
// The naming block of older project files, spread over the font-wide name sets and
// the name sets of the font's default named instance; and the rules that derive the
// records of the name table from the family name, the style name and the font-wide
// texts.
#include <QString>
#include <memory>
#include <vector>
#include "fontdata/name_sets.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TGlobalMetrics;
class TVarInstance;

class TFontNaming : public TObjectEx {
public:
    TFontNaming();
    ~TFontNaming() override = default;

    void LoadFromStream(TStream& aStream, TGlobalMetrics& aGlobalMetrics, TVarInstance& aVarInstance);
    // Puts every custom record of the name ID over the set, in list order.
    void FillFromCustom(TSingleNameList& aSingleNameList, int32_t aNameID) const;

    TNameInfoList& NameInfoList() const { return *fNameInfoList; }

private:
    std::unique_ptr<TNameInfoList> fNameInfoList;
};

// "%d.%.3d" of a 16.16 revision: the major part and the fraction in thousandths
// (at most 999), so 0x00018000 gives 1.500.
QString FontRevisionText(int32_t aRevision);
// "Version 1.000;December 14, 2026;<program> <version> 64-bit": the revision, the day
// of aModified (seconds since 1904-01-01 UTC; 0 or less, or beyond the last second of
// year 9999, count as that first moment) in local time, and the program.
QString FontVersionString(int32_t aRevision, int64_t aModified);

// The name lists of one font: the font-wide ones and those of its default named
// instance D, with the naming rules over them. The view owns nothing; the lists
// change in place, without notification.
class TFontNameLists {
public:
    // aInstances: the font's named instances in instance order (D among them or not).
    TFontNameLists(TGlobalMetrics& aGlobalMetrics, TVarInstance& aDefaultInstance,
                   std::vector<TVarInstance*> aInstances = {});

    TGlobalMetrics& GlobalMetrics() const { return fGlobalMetrics; }
    TVarInstance& DefaultInstance() const { return fDefault; }

    // The list of a name ID (0..25 but 15), else nullptr: 16 and 17 are the font's
    // own family and style, 1 and 2 the style-map names.
    TSingleNameList* GetSingleNameListByNameID(int32_t aNameID) const;
    // Sets the text of the language in the list of the name ID; nothing without a list.
    void ForceNamingRecord(int32_t aLanguageID, int32_t aNameID, const QString& aContent) const;
    // Replaces aSingleNameList by a copy of the list of the name ID; nothing without one.
    void AssignNameValuesByID(TSingleNameList& aSingleNameList, int32_t aNameID) const;
    // An empty style or exactly "Regular" stays out of full and PostScript names.
    static bool ExcludeSubfamily(const QString& aSubfamily, bool aAsVariable);
    // The family, full and PostScript names of a test build.
    void SetFontTestName(const QString& aFontName) const;

    // Builds the family, style-map, typographic, full, unique, version and PostScript
    // names, per language. aAsVariable: the font keeps its variations; aFamilyNames:
    // rebuild the style-map and typographic names; aExtendedNames: rebuild the full,
    // unique, version and PostScript names (and, when variable, every instance's
    // PostScript name).
    void AutoCalcNaming(bool aAsVariable, bool aFamilyNames, bool aExtendedNames) const;
    // Expands the placeholders in every entry of every list of name IDs 0..25.
    void ReplaceNameVariables() const;
    // The text with its placeholders ("<Year>", "<Family>", ... compared without
    // regard to case) expanded; the instance placeholders only when aVarInstance is
    // given. aNameID is not used.
    QString GetSingleNameOutput(const TVarInstance* aVarInstance, const TSingleName& aSingleName,
                                int32_t aNameID = -1) const;
    // Tidies family and style names after an import: the family from the style-map
    // family when it has none (which then goes when the same), the style likewise.
    void FixFontNames() const;
    // The PostScript-style file name without extension: MyFontAlt-Regular.
    QString CalcFileName() const;
    // The family, with the style unless the font is variable or the style is
    // "Regular"; "Font" when that is empty.
    QString DisplayName(bool aIsVariable) const;

private:
    TGlobalMetrics& fGlobalMetrics;
    TVarInstance& fDefault;
    std::vector<TVarInstance*> fInstances;
};

} // namespace vellumite
