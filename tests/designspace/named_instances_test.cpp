#include <gtest/gtest.h>

#include "designspace/named_instances.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_name.h"
#include "axis_fixture.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

struct InstanceFont {
    TVariationAxes axes;
    TVarInstances instances{&axes};
    InstanceFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        testaxes::AddAxis(axes, "wdth", 50, 100, 200);
    }
    TVarInstance* Add(float w, float d, const QString& style, int32_t weightClass = 400, int32_t widthClass = 5)
    {
        TVarInstance* i = instances.AddInstance();
        i->fCoordinates.Add(w);
        i->fCoordinates.Add(d);
        i->fStyleName->SetDefaultName(style);
        i->fWeightClass = weightClass;
        i->fWidthClass = widthClass;
        i->fInclude = true;
        return i;
    }
};

TEST(VarInstance, ANewInstanceHasTheDefaultsOfTheRecord)
{
    TVarInstance i;
    EXPECT_EQ(i.WeightClass(), 400);
    EXPECT_EQ(i.WidthClass(), 5);
    EXPECT_EQ(i.SubfamilyNameID, -1);
    EXPECT_EQ(i.PostScriptNameID, -1);
    EXPECT_FALSE(i.Include());
    InstanceFont f;
    EXPECT_EQ(f.instances.Dummy().WeightClass(), 400);
    EXPECT_EQ(f.instances.Dummy().WidthClass(), 5);
}

TEST(VarInstances, SectionRoundTripsEveryField)
{
    InstanceFont f;
    TVarInstance* bold = f.Add(700, 100, "Bold", 700);
    bold->flags = 0x1234;
    bold->fNamePostScript->SetDefaultName("Family-Bold");
    bold->fNameTypographicFamily->SetDefaultName("Typo");
    bold->fNameTypographicSubfamily->ForceName(1031, "Fett");
    bold->fNameWWSSubfamily->SetDefaultName("WWS");
    bold->fPanose.Weight = 8;
    bold->fPanose.XHeight = 3;
    bold->fFamilyClass = 0x0802;
    TVarInstance* light = f.Add(200, 50, "Light", 200, 1);
    light->fInclude = false;
    TMemoryStream out;
    f.instances.SaveToProjectStream(out);
    out.SetPosition(0);
    TVarInstances back(&f.axes);
    back.AddInstance();
    back.LoadFromProjectStream(out);
    EXPECT_EQ(out.Position(), out.Size());
    ASSERT_EQ(back.Count(), 2);
    const TVarInstance* b = back[0];
    EXPECT_EQ(b->flags, 0x1234);
    EXPECT_EQ(Values(b->fCoordinates), Values(TVarCoordinates{700, 100}));
    EXPECT_EQ(b->fNamePostScript->DefaultName(), "Family-Bold");
    EXPECT_EQ(b->fNameTypographicFamily->DefaultName(), "Typo");
    EXPECT_EQ(b->fNameTypographicSubfamily->NameByLanguage(1031), "Fett");
    EXPECT_EQ(b->fNameWWSSubfamily->DefaultName(), "WWS");
    EXPECT_EQ(b->fWeightClass, 700);
    EXPECT_EQ(b->fPanose, bold->fPanose);
    EXPECT_EQ(b->fFamilyClass, 0x0802);
    EXPECT_TRUE(b->fInclude);
    EXPECT_FALSE(back[1]->fInclude);
    EXPECT_EQ(back[1]->fWidthClass, 1);
    EXPECT_EQ(back[1]->ItemIndex(), 1);
    TMemoryStream again;
    back.SaveToProjectStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // The record's layout up to the include byte.
    const QByteArray head = LE32(4) + LE32(2) + BE16(0x1234) + LE32(2) + LESingle(700) + LESingle(100) + LE32(1) +
                            LE32(1033) + Str("Bold") + LE32(1) + LE32(1033) + Str("Family-Bold") + Byte(1);
    EXPECT_TRUE(out.Bytes().startsWith(head));
}

QByteArray NineEmptyLists()
{
    QByteArray b;
    for (int i = 0; i < 9; ++i)
        b += LE32(0);
    return b;
}

TEST(VarInstances, VersionThreeHasNoIncludeFlagOrTypographicNames)
{
    QByteArray b = LE32(3) + LE32(1) + BE16(0) + LE32(2) + LESingle(300) + LESingle(100) + LE32(1) + LE32(1033) +
                   Str("Light") + LE32(0) + LE32(1) + LE32(1033) + Str("Fam") + NineEmptyLists().mid(4) +
                   LE32(300) + LE32(5) + QByteArray(10, '\2') + LE32(0x0101);
    TMemoryStream s(b);
    InstanceFont f;
    f.instances.LoadFromProjectStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(f.instances.Count(), 1);
    const TVarInstance* i = f.instances[0];
    EXPECT_FALSE(i->fInclude);
    EXPECT_EQ(i->fNameTypographicFamily->Count(), 0);
    EXPECT_EQ(i->fNameFontFamily->DefaultName(), "Fam");
    EXPECT_EQ(i->fWeightClass, 300);
    EXPECT_EQ(i->fPanose.Weight, 2);
    EXPECT_EQ(i->fFamilyClass, 0x0101);
    TMemoryStream out;
    f.instances.SaveToProjectStream(out);
    EXPECT_EQ(out.Bytes().left(4), LE32(4));
}

TEST(VarInstances, OlderAndNewerVersions)
{
    // Version 1: names in the older form (an ignored int32 after each language),
    // nothing after the PostScript name.
    QByteArray v1 = LE32(1) + LE32(1) + BE16(7) + LE32(2) + LESingle(1) + LESingle(2) + LE32(1) + LE32(1033) +
                    LE32(99) + Str("Old") + LE32(0) + "tail";
    TMemoryStream s1(v1);
    InstanceFont f;
    f.instances.LoadFromProjectStream(s1);
    EXPECT_EQ(s1.Position(), s1.Size() - 4);
    EXPECT_EQ(f.instances[0]->fStyleName->DefaultName(), "Old");
    EXPECT_EQ(f.instances[0]->flags, 7);
    // A record of a later version is read as version 4.
    InstanceFont g;
    g.Add(400, 100, "Regular");
    TMemoryStream out;
    g.instances.SaveToProjectStream(out);
    QByteArray v9 = out.Bytes();
    v9.replace(0, 4, LE32(9));
    TMemoryStream s9(v9);
    f.instances.LoadFromProjectStream(s9);
    EXPECT_EQ(s9.Position(), s9.Size());
    EXPECT_EQ(f.instances.Count(), 1);
    EXPECT_EQ(f.instances[0]->fStyleName->DefaultName(), "Regular");
}

// One record of each version: what it holds is read, the rest keeps the defaults,
// and writing it back gives a version-4 section that reads back the same.
TEST(VarInstances, EveryVersionLoadsAndRoundTripsAsVersionFour)
{
    auto names = [](int version, const QString& text) {
        return LE32(1) + LE32(1033) + (version < 2 ? LE32(0) : QByteArray()) + Str(text);
    };
    for (int version = 1; version <= 4; ++version) {
        QByteArray b = LE32(version) + LE32(1) + BE16(3) + LE32(2) + LESingle(250) + LESingle(75) +
                       names(version, "Light") + names(version, "Fam-Light");
        if (version >= 4)
            b += Byte(1) + names(version, "Typo") + LE32(0);
        if (version >= 3)
            b += names(version, "Family") + NineEmptyLists().mid(4) + LE32(300) + LE32(3) + QByteArray(10, '') +
                 LE32(0x0203);
        TMemoryStream s(b);
        InstanceFont f;
        f.instances.LoadFromProjectStream(s);
        EXPECT_EQ(s.Position(), s.Size()) << version;
        ASSERT_EQ(f.instances.Count(), 1);
        const TVarInstance* i = f.instances[0];
        EXPECT_EQ(i->flags, 3);
        EXPECT_EQ(i->fNamePostScript->DefaultName(), "Fam-Light") << version;
        EXPECT_EQ(i->fInclude, version >= 4) << version;
        EXPECT_EQ(i->fNameTypographicFamily->DefaultName(), version >= 4 ? "Typo" : "") << version;
        EXPECT_EQ(i->fNameFontFamily->DefaultName(), version >= 3 ? "Family" : "") << version;
        EXPECT_EQ(i->fWeightClass, version >= 3 ? 300 : 400) << version;
        EXPECT_EQ(i->fFamilyClass, version >= 3 ? 0x0203 : 0) << version;
        TMemoryStream out;
        f.instances.SaveToProjectStream(out);
        EXPECT_EQ(out.Bytes().left(4), LE32(4));
        out.SetPosition(0);
        InstanceFont g;
        g.instances.LoadFromProjectStream(out);
        TMemoryStream again;
        g.instances.SaveToProjectStream(again);
        EXPECT_EQ(again.Bytes(), out.Bytes()) << version;
    }
}

TEST(VarInstances, DamagedSectionsAreRefused)
{
    const QByteArray cases[] = {
        LE32(4) + LE32(0x40000000) + QByteArray(14, '\0'),
        LE32(4) + LE32(1) + BE16(0) + LE32(0x30000000) + QByteArray(12, '\0'),
        LE32(4) + LE32(1) + BE16(0) + LE32(0) + LE32(0) + LE32(0) + Byte(1) + LE32(0) + LE32(0) + NineEmptyLists() +
            LE32(400) + LE32(5) + QByteArray(5, '\0'),
        LE32(4) + LE32(1) + QByteArray(1, '\0'),
    };
    for (const QByteArray& b : cases) {
        TMemoryStream s(b);
        InstanceFont f;
        EXPECT_THROW(f.instances.LoadFromProjectStream(s), EReadError) << b.toHex().constData();
    }
}

TEST(VarInstances, FindForceAndOrder)
{
    InstanceFont f;
    f.Add(700, 100, "Bold");
    f.Add(400, 100, "Regular");
    f.Add(400, 50, "Condensed");
    EXPECT_EQ(f.instances.FindByCoordinates(TVarCoordinates{400.00009f, 100}), 1);
    EXPECT_EQ(f.instances.FindByCoordinates(TVarCoordinates{400, 100, 0}), -1);
    TVarInstance* found = nullptr;
    EXPECT_FALSE(f.instances.FindByCoordinates(TVarCoordinates{401, 100}, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(f.instances.ForceInstance(TVarCoordinates{700, 100}), f.instances[0]);
    TVarInstance* added = f.instances.ForceInstance(TVarCoordinates{900, 200});
    EXPECT_EQ(f.instances.Count(), 4);
    EXPECT_EQ(Values(added->fCoordinates), Values(TVarCoordinates{900, 200}));
    EXPECT_EQ(f.instances.FindBySubfamilyName("Regular"), f.instances[1]);
    EXPECT_EQ(f.instances.FindBySubfamilyName("regular"), nullptr);
    f.instances.SetFirst(TVarCoordinates{400, 50});
    EXPECT_EQ(f.instances[0]->fStyleName->DefaultName(), "Condensed");
    EXPECT_EQ(f.instances[1]->fStyleName->DefaultName(), "Bold");
    f.instances.SortByTags();
    const char* order[] = {"Condensed", "Regular", "Bold", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.instances[i]->fStyleName->DefaultName(), order[i]) << i;
}

TEST(VarInstances, AxisEditsAndUndo)
{
    InstanceFont f;
    f.Add(700, 150, "Bold");
    f.instances.AddVariationAxis(1);
    EXPECT_EQ(Values(f.instances[0]->fCoordinates), Values(TVarCoordinates{700, 0, 150}));
    f.instances.MoveVariationAxis(2, 0);
    EXPECT_EQ(Values(f.instances[0]->fCoordinates), Values(TVarCoordinates{150, 700, 0}));
    f.instances.DeleteVariationAxis(2);
    TMemoryStream undo;
    f.instances.SaveToUndoStreamAxis(undo);
    EXPECT_EQ(undo.Bytes(), LE32(2) + LESingle(150) + LESingle(700));
    f.instances[0]->fCoordinates.Clear();
    undo.SetPosition(0);
    f.instances.LoadFromUndoStreamAxis(undo);
    EXPECT_EQ(Values(f.instances[0]->fCoordinates), Values(TVarCoordinates{150, 700}));
}

TEST(VarInstances, ForceAxisMappingsKeepsOnlyNonLinearMaps)
{
    InstanceFont f;
    f.Add(100, 100, "Thin", 100);
    f.Add(400, 100, "Regular", 400);
    f.Add(900, 100, "Black", 900);
    f.instances.ForceAxisMappings();
    EXPECT_EQ(f.axes[0]->AxisValueMaps.Count(), 0);
    EXPECT_EQ(f.axes[1]->AxisValueMaps.Count(), 0);
    InstanceFont g;
    g.Add(20, 50, "Thin", 100, 1);
    g.Add(80, 100, "Regular", 400, 5);
    g.Add(200, 200, "Black", 900, 9);
    g.instances[1]->fInclude = false;
    g.instances.ForceAxisMappings();
    EXPECT_EQ(g.axes[0]->MappingsString(), "100 20, 400 80, 900 200");
    // Width classes 1, 5 and 9 are 50, 100 and 200 percent: the same values, linear.
    EXPECT_EQ(g.axes[1]->AxisValueMaps.Count(), 0);
    // An axis that already has a map keeps it.
    g.instances[0]->fWeightClass = 300;
    g.instances.ForceAxisMappings();
    EXPECT_EQ(g.axes[0]->MappingsString(), "100 20, 400 80, 900 200");
}

TEST(VarInstances, PostScriptNamesAndNaming)
{
    InstanceFont f;
    TVarInstance* a = f.Add(400, 100, "Regular");
    TVarInstance* b = f.Add(700, 100, "Bold");
    a->PostScriptNameID = 6;
    b->PostScriptNameID = 0xFFFF;
    EXPECT_FALSE(f.instances.IncludesPostScriptNames());
    b->PostScriptNameID = 300;
    EXPECT_TRUE(f.instances.IncludesPostScriptNames());
    b->fInclude = false;
    EXPECT_FALSE(f.instances.IncludesPostScriptNames());
    EXPECT_EQ(f.instances.IncludesCount(), 1);
    a->SubfamilyNameID = 260;
    EXPECT_TRUE(f.instances.ProcessNaming(1036, 260, "Normal"));
    EXPECT_EQ(a->fStyleName->NameByLanguage(1036), "Normal");
    EXPECT_FALSE(f.instances.ProcessNaming(1036, 261, "x"));
}

TEST(VarInstances, AddToNameRegistersStyleAndPostScriptNames)
{
    InstanceFont f;
    TVarInstance* a = f.Add(400, 100, "Regular");
    TVarInstance* b = f.Add(700, 100, "Bold");
    b->fNamePostScript->SetDefaultName("Fam-Bold");
    TVarInstance* hidden = f.Add(900, 100, "Black");
    hidden->fInclude = false;
    TTableName table;
    table.AddPlatform(3, 1);
    f.instances.AddToName(*table.NameList);
    EXPECT_GE(a->SubfamilyNameID, 0);
    EXPECT_NE(a->SubfamilyNameID, b->SubfamilyNameID);
    EXPECT_EQ(a->PostScriptNameID, 0xFFFF);
    EXPECT_NE(b->PostScriptNameID, 0xFFFF);
    EXPECT_EQ(hidden->SubfamilyNameID, -1);
}

TEST(VarInstances, SelectionAndCombinedProperties)
{
    InstanceFont f;
    f.Add(400, 100, "Regular")->fFamilyClass = 0x0305;
    f.Add(700, 100, "Bold")->fFamilyClass = 0x0306;
    TIntegerList sel;
    sel.Add(1);
    f.instances.SyncSelection(sel, false);
    EXPECT_EQ(f.instances.SingleSelected(), f.instances[1]);
    sel.Add(0);
    f.instances.SyncSelection(sel, false);
    EXPECT_EQ(f.instances.SingleSelected(), nullptr);
    TCombinedInstanceProperties p = f.instances.CalcCombinedProperties();
    EXPECT_EQ(p.fAxesLocation[0].fCombined, cpMultiple);
    EXPECT_EQ(p.fAxesLocation[1].fValue, 100);
    EXPECT_TRUE(p.fFamilyClass.fMain.HasValue());
    EXPECT_EQ(p.fFamilyClass.fMain.fValue, 3);
    EXPECT_EQ(p.fFamilyClass.fSub.fCombined, cpMultiple);
    EXPECT_EQ(p.fName.fCombined, cpMultiple);
}

TEST(VarInstances, AssignCopiesEveryInstance)
{
    InstanceFont f;
    TVarInstance* a = f.Add(400, 100, "Regular");
    a->fSelection = 0x40;
    a->SubfamilyNameID = 258;
    a->fSelected = true;
    TVarInstances copy(&f.axes);
    copy.Assign(f.instances);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy[0]->fSelection, 0x40);
    EXPECT_EQ(copy[0]->SubfamilyNameID, 258);
    EXPECT_FALSE(copy[0]->fSelected);
    a->fStyleName->SetDefaultName("x");
    EXPECT_EQ(copy[0]->fStyleName->DefaultName(), "Regular");
    copy.DeleteInstance(0);
    EXPECT_EQ(copy.Count(), 0);
}

} // namespace
} // namespace vellumite
