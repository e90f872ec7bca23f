#pragma once
// The naming block of older project files, spread over the font-wide name sets and
// the name sets of the font's default named instance.
#include <memory>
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

} // namespace vellumite
