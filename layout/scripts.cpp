/*
 * Builds, copies, prunes, sorts and streams the tree of scripts, language systems and feature
 * references. A call on the script list passes to its scripts, from there to the default language
 * system and the listed ones, and ends in their feature reference lists. Language systems made
 * here keep an unowned pointer to their script's language list, so a script empties that list
 * object rather than replacing it. Pruning works from the leaves up: DeleteEmptyLanguages has to
 * run before DeleteEmptyScripts, because a script that still holds an empty language system does
 * not count as empty. Loading reads the fields in the order saving writes them.
 */
#include "layout/scripts.h"

#include <algorithm>

#include "fontdata/opentype_language_tags.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/stream_helper.h"
#include "platform/format.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// Builds a three-way result from the tags' less-than alone: -1, 1, or 0 when neither tag is less
// than the other.
int CompareTags(const TTag& a, const TTag& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Checks for the tag's four bytes before reading, so a stream with only three bytes left raises a
// read error instead of yielding a partial tag.
TTag ReadRecordTag(TStreamHelper& aHelper)
{
    if (aHelper.Remaining() < 4) RaiseStreamReadError();
    return aHelper.ReadTag();
}

} // namespace

// --- TOpenTypeFeatureLanguage ----------------------------------------------------------

TOpenTypeFeatureLanguage::TOpenTypeFeatureLanguage(TOpenTypeFeatureSet* aFeatureSet,
                                                   TOpenTypeFeatureLanguageList* aParent, const TTag& aTag)
    : TAbstractFeatureSetObject(aFeatureSet),
      fFeatures(std::make_unique<TOpenTypeFeatureReferenceList>(aFeatureSet)),
      fTag(TTag::Padded(aTag)),
      fParent(aParent)
{
}

TOpenTypeFeatureLanguage::~TOpenTypeFeatureLanguage() = default;

void TOpenTypeFeatureLanguage::SetTag(const TTag& aTag) { fTag = TTag::Padded(aTag); }

bool TOpenTypeFeatureLanguage::IsDefault() const { return SameTag(fTag, DEFAULT_LANGUAGE_TAG); }

QString TOpenTypeFeatureLanguage::GetDisplayName() const
{
    if (IsDefault()) return QStringLiteral("Default");
    return Format(QStringLiteral("%s (%s)"), {LanguageTagToDescription(fTag), LanguageTagToTrimmedString(fTag)});
}

// The source must be a language system, as the cast is unchecked. The required marks are pointers
// to features, and the copy may belong to another feature set, so they are carried over by
// position: if the source's second feature is required, the copy's own second feature gets the
// mark. The loop stops at the shorter of the two lists.
void TOpenTypeFeatureLanguage::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssign(aSource);
    const auto& source = static_cast<const TOpenTypeFeatureLanguage&>(aSource);
    fTag = source.fTag;
    fFeatures->Assign(*source.fFeatures);
    // The required features by their place in the list, which the copy keeps.
    fRequired.clear();
    for (int32_t i = 0; i < source.fFeatures->Count() && i < fFeatures->Count(); ++i)
        if (source.IsRequired((*source.fFeatures)[i])) SetRequired((*fFeatures)[i], true);
}

// A feature may be listed more than once. With the list A, B, A and A required, the first call
// leaves one A and its mark; the second removes the last A and only then clears the mark.
void TOpenTypeFeatureLanguage::RemoveFeature(const TOpenTypeFeature* aFeature)
{
    fFeatures->Remove(aFeature);
    if (!fFeatures->Contains(aFeature)) std::erase(fRequired, aFeature);
}

// Both conditions are needed: a mark counts only while the feature is also listed, so a mark left
// behind by a change made directly through Features() answers false. Null is never required.
bool TOpenTypeFeatureLanguage::IsRequired(const TOpenTypeFeature* aFeature) const
{
    return aFeature && std::find(fRequired.begin(), fRequired.end(), aFeature) != fRequired.end() &&
           fFeatures->Contains(aFeature);
}

// Erasing first keeps at most one mark per feature, however often it is set. Membership in the
// feature list is not checked here; IsRequired does that, so a mark set early takes effect once
// the feature is listed.
void TOpenTypeFeatureLanguage::SetRequired(TOpenTypeFeature* aFeature, bool aRequired)
{
    std::erase(fRequired, aFeature);
    if (aRequired && aFeature) fRequired.push_back(aFeature);
}

// The order of the feature list decides, not the order of marking: with features A, B and B marked
// before A, the answer is A.
TOpenTypeFeature* TOpenTypeFeatureLanguage::FirstRequiredFeature() const
{
    for (TOpenTypeFeature* feature : *fFeatures)
        if (IsRequired(feature)) return feature;
    return nullptr;
}

void TOpenTypeFeatureLanguage::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    TStreamHelper helper(aStream);
    fTag = ReadRecordTag(helper);
    fFeatures->LoadFromProjectStream(aStream);
}

void TOpenTypeFeatureLanguage::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    TStreamHelper(aStream).WriteTag(fTag);
    fFeatures->SaveToProjectStream(aStream);
}

// --- TOpenTypeFeatureLanguageList ------------------------------------------------------

TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::FindByTag(const TTag& aTag) const
{
    return FindItemByTag(*this, aTag);
}

// Keeps the tag unique among the items it adds, because it appends only when the search finds
// nothing. The returned pointer stays owned by the list and ends with the item.
TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::ForceByEnum(const TTag& aTag)
{
    if (TOpenTypeFeatureLanguage* found = FindByEnum(aTag)) return found;
    auto language = std::make_unique<TOpenTypeFeatureLanguage>(FeatureSet(), this, aTag);
    TOpenTypeFeatureLanguage* result = language.get();
    Add(std::move(language));
    return result;
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::FindByDisplayName(const QString& aName) const
{
    return FindItemByDisplayName(*this, aName);
}

void TOpenTypeFeatureLanguageList::Assign(const TOpenTypeFeatureLanguageList& aOther)
{
    // Clear would destroy the items about to be copied if both lists were the same object.
    if (&aOther == this) return;
    Clear();
    for (const TOpenTypeFeatureLanguage* source : aOther) {
        auto language = std::make_unique<TOpenTypeFeatureLanguage>(FeatureSet(), this, source->Tag());
        language->Assign(source);
        Add(std::move(language));
    }
}

void TOpenTypeFeatureLanguageList::DeleteEmptyLanguages()
{
    // Counting down is what makes deleting inside the loop work: removing item 1 of 0, 1, 2 moves
    // only item 2, which has already been tested, and the loop goes on with 0.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->GetEmpty()) Delete(i);
}

void TOpenTypeFeatureLanguageList::ReferenceFeatures()
{
    for (TOpenTypeFeatureLanguage* language : *this) language->ReferenceFeatures();
}

void TOpenTypeFeatureLanguageList::ReferenceLookups(bool aIncludeRev)
{
    for (TOpenTypeFeatureLanguage* language : *this) language->ReferenceLookups(aIncludeRev);
}

void TOpenTypeFeatureLanguageList::RemoveFeature(const TOpenTypeFeature* aFeature)
{
    for (TOpenTypeFeatureLanguage* language : *this) language->RemoveFeature(aFeature);
}

void TOpenTypeFeatureLanguageList::SortByName()
{
    Sort([](const TOpenTypeFeatureLanguage* a, const TOpenTypeFeatureLanguage* b) {
        return CompareTags(a->Tag(), b->Tag());
    });
}

void TOpenTypeFeatureLanguageList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    // A record holds at least its name and comment lengths, tag and feature count.
    const int32_t count = helper.ReadCount(16);
    for (int32_t i = 0; i < count; ++i) {
        auto language = std::make_unique<TOpenTypeFeatureLanguage>(FeatureSet(), this, DEFAULT_LANGUAGE_TAG);
        TOpenTypeFeatureLanguage* added = language.get();
        // The item joins the list before its record is read, so a read error midway leaves it
        // there partly filled, after the ones already loaded. The default tag it was made with
        // only holds the place until the record's tag is read.
        Add(std::move(language));
        added->LoadFromProjectStreamZX13(aStream);
    }
}

// --- TOpenTypeFeatureScript ------------------------------------------------------------

TOpenTypeFeatureScript::TOpenTypeFeatureScript(TOpenTypeFeatureSet* aFeatureSet, const TTag& aTag)
    : TAbstractFeatureSetObject(aFeatureSet),
      fLanguages(std::make_unique<TOpenTypeFeatureLanguageList>(aFeatureSet, this, true)),
      fTag(TTag::Padded(aTag))
{
}

// Members would otherwise be destroyed in reverse order of declaration, the default language
// system first. Here the list goes first, so nothing run while the default one is destroyed may
// follow its Parent() pointer.
TOpenTypeFeatureScript::~TOpenTypeFeatureScript()
{
    fLanguages.reset();
    fDefaultLanguage.reset();
}

// Whether the language system is the default one is asked of the finished object, so the tag is
// tested as stored. For other tags there is no search for an existing entry, and a second call
// with the same tag appends a second one; ForceLanguage is the call that reuses. The default one
// also gets the language list as its parent, though it is not an item of it.
TOpenTypeFeatureLanguage* TOpenTypeFeatureScript::AddLanguage(const TTag& aTag)
{
    auto language = std::make_unique<TOpenTypeFeatureLanguage>(FeatureSet(), fLanguages.get(), aTag);
    TOpenTypeFeatureLanguage* result = language.get();
    if (language->IsDefault())
        fDefaultLanguage = std::move(language);
    else
        fLanguages->Add(std::move(language));
    return result;
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureScript::ForceLanguage(const TTag& aTag)
{
    if (!SameTag(aTag, DEFAULT_LANGUAGE_TAG)) return fLanguages->ForceByEnum(aTag);
    return fDefaultLanguage ? fDefaultLanguage.get() : AddLanguage(aTag);
}

void TOpenTypeFeatureScript::Assign(const TOpenTypeFeatureScript& aSource)
{
    Clear();
    fTag = aSource.fTag;
    fListedEmpty = aSource.fListedEmpty;
    fLanguages->Assign(*aSource.fLanguages);
    // Making a new object through AddLanguage gives the default language system this script's list
    // as parent and this script's feature set, instead of sharing anything with the source's.
    if (aSource.fDefaultLanguage) AddLanguage(aSource.fDefaultLanguage->Tag())->Assign(aSource.fDefaultLanguage.get());
}

void TOpenTypeFeatureScript::DeleteEmptyLanguages()
{
    // The default language system is owned outside the list, so the list's own pruning does not
    // reach it. Once freed, it no longer keeps the script from being empty.
    if (fDefaultLanguage && fDefaultLanguage->GetEmpty()) fDefaultLanguage.reset();
    fLanguages->DeleteEmptyLanguages();
}

void TOpenTypeFeatureScript::ReferenceFeatures()
{
    ForEachLanguage([](TOpenTypeFeatureLanguage& l) { l.ReferenceFeatures(); });
}

void TOpenTypeFeatureScript::ReferenceLookups(bool aIncludeRev)
{
    ForEachLanguage([&](TOpenTypeFeatureLanguage& l) { l.ReferenceLookups(aIncludeRev); });
}

// One call drops one reference per language system; a feature that a language system lists twice
// needs a second call.
void TOpenTypeFeatureScript::RemoveFeature(const TOpenTypeFeature* aFeature)
{
    ForEachLanguage([&](TOpenTypeFeatureLanguage& l) { l.RemoveFeature(aFeature); });
}

QString TOpenTypeFeatureScript::GetDisplayName() const
{
    return Format(QStringLiteral("%s (%s)"), {ScriptTagToDescription(fTag), ScriptTagToTrimmedString(fTag)});
}

void TOpenTypeFeatureScript::LoadFromProjectStreamZX13(TStream& aStream)
{
    Clear();
    TStreamHelper helper(aStream);
    fTag = ReadRecordTag(helper);
    const int32_t flags = helper.ReadInteger();
    // Bit 0 alone decides whether a default record comes next. With flags 1 that record is read
    // before the language list; with flags 0 the next bytes are already the list's count, so
    // testing the bit wrongly would misread the rest of the stream.
    if (flags & 1) AddLanguage(DEFAULT_LANGUAGE_TAG)->LoadFromProjectStreamZX13(aStream);
    fLanguages->LoadFromProjectStream(aStream);
}

void TOpenTypeFeatureScript::SaveToProjectStreamZX14(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    helper.WriteTag(fTag);
    helper.WriteInteger(fDefaultLanguage ? 1 : 0);
    if (fDefaultLanguage) fDefaultLanguage->SaveToProjectStreamZX14(aStream);
    fLanguages->SaveToProjectStream(aStream);
}

// Afterwards GetEmpty answers true, since languages, default and listed-empty bits are all gone.
// The tag stays, so Assign and loading set it themselves after calling this.
void TOpenTypeFeatureScript::Clear()
{
    TAbstractFeatureSetObject::Clear();
    fLanguages->Clear();
    fDefaultLanguage.reset();
    fListedEmpty = 0;
}

// --- TOpenTypeFeatureScriptList --------------------------------------------------------

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::FindByTag(const TTag& aTag) const
{
    return FindItemByTag(*this, aTag);
}

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::ForceByEnum(const TTag& aTag)
{
    if (TOpenTypeFeatureScript* found = FindByEnum(aTag)) return found;
    auto script = std::make_unique<TOpenTypeFeatureScript>(FeatureSet(), aTag);
    TOpenTypeFeatureScript* result = script.get();
    Add(std::move(script));
    return result;
}

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::FindByDisplayName(const QString& aName) const
{
    return FindItemByDisplayName(*this, aName);
}

void TOpenTypeFeatureScriptList::Assign(const TOpenTypeFeatureScriptList& aOther)
{
    if (&aOther == this) return;
    Clear();
    for (const TOpenTypeFeatureScript* source : aOther) {
        auto script = std::make_unique<TOpenTypeFeatureScript>(FeatureSet(), source->Tag());
        script->Assign(*source);
        Add(std::move(script));
    }
    // Numbering waits until all the copies are in the list, so one pass covers them.
    UpdateIds();
}

void TOpenTypeFeatureScriptList::SortByName() { SortByTag(); }

void TOpenTypeFeatureScriptList::SortByTag()
{
    Sort([](const TOpenTypeFeatureScript* a, const TOpenTypeFeatureScript* b) { return CompareTags(a->Tag(), b->Tag()); });
}

// Sorts inside each script and leaves the scripts' own order alone. Default language systems are
// not touched, as they stand outside the sorted lists.
void TOpenTypeFeatureScriptList::SortScriptLanguagesByName()
{
    for (TOpenTypeFeatureScript* script : *this) script->Languages().SortByName();
}

void TOpenTypeFeatureScriptList::ReferenceFeatures()
{
    for (TOpenTypeFeatureScript* script : *this) script->ReferenceFeatures();
}

void TOpenTypeFeatureScriptList::ReferenceLookups()
{
    for (TOpenTypeFeatureScript* script : *this) script->ReferenceLookups(true);
}

void TOpenTypeFeatureScriptList::RemoveFeature(const TOpenTypeFeature* aFeature)
{
    for (TOpenTypeFeatureScript* script : *this) script->RemoveFeature(aFeature);
}

// Only scripts without a default language system, listed ones or listed-empty bits go; a script
// that a table listed without features therefore survives. The loop runs backwards so that a
// deletion shifts only items already tested.
void TOpenTypeFeatureScriptList::DeleteEmptyScripts()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->GetEmpty()) Delete(i);
}

void TOpenTypeFeatureScriptList::DeleteEmptyLanguages()
{
    for (TOpenTypeFeatureScript* script : *this) script->DeleteEmptyLanguages();
}

void TOpenTypeFeatureScriptList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    // A script record holds at least its tag, flags and language count.
    const int32_t count = helper.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        // The zero tag is a placeholder until the record's own tag replaces it. Scripts keep the
        // stream's order, as nothing here sorts them.
        auto script = std::make_unique<TOpenTypeFeatureScript>(FeatureSet(), TTag::FromValue(0));
        TOpenTypeFeatureScript* added = script.get();
        Add(std::move(script));
        added->LoadFromProjectStreamZX13(aStream);
    }
}

} // namespace vellumite
