/*
 * Finds glyphs by name and gives the glyphs of a font automatic, unique or valid names. Lookups
 * end in GlyphByNameEx, which scans the font or, while a fast-search window is open, reads a hash
 * of names. That hash is a snapshot, so renaming has to wait until the window is closed.
 * ForceValidNames and ForceValidPostScriptNames collect the names of all glyphs before they write
 * any back by position, so the glyph list must not change in between. The names also travel
 * through a stream and into a file of code point pairs.
 */
#include "font/glyph_naming.h"

#include <algorithm>
#include <memory>

#include "font/font_container.h"
#include "fontdata/glyph_name_rules.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/unicode_names.h"
#include "platform/format.h"
#include "platform/read_error.h"
#include "platform/strutils.h"

namespace vellumite {

// ---- Finding glyphs by name

bool TFontGlyphNames::GlyphByName(const QString& aName, TGlyphContainer*& aGlyph)
{
    return GlyphByNameEx(aName, nullptr, aGlyph);
}

bool TFontGlyphNames::GlyphByNameEx(const QString& aName, const TGlyphContainer* aCurrentGlyph,
                                    TGlyphContainer*& aGlyph)
{
    aGlyph = nullptr;
    const QString name = Trim(aName);
    if (name.isEmpty())
        return false;
    fFont.UpdateIndexes();
    // Inside a window the hash answers alone: aCurrentGlyph is not consulted, and a name given
    // since the window opened is not found.
    if (fFastGlyphNameSearchCount > 0) {
        aGlyph = fGlyphNameSearcher.value(name, nullptr);
        return aGlyph != nullptr;
    }
    // The first match in font order wins, the same glyph the hash keeps for a repeated name.
    for (TGlyphContainer* glyph : fFont) {
        if (glyph != aCurrentGlyph && glyph->Name() == name) {
            aGlyph = glyph;
            return true;
        }
    }
    return false;
}

int32_t TFontGlyphNames::GlyphIndexByName(const QString& aName)
{
    TGlyphContainer* glyph = nullptr;
    return GlyphByName(aName, glyph) ? glyph->GlyphIndex() : -1;
}

void TFontGlyphNames::BeginFastGlyphNameSearch()
{
    // Only the outermost Begin fills the hash; a nested one raises the count and shares the older
    // snapshot. The hash holds bare pointers, so no glyph may be destroyed while a window is open.
    if (fFastGlyphNameSearchCount == 0) {
        fGlyphNameSearcher.clear();
        fGlyphNameSearcher.reserve(fFont.Count());
        // From the last glyph to the first, so the first glyph of a name is the one kept.
        for (int32_t i = fFont.Count() - 1; i >= 0; --i) {
            TGlyphContainer* glyph = fFont.Items(i);
            fGlyphNameSearcher.insert(glyph->Name(), glyph);
        }
    }
    ++fFastGlyphNameSearchCount;
}

void TFontGlyphNames::EndFastGlyphNameSearch()
{
    // The count is unsigned: lowering it from 0 would wrap it to 4294967295, and lookups would
    // then trust an empty hash.
    if (fFastGlyphNameSearchCount > 0)
        --fFastGlyphNameSearchCount;
    if (fFastGlyphNameSearchCount == 0)
        fGlyphNameSearcher.clear();
}

// ---- Automatic names

QString TFontGlyphNames::GenerateGlyphNameBasic(int32_t aIndex) const
{
    TGlyphContainer* glyph = fFont.Items(aIndex);
    TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
    const int32_t codepoint = glyph->PreferredCodePoint();
    // Position decides the role, and only for unmapped glyphs with a default master. An empty
    // glyph 1 of width 0 becomes ".null" and an empty glyph 2 of width 600 "nonmarkingreturn"; an
    // empty glyph 1 of width 600 fits neither and ends with an empty name.
    if (layer != nullptr && codepoint == -1) {
        if (aIndex == 0)
            return QStringLiteral(".notdef");
        const bool empty = layer->Outline() == nullptr || !layer->Outline()->HasOutlines();
        if (empty) {
            const double advance = layer->Metrics().AdvanceWidth();
            if (aIndex == 1 && advance == 0)
                return QStringLiteral(".null");
            if (aIndex == 2 && advance > 0)
                return QStringLiteral("nonmarkingreturn");
        }
    }
    if (codepoint >= 0)
        return DefaultGlyphName(codepoint);
    return QString();
}

QString TFontGlyphNames::GenerateGlyphNameBasicCo(int32_t aIndex) const
{
    TGlyphContainer* glyph = fFont.Items(aIndex);
    TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
    if (glyph->PreferredCodePoint() >= 0 || layer == nullptr || layer->Outline() == nullptr)
        return QString();
    return layer->Outline()->Elements().GenerateGlyphName();
}

void TFontGlyphNames::ForceBasicUniqueGlyphNames()
{
    TUniqueNameList unique;
    unique.Reserve(static_cast<size_t>(fFont.Count()));
    // Existing names and names from code points or roles are registered in glyph order, so they
    // are taken before any made-up name of the second pass can claim them.
    for (int32_t i = 0; i < fFont.Count(); ++i) {
        TGlyphContainer* glyph = fFont.Items(i);
        QString name = Trim(glyph->Name());
        if (name.isEmpty())
            name = GenerateGlyphNameBasic(i);
        if (!name.isEmpty())
            glyph->SetName(unique.ForceUniqueName(name));
    }
    for (int32_t i = 0; i < fFont.Count(); ++i) {
        TGlyphContainer* glyph = fFont.Items(i);
        if (!Trim(glyph->Name()).isEmpty())
            continue;
        QString name = GenerateGlyphNameBasicCo(i);
        // Last resort, built from the position: glyph 17 becomes "glyph17", which still goes
        // through the unique list because another glyph may already be called that.
        if (name.isEmpty())
            name = Format(QStringLiteral("%s%d"), {QStringLiteral("glyph"), i});
        glyph->SetName(unique.ForceUniqueName(name));
    }
}

QString TFontGlyphNames::ForceUniqueGlyphName(const TGlyphContainer* aGlyph, const QString& aName)
{
    const int32_t index = aGlyph != nullptr ? aGlyph->GlyphIndex() : -1;
    // The callback answers whether a candidate is taken. With aOthersOnly set, aGlyph itself is
    // passed over, so its own present name does not count as a clash. For a null aGlyph the index
    // is -1 and no glyph is passed over.
    return UniqueGlyphName(aName, index, [this, aGlyph](const QString& aCandidate, bool aOthersOnly) {
        TGlyphContainer* found = nullptr;
        return GlyphByNameEx(aCandidate, aOthersOnly ? aGlyph : nullptr, found);
    });
}

void TFontGlyphNames::ForceValidNames()
{
    std::vector<TGlyphNameCandidate> candidates;
    candidates.reserve(static_cast<size_t>(fFont.Count()));
    for (TGlyphContainer* glyph : fFont)
        candidates.push_back({glyph->Name(), glyph->IsMapped()});
    // All names are judged together, and the result is read by position, one name for each
    // candidate in font order.
    const QStringList names = ValidGlyphNames(candidates);
    for (int32_t i = 0; i < fFont.Count(); ++i)
        fFont.Items(i)->SetNameSilently(names[i]);
    if (OnForceValidLayoutNames)
        OnForceValidLayoutNames();
}

void TFontGlyphNames::ForceValidPostScriptNames(bool aAsCFF)
{
    QStringList names, production;
    names.reserve(fFont.Count());
    production.reserve(fFont.Count());
    {
        // A release name looks up the glyphs its own name is made of; the names do not
        // change while they are collected.
        const TFastGlyphNameSearchScope window(*this);
        for (TGlyphContainer* glyph : fFont) {
            names << glyph->Name();
            // A symbol font adds an empty production name instead of skipping the glyph, which
            // keeps both lists the same length and their positions aligned.
            production << (fFont.IsSymbol() ? QString() : glyph->ReleaseName());
        }
    }
    const QStringList valid = ValidPostScriptNames(names, production, fFont.IsSymbol(), aAsCFF);
    // Renaming happens after the block above has closed its window, so no lookup through that
    // window can meet an outdated name.
    for (int32_t i = 0; i < fFont.Count(); ++i)
        fFont.Items(i)->SetNameSilently(valid[i]);
}

void TFontGlyphNames::AutoNameGlyphs()
{
    const int32_t count = fFont.Count();
    // 1. Remember the names, then start without any.
    auto newNames = std::make_unique<TNewNames>();
    newNames->UniqueNames().Reserve(static_cast<size_t>(count));
    // Has to come before the names are cleared below, because steps 4 and 7 fall back on what is
    // recorded here.
    for (TGlyphContainer* glyph : fFont)
        newNames->AddFromGlyph(glyph);
    // From here on an empty name means "not named yet"; steps 4, 5 and 7 test for it.
    for (TGlyphContainer* glyph : fFont)
        glyph->SetName(QString());
    // 2. Names from code points and special roles, provisional.
    for (int32_t i = 0; i < count; ++i) {
        const QString name = GenerateGlyphNameBasic(i);
        if (!name.isEmpty())
            newNames->SetNewNameSmart(i, name);
    }
    // 3. Suffixed relatives follow their renamed base.
    newNames->ProcessSmartOnes();
    // 4. The previous names where the grammar accepts them.
    for (int32_t i = 0; i < count; ++i)
        if (fFont.Items(i)->Name().isEmpty())
            newNames->SetNewAsOriginal(i);
    // 5. The rest is named after the substitutions that produce it.
    std::vector<std::pair<int32_t, std::unique_ptr<TGlyphNameData>>> candidates;
    for (int32_t i = 0; i < count; ++i) {
        TGlyphContainer* glyph = fFont.Items(i);
        if (!glyph->Name().isEmpty())
            continue;
        // The data keeps a plain pointer to newNames. As newNames is declared before candidates,
        // it is destroyed after them and the pointer stays valid.
        auto data = std::make_unique<TGlyphNameData>(newNames.get());
        data->Glyph = glyph;
        if (OnSuggestedGlyphNameInfo)
            OnSuggestedGlyphNameInfo(*data);
        candidates.emplace_back(i, std::move(data));
    }
    const QString smallCapsFromCapitals = QStringLiteral("c2sc");
    const QString petiteCapsFromCapitals = QStringLiteral("c2pc");
    auto apply = [&]() {
        int applied = 0;
        for (auto& [index, data] : candidates) {
            if (data->ReboundStatus != rsFound && data->ReboundStatus != rsReboundFound)
                continue;
            // Moving the status on to done keeps a later call from naming the glyph again, so the
            // returned count covers new names only and the outer loop can end.
            data->ReboundStatus = data->ReboundStatus == rsFound ? rsDone : rsReboundDone;
            QString base = data->GeneratedBase;
            const QString& suffix = data->GeneratedSuffix;
            if (suffix == smallCapsFromCapitals || suffix == petiteCapsFromCapitals) {
                // These two features start from capitals, so the base is switched to its other
                // case: base "A" with suffix "c2sc" gives "a.c2sc" if the font has a glyph "a" for
                // the lowercase letter. A lowercase or mixed base is kept.
                const TGlyphNameExtendedInfo info = GetGlyphNameInfo(base);
                if (info.GNCase == gncUndefined || info.GNCase == gncUpper)
                    base = info.GNOtherCase;
            }
            newNames->SetNewNameSmart(index, suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix);
            ++applied;
        }
        return applied;
    };
    auto passUntilNothingFound = [&](bool (TGlyphNameData::*aStep)()) {
        // Repeats whole rounds because a result for one candidate can make another solvable. The
        // step must return true only for new findings, or the loop would not end.
        for (bool found = true; found;) {
            found = false;
            for (auto& candidate : candidates)
                if ((candidate.second.get()->*aStep)())
                    found = true;
        }
    };
    // 6. Single substitutions first, then ligatures, until a cycle names nothing.
    for (;;) {
        // Any name won here restarts the cycle, so ligatures are tried only once single
        // substitutions have nothing left to give, and their parts are named as far as possible by
        // then.
        passUntilNothingFound(&TGlyphNameData::NameFromSubstitute);
        if (apply() > 0)
            continue;
        passUntilNothingFound(&TGlyphNameData::NameFromLigature);
        if (apply() == 0 && apply() == 0)
            break;
    }
    // 7. The glyphs still without a name get their previous one back.
    for (auto& [index, data] : candidates) {
        if (!data->Glyph->Name().isEmpty())
            continue;
        data->ReboundStatus = rsRebound;
        newNames->Items(index)->SetNewName(newNames->Items(index)->OriginalName());
    }
}

TGlyphNameExtendedInfo TFontGlyphNames::GetGlyphNameInfo(const QString& aName)
{
    // With all four letters mapped in the font, "A_b.liga" gives gncMixed, the other case
    // "a_B.liga" and 2 members. The text after the first dot is carried over unchanged and is not
    // counted.
    TGlyphNameExtendedInfo info;
    info.GlyphName = aName;
    const qsizetype dot = aName.indexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? aName.left(dot) : aName;
    const QString suffix = dot >= 0 ? aName.mid(dot + 1) : QString();
    QStringList other;
    for (QString part : base.split(QLatin1Char('_'))) {
        TGlyphContainer* glyph = nullptr;
        const TUnicodeMapping* mapping = nullptr;
        // A part without a mapped glyph, or any part when the Unicode data is not loaded, leaves
        // the case alone and enters the other-case name as it is.
        if (GlyphByName(part, glyph) && GlobalUnicodeNames != nullptr && glyph->IsMapped())
            mapping = GlobalUnicodeNames->GetUnicodeCodePointInfo(glyph->FirstCodePoint());
        if (mapping != nullptr && mapping->GeneralCategory == gcUppercaseLetter) {
            // The first cased part sets the case and an opposite one turns it to mixed, which no
            // later part undoes.
            info.GNCase = info.GNCase == gncUndefined ? gncUpper : info.GNCase == gncLower ? gncMixed : info.GNCase;
            TGlyphContainer* lower = nullptr;
            // Without a glyph for the counterpart the part keeps its own name, so GNOtherCase can
            // equal the original.
            if (mapping->LowercaseMapping > 0 && fFont.GlyphByCodepoint(mapping->LowercaseMapping, lower))
                part = lower->Name();
        } else if (mapping != nullptr && mapping->GeneralCategory == gcLowercaseLetter) {
            info.GNCase = info.GNCase == gncUndefined ? gncLower : info.GNCase == gncUpper ? gncMixed : info.GNCase;
            TGlyphContainer* upper = nullptr;
            if (mapping->UppercaseMapping > 0 && fFont.GlyphByCodepoint(mapping->UppercaseMapping, upper))
                part = upper->Name();
        }
        other << part;
        ++info.Members;
    }
    info.GNOtherCase = other.join(QLatin1Char('_'));
    if (!suffix.isEmpty())
        info.GNOtherCase += QLatin1Char('.') + suffix;
    return info;
}

void TFontGlyphNames::ClearGlyphNames()
{
    for (TGlyphContainer* glyph : fFont)
        glyph->SetName(QString());
}

// ---- Names as a stream and as a pairs file

void TFontGlyphNames::SaveGlyphNamesToStream(TStream& aStream) const
{
    // No glyph count is written: reading back needs a font with the same number of glyphs in the
    // same order.
    TStreamHelper h(aStream);
    for (TGlyphContainer* glyph : fFont)
        h.WriteUTF16BEString(glyph->Name());
}

void TFontGlyphNames::LoadGlyphNamesFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    for (TGlyphContainer* glyph : fFont) {
        const uint32_t bytes = TStreamRecord(aStream, 2).Cursor().U16();
        // The announced length is checked against the rest of the stream before the text is read,
        // so a damaged count raises the read error instead of asking for bytes that are not there.
        if (static_cast<int64_t>(bytes) > aStream.Size() - aStream.Position())
            RaiseStreamReadError();
        glyph->SetName(h.ReadUTF16BEChars(bytes));
    }
}

void TFontGlyphNames::StoreCodepointGlyphNamePairs(const QString& aFilename) const
{
    TCharacterList& characters = fFont.Characters();
    characters.CheckSorted();
    std::vector<std::pair<int32_t, QString>> pairs;
    for (int32_t i = 0; i < characters.Count(); ++i) {
        const TCharacterContainer* character = characters.Items(i);
        // Entries without a glyph and values outside the Unicode range 0 to 0x10FFFF are left out.
        if (character->Glyph() != nullptr && character->Codepoint() >= 0 && character->Codepoint() <= 0x10FFFF)
            pairs.emplace_back(static_cast<int32_t>(character->Codepoint()), character->Glyph()->Name());
    }
    QByteArray text;
    for (const QString& line : CodepointGlyphNamePairLines(pairs))
        text += line.toUtf8() + '\n';
    // Names beyond ASCII are marked as UTF-8, so the list reader decodes them.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    TMemoryStream stream;
    // The mark has to be the first three bytes, hence it is written before the text, and a pure
    // ASCII file goes without it.
    if (!ascii)
        stream.WriteBuffer(QByteArray("\xEF\xBB\xBF"));
    stream.WriteBuffer(text);
    stream.SaveToFile(aFilename);
}

} // namespace vellumite
