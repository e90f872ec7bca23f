/*
 * Holds the features of a layout feature set, each with a tag, raw parameter bytes and a list of
 * lookup references, along with the lists that own features or merely point at them. Projects and
 * copies identify a feature by its position in the set's feature list, so that list has to be
 * filled before a reference list is loaded or assigned. Features are streamed one after another
 * with no record length, which means reader and writer must agree on the field order exactly.
 * Naming builds on one helper that numbers a base name until it is free.
 */
#include "layout/features.h"

#include "fontdata/byte_writer.h"
#include "fontdata/opentype_feature_tags.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "layout/naming_helpers.h"
#include "platform/format.h"
#include "platform/read_error.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

bool IsUsedName(const QStringList& aUsed, const QString& aName)
{
    for (const QString& used : aUsed)
        if (SameText(used, aName)) return true;
    return false;
}

int CompareTags(const TTag& a, const TTag& b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

// --- TOpenTypeFeature ------------------------------------------------------------------

TOpenTypeFeature::TOpenTypeFeature(TOpenTypeFeatureSet* aFeatureSet, const TTag& aTag)
    : TAbstractFeatureSetObject(aFeatureSet),
      fTag(TTag::Padded(aTag)),
      fFeatureParams(std::make_unique<TMemoryStream>()),
      fLookups(std::make_unique<TFeatureSetLookupReferenceList>(aFeatureSet))
{
}

TOpenTypeFeature::~TOpenTypeFeature() = default;

// The order of the lookups doesn't matter: equal counts and membership of each lookup decide. Name
// and parameter bytes are not compared, so features that differ only in those still match.
bool TOpenTypeFeature::Matches(const TOpenTypeFeature& aFeature) const
{
    if (fTag != aFeature.fTag || fLookups->Count() != aFeature.fLookups->Count()) return false;
    for (const TAbstractFeatureSetLookup* lookup : *fLookups)
        if (!aFeature.fLookups->Contains(lookup)) return false;
    return true;
}

void TOpenTypeFeature::ReferenceLookups(bool aIncludeRev)
{
    fLookups->Reference();
    fLookups->ReferenceLookups(aIncludeRev);
}

QString TOpenTypeFeature::GetDisplayName() const
{
    const QString name = Name().isEmpty() ? FeatureTagToDescription(fTag) : Name();
    return Format(QStringLiteral("%s (%s)"), {name, FeatureTagToTrimmedString(fTag)});
}

// Unlike GetDisplayName, an empty name is shown as it is. The marker reflects the reference count
// at the time of the call, so it means something only after references have been counted.
QString TOpenTypeFeature::GetDisplayNameEx() const
{
    QString text = Format(QStringLiteral("%s (%s)"), {Name(), FeatureTagToTrimmedString(fTag)});
    if (RefCount() == 0) text += QStringLiteral(" <- not used!");
    return text;
}

void TOpenTypeFeature::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssign(aSource);
    const auto& source = static_cast<const TOpenTypeFeature&>(aSource);
    fTag = source.fTag;
    // Emptied first because writing alone would leave the tail of longer old parameters behind the
    // new ones.
    fFeatureParams->Clear();
    fFeatureParams->Write(source.fFeatureParams->Memory(), source.fFeatureParams->Size());
    fLookups->Assign(*source.fLookups);
}

void TOpenTypeFeature::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 4) RaiseStreamReadError();
    fTag = helper.ReadTag();
    fLookups->LoadFromProjectStream(aStream);
    // Sections before version 9 end a feature after its lookups. Reading a size there would
    // consume the first bytes of the next record.
    if (SectionVersionOf(*FeatureSet()) < 9) return;
    if (helper.Remaining() < 4) RaiseStreamReadError();
    const int32_t size = TStreamRecord(aStream, 4).Cursor().I32();
    // A feature newly made by the list's reader has an empty stream, so size 0 simply leaves it
    // without parameters.
    if (size <= 0) return;
    // Checked before the old bytes are dropped: a size of 100 with 40 bytes left raises and leaves
    // the parameters untouched.
    if (size > helper.Remaining()) RaiseStreamReadError();
    fFeatureParams->Clear();
    fFeatureParams->CopyFrom(aStream, size);
}

void TOpenTypeFeature::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    TStreamHelper helper(aStream);
    helper.WriteTag(fTag);
    fLookups->SaveToProjectStream(aStream);
    // The size is written even when it is 0, since the reader expects the field from section
    // version 9 on.
    TStreamByteWriter(aStream).I32(fFeatureParams->Size(), "feature parameters size");
    aStream.Write(fFeatureParams->Memory(), fFeatureParams->Size());
}

// --- naming ----------------------------------------------------------------------------

QString CreateUniqueName(const QStringList& aUsed, const QString& aName, const QString& aBase, int32_t aStartNumber,
                         bool aForceNumber)
{
    // A free, non-empty name is returned unchanged unless a number is forced; otherwise the result
    // is built from aBase, not from aName.
    if (!aName.isEmpty() && !IsUsedName(aUsed, aName) && !aForceNumber) return aName;
    QString base = aBase;
    // The underscore keeps the counter apart from a base ending in an ASCII digit: "ss01" gives
    // "ss01_1" rather than "ss011".
    if (!base.isEmpty() && base.back().isDigit() && base.back().unicode() < 128) base += QLatin1Char('_');
    // With "liga1" taken, base "liga" and start 1, the first pass fails and the second returns
    // "liga2".
    for (int32_t n = aStartNumber;; ++n) {
        const QString name = Format(QStringLiteral("%s%d"), {base, n});
        if (!IsUsedName(aUsed, name)) return name;
    }
}

// --- TOpenTypeFeatureList --------------------------------------------------------------

TOpenTypeFeature* TOpenTypeFeatureList::FindByTag(const TTag& aTag) const { return FindItemByTag(*this, aTag); }

TOpenTypeFeature* TOpenTypeFeatureList::FindByName(const QString& aName) const { return FindItemByName(*this, aName); }

bool TOpenTypeFeatureList::HasUniqueName(const TOpenTypeFeature& aFeature) const
{
    return HasUniqueItemName(*this, aFeature);
}

bool TOpenTypeFeatureList::IncludesLookup(const TAbstractFeatureSetLookup* aLookup) const
{
    for (const TOpenTypeFeature* feature : *this)
        if (feature->Lookups().Contains(aLookup)) return true;
    return false;
}

void TOpenTypeFeatureList::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    for (TOpenTypeFeature* feature : *this) feature->RemoveLookup(aLookup);
}

void TOpenTypeFeatureList::ForceUniqueName(TOpenTypeFeature& aFeature)
{
    // The feature's own name is left out of the used names, or it would collide with itself and be
    // renumbered each time.
    QStringList used;
    for (const TOpenTypeFeature* other : *this)
        if (other != &aFeature) used << other->Name();
    aFeature.SetName(CreateUniqueName(used, aFeature.Name(), FeatureTagToShortName(aFeature.Tag()), 1, false));
}

void TOpenTypeFeatureList::CreatePrettyNames(bool aForce)
{
    // Tags are counted over the whole list before any naming, so the first of several features
    // sharing a tag is numbered too: a short name "liga" gives "liga1" and "liga2", while a lone
    // one stays "liga".
    TFeatureNamingCounter counter;
    for (const TOpenTypeFeature* feature : *this) counter.IncGetCount(feature->Tag());
    // Holds only the names of features already passed, so of two equal names the earlier is kept
    // and the later replaced.
    QStringList used;
    for (TOpenTypeFeature* feature : *this) {
        const QString shortName = FeatureTagToShortName(feature->Tag());
        if (aForce || Trim(feature->Name()).isEmpty())
            feature->SetName(CreateUniqueName(used, shortName, shortName, 1, counter.GetCount(feature->Tag()) > 1));
        else
            feature->SetName(CreateUniqueName(used, feature->Name(), shortName, 1, false));
        used << feature->Name();
    }
}

void TOpenTypeFeatureList::ForceValidNames()
{
    // Runs before the naming pass, so that blanks and duplicates are judged on the names as this
    // step leaves them.
    for (TOpenTypeFeature* feature : *this) feature->ForceValidName();
    CreatePrettyNames(false);
}

void TOpenTypeFeatureList::Assign(const TOpenTypeFeatureList& aOther)
{
    // Assigning a list to itself must stop here, because Clear would empty the source as well.
    if (&aOther == this) return;
    Clear();
    SetOwnsObjects(true);
    for (const TOpenTypeFeature* source : aOther) {
        auto feature = std::make_unique<TOpenTypeFeature>(FeatureSet(), source->Tag());
        feature->Assign(source);
        Add(std::move(feature));
    }
    // Ids have to equal positions, since the reference list's Assign uses them as indexes.
    UpdateIds();
}

void TOpenTypeFeatureList::SortByTag()
{
    Sort([](const TOpenTypeFeature* a, const TOpenTypeFeature* b) { return CompareTags(a->Tag(), b->Tag()); });
}

void TOpenTypeFeatureList::SortByNaturalName()
{
    Sort([](const TOpenTypeFeature* a, const TOpenTypeFeature* b) { return NaturalCompareText(a->Name(), b->Name()); });
}

void TOpenTypeFeatureList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    // A feature record holds at least its name and comment lengths, tag and lookup count.
    const int32_t count = helper.ReadCount(16);
    for (int32_t i = 0; i < count; ++i) {
        // The zero tag is a placeholder that the reader overwrites.
        auto feature = std::make_unique<TOpenTypeFeature>(FeatureSet(), TTag::FromValue(0));
        TOpenTypeFeature* added = feature.get();
        // Added before it is read, so a record that fails midway stays in the list, partly filled.
        // The raw pointer is taken beforehand because the move empties the unique_ptr.
        Add(std::move(feature));
        added->LoadFromProjectStreamZX13(aStream);
    }
}

// --- TOpenTypeFeatureReferenceList -----------------------------------------------------

TOpenTypeFeature* TOpenTypeFeatureReferenceList::FindByTag(const TTag& aTag) const
{
    return FindItemByTag(*this, aTag);
}

TOpenTypeFeature* TOpenTypeFeatureReferenceList::FindByName(const QString& aName) const
{
    return FindItemByName(*this, aName);
}

void TOpenTypeFeatureReferenceList::AddFeaturesByTagByRef(const TFeatureSetObjectList<TOpenTypeFeature>& aOther,
                                                          const TTag& aTag)
{
    for (TOpenTypeFeature* feature : aOther)
        if (SameTag(feature->Tag(), aTag)) AddReference(feature);
}

void TOpenTypeFeatureReferenceList::Assign(const TOpenTypeFeatureReferenceList& aOther)
{
    if (&aOther == this) return;
    Clear();
    const TOpenTypeFeatureList& features = FeaturesOf(*FeatureSet());
    // Maps by position: a source feature with id 3 becomes item 3 of this set. The source's ids
    // must be current and this set's features already copied.
    for (const TOpenTypeFeature* feature : aOther) AddReference(features.Items(feature->Id234()));
}

void TOpenTypeFeatureReferenceList::ReferenceLookups(bool aIncludeRev)
{
    for (TOpenTypeFeature* feature : *this) feature->ReferenceLookups(aIncludeRev);
}

// Changes the features themselves, not just this list, so the lookup is also gone for whoever else
// refers to them.
void TOpenTypeFeatureReferenceList::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    for (TOpenTypeFeature* feature : *this) feature->RemoveLookup(aLookup);
}

void TOpenTypeFeatureReferenceList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    const int32_t count = helper.ReadCount(4);
    const TOpenTypeFeatureList& features = FeaturesOf(*FeatureSet());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = helper.ReadInteger();
        // With five features, ids 0 to 4 pass, while -1 or 5 raises. References added before the
        // bad id stay in the list.
        if (!features.ValidIndex(id))
            RaiseFeatureSetError(*FeatureSet(), QStringLiteral("Kerning feature index out of bounds (%d)"), {id});
        AddReference(features.Items(id));
    }
}

} // namespace vellumite
