#pragma once
// The PostScript information table ('post'): formats 1, 2 and 3 are read, format 2
// is written when the table holds glyph names and format 3 when it holds none.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/table_base.h"

namespace vellumite {

// One glyph's PostScript name: at most 255 single-byte (Windows-1252) characters.
class TPostScriptNameEntry {
public:
    virtual ~TPostScriptNameEntry() = default;
    // Converted to the single-byte code page and cut to 255 bytes.
    void SetName(const QString& aName);
    QString Name() const;

    QByteArray PostScriptGlyphName;
};

class TTablePost : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'post'.
    explicit TTablePost(const TTag& aTableTag = TTag("post"));

    // Format 2 when NumberOfEntries is not 0, else format 3. Raises FontException
    // "The post table cannot hold %d glyph names" for more than 65535 names, before
    // its first byte.
    void SaveToStream(TStream& aStream) const override;

    // Empty for an index at or beyond the count.
    QString GetPostScriptName(int Index) const;
    // Raises FontException "SetPostScriptName Index %d, Value %s, while count is %d"
    // for an index outside the list.
    void SetPostScriptName(int Index, const QString& Value);
    void AddPostScriptName(const QString& Value);
    uint16_t NumberOfEntries() const { return static_cast<uint16_t>(PostScriptNameEntries.size()); }

    template <class TMetricsExtendedT>
    void GlobalMetricsImport(TMetricsExtendedT& aMetricsExtended) const
    {
        aMetricsExtended.fItalicAngle = FixedToDouble(fItalicAngle.Raw());
    }
    template <class TVariationMetricsT>
    void VariationMetricsImport(TVariationMetricsT& aVariationMetrics) const
    {
        aVariationMetrics.f_unds = fUnderlineThickness;
        aVariationMetrics.f_undo = fUnderlinePosition;
    }
    // aVarInstance: the default instance (its fPanose decides fixed pitch).
    template <class TVariationMetricsT, class TMetricsExtendedT, class TVarInstanceT>
    void ExportData(const TVariationMetricsT& aVariationMetrics, const TMetricsExtendedT& aMetricsExtended,
                    const TVarInstanceT& aVarInstance)
    {
        fItalicAngle = TFixedRec::FromRaw(DoubleToFixed(aMetricsExtended.fItalicAngle));
        const TPanose& panose = aVarInstance.fPanose;
        fIsFixedPitch = panose.FamilyType == 2 && panose.Proportion == 9 ? 1 : 0;
        fUnderlineThickness = static_cast<int16_t>(aVariationMetrics.f_unds);
        fUnderlinePosition = static_cast<int16_t>(aVariationMetrics.f_undo);
    }

    const TFixedRec& FormatType() const { return fFormatType; }
    const TFixedRec& ItalicAngle() const { return fItalicAngle; }
    void SetItalicAngle(const TFixedRec& v) { fItalicAngle = v; }
    int16_t UnderlinePosition() const { return fUnderlinePosition; }
    void SetUnderlinePosition(int16_t v) { fUnderlinePosition = v; }
    int16_t UnderlineThickness() const { return fUnderlineThickness; }
    void SetUnderlineThickness(int16_t v) { fUnderlineThickness = v; }
    uint32_t IsFixedPitch() const { return fIsFixedPitch; }
    void SetIsFixedPitch(uint32_t v) { fIsFixedPitch = v; }

    static constexpr int kHeaderSize = 32;
    static constexpr int kStandardNames = 258;

    // The entries themselves, not one heap object each.
    std::vector<TPostScriptNameEntry> PostScriptNameEntries;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    template <class Self, class IO>
    static void Header(Self& t, IO& io);

    TFixedRec fFormatType = TFixedRec::FromRaw(0x00030000);
    TFixedRec fItalicAngle;
    int16_t fUnderlinePosition = -217;
    int16_t fUnderlineThickness = 150;
    uint32_t fIsFixedPitch = 0;
    uint32_t fMaxMemType42 = 0;
    uint32_t fMinMemType42 = 0;
    uint32_t fMaxMemType1 = 0;
    uint32_t fMinMemType1 = 0;
};

} // namespace vellumite
