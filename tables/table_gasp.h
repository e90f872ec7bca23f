#pragma once
// The grid-fitting and scan-conversion table ('gasp') and the metadata table
// ('meta', of which the design and supported languages are kept).
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableGasp : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'gasp'.
    explicit TTableGasp(const TTag& aTableTag = TTag("gasp"));

    // Written as version 1 when the held version is 0 and a behaviour above 3 needs it.
    void SaveToStream(TStream& aStream) const override;

    // Inserts before the first range with a larger limit, so equal limits keep the
    // order they were added in.
    void Add(std::unique_ptr<TGaspRange> Value);
    void AddRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
    TGaspRange* Get(int Index) const { return FList.at(static_cast<size_t>(Index)).get(); }
    TGaspRange* Items(int Index) const { return Get(Index); }
    uint16_t Count() const { return static_cast<uint16_t>(FList.size()); }
    void Delete(int Index);
    void Remove(TGaspRange* aGaspRange);
    void Clear() { FList.clear(); }
    // One range up to 0xFFFF pixels per em with behaviour 10 (grey, symmetric smoothing).
    void SetSingleGrayRange();
    uint16_t Version() const { return FVersion; }
    void SetVersion(uint16_t v) { FVersion = v; }
    // The version the table is written with.
    uint16_t WrittenVersion() const;

    // Range i (0 to 9) takes its limit from the master slot f_gsp<i>, and back.
    template <class TVariationMetricsT>
    void MetricsExport(const TVariationMetricsT& aVariationMetrics)
    {
        const int32_t slots[10] = {aVariationMetrics.f_gsp0, aVariationMetrics.f_gsp1, aVariationMetrics.f_gsp2,
                                   aVariationMetrics.f_gsp3, aVariationMetrics.f_gsp4, aVariationMetrics.f_gsp5,
                                   aVariationMetrics.f_gsp6, aVariationMetrics.f_gsp7, aVariationMetrics.f_gsp8,
                                   aVariationMetrics.f_gsp9};
        for (size_t i = 0; i < FList.size() && i < 10; ++i)
            FList[i]->RangeMaxPPEM = slots[i];
    }
    template <class TVariationMetricsT>
    void VariationMetricsImport(TVariationMetricsT& aVariationMetrics) const
    {
        auto slots = {&aVariationMetrics.f_gsp0, &aVariationMetrics.f_gsp1, &aVariationMetrics.f_gsp2,
                       &aVariationMetrics.f_gsp3, &aVariationMetrics.f_gsp4, &aVariationMetrics.f_gsp5,
                       &aVariationMetrics.f_gsp6, &aVariationMetrics.f_gsp7, &aVariationMetrics.f_gsp8,
                       &aVariationMetrics.f_gsp9};
        size_t i = 0;
        for (auto* slot : slots) {
            if (i >= FList.size())
                break;
            *slot = FList[i++]->RangeMaxPPEM;
        }
    }

    std::vector<std::unique_ptr<TGaspRange>> FList;

protected:
    // Raises FontException "Unknown gasp table version (%d)" for a version other than 0 and 1.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    uint16_t FVersion = 0;
};

class TTableMeta : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'meta'.
    explicit TTableMeta(const TTag& aTableTag = TTag("meta"));

    void SaveToStream(TStream& aStream) const override;
    bool IsEmpty() const override { return NumDataMaps() == 0; }

    void GlobalMetricsExport(const TGlobalMetrics& aGlobalMetrics);
    void GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const;
    // The number of non-empty language lists.
    uint32_t NumDataMaps() const;

    static constexpr int64_t kMaxDataMapLength = 10000;

    uint32_t fVersion = 1;
    uint32_t fFlags = 0;
    QString fDataDlng;
    QString fDataSlng;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;
};

} // namespace vellumite
