// The naming commands of the font document.
#include <gtest/gtest.h>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "font/font_document_names.h"
#include "font_test_data.h"
#include "fontdata/stream_helper.h"

using namespace vellumite;

namespace {

// Each test starts from a cleared font with its default instance forced into being. SetUp opens an
// update that TearDown closes, so every edit a test makes falls inside that one pair.
class FontDocumentNames : public ::testing::Test {
protected:
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
    }
    void TearDown() override { font.EndUpdate(false); }

    // The pointer is not checked; this relies on ForceDefaultInstance having run in SetUp.
    TVarInstance& D() const { return *font.GetDefaultVarInstance(); }

    TFontContainer font;
};

} // namespace

TEST_F(FontDocumentNames, ListsOfTheDefaultInstance) {
    const TFontNameLists names = FontNameLists(font);
    // Addresses are compared, not texts: the lists must refer to the document's own objects, not
    // to equal copies.
    EXPECT_EQ(&names.DefaultInstance(), &D());
    EXPECT_EQ(names.GetSingleNameListByNameID(17), &D().StyleName());
    EXPECT_EQ(names.GetSingleNameListByNameID(16), &font.GlobalMetrics().FontName());
}

TEST_F(FontDocumentNames, DisplayNameOfStaticAndVariableFonts) {
    EXPECT_EQ(FontDisplayName(font), "Font");
    font.GlobalMetrics().FontName().SetDefaultName("Scribble");
    D().StyleName().SetDefaultName("Bold");
    EXPECT_EQ(FontDisplayName(font), "Scribble Bold");
    // "Regular" is left out of the display name, whereas "Bold" above was appended after the
    // family.
    D().StyleName().SetDefaultName("Regular");
    EXPECT_EQ(FontDisplayName(font), "Scribble");
}

TEST_F(FontDocumentNames, FixFontNamesNamesTheDefaultMaster) {
    D().NameFontFamily().SetDefaultName("Scribble");
    D().NameFontSubfamily().SetDefaultName("Light");
    // The family moves to the global font name and its old list ends up empty. The subfamily
    // becomes the style name, which the default master takes as its own name too.
    FixFontNames(font);
    EXPECT_EQ(font.GlobalMetrics().FontName().DefaultName(), "Scribble");
    EXPECT_EQ(D().NameFontFamily().Count(), 0);
    EXPECT_EQ(D().StyleName().DefaultName(), "Light");
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->Name(), "Light");
}

TEST_F(FontDocumentNames, LegacyNamingBlockIsTidied) {
    // Version 2 of the block: full name, style-map family, copyright, style-map
    // subfamily, family, style and sixteen more texts.
    TMemoryStream stream;
    TStreamHelper h(stream);
    h.WriteInteger(2);
    const QStringList texts = {"Scribble Bold", "Scribble", "(c) me", "Bold", "", ""};
    for (const QString& t : texts) h.WriteString(t);
    for (int i = 0; i < 16; ++i) h.WriteString(QString());
    // Writing left the position at the end, so the stream is rewound before loading.
    stream.SetPosition(0);
    // Family and style are empty in this block, so "Scribble" and "Bold" have to come from the two
    // style-map texts.
    LoadFontNamesFromStream(font, stream);
    EXPECT_EQ(font.GlobalMetrics().FontName().DefaultName(), "Scribble");
    EXPECT_EQ(font.GlobalMetrics().NameCopyright().DefaultName(), "(c) me");
    EXPECT_EQ(D().StyleName().DefaultName(), "Bold");
    EXPECT_EQ(D().NameFontSubfamily().Count(), 0);
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->Name(), "Bold");
}

TEST_F(FontDocumentNames, NameOfAMaster) {
    TFontMaster* master = font.FontMasters()->DefaultMaster();
    master->SetName("Regular");
    EXPECT_EQ(GetLayerName(font, *master), "Regular");
}

namespace {

// A location in the design space that is not a master.
class TLocation : public TBaseLayer {
public:
    explicit TLocation(double aValue) { fTuple.Add(aValue); }
    const TVarTuple& GetTuple() const override { return fTuple; }
    TLayerType GetLayerType() const override { return ltInterpolated; }

private:
    TVarTuple fTuple;
};

} // namespace

TEST_F(FontDocumentNames, NameOfALocation) {
    // The weight axis runs from 400 to 900 with its default at 400, so a normalized 0.5 stands for
    // 400 + 0.5 x 500 = 650.
    TVariationAxis* axis = font.VariationAxes().AddVariationAxis(-1);
    axis->InitByTag(QStringLiteral("wght"));
    axis->minValue = 400;
    axis->defaultValue = 400;
    axis->maxValue = 900;
    font.FontMasters()->AddMaster(TVarTuple{1})->SetName("Heavy");
    TVarInstance* medium = font.VarInstances().AddInstance();
    // Instance coordinates are in axis units, while the tuples of masters and locations are
    // normalized.
    medium->Coordinates().Add(650);
    medium->StyleName().SetDefaultName("Medium");
    EXPECT_EQ(GetLayerName(font, TLocation(0.5)), "Medium");
    EXPECT_EQ(GetLayerName(font, TLocation(1.0)), "Heavy");
    // No master or instance sits at 0.2, so the name is built from the axis: 400 + 0.2 x 500 =
    // 500.
    const QString elsewhere = GetLayerName(font, TLocation(0.2));
    EXPECT_EQ(elsewhere, font.VariationAxes().DisplayName(TVarTuple{0.2}));
    EXPECT_TRUE(elsewhere.contains("wght")) << elsewhere.toStdString();
    EXPECT_TRUE(elsewhere.contains("500")) << elsewhere.toStdString();
}
