// Add Kerning and Remove Kerning on a generated font: one lookup "latn_kern" attached
// to 'kern' of 'latn' however often the command runs, the old one kept when the run is
// cancelled, the whole layout model emptied by Remove Kerning, and a symbol font
// refused. The kerning that hb-shape applies to a generated font's pages is the
// generator test's part.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "layout/feature_array.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "message_box_answers.h"
#include "options_test_support.h"
#include "support/character_data.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

// Letters of boxes: a slanted pair of bars for A, V and W, a T, round-ish o and a.
std::unique_ptr<TFontContainer> LetterFont(bool aSymbol = false) {
    return BoxLetterFont(
        {
            {u'A', {{0, 0, 100, 150}, {100, 150, 200, 400}, {200, 400, 300, 700}, {300, 150, 400, 400}, {400, 0, 500, 150}}},
            {u'V', {{200, 0, 300, 150}, {100, 150, 200, 400}, {0, 400, 100, 700}, {300, 150, 400, 400}, {400, 400, 500, 700}}},
            {u'W', {{0, 400, 90, 700}, {90, 0, 180, 400}, {180, 300, 270, 500}, {270, 0, 360, 400}, {360, 400, 450, 700}}},
            {u'T', {{0, 620, 500, 700}, {210, 0, 290, 620}}},
            {u'o', {{0, 0, 80, 500}, {80, 0, 340, 70}, {80, 430, 340, 500}, {340, 0, 420, 500}}},
            {u'a', {{0, 0, 80, 250}, {80, 0, 340, 70}, {80, 430, 340, 500}, {340, 0, 420, 500}}},
            {u'H', {{0, 0, 90, 700}, {90, 320, 410, 400}, {410, 0, 500, 700}}},
        },
        40, aSymbol);
}

// "script/feature: lookup" for every path to a lookup, and the lookup names in order.
QStringList Paths(TFontContainer& aFont) {
    QStringList paths;
    TOpenTypeFeatureArray entries(&FeatureSetOf(aFont));
    for (const auto& e : entries.Entries())
        paths << e.Script()->Tag().ToString() + "/" + e.Feature()->Tag().ToString() + ": " + e.Lookup()->Name();
    paths.removeDuplicates();
    return paths;
}

QStringList LookupNames(TFontContainer& aFont) {
    QStringList names;
    TFeatureSetLookupList& lookups = FeatureSetOf(aFont).Lookups();
    for (int32_t i = 0; i < lookups.Count(); ++i) names << lookups.Items(i)->Name();
    return names;
}

class KerningCommandsTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
    vellumite::testing::TCharacterDataScope Data;
};

} // namespace

TEST_F(KerningCommandsTest, AddTwiceCancelAndRemove) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(LetterFont(), "Letters Regular", true);
    window.ShowStepFont();
    window.UpdateGUI();
    TFontContainer& font = *window.Road().Font();
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontRemoveKern")->isEnabled());

    // The kerning lookup is the only one, attached to 'kern' of 'latn', also the
    // second time.
    window.Road().KernSettings().TrimValue = 1;
    for (int run = 0; run < 2; ++run) {
        Child<QPushButton>(window, "btnFontAutoKern")->click();
        EXPECT_EQ(LookupNames(font), QStringList{"latn_kern"}) << "run " << run;
        EXPECT_EQ(Paths(font), QStringList{"latn/kern: latn_kern"}) << "run " << run;
    }
    TAbstractFeatureSetLookup* kept = FeatureSetOf(font).Lookups().Items(0);
    EXPECT_GT(kept->GetItemCount(), 0);
    EXPECT_TRUE(Child<QPushButton>(window, "btnFontRemoveKern")->isEnabled());
    QApplication::processEvents();
    SaveArtefact(window, "kerning_added");

    // Cancelled at once: the lookup of the run before stays.
    WhenShown<TProgressDialog>([](TProgressDialog& aDialog) {
        if (!aDialog.windowTitle().startsWith("Generating Kerning")) return false;
        SaveArtefact(aDialog, "kerning_progress");
        aDialog.Button->click();
        return true;
    });
    Child<QPushButton>(window, "btnFontAutoKern")->click();
    EXPECT_EQ(LookupNames(font), QStringList{"latn_kern"});
    EXPECT_EQ(FeatureSetOf(font).Lookups().Items(0), kept);
    EXPECT_FALSE(font.IsUpdating());

    // Remove Kerning empties the model, classes and all.
    Child<QPushButton>(window, "btnFontRemoveKern")->click();
    EXPECT_TRUE(FeatureSetOf(font).IsEmpty());
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontRemoveKern")->isEnabled());

    // A symbol font is refused.
    window.SetFontContainer(LetterFont(true), "Symbols Regular", true);
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Ok);
    Child<QPushButton>(window, "btnFontAutoKern")->click();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], "This feature works with Unicode fonts only.");
    EXPECT_TRUE(FeatureSetOf(*window.Road().Font()).IsEmpty());
    window.SetFontContainer(nullptr, QString(), false);
    window.close();
}
