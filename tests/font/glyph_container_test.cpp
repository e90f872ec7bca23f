// One glyph of the font document: its defaults, states and flags, property setters,
// derived values (display name, preferred code point, use), layer conveniences and
// the deep copy.
#include <gtest/gtest.h>

#include "glyph_document_test_font.h"
#include "support/names_fixture.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Builds a whole set, so that a comparison with States() also fails on a state that should not be
// there.
TGlyphContainerStates S(std::initializer_list<TGlyphContainerState> aStates)
{
    TGlyphContainerStates s;
    for (auto e : aStates) s.Include(e);
    return s;
}

} // namespace

TEST(GlyphContainer, ANewGlyphHasTheDocumentedDefaults)
{
    TGlyphTestDocument font;
    // The second argument separates the two cases of this test: with false the glyph starts in
    // gsNew, with true, as for temp below, it starts with no state.
    TGlyphContainer g(&font, false);
    EXPECT_EQ(g.OTType(), gotAuto);
    EXPECT_EQ(g.LigaCompCount(), 2);
    TGlyphExportOptions all;
    all.Include(eoAll);
    EXPECT_EQ(g.ExportOptions(), all);
    EXPECT_TRUE(g.Name().isEmpty());
    EXPECT_TRUE(g.GlyphNote().isEmpty());
    EXPECT_TRUE(g.ExpressionLSB().isEmpty());
    EXPECT_TRUE(g.Flags().Empty());
    EXPECT_EQ(g.States(), S({gsNew}));
    // The value -1 means that no code point has been derived.
    EXPECT_EQ(g.FallbackCodePoint(), -1);
    EXPECT_EQ(g.FontContainer(), &font);
    // The glyph's tag works on the font's own tag list, not on a copy.
    EXPECT_EQ(g.TagObject().Tags(), &font.fTags);

    TGlyphContainer temp(&font, true);
    EXPECT_TRUE(temp.States().Empty());
}

TEST(GlyphContainer, SetNameCutsAtNulLineFeedAndCarriageReturn)
{
    struct Case { QString in; QString out; };
    // The first of the three characters ends the name, whichever it is: B, CR, A, LF, C gives B.
    // The case with a NUL passes its length of 4, since the text would otherwise end at the NUL.
    const Case cases[] = {
        {QStringLiteral("A\nB"), QStringLiteral("A")},
        {QStringLiteral("A\r\nB"), QStringLiteral("A")},
        {QString::fromUtf16(u"AB\0C", 4), QStringLiteral("AB")},
        {QStringLiteral("B\rA\nC"), QStringLiteral("B")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        TGlyphContainer g(nullptr, true);
        g.SetName(c.in);
        EXPECT_EQ(g.Name(), c.out);
        EXPECT_TRUE(g.States().Contains(gsPropertyChanged));
        EXPECT_TRUE(g.NameChanged());
    }
}

TEST(GlyphContainer, SettingTheSameNameMarksTheNameButNotTheGlyph)
{
    TGlyphContainer g(nullptr, true);
    g.SetName(QStringLiteral("A"));
    g.ResetStates();
    // The text is the same, so after the reset gsPropertyChanged stays out, while NameChanged
    // still reads true. The two must not be taken for one another.
    g.SetName(QStringLiteral("A"));
    EXPECT_FALSE(g.States().Contains(gsPropertyChanged));
    EXPECT_TRUE(g.NameChanged());
}

TEST(GlyphContainer, ClassAndCountSettersChangeOnlyOnNewValues)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphLayerMaster* bold = a->Layers().AddMaster(font.Master(1));
    (void)bold;
    // Asked once before the setters run, so that they work on a glyph whose layer check is already
    // cached.
    ASSERT_TRUE(a->Layers().CompatibleLayers());  // cached
    a->ResetStates();
    // A new glyph already has gotAuto, just as it already has the count 2 set further down, so
    // neither call is a change.
    a->SetOTType(gotAuto);
    EXPECT_FALSE(a->States().Contains(gsPropertyChanged));
    a->SetOTType(gotBase);
    EXPECT_TRUE(a->States().Contains(gsPropertyChanged));
    EXPECT_EQ(a->OTType(), gotBase);
    a->ResetStates();
    a->SetLigaCompCount(2);
    EXPECT_FALSE(a->States().Contains(gsPropertyChanged));
    a->SetLigaCompCount(3);
    EXPECT_TRUE(a->States().Contains(gsPropertyChanged));
}

TEST(GlyphContainer, ExpressionsAreTrimmedAndAlwaysMarkTheGlyph)
{
    TGlyphContainer g(nullptr, true);
    g.SetExpressionRSB(QStringLiteral("  a + 5 "));
    EXPECT_EQ(g.ExpressionRSB(), QStringLiteral("a + 5"));
    EXPECT_EQ(g.GlyphExpression(edRSB), QStringLiteral("a + 5"));
    g.ResetStates();
    // The same text again: unlike the class and count setters, this one does not compare and marks
    // the glyph anyway.
    g.SetExpressionRSB(QStringLiteral("a + 5"));
    EXPECT_TRUE(g.States().Contains(gsPropertyChanged));
    g.SetGlyphExpression(edAH, QStringLiteral(" x "));
    // SetGlyphExpression stores the text as given, blanks included, while SetExpressionRSB trims
    // it. Callers that need trimmed text have to choose the right one.
    EXPECT_EQ(g.ExpressionAH(), QStringLiteral(" x "));
    g.ClearExpressions();
    for (auto d : {edLSB, edRSB, edAW, edTSB, edBSB, edAH}) EXPECT_TRUE(g.GlyphExpression(d).isEmpty());
}

TEST(GlyphContainer, MarkingOperationsEnterAndLeaveTheirStates)
{
    TGlyphContainer g(nullptr, true);
    g.MarkChanging();
    EXPECT_EQ(g.States(), S({gsChanging}));
    // Leaves gsChanging as it enters gsChanged, so the two do not stand together.
    g.MarkChanged();
    EXPECT_EQ(g.States(), S({gsChanged}));
    // Adds the pending deletion and the request for undo data, and keeps gsChanged.
    g.MarkForDeletion();
    EXPECT_EQ(g.States(), S({gsChanged, gsDeletePending, gsStoreDataForUndo}));
    g.ResetStates();
    g.MarkAnchors();
    g.AnchorsChanged();
    g.SelectionChanged(nullptr);
    g.TagPropertyChanged();
    g.TypePropertyChanged();
    EXPECT_EQ(g.States(), S({gsProcessedAnchors, gsAnchorChanged, gsAnchorSelectionChanged, gsTagChanged,
                             gsPropertyChanged}));
    // The first set is entered and the second one left: gsLoading comes in, gsTagChanged and
    // gsAnchorChanged go, and the other three stay.
    g.DoStateChange(S({gsLoading}), S({gsTagChanged, gsAnchorChanged}));
    EXPECT_EQ(g.States(), S({gsProcessedAnchors, gsAnchorSelectionChanged, gsPropertyChanged, gsLoading}));
}

TEST(GlyphContainer, TheTagAndTheAnchorSelectionReportTheirChanges)
{
    TGlyphTestDocument font;
    TGlyphContainer g(&font, true);
    // The glyph is not told directly: the tag object passes the change on to it, and the anchor
    // selection below does the same.
    g.TagObject().SetTagIndex(0);
    EXPECT_TRUE(g.States().Contains(gsTagChanged));
    EXPECT_TRUE(g.HasTag(0));
    EXPECT_FALSE(g.HasTag(1));
    // AnchorSelection may be null and does not create anything. ForceAnchorSelection makes the
    // object, and from then on both give the same one.
    EXPECT_EQ(g.AnchorSelection(), nullptr);  // nothing selected yet
    g.ForceAnchorSelection().AddSelection(1, true, 0);
    EXPECT_TRUE(g.States().Contains(gsAnchorSelectionChanged));
    EXPECT_EQ(g.AnchorSelection(), &g.ForceAnchorSelection());
}

TEST(GlyphContainer, DisplayName)
{
    TGlyphContainer g(nullptr, true);
    g.SetGlyphIndex(5);
    EXPECT_EQ(g.DisplayName(), QStringLiteral("#5"));
    g.SetName(QStringLiteral("A"));
    EXPECT_EQ(g.DisplayName(), QStringLiteral("#5 A"));
    // A negative index is left out and the # stays, so the glyph can still be told by its name.
    g.SetGlyphIndex(-1);
    EXPECT_EQ(g.DisplayName(), QStringLiteral("# A"));
}

TEST(GlyphContainer, PreferredCodePoint)
{
    // Code points in the order they are added, then the two expected answers; -1 means none.
    struct Case { std::vector<int32_t> cps; int32_t preferred; int32_t first; };
    const Case cases[] = {
        {{0xE041, 0x41}, 0x41, 0x41},
        {{0xF8FF, 0x20}, 0x20, 0x20},
        {{0xE001, 0xF000}, 0xF000, 0xE001},  // only private use: the last of them
        {{0x1F, 0x09}, 0x09, 0x09},
        {{0x0D, 0x1F}, 0x0D, 0x0D},
        {{0x1F, 0x1E}, 0x1F, 0x1E},          // neither kept: the later one wins
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        TGlyphContainer g(nullptr, true);
        // FirstCodePoint gives the lowest value whatever the order of adding: 0x1F and then 0x1E
        // gives 0x1E. PreferredCodePoint passes over private use and control characters other than
        // tab and carriage return, so 0xE041 with 0x41 gives 0x41. If nothing else is there, it
        // falls back to one of those it passed over.
        for (int32_t cp : c.cps) g.CodePointList().Add(cp);
        EXPECT_EQ(g.PreferredCodePoint(), c.preferred);
        EXPECT_EQ(g.FirstCodePoint(), c.first);
        EXPECT_EQ(g.MappedToUnicodeCodepoint(), !c.cps.empty());
    }
}

TEST(GlyphContainer, IsUsedAndIsAccessible)
{
    TGlyphTestDocument font;
    TGlyphContainer* notdef = font.Add(QStringLiteral(".notdef"));
    TGlyphContainer* second = font.Add(QStringLiteral(".notdef"));
    TGlyphContainer* zero = font.Add(QStringLiteral("null"), {0});
    TGlyphContainer* a = font.Add(QStringLiteral("a"), {0x61});
    // The first .notdef counts as used without any mapping. A second one of that name does not,
    // and neither does a glyph mapped to nothing but code point 0.
    EXPECT_TRUE(notdef->IsUsed());
    EXPECT_FALSE(second->IsUsed());
    EXPECT_FALSE(zero->IsUsed());
    EXPECT_TRUE(a->IsUsed());
    TGlyphContainerFlags f;
    // These three flags do not make a glyph used, whereas gfUVS below does.
    f.Include(gfOTLFGPOS);
    f.Include(gfUsedBy);
    f.Include(gfMatch);
    zero->DoFlagChange(f, {});
    EXPECT_FALSE(zero->IsUsed());
    TGlyphContainerFlags uvs;
    uvs.Include(gfUVS);
    second->DoFlagChange(uvs, {});
    EXPECT_TRUE(second->IsUsed());
    EXPECT_TRUE(second->IsAccessible());
    EXPECT_TRUE(zero->IsAccessible());
    // Used and accessible are separate questions: .notdef is used but not accessible, while the
    // glyph for code point 0 is accessible but not used.
    EXPECT_FALSE(notdef->IsAccessible());
    // The second argument takes flags away, and the answer follows at once.
    second->DoFlagChange({}, uvs);
    EXPECT_FALSE(second->IsUsed());
    zero->ClearFlags();
    EXPECT_TRUE(zero->Flags().Empty());
}

// The tests on this fixture derive code points from glyph names and so need the name lists.
class GlyphContainerNames : public GlyphListsFixture {};

TEST_F(GlyphContainerNames, MissingOutlinesOfAnUnmappedGlyphDerivesItsFallbackCodePoint)
{
    TGlyphContainer g(nullptr, true);
    g.SetName(QStringLiteral("a.sc"));
    // The question has a side effect: it derives the fallback code point from the name, so it has
    // to be asked before FallbackCodePoint is read. From a.sc comes U+0061, a character that needs
    // an outline; from space.alt comes U+0020, which may be empty.
    EXPECT_TRUE(g.MissingOutlines());
    EXPECT_EQ(g.FallbackCodePoint(), 0x61);
    g.SetName(QStringLiteral("space.alt"));
    EXPECT_FALSE(g.MissingOutlines());
    EXPECT_EQ(g.FallbackCodePoint(), 0x20);
    g.SetName(QStringLiteral("nothing.known"));
    EXPECT_FALSE(g.MissingOutlines());
    // The U+0020 of the previous name must not remain when the new name leads nowhere.
    EXPECT_EQ(g.FallbackCodePoint(), -1);
}

TEST(GlyphContainer, ReferenceCounter)
{
    TGlyphContainer g(nullptr, true);
    g.Reference();
    g.Reference();
    g.Dereference();
    EXPECT_EQ(g.ReferenceCount(), 1);
    g.ClearReferences();
    EXPECT_EQ(g.ReferenceCount(), 0);
}

TEST(GlyphContainer, ModeNormalized)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphContainer* b = font.Add(QStringLiteral("b"));
    // Only gdmColorIfAvailable is resolved against what the glyph has. An explicit mode comes back
    // as it is, even though there is no SVG document yet.
    EXPECT_EQ(a->ModeNormalized(gdmColorIfAvailable), gdmMonochrome);
    EXPECT_EQ(a->ModeNormalized(gdmColorSVG), gdmColorSVG);
    a->ColorSVGDocumentStream().WriteBuffer("<svg/>", 6);
    EXPECT_EQ(a->ModeNormalized(gdmColorIfAvailable), gdmColorSVG);
    // Layers take precedence over the SVG document, which is still there. 0xFFFF is looked up like
    // any other index, so UsesColor finds it.
    a->ColorGlyphs().Add(b, 0xFFFF);
    EXPECT_EQ(a->ModeNormalized(gdmColorIfAvailable), gdmColorCOLR);
    EXPECT_TRUE(a->HasColor());
    EXPECT_TRUE(a->UsesColor(0xFFFF));
    EXPECT_FALSE(a->UsesColor(0));
    EXPECT_TRUE(a->States().Contains(gsPropertyChanged));
    a->ClearColor();
    EXPECT_FALSE(a->HasColor());
}

TEST(GlyphContainer, RemoveDeletedGlyphsFromColorKeepsTheOthersInOrder)
{
    TGlyphTestDocument font;
    TGlyphContainer* base = font.Add(QStringLiteral("base"));
    TGlyphContainer* x = font.Add(QStringLiteral("x"));
    TGlyphContainer* y = font.Add(QStringLiteral("y"));
    base->ColorGlyphs().Add(x, 1);
    base->ColorGlyphs().Add(y, 2);
    base->ColorGlyphs().Add(x, 3);
    // Marking sets states and leaves the glyph in place, so the colour layers can still ask x
    // whether it is about to go. Both of its layers are dropped, the one before y and the one
    // after it.
    x->MarkForDeletion();
    base->RemoveDeletedGlyphsFromColor();
    ASSERT_EQ(base->ColorGlyphs().Count(), 1);
    EXPECT_EQ(base->ColorGlyphs().Items(0)->Glyph(), y);
}

TEST(GlyphContainer, MemberChangesAreAskedOnceUntilTheStatesAreReset)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphContainer* comp = font.AddComposite(QStringLiteral("acomp"), {a});
    comp->ResetStates();
    a->ResetStates();
    // A negative answer is stored as well: gsProcessedOutlineChanged says that the members have
    // been asked.
    EXPECT_FALSE(comp->HasMemberChanges());
    EXPECT_TRUE(comp->States().Contains(gsProcessedOutlineChanged));
    // The member's outline changes now, but the answer is cached for the bracket.
    a->DoStateChange(S({gsOutlineChanged}), {});
    EXPECT_FALSE(comp->HasMemberChanges());
    // Clears the processed state along with the others, so the next question looks at the members
    // again. It finds the change in a, and comp takes over gsOutlineChanged.
    comp->ResetStates();
    EXPECT_TRUE(comp->HasMemberChanges());
    EXPECT_TRUE(comp->States().Contains(gsOutlineChanged));
}

TEST(GlyphContainer, UsesGlyphAndMemberFlags)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphContainer* b = font.Add(QStringLiteral("b"));
    TGlyphContainer* c = font.Add(QStringLiteral("c"));
    TGlyphContainer* comp = font.AddComposite(QStringLiteral("ab"), {a, b});
    // The glyph c is used as a colour layer and not as a component. UsesGlyph therefore does not
    // count it, and it gets the colour member flag instead of the composite one.
    comp->ColorGlyphs().Add(c, 0);
    comp->InitCompositeConnections();
    // A glyph counts as using itself, which matters to callers that look for cycles.
    EXPECT_TRUE(comp->UsesGlyph(comp->GlyphIndex()));
    EXPECT_TRUE(comp->UsesGlyph(a->GlyphIndex()));
    EXPECT_FALSE(comp->UsesGlyph(c->GlyphIndex()));
    // The flags go to the members, not to the glyph that is asked; comp itself stays without one.
    comp->UpdateGlyphMemberFlags();
    EXPECT_TRUE(a->Flags().Contains(gfIsCompositeGlyphMember));
    EXPECT_TRUE(b->Flags().Contains(gfIsCompositeGlyphMember));
    EXPECT_FALSE(c->Flags().Contains(gfIsCompositeGlyphMember));
    EXPECT_TRUE(c->Flags().Contains(gfIsColorGlyphMember));
    EXPECT_FALSE(comp->Flags().Contains(gfIsCompositeGlyphMember));
}

TEST(GlyphContainer, MarkGenericFollowsTheComponents)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphContainer* b = font.Add(QStringLiteral("b"));
    // Despite its name this composite holds only a, so b must stay unmarked. The mark travels
    // along components, from top through ab to a.
    TGlyphContainer* ab = font.AddComposite(QStringLiteral("ab"), {a});
    TGlyphContainer* top = font.AddComposite(QStringLiteral("top"), {ab});
    top->MarkGeneric(font.Master(0));
    EXPECT_TRUE(top->States().Contains(gsGeneric));
    EXPECT_TRUE(ab->States().Contains(gsGeneric));
    EXPECT_TRUE(a->States().Contains(gsGeneric));
    EXPECT_FALSE(b->States().Contains(gsGeneric));
}

TEST(GlyphContainer, PositioningMembersRunsOncePerBracketAndUnlocksTheAnchors)
{
    TGlyphTestDocument font;
    TRecordingAnchors anchors;
    font.fAnchorStore = &anchors;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    a->ResetStates();
    a->DoPositionGlyphMembers();
    a->DoPositionGlyphMembers();
    // One pair of lock and unlock for two calls: the second call finds gsAutoAttachProcessed and
    // leaves at once. If it ran again there would be four entries.
    EXPECT_EQ(anchors.fLocks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(a->States().Contains(gsAutoAttachProcessed));
    EXPECT_TRUE(a->States().Contains(gsPropertyChanged));
}

TEST(GlyphContainer, CanAutoAttachNeedsTheFlagAndComponents)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add(QStringLiteral("a"));
    TGlyphContainer* comp = font.AddComposite(QStringLiteral("acomp"), {a});
    // Components alone are not enough, and neither is the flag alone, as the simple glyph a shows
    // below.
    EXPECT_FALSE(comp->CanAutoAttach());
    comp->SetAutoAttach(true);
    EXPECT_TRUE(comp->CanAutoAttach());
    a->SetAutoAttach(true);
    EXPECT_FALSE(a->CanAutoAttach());
}

TEST(GlyphContainer, NoBreakSpaceMustBeAsWideAsTheSpace)
{
    TGlyphTestDocument font;
    TGlyphContainer* space = font.Add(QStringLiteral("space"), {0x20});
    TGlyphContainer* nbsp = font.Add(QStringLiteral("nbspace"), {0xA0});
    space->DefaultMetrics()->InitAW(500);
    nbsp->DefaultMetrics()->InitAW(500);
    EXPECT_FALSE(nbsp->HasOutlineMetricsIssues());
    // One unit of difference is enough. The issue is reported on the no-break space and not on the
    // space it is measured against.
    nbsp->DefaultMetrics()->InitAW(501);
    EXPECT_TRUE(nbsp->HasOutlineMetricsIssues());
    EXPECT_FALSE(space->HasOutlineMetricsIssues());
}

TEST(GlyphContainer, ColourLayersAreMadeOnlyWhenAGlyphGetsSome)
{
    TGlyphTestDocument src;
    TGlyphContainer* x = src.Add(QStringLiteral("x"));
    TGlyphContainer* plain = src.Add(QStringLiteral("plain"));
    // A null selection shows that the colour data has not been made. The reading calls that follow
    // answer with false, 0, null or empty and must not create it.
    EXPECT_EQ(plain->ColorGlyphSelection(), nullptr);
    EXPECT_FALSE(plain->HasColor());
    EXPECT_EQ(plain->ColorGlyphCount(), 0);
    EXPECT_EQ(plain->ColorGlyph(0), nullptr);
    EXPECT_EQ(plain->ColorSVGDocumentSize(), 0);
    EXPECT_TRUE(plain->ColorSVGDocument().isEmpty());
    plain->ResetStates();
    plain->ClearColor();  // reported as a change all the same
    EXPECT_TRUE(plain->States().Contains(gsPropertyChanged));
    EXPECT_EQ(plain->ColorGlyphSelection(), nullptr);

    TGlyphTestDocument dst;
    dst.Add(QStringLiteral("x"));
    TGlyphContainer* copy = dst.Add(QStringLiteral("copy"));
    // Copying from a glyph without colour data must not create any in the copy either.
    copy->AssignZX14(*plain);
    EXPECT_EQ(copy->ColorGlyphSelection(), nullptr);
    EXPECT_FALSE(copy->HasColor());

    // ColorGlyphs is the call that creates the data, so code that just wants to look should use
    // ColorGlyphCount or ColorGlyph.
    plain->ColorGlyphs().Add(x, 1);
    ASSERT_NE(plain->ColorGlyphSelection(), nullptr);
    EXPECT_TRUE(plain->HasColor());
    copy->AssignZX14(*plain);
    EXPECT_EQ(copy->ColorGlyphCount(), 1);
    EXPECT_NE(copy->ColorGlyphSelection(), nullptr);
}

TEST(GlyphContainer, AssignCopiesPropertiesLayersAndColourButNotCodePoints)
{
    TGlyphTestDocument src;
    TGlyphContainer* x = src.Add(QStringLiteral("x"));
    TGlyphContainer* s = src.Add(QStringLiteral("s"), {0x73});
    (void)x;
    s->SetGlyphNote(QStringLiteral("note"));
    s->SetOTType(gotLigature);
    s->SetLigaCompCount(3);
    s->SetAutoAttach(true);
    s->SetExpressionAW(QStringLiteral("x"));
    // The fraction .5 is exact in binary, so the plain comparison below is enough.
    s->SetLastChange(45000.5);
    s->TagObject().SetTagIndex(2);
    AddRectCW(s->MainOutline()->Elements(), 0, 0, 100, 200);
    s->Layers().AddMaster(src.Master(1));
    s->ColorGlyphs().Add(x, 7);
    s->ColorSVGDocumentStream().WriteBuffer("<svg/>", 6);

    TGlyphTestDocument dst;
    // The destination has its own x. The copied colour layer has to point to this one, not to the
    // glyph of the source document.
    TGlyphContainer* dx = dst.Add(QStringLiteral("x"));
    TGlyphContainer* d = dst.Add(QStringLiteral("old"));
    // The destination starts without layers, so the two layers and the outline found afterwards
    // were made by the copy.
    d->Layers().Clear();
    d->AssignZX14(*s);
    EXPECT_EQ(d->Name(), QStringLiteral("s"));
    EXPECT_EQ(d->GlyphNote(), QStringLiteral("note"));
    EXPECT_EQ(d->OTType(), gotLigature);
    EXPECT_EQ(d->LigaCompCount(), 3);
    EXPECT_TRUE(d->AutoAttach());
    EXPECT_EQ(d->ExpressionAW(), QStringLiteral("x"));
    EXPECT_EQ(d->LastChange(), 45000.5);
    EXPECT_EQ(d->TagObject().TagIndex(), 2);
    ASSERT_EQ(d->Layers().Count(), 2);
    EXPECT_EQ(d->MainOutline()->Elements().Count(), 1);
    ASSERT_EQ(d->ColorGlyphs().Count(), 1);
    EXPECT_EQ(d->ColorGlyphs().Items(0)->Glyph(), dx);
    EXPECT_EQ(d->ColorGlyphs().Items(0)->PaletteEntryIndex(), 7);
    EXPECT_EQ(d->ColorSVGDocumentStream().Size(), 6);
    // The source is mapped to U+0073, yet the copy has no mapping; a caller that wants one has to
    // add it separately.
    EXPECT_EQ(d->MapCount(), 0);
}
