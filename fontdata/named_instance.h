#pragma once
// A named instance of the font with its localized names.
#include <memory>
#include "fontdata/name_sets.h"

namespace vellumite {

class TVarInstance {
public:
    TVarInstance();
    virtual ~TVarInstance() = default;
    TVarInstance(const TVarInstance&) = delete;
    TVarInstance& operator=(const TVarInstance&) = delete;

    std::unique_ptr<TSingleNameList> fStyleName;
    std::unique_ptr<TSingleNameList> fNamePostScript;
    std::unique_ptr<TSingleNameList> fNameFontFamily;
    std::unique_ptr<TSingleNameList> fNameFontSubfamily;
    std::unique_ptr<TSingleNameList> fNameUniqueFontID;
    std::unique_ptr<TSingleNameList> fNameFullFontName;
    std::unique_ptr<TSingleNameList> fNameVersion;
    std::unique_ptr<TSingleNameList> fNameCompatibleFull;
    std::unique_ptr<TSingleNameList> fNamePostScriptCIDFindfontName;
    std::unique_ptr<TSingleNameList> fNameWWSFamily;
    std::unique_ptr<TSingleNameList> fNameWWSSubfamily;
    std::unique_ptr<TSingleNameList> fNameTypographicFamily;
    std::unique_ptr<TSingleNameList> fNameTypographicSubfamily;
};

} // namespace vellumite
