#include "fontdata/named_instance_names.h"

namespace vellumite {

TVarInstance::TVarInstance()
    : fStyleName(std::make_unique<TSingleNameList>()),
      fNamePostScript(std::make_unique<TSingleNameList>()),
      fNameFontFamily(std::make_unique<TSingleNameList>()),
      fNameFontSubfamily(std::make_unique<TSingleNameList>()),
      fNameUniqueFontID(std::make_unique<TSingleNameList>()),
      fNameFullFontName(std::make_unique<TSingleNameList>()),
      fNameVersion(std::make_unique<TSingleNameList>()),
      fNameCompatibleFull(std::make_unique<TSingleNameList>()),
      fNamePostScriptCIDFindfontName(std::make_unique<TSingleNameList>()),
      fNameWWSFamily(std::make_unique<TSingleNameList>()),
      fNameWWSSubfamily(std::make_unique<TSingleNameList>()),
      fNameTypographicFamily(std::make_unique<TSingleNameList>()),
      fNameTypographicSubfamily(std::make_unique<TSingleNameList>())
{
}

} // namespace vellumite
