#pragma once
// Splitting overlapping feature variations. In a FeatureVariations table the first
// record whose conditions hold at a location wins, so records whose ranges overlap hide
// one another. The split rewrites a variation list so that every part of an axis range
// covered by one record alone keeps that record's lookups and every overlap gets a
// record whose alternate feature holds the lookups of both; records with equal
// conditions are then merged. Only a record's first substitution counts here.
//
// Two records are split only where their ranges overlap on every axis both name:
// records apart on one axis never meet, whatever their other ranges.

#include "layout/feature_variations.h"

namespace vellumite {

// The record with aVariation's conditions but the range aMin .. aMax on aAxis, made
// when the list has none (with a new alternate feature of aVariation's first
// alternate's tag, uniquely named, substituted for its first source feature); the
// lookups of aVariation's first alternate are appended to the record's. None, and
// nothing made, when aVariation has no substitution.
TOpenTypeFeatureVariation* AddVariationForRange(TOpenTypeFeatureVariationList& aList,
                                                const TOpenTypeFeatureVariation& aVariation,
                                                TVariationAxis* aAxis, double aMin, double aMax);

void SplitOverlappingVariations(TOpenTypeFeatureVariationList& aList);

} // namespace vellumite
