/*
 * Keeps the process-wide factory for layout models behind a mutex and creates each font's model
 * from it, falling back to the empty model.
 */
#include "font/font_feature_set.h"

#include <mutex>

#include "font/feature_set_factory.h"
#include "font/font_container.h"

namespace vellumite {

namespace {

std::mutex& FactoryLock()
{
    // Built on first use, so a factory can be installed even during static initialisation.
    static std::mutex lock;
    return lock;
}

TCustomFontFeatureSet::TFactory& Factory()
{
    static TCustomFontFeatureSet::TFactory factory;
    return factory;
}

} // namespace

void TCustomFontFeatureSet::SetFeatureSetFactory(TFactory aFactory)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factory() = std::move(aFactory);
}

TCustomFontFeatureSet::TFactory CurrentFeatureSetFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    return Factory();
}

std::unique_ptr<TCustomFontFeatureSet> TCustomFontFeatureSet::Create(TFontContainer& aOwner)
{
    TFactory factory;
    {
        // The factory is copied under the lock but called outside it, because one that itself
        // creates a font would otherwise deadlock.
        std::lock_guard<std::mutex> guard(FactoryLock());
        factory = Factory();
    }
    std::unique_ptr<TCustomFontFeatureSet> result;
    if (factory) result = factory(aOwner);
    // Covers both a missing factory and one that returned null.
    if (!result) result = std::make_unique<TCustomFontFeatureSet>(&aOwner);
    return result;
}

void TCustomFontFeatureSet::MarkGlyphFlags(bool aRecalcOTType)
{
    if (!fOwner) return;
    fOwner->ClearFlags({gfOTLFGPOS, gfOTLFGSUB});
    fOwner->InitOTTypeCalc(aRecalcOTType);
}

} // namespace vellumite
