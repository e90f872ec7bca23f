/*
 * Keeps font tables mostly as uninterpreted bytes. Layout tables hold theirs in a memory stream
 * that Data() exposes for writing and SaveToStream copies out, while the glyph and variation
 * classes add only a tag check to TStreamTable. TSIV is decoded into lines of text, and DSIG is
 * reduced to its header fields.
 */
#include "tables/table_raw.h"

#include <QStringDecoder>

#include "platform/codepages.h"
#include "tables/table_records.h"

namespace vellumite {

// ---- layout tables

TTableOTBase::TTableOTBase(const TTag& TheTableTag) : TFontTable(TheTableTag), fData(std::make_unique<TMemoryStream>())
{
}

void TTableOTBase::LoadFromWindow(TTableWindow& aTable)
{
    fData->Clear();
    fData->WriteBuffer(aTable.Bytes());
    // Rewinds after the write, so that whoever reads Data() next starts at the table's first byte.
    fData->SetPosition(0);
}

void TTableOTBase::SaveToStream(TStream& StreamData) const
{
    // Copies straight from memory, so the whole content goes out wherever a layout writer left the
    // position of fData.
    if (fData->Size() > 0)
        StreamData.WriteBuffer(fData->Memory(), fData->Size());
}

void TTableOTBase::CopyFrom(TStream& StreamData, int32_t aLength)
{
    LoadFromStream(StreamData, StreamData.Position(), aLength);
}

TTableGSUB::TTableGSUB(const TTag& TheTableTag) : TTableOTBase(TheTableTag)
{
    CheckTableTag(TTag("GSUB"), "TTableGSUB");
}

TTableGPOS::TTableGPOS(const TTag& TheTableTag) : TTableOTBase(TheTableTag)
{
    CheckTableTag(TTag("GPOS"), "TTableGPOS");
}

TTableGDEF::TTableGDEF(const TTag& TheTableTag) : TTableOTBase(TheTableTag)
{
    CheckTableTag(TTag("GDEF"), "TTableGDEF");
}

// ---- raw glyph and variation tables

#define VELLUMITE_RAW_TABLE(Class, Tag) \
    Class::Class(const TTag& TheTableTag) : TStreamTable(TheTableTag) { CheckTableTag(TTag(Tag), #Class); }

// #Class turns the class name into text, so this line passes "TTableGlyf" to CheckTableTag along
// with the one tag it accepts.
VELLUMITE_RAW_TABLE(TTableGlyf, "glyf")
VELLUMITE_RAW_TABLE(TTableSTAT, "STAT")
VELLUMITE_RAW_TABLE(TTableAvar, "avar")
VELLUMITE_RAW_TABLE(TTableFvar, "fvar")
VELLUMITE_RAW_TABLE(TTableGvar, "gvar")
VELLUMITE_RAW_TABLE(TTableMVAR, "MVAR")
VELLUMITE_RAW_TABLE(TTableHVAR, "HVAR")

#undef VELLUMITE_RAW_TABLE

// ---- TSIV

TTableTSIV::TTableTSIV(const TTag& aTag) : TFontTable(aTag) {}

void TTableTSIV::LoadFromWindow(TTableWindow& aTable)
{
    const QByteArray& bytes = aTable.Bytes();
    QString text;
    // The mark is cut off before decoding, or it would become the first character of the first
    // line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else
        text = AnsiToUnicode(bytes);
    // CR LF must go first: replacing lone CRs before it would turn "a\r\nb" into "a\n\nb", with an
    // empty line between.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty string, which is dropped below. Empty text splits
    // into one empty string and so ends as no lines, while "a\n\n" keeps one empty line.
    fData = text.split(QLatin1Char('\n'));
    // A last line break ends the last line; it does not start another.
    if (!fData.isEmpty() && fData.last().isEmpty())
        fData.removeLast();
}

// ---- DSIG

TTableDSIG::TTableDSIG(const TTag& TheTableTag) : TFontTable(TheTableTag)
{
    CheckTableTag(TTag("DSIG"), "TTableDSIG");
}

void TTableDSIG::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    reader(FTableVersionNumber);
    reader(FNumSigs);
    reader(FFlag);
}

void TTableDSIG::SaveToStream(TStream& StreamData) const
{
    // Signature records are never kept, so the header declares none.
    TTableWriter writer(StreamData);
    writer(FTableVersionNumber);
    // The explicit type selects the 16-bit overload. NumSigs() still returns the count that was
    // read, so it can differ from the one written here.
    writer(uint16_t{0});
    writer(FFlag);
}

} // namespace vellumite
