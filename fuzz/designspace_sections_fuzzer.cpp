// Feeds outside bytes to the readers of the design-space sections of a project
// stream (axes, masters, named instances, STAT values, variable fonts), the named
// location of the glyph exchange stream, the metric record and the avar segment
// map. The first byte chooses the reader; a reader may refuse its input with a
// stream or range error, never crash, hang or allocate beyond the input.

#include <cstddef>
#include <cstdint>

#include "designspace/font_masters.h"
#include "designspace/layer_instance.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variable_fonts.h"
#include "designspace/variation_axes.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

// Two used axes and one global axis, the shape most sections refer to.
void AddAxes(TVariationAxes& aAxes)
{
    const char* tags[] = {"wght", "wdth", "ital"};
    for (const char* tag : tags) {
        TVariationAxis* a = aAxes.AddVariationAxis(-1);
        a->InitByTag(tag);
        a->minValue = 50;
        a->defaultValue = 100;
        a->maxValue = 900;
    }
    aAxes[2]->axisUsed = false;
    aAxes[0]->AddMap(50, 60);
    aAxes[0]->AddMap(100, 120);
    aAxes[0]->AddMap(900, 900);
    aAxes.RebuildIds();
}

void ReadDesignSpaceSection(uint8_t aKind, TStream& aStream)
{
    TVariationAxes axes;
    AddAxes(axes);
    switch (aKind % 8) {
    case 0: {
        TVariationAxes read;
        read.LoadFromProjectStream(aStream);
        for (const auto& a : read) {
            a->DesignSpaceToNormalized(a->defaultValue);
            a->MappingsString();
        }
        break;
    }
    case 1: {
        TFontMasters masters(&axes);
        masters.LoadFromProjectStream(aStream);
        if (masters.Count() > 0)
            masters.SetDefaultMaster(masters[0]);
        break;
    }
    case 2: {
        TVarInstances instances(&axes);
        instances.LoadFromProjectStream(aStream);
        instances.SortByTags();
        break;
    }
    case 3: {
        TStyleAttributes stat(&axes);
        stat.LoadFromProjectStream(aStream);
        for (const auto& v : *stat.StatAxisValues)
            v->ValuesToString();
        break;
    }
    case 4: {
        TVFVariableFonts fonts;
        fonts.LoadFromStream(aStream);
        break;
    }
    case 5: {
        TFontMasters masters(&axes);
        masters.AddDefault();
        TDSLocation location;
        location.LoadFromStream(aStream);
        masters.ForceByLocation(location, true);
        break;
    }
    case 6: {
        TVariationMetricsInterpolated metrics(TVarTuple{});
        metrics.LoadFromProjectStream(aStream);
        break;
    }
    default: {
        // Segment maps until the data ends; they never raise.
        TVariationAxis* a = axes[0];
        while (aStream.Position() < aStream.Size()) {
            a->LoadValueMapsFromStream(aStream);
            TMemoryStream out;
            a->SaveValueMapsToStream(out);
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData + 1), static_cast<int>(aSize - 1)));
    try {
        ReadDesignSpaceSection(aData[0], stream);
    } catch (const Exception&) {
        // A refused input.
    }
    return 0;
}
