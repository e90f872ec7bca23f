/*
 * Trims five of the name fields as they are stored, so " Bold " reads back as "Bold" and a name of
 * blanks alone becomes empty.
 */
#include "fontdata/general_font_info.h"

#include "platform/strutils.h"

namespace vellumite {

void TGeneralFontInfoItem::SetFontNameForRegistry(const QString& v) { FFontNameForRegistry = Trim(v); }
void TGeneralFontInfoItem::SetFontStyle(const QString& v) { FFontStyle = Trim(v); }
void TGeneralFontInfoItem::SetFullFontName(const QString& v) { FFullFontName = Trim(v); }
void TGeneralFontInfoItem::SetPreferredFontFamilyName(const QString& v) { FPreferredFontFamilyName = Trim(v); }
void TGeneralFontInfoItem::SetPreferredFontStyle(const QString& v) { FPreferredFontStyle = Trim(v); }

} // namespace vellumite
