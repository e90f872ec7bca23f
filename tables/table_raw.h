#pragma once
// Tables the table layer carries as bytes: the layout tables (GSUB, GPOS, GDEF),
// written and read by the layout code; the glyph data (glyf); the variation tables
// (STAT, avar, fvar, gvar, MVAR, HVAR); and the source text of a layout-authoring
// tool (TSIV), which is read but never written.
#include <QStringList>
#include <cstdint>
#include <memory>

#include "fontdata/table_base.h"

namespace vellumite {

class TTableOTBase : public TFontTable {
public:
    // Any tag.
    explicit TTableOTBase(const TTag& TheTableTag);

    void SaveToStream(TStream& StreamData) const override;
    // True when the data stream holds no bytes.
    bool IsEmpty() const override { return fData->Size() == 0; }
    // Loads the table from aLength bytes at StreamData's position; FontException when
    // the stream does not hold them.
    virtual void CopyFrom(TStream& StreamData, int32_t aLength);

    // The layout writers write directly into it.
    TMemoryStream& Data() const { return *fData; }

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    std::unique_ptr<TMemoryStream> fData;
};

class TTableGSUB : public TTableOTBase {
public:
    explicit TTableGSUB(const TTag& TheTableTag = TTag("GSUB"));
    // The largest context of the lookups; not part of the table's bytes.
    int32_t MaxContext() const { return fMaxContext; }
    void SetMaxContext(int32_t v) { fMaxContext = v; }

private:
    int32_t fMaxContext = 0;
};

class TTableGPOS : public TTableOTBase {
public:
    explicit TTableGPOS(const TTag& TheTableTag = TTag("GPOS"));
    int32_t MaxContext() const { return fMaxContext; }
    void SetMaxContext(int32_t v) { fMaxContext = v; }

private:
    int32_t fMaxContext = 0;
};

class TTableGDEF : public TTableOTBase {
public:
    explicit TTableGDEF(const TTag& TheTableTag = TTag("GDEF"));
};

// Raw tables with a tag of their own: each refuses any other tag.
class TTableGlyf : public TStreamTable {
public:
    explicit TTableGlyf(const TTag& TheTableTag = TTag("glyf"));
};
class TTableSTAT : public TStreamTable {
public:
    explicit TTableSTAT(const TTag& TheTableTag = TTag("STAT"));
};
class TTableAvar : public TStreamTable {
public:
    explicit TTableAvar(const TTag& TheTableTag = TTag("avar"));
};
class TTableFvar : public TStreamTable {
public:
    explicit TTableFvar(const TTag& TheTableTag = TTag("fvar"));
};
class TTableGvar : public TStreamTable {
public:
    explicit TTableGvar(const TTag& TheTableTag = TTag("gvar"));
};
class TTableMVAR : public TStreamTable {
public:
    explicit TTableMVAR(const TTag& TheTableTag = TTag("MVAR"));
};
class TTableHVAR : public TStreamTable {
public:
    explicit TTableHVAR(const TTag& TheTableTag = TTag("HVAR"));
};

// Lines of text, any tag; writes nothing.
class TTableTSIV : public TFontTable {
public:
    explicit TTableTSIV(const TTag& aTag = TTag("TSIV"));
    void SaveToStream(TStream&) const override {}
    const QStringList& Data() const { return fData; }

protected:
    // A byte-order mark selects UTF-8 or UTF-16, otherwise Windows-1252; lines end at
    // CR, LF or CR LF.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    QStringList fData;
};

// The digital-signature table as it is written: a header that declares no signature
// (the signatures of a font that was read are not kept).
class TTableDSIG : public TFontTable {
public:
    explicit TTableDSIG(const TTag& TheTableTag = TTag("DSIG"));
    void SaveToStream(TStream& StreamData) const override;

    uint32_t TableVersionNumber() const { return FTableVersionNumber; }
    uint16_t NumSigs() const { return FNumSigs; }
    uint16_t Flag() const { return FFlag; }

protected:
    // Reads the 8-byte header only.
    void LoadFromWindow(TTableWindow& aTable) override;

private:

    uint32_t FTableVersionNumber = 1;
    uint16_t FNumSigs = 0;
    uint16_t FFlag = 0;
};

} // namespace vellumite
