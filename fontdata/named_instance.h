#pragma once
// A named instance of a variable font: its design coordinates, its own name-table
// texts and the OS/2 values the font takes at that instance.

#include <QString>
#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/name_sets.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TNameList;

class TVarInstance : public TObjectEx {
public:
    static constexpr int32_t kRecordVersion = 4;

    TVarInstance();
    ~TVarInstance() override = default;
    TVarInstance(const TVarInstance&) = delete;
    TVarInstance& operator=(const TVarInstance&) = delete;

    // Name IDs, flags word, include flag, coordinates, the 13 name lists, OS/2
    // classes, PANOSE and selection flags; not the item index or selection mark.
    void Assign(const TVarInstance& aSource);
    // Registers the style name (subfamily IDs) and, when there is one, the PostScript
    // name (PostScript IDs; 0xFFFF when there is none).
    void AddToName(TNameList& aNameTable);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);

    // Records of version 3 have no include flag and no typographic names; records
    // below version 2 keep their names in the older name-list form.
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);

    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t v) { fItemIndex = v; }
    bool Include() const { return fInclude; }
    void SetInclude(bool v) { fInclude = v; }
    bool Selected() const { return fSelected; }
    void SetSelected(bool v) { fSelected = v; }
    TVarCoordinates& Coordinates() { return fCoordinates; }
    const TVarCoordinates& Coordinates() const { return fCoordinates; }
    TSingleNameList& StyleName() const { return *fStyleName; }
    TSingleNameList& NamePostScript() const { return *fNamePostScript; }
    TSingleNameList& NameTypographicFamily() const { return *fNameTypographicFamily; }
    TSingleNameList& NameTypographicSubfamily() const { return *fNameTypographicSubfamily; }
    TSingleNameList& NameFontFamily() const { return *fNameFontFamily; }
    TSingleNameList& NameFontSubfamily() const { return *fNameFontSubfamily; }
    TSingleNameList& NameUniqueFontID() const { return *fNameUniqueFontID; }
    TSingleNameList& NameFullFontName() const { return *fNameFullFontName; }
    TSingleNameList& NameVersion() const { return *fNameVersion; }
    TSingleNameList& NameCompatibleFull() const { return *fNameCompatibleFull; }
    TSingleNameList& NamePostScriptCIDFindfontName() const { return *fNamePostScriptCIDFindfontName; }
    TSingleNameList& NameWWSFamily() const { return *fNameWWSFamily; }
    TSingleNameList& NameWWSSubfamily() const { return *fNameWWSSubfamily; }
    int32_t WeightClass() const { return fWeightClass; }
    void SetWeightClass(int32_t v) { fWeightClass = v; }
    int32_t WidthClass() const { return fWidthClass; }
    void SetWidthClass(int32_t v) { fWidthClass = v; }
    int32_t FamilyClass() const { return fFamilyClass; }
    void SetFamilyClass(int32_t v) { fFamilyClass = v; }
    const TPanose& Panose() const { return fPanose; }
    void SetPanose(const TPanose& v) { fPanose = v; }
    int32_t Selection() const { return fSelection; }
    void SetSelection(int32_t v) { fSelection = v; }

    int32_t fItemIndex = 0;
    bool fInclude = false;
    bool fSelected = false;
    TVarCoordinates fCoordinates;
    std::unique_ptr<TSingleNameList> fStyleName;
    std::unique_ptr<TSingleNameList> fNamePostScript;
    std::unique_ptr<TSingleNameList> fNameTypographicFamily;
    std::unique_ptr<TSingleNameList> fNameTypographicSubfamily;
    std::unique_ptr<TSingleNameList> fNameFontFamily;
    std::unique_ptr<TSingleNameList> fNameFontSubfamily;
    std::unique_ptr<TSingleNameList> fNameUniqueFontID;
    std::unique_ptr<TSingleNameList> fNameFullFontName;
    std::unique_ptr<TSingleNameList> fNameVersion;
    std::unique_ptr<TSingleNameList> fNameCompatibleFull;
    std::unique_ptr<TSingleNameList> fNamePostScriptCIDFindfontName;
    std::unique_ptr<TSingleNameList> fNameWWSFamily;
    std::unique_ptr<TSingleNameList> fNameWWSSubfamily;
    int32_t fWeightClass = 400;
    int32_t fWidthClass = 5;
    int32_t fFamilyClass = 0;
    TPanose fPanose;
    int32_t fSelection = 0;
    int32_t SubfamilyNameID = -1;
    int32_t PostScriptNameID = -1;
    uint16_t flags = 0;

private:
    // The 13 name lists in declared order.
    TSingleNameList* NameLists(int aIndex) const;
};

} // namespace vellumite
