/*
 * Turns a template's grid and integer proportions into page counts, cell contents and guide line
 * positions, and keeps the owned list of templates. Signature() is worked out afresh on each call,
 * and the page count and the cell lookup build on it, so changing the characters or the signature
 * code point can shift cells and add or drop a page. Ratio totals are at least 1, which keeps the
 * divisions defined. Both Assign methods copy through a memory stream, so a field the stored form
 * leaves out needs copying by hand.
 */
#include "generator/font_template.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

TFontTemplate::TFontTemplate() : Characters(std::make_unique<TCharacterSelection>())
{
    TableColumns = 10;
    TableRows = 11;
    // Characters must already exist here, because Clear() empties it through the pointer.
    Clear();
}

TFontTemplate::~TFontTemplate() = default;

void TFontTemplate::Clear()
{
    Version = 1;
    FSignatureColSpan = 4;
    ReadOnly = false;
    Characters->Clear();
    SignatureCodepoint = 0;
    SignatureOnFirstPage = true;
    IsSymbol = false;
    ulUnicodeRange1 = 0;
    ulUnicodeRange2 = 0;
    ulUnicodeRange3 = 0;
    ulUnicodeRange4 = 0;
    ulCodePageRange1 = 1;
    ulCodePageRange2 = 0;
    AutoCalcUnicodeRanges = true;
    AutoCalcCodePageRanges = true;
    PageRatioTopHeader = 1;
    PageRatioHeaderBottom = 15;
    CellCaptionPosition = cpTop;
    CellRatioCaption = 20.0;
    CellRatioHeaderAscender = 24;
    CellRatioAscenderxHeight = 12;
    CellRatioxHeightBaseline = 20;
    CellRatioBaselineDescender = 14;
    CellRatioDescenderBottom = 10;
}

void TFontTemplate::Assign(const TFontTemplate& Source)
{
    if (&Source == this) {
        Version = 2;
        return;
    }
    TMemoryStream stream;
    // The cast is needed because SaveToStream is not const: saving can change the source's
    // Version.
    const_cast<TFontTemplate&>(Source).SaveToStream(stream);
    // Loading starts at the current position, so without the rewind it would find nothing after
    // the written data.
    stream.SetPosition(0);
    LoadFromStream(stream);
}

int32_t TFontTemplate::NumPages() const
{
    const int64_t cells = int64_t(TableColumns) * int64_t(TableRows);
    if (cells <= 0) return 1;
    int64_t n = Characters->Count();
    if (Signature()) n += SignatureColSpan();
    // Rounds up: with 110 cells, 106 characters and a span of 4 fill one page (109 / 110 + 1),
    // while 107 characters need two. The clamp covers an empty template on a one-cell grid, which
    // would give 0.
    const int64_t pages = (n - 1) / cells + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(pages, 1, INT32_MAX));
}

int32_t TFontTemplate::SignatureColSpan() const
{
    // The stored span is limited only on reading, so 4 in a three-column grid counts as 3 and is 4
    // again once the grid is widened.
    if (FSignatureColSpan >= TableColumns) return std::max(TableColumns, 1);
    if (FSignatureColSpan <= 0) return 1;
    return FSignatureColSpan;
}

void TFontTemplate::SetName(const QString& value)
{
    FName = Trim(value.left(MaxNameLength));
}

QString TFontTemplate::Title() const
{
    const int32_t pages = NumPages();
    return Format(QStringLiteral("%s (%dx%d) %d %s"),
                  {FName, TableColumns, TableRows, pages,
                   QString::fromLatin1(pages == 1 ? "page" : "pages")});
}

bool TFontTemplate::Signature() const
{
    if (SignatureCodepoint <= 0) return false;
    // The character list is searched by 32-bit values; a larger code point cannot be in it, and
    // the cast below would alter it.
    if (SignatureCodepoint > INT32_MAX) return true;
    return Characters->IndexOf(static_cast<int32_t>(SignatureCodepoint)) < 0;
}

int32_t TFontTemplate::PageRatioTotal() const
{
    const int64_t sum = int64_t(PageRatioTopHeader) + PageRatioHeaderBottom;
    return sum <= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

double TFontTemplate::PageHeader() const
{
    return double(PageRatioTopHeader) / double(PageRatioTotal());
}

double TFontTemplate::CellRatioCaptionTop() const
{
    // This is a percentage, while the guide lines are fractions of the cell height.
    return CellCaptionPosition == cpTop ? CellRatioCaption : 0.0;
}

int32_t TFontTemplate::CellRatioTotal() const
{
    const int64_t sum = int64_t(CellRatioHeaderAscender) + CellRatioAscenderxHeight + CellRatioxHeightBaseline +
                        CellRatioBaselineDescender + CellRatioDescenderBottom;
    return sum <= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// Scales a band sum to the part of the cell the caption leaves free. With the default bands the
// baseline is 56 of 80, or 0.7; a 20 percent caption on top makes it 0.2 + 0.7 * 0.8 = 0.76, one
// at the bottom 0.56. Other caption positions take no height.
double TFontTemplate::GuideLine(int64_t partialSum) const
{
    const double r = double(partialSum) / double(CellRatioTotal());
    const double c = CellRatioCaption / 100.0;
    switch (CellCaptionPosition) {
    case cpTop: return c + r * (1.0 - c);
    case cpBottom: return r * (1.0 - c);
    default: return r;
    }
}

double TFontTemplate::HeightCap() const
{
    return GuideLine(CellRatioHeaderAscender);
}

double TFontTemplate::Heightx() const
{
    return GuideLine(int64_t(CellRatioHeaderAscender) + CellRatioAscenderxHeight);
}

double TFontTemplate::HeightBaseline() const
{
    return GuideLine(int64_t(CellRatioHeaderAscender) + CellRatioAscenderxHeight + CellRatioxHeightBaseline);
}

double TFontTemplate::HeightDescent() const
{
    return GuideLine(int64_t(CellRatioHeaderAscender) + CellRatioAscenderxHeight + CellRatioxHeightBaseline +
                     CellRatioBaselineDescender);
}

int32_t TFontTemplate::PartOfSignature(int32_t PageIndex, int32_t xCount, int32_t yCount) const
{
    if (!Signature()) return -1;
    const int32_t signaturePage = SignatureOnFirstPage ? 1 : NumPages();
    if (PageIndex != signaturePage || yCount != TableRows - 1) return -1;
    // With 10 columns and a span of 4, column 6 gives 0, column 9 gives 3 and column 5 gives -1.
    const int64_t k = int64_t(xCount) - TableColumns + SignatureColSpan();
    return k < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
}

int32_t TFontTemplate::CellCodePoint(int32_t PageIndex, int32_t xCount, int32_t yCount) const
{
    // 64-bit arithmetic: the grid size and the page come from outside.
    int64_t index = int64_t(xCount) + int64_t(TableColumns) * (int64_t(yCount) + int64_t(TableRows) * (int64_t(PageIndex) - 1));
    // Later pages move back by the cells the signature took on page 1. On page 1 itself those
    // cells still yield the characters that page 2 starts with, so callers need PartOfSignature to
    // tell them apart.
    if (Signature() && SignatureOnFirstPage && PageIndex > 1) index -= SignatureColSpan();
    if (index < 0 || index >= Characters->Count()) return -1;
    return Characters->Items(static_cast<int32_t>(index));
}

// ---------------------------------------------------------------------------

TFontTemplates::TFontTemplates() = default;
TFontTemplates::~TFontTemplates() = default;

void TFontTemplates::Add(std::unique_ptr<TFontTemplate> TheFontTemplate)
{
    TheTemplates.push_back(std::move(TheFontTemplate));
}

void TFontTemplates::Remove(TFontTemplate* TheFontTemplate)
{
    // Matches by address, and an unknown pointer changes nothing. After a match the caller's
    // pointer is dangling and later templates move down one index.
    auto it = std::find_if(TheTemplates.begin(), TheTemplates.end(),
                           [&](const std::unique_ptr<TFontTemplate>& t) { return t.get() == TheFontTemplate; });
    if (it != TheTemplates.end()) TheTemplates.erase(it);
}

void TFontTemplates::Clear()
{
    TheTemplates.clear();
}

TFontTemplate* TFontTemplates::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return TheTemplates[static_cast<size_t>(Index)].get();
}

void TFontTemplates::Assign(const TFontTemplates& Source)
{
    if (&Source == this) return;
    TMemoryStream stream;
    Source.SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
    // Flags are paired by position, so this needs loading to rebuild the list in Source's order.
    // The double bound keeps GetItem from raising if the counts differ.
    for (int32_t i = 0; i < Source.Count() && i < Count(); ++i) GetItem(i)->ReadOnly = Source.GetItem(i)->ReadOnly;
}

} // namespace vellumite
