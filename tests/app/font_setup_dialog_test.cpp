/*
 * Drives the font name and style dialog through its widgets and reads back its fields, its result
 * and the settings object. Prepare replaces the installed-font lookup with a recording stub and
 * shows the form; clicks on OK then run the dialog's checks. Message boxes are modal, so their
 * answers are queued before the click that raises them. Stored settings go in through Initialize
 * and come back through Finalize, which the caller must call itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/application_settings.h"
#include "app/font_setup_dialog.h"
#include "app_test_support.h"
#include "message_box_answers.h"

using namespace vellumite;

namespace {

class FontSetupDialogTest : public WidgetTest {
protected:
    // The full names the dialog asked about; "Anna Bold Italic" counts as installed.
    QStringList Asked;
    // Installs the stub before showing, so that no font of the machine can influence a result. The
    // stub writes to this fixture, which outlives the form local to the test body.
    void Prepare(TFontGenerateSetupForm& form) {
        form.IsFontInstalled = [this](const QString& aFullName) {
            Asked.append(aFullName);
            return aFullName == QLatin1String("Anna Bold Italic");
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
};

TEST_F(FontSetupDialogTest, ALongNameIsCutTo31AndTheCheckUsesTheCutName) {
    TFontGenerateSetupForm form(nullptr);
    Prepare(form);
    // SetFontName trims the blanks but keeps all 38 characters; the cut waits for OK. Then 10 + 1
    // + 10 + 1 + 9 = 31 characters remain, ending in 123.
    form.SetFontName(QStringLiteral("  Abcdefghij Klmnopqrst Uvwxyz1234567890  "));
    EXPECT_EQ(form.edFontName->text(), QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz1234567890"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.edFontName->text(), QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz123"));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz123"));
}

TEST_F(FontSetupDialogTest, ANameOfBlanksIsRefusedAndTheDialogStays) {
    TFontGenerateSetupForm form(nullptr);
    Prepare(form);
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Ok);
    answers.Picture(QStringLiteral("font_setup_empty_name"));
    QTest::keyClicks(form.edFontName, QStringLiteral("    "));
    // Typing adds to whatever the field already holds, so setText makes it exactly four blanks.
    form.edFontName->setText(QStringLiteral("    "));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], QStringLiteral("The font name is not specified. Please fill in the font name field "
                                               "and try again."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The check for an empty name comes before the lookup, so the stub is not reached.
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(FontSetupDialogTest, AnInstalledFullNameWarnsWithTheNameAloneYesStaysNoAccepts) {
    TFontGenerateSetupForm form(nullptr);
    Prepare(form);
    form.cbShowAdvanced->setChecked(true);
    form.SetFontName(QStringLiteral("Anna"));
    form.SetFontStyle(fsfsBoldItalic);
    EXPECT_EQ(form.cbFontStyle->currentText(), QStringLiteral("Bold Italic"));
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Yes);
    answers.Picture(QStringLiteral("font_setup_installed_name"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0],
              QStringLiteral("A font with the same font name 'Anna' is already installed. We suggest you fill in a "
                             "unique font name, as it is not possible to install more than one font with the same font "
                             "name. Do you want to fill in another name?"));
    EXPECT_TRUE(form.isVisible());
    answers.Answer(QMessageBox::No);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The lookup gets family plus style, while the message names the family alone. The second
    // click asks again, so the first answer is not remembered.
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("Anna Bold Italic"), QStringLiteral("Anna Bold Italic")}));
    // The same name in another style is free.
    form.SetFontStyle(fsfsBold);
    // Clears the Accepted left by the previous click. The count of two texts below shows that Anna
    // Bold raised no third box.
    form.setResult(0);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(answers.Texts.size(), 2);
    EXPECT_EQ(Asked.last(), QStringLiteral("Anna Bold"));
}

TEST_F(FontSetupDialogTest, SettingsOpenTheAdvancedGroupsAndOnlyFinalizeStoresChoices) {
    TPrivateUserFolders folders;
    TAppSettings settings;
    {
        TFontGenerateSetupForm small(nullptr);
        // This form skips Initialize, so it shows the defaults and gives the closed height against
        // which the advanced form is measured.
        Prepare(small);
        EXPECT_FALSE(small.gbAdvFontSettings->isVisible());
        EXPECT_FALSE(small.gbConversionSettings->isVisible());
        EXPECT_EQ(small.FontStyle(), fsfsRegular);
        EXPECT_EQ(small.edFontName->text(), QStringLiteral("<your name>"));
        SaveArtefact(small, QStringLiteral("font_setup_dialog"));
        const int smallHeight = small.height();

        // Threshold, filter and style are stored as item indexes, not values: 0 reads back as -1,
        // 3 as stExtreme and 2 as fsfsBold.
        settings.FontGenerateAdvanced = true;
        settings.FontGenerateThreshold = 0;
        settings.FontGenerateFilter = 3;
        settings.FontGenerateStyle = 2;
        TFontGenerateSetupForm form(nullptr);
        form.SetFontName(QStringLiteral("My Font"));
        form.Initialize(&settings);
        Prepare(form);
        EXPECT_TRUE(form.gbAdvFontSettings->isVisible());
        EXPECT_TRUE(form.gbConversionSettings->isVisible());
        EXPECT_GT(form.height(), smallHeight + form.gbConversionSettings->height());
        SaveArtefact(form, QStringLiteral("font_setup_dialog_advanced"));
        EXPECT_EQ(form.Threshold(), -1);
        EXPECT_EQ(form.Filter(), stExtreme);
        EXPECT_EQ(form.FontStyle(), fsfsBold);

        // Unchecking shrinks the form back.
        form.cbShowAdvanced->setChecked(false);
        // Runs the event loop briefly so that pending layout work can shrink the window before its
        // height is read.
        QTest::qWait(1);
        EXPECT_FALSE(form.gbAdvFontSettings->isVisible());
        EXPECT_LT(form.height(), smallHeight + form.gbConversionSettings->sizeHint().height());

        // Cancel: the caller does not call Finalize, so nothing is stored.
        form.cbThreshold->setCurrentIndex(2);
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(settings.FontGenerateThreshold, 0);
        EXPECT_TRUE(settings.FontGenerateAdvanced);
        // Escape leaves the widgets as they were, so index 2 still reads as 170. Finalize then
        // stores the index 2, not 170, and the unchecked box as false.
        EXPECT_EQ(form.Threshold(), 170);
        form.Finalize(&settings);
        EXPECT_EQ(settings.FontGenerateThreshold, 2);
        EXPECT_FALSE(settings.FontGenerateAdvanced);
    }
}

TEST_F(FontSetupDialogTest, ThresholdsAndFiltersByItem) {
    TFontGenerateSetupForm form(nullptr);
    // Entry i is the threshold of item i. Filters need no table, because the item index is the
    // TSmoothType value itself.
    const int32_t thresholds[] = {-1, 130, 170, 200};
    for (int i = 0; i < 4; ++i) {
        form.cbThreshold->setCurrentIndex(i);
        EXPECT_EQ(form.Threshold(), thresholds[i]) << i;
        form.cbFilter->setCurrentIndex(i);
        EXPECT_EQ(form.Filter(), TSmoothType(i)) << i;
    }
    // With no item selected the index is -1, which falls back to stNone instead of being cast to
    // the enum.
    form.cbFilter->setCurrentIndex(-1);
    EXPECT_EQ(form.Filter(), stNone);
    const TFontSubfamilyStyle styles[] = {fsfsRegular, fsfsItalic, fsfsBold, fsfsBoldItalic};
    for (TFontSubfamilyStyle style : styles) {
        form.SetFontStyle(style);
        EXPECT_EQ(form.FontStyle(), style);
    }
    // A variable style is shown as Regular, even though Bold Italic was selected just before.
    form.SetFontStyle(fsfsVariable);
    EXPECT_EQ(form.cbFontStyle->currentText(), QStringLiteral("Regular"));
}

} // namespace
