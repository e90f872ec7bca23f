// The update bracket of the font document and the change dispatch to its listeners.
#include <gtest/gtest.h>

#include <QStringList>

#include "font/font_container.h"
#include "font_test_data.h"
#include "glyph/layer_kinds.h"

using namespace vellumite;

namespace {

QString Names(const TGlyphListEx& aGlyphs)
{
    QStringList names;
    for (TGlyphContainer* g : aGlyphs) names << g->Name();
    return names.join(QLatin1Char(','));
}

QString ChangeText(TFontChangeStates s)
{
    // The position in this table is the number of the enumerator, so the two orders must match. A
    // set with bits 1 and 4 reads indexes+options.
    static const char* const names[] = {"settings", "indexes", "encoding", "features",
                                        "options",  "validation", "masters", "axes"};
    QStringList parts;
    for (int i = 0; i < 8; ++i)
        if (s.Contains(static_cast<TFontChangeState>(i))) parts << QLatin1String(names[i]);
    return parts.join(QLatin1Char('+'));
}

// Writes every notification into a shared log, prefixed with its own tag.
class TRecordingListener : public IFontContainerEventListener {
public:
    // The log is held by reference, so several listeners can write into one list and their calls
    // show up interleaved. It must outlive the listener.
    TRecordingListener(QStringList& aLog, const QString& aTag) : fLog(aLog), fTag(aTag) {}

    void BeginDispatch(TFontContainerEventManager&) override { Log(QStringLiteral("begin")); }
    void EndDispatch(TFontContainerEventManager&) override { Log(QStringLiteral("end")); }
    void FontChanged(TFontContainerEventManager&, TFontChangeStates s) override {
        Log(QStringLiteral("font ") + ChangeText(s));
        // Raised after the entry is logged, so the log still shows that the call arrived.
        if (fRaiseOnFontChanged) throw Exception(QStringLiteral("listener failed"));
    }
    void GlyphsInserted(TFontContainerEventManager&, const TGlyphListEx& g) override {
        Log(QStringLiteral("inserted ") + Names(g));
    }
    void GlyphsChanged(TFontContainerEventManager&, const TGlyphListEx& g) override {
        Log(QStringLiteral("changed ") + Names(g));
    }
    void GlyphsDeleted(TFontContainerEventManager&, const TGlyphListEx& g) override {
        Log(QStringLiteral("deleted ") + Names(g));
    }
    void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphListEx& g) override {
        Log(QStringLiteral("properties ") + Names(g));
    }
    void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphListEx& g) override {
        Log(QStringLiteral("selection ") + Names(g));
    }
    void GlyphSyncSelection(TFontContainerEventManager&) override { Log(QStringLiteral("sync")); }

    bool fRaiseOnFontChanged = false;

private:
    // Without a tag the text stands alone; with tag B it becomes B:begin.
    void Log(const QString& aText) { fLog << (fTag.isEmpty() ? aText : fTag + QLatin1Char(':') + aText); }

    QStringList& fLog;
    QString fTag;
};

// A font with a default master and the glyphs A, B, C, D, E, named and settled.
class FontUpdates : public ::testing::Test {
protected:
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        for (const char* name : {"A", "B", "C", "D", "E"}) font.AddGlyph()->SetName(QLatin1String(name));
        font.EndUpdate(false);
    }
    void TearDown() override {
        // The fixture's own references keep the listeners alive during this loop, so the raw
        // pointers passed to the font are valid.
        for (const auto& l : listeners) font.RemoveListener(l.get());
    }
    std::shared_ptr<TRecordingListener> Listen(const QString& aTag = QString()) {
        listeners.push_back(std::make_shared<TRecordingListener>(log, aTag));
        // The font gets a shared reference and the fixture keeps another, which lets a test go on
        // using the listener after it is removed.
        font.AddListener(listeners.back());
        return listeners.back();
    }
    QString GlyphOrder() const {
        QStringList names;
        for (TGlyphContainer* g : font) names << g->Name() + QString::number(g->GlyphIndex());
        return names.join(QLatin1Char(','));
    }
    // Gives null when no glyph has the name or when the found container is of another type. Tests
    // use it directly, so the name has to exist at the time of the call.
    TGlyphContainer* Glyph(const char* aName) { return dynamic_cast<TGlyphContainer*>(font.GlyphByName(QLatin1String(aName))); }

    TFontContainer font;
    QStringList log;
    std::vector<std::shared_ptr<TRecordingListener>> listeners;
};

TEST_F(FontUpdates, SetUpLeavesASettledFont)
{
    EXPECT_EQ(GlyphOrder(), "A0,B1,C2,D3,E4");
    EXPECT_FALSE(font.IsUpdating());
    // The list of deleted glyphs is gone again once a close is over.
    EXPECT_EQ(font.DeletedGlyphList(), nullptr);
    for (TGlyphContainer* g : font) EXPECT_TRUE(g->States().Empty());
}

TEST_F(FontUpdates, OneCloseReportsEverythingInOrder)
{
    Listen();
    font.BeginUpdate();
    Glyph("B")->MarkForDeletion();                       // deleted
    font.FontSettingsChanged();                           // font changed
    // F is new and has a changed name as well, but is expected just once in the log, as inserted.
    font.AddGlyph()->SetName(QStringLiteral("F"));        // inserted, its name changed too
    Glyph("C")->Layers().Changed();                       // outline changed
    Glyph("D")->SetName(QStringLiteral("D2"));            // properties
    Glyph("E")->AnchorSelectionChanged(nullptr);          // outline selection
    font.ForceSyncSelection();
    font.EndUpdate(true);

    // One close sends one begin and end pair. In between come deletions, font marks, insertions,
    // outline changes, properties, selection and the sync request, each as a single call with its
    // glyphs.
    EXPECT_EQ(log, QStringList({"begin", "deleted B", "font settings", "inserted F", "changed C", "properties D2",
                                "selection E", "sync", "end"}));
    // D22 is the glyph renamed to D2, now at index 2 because B has left.
    EXPECT_EQ(GlyphOrder(), "A0,C1,D22,E3,F4");
    EXPECT_FALSE(font.HaveSettingsChanged());
    EXPECT_FALSE(font.HaveGlyphSelectionChanged());
    for (TGlyphContainer* g : font) EXPECT_TRUE(g->States().Empty()) << g->Name().toStdString();
}

TEST_F(FontUpdates, NestedBracketsActOnlyAtTheOutermostClose)
{
    Listen();
    font.BeginUpdate();
    font.BeginUpdate();
    Glyph("A")->MarkForDeletion();
    // The inner close asks for a dispatch but must do nothing: no message, no removal, and A stays
    // pending until the outer close.
    font.EndUpdate(true);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(font.Count(), 5);
    EXPECT_TRUE(font.IsUpdating());
    EXPECT_TRUE(font.Items(0)->States().Contains(gsDeletePending));
    font.EndUpdate(true);
    EXPECT_EQ(log, QStringList({"begin", "deleted A", "end"}));
    EXPECT_EQ(GlyphOrder(), "B0,C1,D2,E3");
    EXPECT_FALSE(font.IsUpdating());
}

TEST_F(FontUpdates, ACloseWithoutChangesSendsOnlyBeginAndEnd)
{
    Listen();
    font.BeginUpdate();
    font.EndUpdate(true);
    // Begin and end are sent even when there is nothing to report between them.
    EXPECT_EQ(log, QStringList({"begin", "end"}));
}

TEST_F(FontUpdates, ACloseWithoutDispatchKeepsTheFontMarks)
{
    Listen();
    font.BeginUpdate();
    Glyph("C")->MarkForDeletion();
    Glyph("A")->SetName(QStringLiteral("A2"));
    font.FontOptionsChanged();
    // Without a dispatch the glyph states are still reset, while marks on the font itself survive.
    // The next dispatching close therefore reports the options, but not the deletion of C or the
    // new name of A.
    font.EndUpdate(false);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(GlyphOrder(), "A20,B1,D2,E3");  // removed and renumbered anyway
    for (TGlyphContainer* g : font) EXPECT_TRUE(g->States().Empty());
    EXPECT_TRUE(font.HaveOptionsChanged());

    font.BeginUpdate();
    font.EndUpdate(true);
    EXPECT_EQ(log, QStringList({"begin", "font options", "end"}));
    EXPECT_FALSE(font.HaveOptionsChanged());
}

TEST_F(FontUpdates, ListenersAreCalledLastRegisteredFirst)
{
    Listen(QStringLiteral("A"));
    Listen(QStringLiteral("B"));
    font.BeginUpdate();
    font.FontSettingsChanged();
    font.EndUpdate(true);
    // Each event goes to both listeners before the next event starts, and the reverse order of
    // registration holds for begin, change and end alike.
    EXPECT_EQ(log, QStringList({"B:begin", "A:begin", "B:font settings", "A:font settings", "B:end", "A:end"}));
}

TEST_F(FontUpdates, AListenerRegisteredTwiceHearsTwiceUntilRemovedOnce)
{
    auto l = Listen();
    // Registration does not check for duplicates: the same object takes two places and gets every
    // event twice.
    font.AddListener(l);
    EXPECT_EQ(font.Events().ListenerCount(), 2);
    font.BeginUpdate();
    font.FontSettingsChanged();
    font.EndUpdate(true);
    EXPECT_EQ(log, QStringList({"begin", "begin", "font settings", "font settings", "end", "end"}));
    // Removes one of the two places, and TearDown removes the other.
    font.RemoveListener(l.get());
    EXPECT_EQ(font.Events().ListenerCount(), 1);
    log.clear();
    font.BeginUpdate();
    font.FontSettingsChanged();
    font.EndUpdate(true);
    EXPECT_EQ(log, QStringList({"begin", "font settings", "end"}));
}

TEST_F(FontUpdates, MastersAndAxesMarksReportSettingsToo)
{
    Listen();
    font.BeginUpdate();
    font.MastersChanged();
    font.EndUpdate(true);
    font.BeginUpdate();
    font.AxesChanged();
    font.EndUpdate(true);
    font.BeginUpdate();
    font.OpenTypeFeaturesChanged();
    font.EndUpdate(true);
    // Masters and axes each bring the settings mark along. A change of the features brings both
    // settings and axes, so a listener that looks only at settings hears of all three.
    EXPECT_EQ(log, QStringList({"begin", "font settings+masters", "end", "begin", "font settings+axes", "end", "begin",
                                "font settings+features+axes", "end"}));
}

TEST_F(FontUpdates, ANewGlyphWithChangedPropertiesIsReportedOnlyAsInserted)
{
    Listen();
    font.BeginUpdate();
    TGlyphContainer* g = font.AddGlyph();
    g->SetName(QStringLiteral("F"));
    g->Layers().Changed();
    g->AnchorSelectionChanged(nullptr);
    font.EndUpdate(true);
    // Being inserted covers the changed outline and the new name, so neither is reported apart.
    // The outline selection is not covered and gets its own call.
    EXPECT_EQ(log, QStringList({"begin", "inserted F", "selection F", "end"}));
}

TEST_F(FontUpdates, AnAnchorChangeReportsTheGlyphChanged)
{
    Listen();
    font.BeginUpdate();
    Glyph("B")->AnchorsChanged();
    Glyph("C")->TagPropertyChanged();
    font.EndUpdate(true);
    // An anchor counts as part of the outline and gives a changed event; a tag is only a property.
    EXPECT_EQ(log, QStringList({"begin", "changed B", "properties C", "end"}));
}

TEST_F(FontUpdates, ARaisingListenerLeavesTheDocumentClosed)
{
    auto l = Listen();
    l->fRaiseOnFontChanged = true;
    font.BeginUpdate();
    Glyph("B")->MarkForDeletion();
    Glyph("A")->SetName(QStringLiteral("A2"));
    font.FontSettingsChanged();
    // The exception reaches the caller, but only after the close has cleaned up. It cuts the
    // dispatch short, so the new name of A is missing from the log, while the end call still
    // comes.
    EXPECT_THROW(font.EndUpdate(true), Exception);
    // The dispatch ended (EndDispatch came), the bracket is over and the states reset.
    EXPECT_EQ(log, QStringList({"begin", "deleted B", "font settings", "end"}));
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(font.UpdateCount(), 0u);
    EXPECT_EQ(font.Events().UpdateCount(), 0);
    EXPECT_EQ(font.DeletedGlyphList(), nullptr);
    // B is really removed and the rest renumbered, although the dispatch failed.
    EXPECT_EQ(GlyphOrder(), "A20,C1,D2,E3");
    for (TGlyphContainer* g : font) EXPECT_TRUE(g->States().Empty());

    // The next bracket works as usual; the mark the failed dispatch could not report
    // is reported then.
    l->fRaiseOnFontChanged = false;
    log.clear();
    font.BeginUpdate();
    Glyph("C")->MarkForDeletion();
    font.EndUpdate(true);
    // Only the font mark is carried over. The renaming of A is not made up for, because its glyph
    // state was reset by the failed close.
    EXPECT_EQ(log, QStringList({"begin", "deleted C", "font settings", "end"}));
}

TEST_F(FontUpdates, AnUnmatchedEndUpdateChangesNothing)
{
    Listen();
    font.EndUpdate(true);
    EXPECT_TRUE(log.isEmpty());
    // The count is unsigned, so an unmatched close must leave it at zero and not wrap around. The
    // bracket opened next then counts from 1 as usual.
    EXPECT_EQ(font.UpdateCount(), 0u);
    font.BeginUpdate();
    EXPECT_EQ(font.UpdateCount(), 1u);
    font.EndUpdate(true);
    EXPECT_EQ(font.UpdateCount(), 0u);
}

TEST_F(FontUpdates, GlyphIndexesChangedOutsideABracketDispatchesAtOnce)
{
    Listen();
    // With no bracket open the change is reported by the call itself, as a complete begin and end
    // pair.
    font.GlyphIndexesChanged();
    EXPECT_EQ(log, QStringList({"begin", "font indexes", "end"}));
    log.clear();
    font.BeginUpdate();
    font.MoveGlyph(0, 4);  // inside: only marked
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(font.DirtyGlyphIndexes());
    font.EndUpdate(true);
    EXPECT_EQ(log, QStringList({"begin", "font indexes", "end"}));
    // Moving glyph 0 to position 4 puts A last and shifts the other four down by one, and the
    // close renumbers them.
    EXPECT_EQ(GlyphOrder(), "B0,C1,D2,E3,A4");
}

TEST_F(FontUpdates, ListenerRemovingItselfDuringACallStaysValid)
{
    class TSelfRemoving : public TRecordingListener {
    public:
        TSelfRemoving(QStringList& aLog, TFontContainer& aFont) : TRecordingListener(aLog, "S"), fFont(aFont) {}
        void FontChanged(TFontContainerEventManager& s, TFontChangeStates c) override {
            TRecordingListener::FontChanged(s, c);
            // After the reset below the manager holds the last reference, so this call gives it up
            // while the method is still running. The object has to live until the call returns.
            fFont.RemoveListener(this);
        }
        TFontContainer& fFont;
    };
    Listen(QStringLiteral("A"));
    // Created outside Listen, which would keep a second reference in the fixture and so hide
    // whether the manager keeps the object alive.
    auto self = std::make_shared<TSelfRemoving>(log, font);
    font.AddListener(self);
    std::weak_ptr<TSelfRemoving> weak = self;
    self.reset();  // the manager holds the only reference
    font.BeginUpdate();
    font.FontSettingsChanged();
    font.EndUpdate(true);
    EXPECT_TRUE(weak.expired());
    // S is registered last and so called first. It gets no end call after removing itself, and A,
    // next in turn, must not be skipped by the change to the list.
    EXPECT_EQ(log, QStringList({"S:begin", "A:begin", "S:font settings", "A:font settings", "A:end"}));
}

TEST(FontChangeStates, OneByteBitNForTheNthValue)
{
    EXPECT_EQ(TFontChangeStates({fsSettings}).Raw(), 0x01);
    EXPECT_EQ(TFontChangeStates({fsAxes}).Raw(), 0x80);
    // Indexes is bit 1 and options bit 4, so 0x02 and 0x10 give 0x12.
    EXPECT_EQ(TFontChangeStates({fsIndexes, fsOptions}).Raw(), 0x12);
    // Eight values fill the byte, with axes on the highest bit. A ninth would not fit and would
    // break this size.
    EXPECT_EQ(sizeof(TFontChangeStates), 1u);
}

} // namespace
