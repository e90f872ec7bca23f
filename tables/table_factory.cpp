/*
 * Turns a table tag into a new, still unfilled table object owned by the caller. CreateFontTable
 * looks the tag up in a map of function pointers, each an instance of Make for one class, and
 * falls back to TTableUnknown when the tag has no row. Supporting another table takes its include
 * and one row in the map.
 */
#include "tables/table_factory.h"

#include <map>

#include "fontdata/table_hinting.h"
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"
#include "tables/table_cff.h"
#include "tables/table_cmap.h"
#include "tables/table_colr.h"
#include "tables/table_cpal.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_kern.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_post.h"
#include "tables/table_raw.h"
#include "tables/table_svg.h"

namespace vellumite {

namespace {

// Gives every class the same function signature, so that one map can hold them all. T must derive
// from TFontTable and be constructible from a tag.
template <class T>
std::unique_ptr<TFontTable> Make(const TTag& aTag)
{
    return std::make_unique<T>(aTag);
}

using TMaker = std::unique_ptr<TFontTable> (*)(const TTag&);

// Keyed by the exact tag: "cvt" without its blank is no known table.
const std::map<TTag, TMaker>& Makers()
{
    // Built on the first call and then shared by later ones. A class that serves several tags
    // needs a row for each, as TTableHinting has.
    static const std::map<TTag, TMaker> makers = {
        {"head", Make<TTableHead>}, {"hhea", Make<TTableHhea>}, {"hmtx", Make<TTableHmtx>},
        {"vhea", Make<TTableVhea>}, {"vmtx", Make<TTableVmtx>}, {"loca", Make<TTableLoca>},
        {"maxp", Make<TTableMaxp>}, {"OS/2", Make<TTableOS_2>}, {"post", Make<TTablePost>},
        {"gasp", Make<TTableGasp>}, {"meta", Make<TTableMeta>}, {"name", Make<TTableName>},
        {"GSUB", Make<TTableGSUB>}, {"GPOS", Make<TTableGPOS>}, {"GDEF", Make<TTableGDEF>},
        {"glyf", Make<TTableGlyf>}, {"STAT", Make<TTableSTAT>}, {"avar", Make<TTableAvar>},
        {"fvar", Make<TTableFvar>}, {"gvar", Make<TTableGvar>}, {"MVAR", Make<TTableMVAR>},
        {"HVAR", Make<TTableHVAR>}, {"TSIV", Make<TTableTSIV>}, {"DSIG", Make<TTableDSIG>},
        {"CFF ", Make<TTableCFF>},
        {"cmap", Make<TTableCmap>}, {"COLR", Make<TTableCOLR>}, {"CPAL", Make<TTableCPAL>},
        {"SVG ", Make<TTableSVG>}, {"kern", Make<TTableKern>},
        {"cvt ", Make<TTableHinting>}, {"fpgm", Make<TTableHinting>}, {"prep", Make<TTableHinting>},
    };
    return makers;
}

} // namespace

std::unique_ptr<TFontTable> CreateFontTable(const TTag& aTableTag)
{
    const auto found = Makers().find(aTableTag);
    // The tag is handed on to the constructor, which is how a TTableHinting object is given the
    // one of its three tags it was made for.
    if (found != Makers().end())
        return found->second(aTableTag);
    return std::make_unique<TTableUnknown>(aTableTag);
}

} // namespace vellumite
