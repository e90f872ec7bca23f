// The template's side of the finishing, in a unit of its own: the template's header
// and the font document's headers name constants alike.
#include "generator/font_finishing.h"
#include "generator/font_template.h"

namespace vellumite {

TFinishingTemplate FinishingTemplateOf(const TFontTemplate& aTemplate)
{
    TFinishingTemplate facts;
    facts.IsSymbol = aTemplate.IsSymbol;
    facts.Signature = aTemplate.Signature();
    facts.SignatureCodepoint = aTemplate.SignatureCodepoint;
    facts.NumPages = aTemplate.NumPages();
    facts.ulUnicodeRange1 = aTemplate.ulUnicodeRange1;
    facts.ulUnicodeRange2 = aTemplate.ulUnicodeRange2;
    facts.ulUnicodeRange3 = aTemplate.ulUnicodeRange3;
    facts.ulUnicodeRange4 = aTemplate.ulUnicodeRange4;
    facts.ulCodePageRange1 = aTemplate.ulCodePageRange1;
    facts.ulCodePageRange2 = aTemplate.ulCodePageRange2;
    return facts;
}

} // namespace vellumite
