/*
 * Tests the options dialog on its own, tab by tab. Initialize copies the program's settings into
 * the controls and Finalize writes them back, so a test sets fields of TProgramSettings, calls
 * Initialize, works the controls and looks at the fields after Finalize. The logo is the
 * exception: loading or resetting it changes the file and the setting immediately, even if the
 * dialog is cancelled. Message boxes, file dialogs and the naming editor block their caller, so
 * their answers are registered with OnModal beforehand. Choosing a guide line colour also starts a
 * timer that may ask a question later.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <zlib.h>

#include "app/application_settings.h"
#include "app/naming_field_dialog.h"
#include "app/options_dialog.h"
#include "app/template_drawing.h"
#include "app_test_support.h"
#include "foundation/sample_list.h"
#include "options_test_support.h"
#include "platform/folders.h"

using namespace vellumite;

namespace {

// Settings unlike the defaults in every field the dialog shows.
void SetUnusualSettings(TAppSettings& s) {
    s.MeasurementUnit = 2;
    s.TemplateCaptionFormat = 0;
    s.OptionsOnStartupShowWelcome = false;
    s.FontGenerationScale = 137;
    s.IncludePredefinedMiacriticalMarks = false;
    s.PrintGuideLinesPage = true;
    s.TemplateGuideLineAscenderInclude = true;
    // Colours hold blue in the high byte and red in the low one: this value is red CC, green FF,
    // blue CC.
    s.TemplateGuideLineAscenderColor = 0x00CCFFCC;
    s.TemplateGuideLinexHeightInclude = false;
    s.TemplateGuideLinexHeightColor = 0x00FFFFCC;
    s.TemplateGuideLineBaselineInclude = true;
    s.TemplateGuideLineBaselineColor = 0x00F0CAA6;
    s.TemplateGuideLineDescenderInclude = false;
    s.TemplateGuideLineDescenderColor = 0x00E0E0E0;
    s.TemplatePrintMarginTop = 0.3;
    s.TemplatePrintMarginBottom = 1.1;
    s.TemplatePrintMarginLeft = 0.0;
    // Two thirds of an inch has no exact decimal form in any of the units, so it reveals a margin
    // that was rounded on the way through the dialog.
    s.TemplatePrintMarginRight = 2.0 / 3.0;
    s.TemplateHeaderFont = "No Such Font Family";
    s.TemplateTitle = "My Templates";
    s.TemplateSubtitle = "Written by hand";
    s.FontCopyright = "Copyright (c) <year> Ada";
    s.FontTrademark = "Ada Hand is a trademark";
    s.FontDesigner = "Ada";
    s.FontDesignerLink = "https://ada.example/";
    s.FontLicenseAgreement = "Free to use.";
    s.FontLicenseAgreementLink = "https://ada.example/license";
    s.FontEmbeddingItemIndex = 2;
    s.WarnBeforeEmptyTemplateChange = false;
    s.WarnBeforeReplacePage = true;
    s.WarnBeforeTemplatePageTooSmall = false;
    s.WarnAboutMissingPages = true;
    s.WarnInformLoad = false;
    s.UpdateCheckInterval = 30;
}

// The text is compared, not the value, so that the number of decimals for the unit is tested as
// well.
QString ShownText(QDoubleSpinBox* spin) { return spin->text(); }

// Encodes in memory, so tests can cut or patch the bytes before they are written to a file.
QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims a picture of the size (with a correct checksum).
QByteArray PngClaiming(uint32_t width, uint32_t height) {
    // Starts from a real 2 x 2 picture, so everything except the claimed size stays well formed.
    QByteArray png = PngOf(QImage(2, 2, QImage::Format_RGB32));
    // Width and height are stored with the high byte first, at offsets 16 and 20. A width of
    // 100000 is 0x000186A0, so the shifts by 24, 16, 8 and 0 write 00, 01, 86 and A0.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // The checksum covers the 4 letters of the chunk type at offset 12 and the 13 bytes of header
    // data, 17 in all, and is stored right behind them at offset 29. Left as it was, it would have
    // the picture refused for a damaged header before its size mattered.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// Finds an entry by its exact caption. The tests use the result without a check, so a renamed menu
// entry ends in a null pointer there.
QAction* MenuItem(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (action->text() == caption) return action;
    return nullptr;
}

} // namespace

TEST_F(WidgetTest, OptionsEveryTabRoundTripsItsSettings) {
    // The form is handed no settings object, so this one has to be in place before Initialize
    // reads the settings, and must outlive Finalize.
    TProgramSettings f;
    SetUnusualSettings(f.settings);
    const QByteArray before = f.settings.ToJson();
    TOptionsForm form;
    form.Initialize();
    form.show();
    EXPECT_EQ(form.windowTitle(), "Options");
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    // The order matters beyond the captions: other tests reach a page by its index, such as 4 for
    // the samples.
    const QStringList tabs = {"General", "Template", "Rebrand", "Personalize", "Sample", "Warnings"};
    ASSERT_EQ(form.PageControl->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(form.PageControl->tabText(i), tabs[i]);
        form.PageControl->setCurrentIndex(i);
        SaveArtefact(form, "options_dialog_" + tabs[i].toLower());
    }

    // What each tab shows.
    struct TShown {
        const char* name;
        QVariant shown, expected;
    } shown[] = {
        {"units", form.cbMeasurementUnits->currentText(), "Millimeters"},
        {"captions", form.cbTemplateCaptions->currentText(), "Decimal"},
        {"welcome", form.cbOnStartupShowWelcome->isChecked(), false},
        {"scale", form.edFontScale->text(), "137 %"},
        {"marks", form.cbIncludePredefinedMiacriticalMarks->isChecked(), false},
        {"underlay", form.cbPrintGuideLine->isChecked(), true},
        {"ascender", form.cbGuideLineAscender->isChecked(), true},
        {"ascender colour", form.FColorGuideLineAscender, 0x00CCFFCC},
        {"ascender button", form.btnColorGuideLine2[0]->isEnabled(), true},
        {"x-height", form.cbGuideLinexHeight->isChecked(), false},
        {"x-height button", form.btnColorGuideLine2[1]->isEnabled(), false},
        {"x-height colour", form.btnColorGuideLine2[1]->Color(), 0x00FFFFCC},
        {"baseline colour", form.FColorGuideLineBaseline, 0x00F0CAA6},
        {"descender colour", form.FColorGuideLineDescender, 0x00E0E0E0},
        {"top", ShownText(form.edMarginTop), "7.6"},
        {"bottom", ShownText(form.edMarginBottom), "27.9"},
        {"left", ShownText(form.edMarginLeft), "0.0"},
        {"right", ShownText(form.edMarginRight), "16.9"},
        {"header font", form.cbSamples->currentText(), "No Such Font Family"},
        {"title", form.edTemplateTitle->text(), "My Templates"},
        {"subtitle", form.edTemplateSubtitle->text(), "Written by hand"},
        {"copyright", form.edNamingCopyright->text(), "Copyright (c) <year> Ada"},
        {"trademark", form.edNamingTrademark->text(), "Ada Hand is a trademark"},
        {"designer", form.edNamingFontDesigner->text(), "Ada"},
        {"designer link", form.edNamingFontDesignerLink->text(), "https://ada.example/"},
        {"license", form.edNamingLicenseAgreement->text(), "Free to use."},
        {"license link", form.edNamingLicenseAgreementLink->text(), "https://ada.example/license"},
        {"embedding", form.cbFontEmbedding->currentText(), "Preview & Print (read-only)"},
        {"template change", form.cbWarnBeforeTemplateSelection->isChecked(), false},
        {"replace page", form.cbWarnBeforeReplacePage->isChecked(), true},
        {"too small", form.cbWarnBeforeTemplatePageTooSmall->isChecked(), false},
        {"missing pages", form.cbWarnMissingPages->isChecked(), true},
        {"inform load", form.cbWarnInformLoad->isChecked(), false},
        {"update", form.cbUpdateInterval->currentText(), "Once a month"},
    };
    for (const TShown& s : shown) EXPECT_EQ(s.shown, s.expected) << s.name;
    for (QLabel* unit : form.lblMarginUnit) EXPECT_EQ(unit->text(), "mm");

    // Untouched, OK writes back exactly what was read (margins not rounded to the unit).
    form.Finalize();
    // Reading the margin back from its text would fail here: 16.9 / 25.4 is about 0.6654, not the
    // stored 0.6667.
    EXPECT_EQ(f.settings.ToJson(), before);

    // Every control changed is written to its field.
    struct TChange {
        const char* name;
        std::function<void()> act;
        std::function<bool()> stored;
    } changes[] = {
        {"units", [&] { form.cbMeasurementUnits->setCurrentIndex(1); }, [&] { return f.settings.MeasurementUnit == 1; }},
        {"captions", [&] { form.cbTemplateCaptions->setCurrentIndex(1); },
         [&] { return f.settings.TemplateCaptionFormat == 1; }},
        {"welcome", [&] { form.cbOnStartupShowWelcome->click(); }, [&] { return f.settings.OptionsOnStartupShowWelcome; }},
        {"scale", [&] { form.edFontScale->setValue(80); }, [&] { return f.settings.FontGenerationScale == 80; }},
        {"marks", [&] { form.cbIncludePredefinedMiacriticalMarks->click(); },
         [&] { return f.settings.IncludePredefinedMiacriticalMarks; }},
        {"underlay", [&] { form.cbPrintGuideLine->click(); }, [&] { return !f.settings.PrintGuideLinesPage; }},
        {"x-height", [&] { form.cbGuideLinexHeight->click(); },
         [&] { return f.settings.TemplateGuideLinexHeightInclude && form.btnColorGuideLine2[1]->isEnabled(); }},
        {"descender colour", [&] { MenuItem(form.pmGuideLine[3], "Light Green")->trigger(); },
         [&] { return f.settings.TemplateGuideLineDescenderColor == 0x00CCFFCC; }},
        {"header font", [&] { form.cbSamples->setCurrentText("Another Font"); },
         [&] { return f.settings.TemplateHeaderFont == "Another Font"; }},
        {"title", [&] { form.edTemplateTitle->setText("T"); }, [&] { return f.settings.TemplateTitle == "T"; }},
        {"subtitle", [&] { form.edTemplateSubtitle->setText("S"); }, [&] { return f.settings.TemplateSubtitle == "S"; }},
        {"copyright trimmed", [&] { form.edNamingCopyright->setText("  (c) Bea  "); },
         [&] { return f.settings.FontCopyright == "(c) Bea"; }},
        {"trademark", [&] { form.edNamingTrademark->setText("TM "); }, [&] { return f.settings.FontTrademark == "TM"; }},
        {"designer", [&] { form.edNamingFontDesigner->setText("Bea"); }, [&] { return f.settings.FontDesigner == "Bea"; }},
        {"designer link", [&] { form.edNamingFontDesignerLink->setText(" https://bea.example "); },
         [&] { return f.settings.FontDesignerLink == "https://bea.example"; }},
        {"license", [&] { form.edNamingLicenseAgreement->setText("L"); },
         [&] { return f.settings.FontLicenseAgreement == "L"; }},
        {"license link", [&] { form.edNamingLicenseAgreementLink->setText("mailto:bea@bea.example"); },
         [&] { return f.settings.FontLicenseAgreementLink == "mailto:bea@bea.example"; }},
        {"embedding", [&] { form.cbFontEmbedding->setCurrentIndex(0); },
         [&] { return f.settings.FontEmbeddingItemIndex == 0; }},
        {"template change", [&] { form.cbWarnBeforeTemplateSelection->click(); },
         [&] { return f.settings.WarnBeforeEmptyTemplateChange; }},
        {"replace page", [&] { form.cbWarnBeforeReplacePage->click(); }, [&] { return !f.settings.WarnBeforeReplacePage; }},
        {"too small", [&] { form.cbWarnBeforeTemplatePageTooSmall->click(); },
         [&] { return f.settings.WarnBeforeTemplatePageTooSmall; }},
        {"missing pages", [&] { form.cbWarnMissingPages->click(); }, [&] { return !f.settings.WarnAboutMissingPages; }},
        {"inform load", [&] { form.cbWarnInformLoad->click(); }, [&] { return f.settings.WarnInformLoad; }},
        {"update", [&] { form.cbUpdateInterval->setCurrentIndex(0); }, [&] { return f.settings.UpdateCheckInterval == 1; }},
    };
    for (const TChange& c : changes) {
        c.act();
        // Finalize does not close the form, so it can run after each change. The changes add up,
        // and a failure is reported under the name of the control changed last.
        form.Finalize();
        EXPECT_TRUE(c.stored()) << c.name;
    }
    // The colour chosen above may have left the timer running; stopped, it cannot open a question
    // after the checks are done.
    form.tmColor->stop();
}

TEST_F(WidgetTest, OptionsCancelKeepsEverythingButTheLogo) {
    TProgramSettings f;
    SetUnusualSettings(f.settings);
    QTemporaryDir dir;
    const QString picture = dir.filePath("logo.png");
    QImage image(40, 20, QImage::Format_ARGB32);
    // Fully transparent, so the colour found in the saved logo must come from the background it
    // was laid on.
    image.fill(Qt::transparent);
    WriteFile(picture, PngOf(image));
    const QByteArray before = f.settings.ToJson();

    TOptionsForm form;
    // Initialize lists what fSamples holds, so the built-in samples are put there first.
    form.fSamples->RestoreDefaults();
    form.Initialize();
    // The callback receives the very form that exec runs below. It changes a text, a check box, a
    // list and a margin, so that Cancel is tested on different kinds of control.
    OnModal<TOptionsForm>([&](TOptionsForm& d) {
        d.edTemplateTitle->setText("Changed");
        d.cbWarnInformLoad->click();
        d.cbUpdateInterval->setCurrentIndex(5);
        d.edMarginTop->setValue(40);
        EXPECT_TRUE(d.LoadLogo(picture));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    // The caller finalizes only on OK: everything but the logo is as it was.
    const QString logo = UserDataFolder() + "/Vellumite/customlogo.png";
    EXPECT_EQ(f.settings.TemplateLogoFilename, logo);
    // Clearing the one field that may differ lets the whole JSON be compared with the state
    // before.
    f.settings.TemplateLogoFilename.clear();
    EXPECT_EQ(f.settings.ToJson(), before);
    // Transparent parts were laid on white.
    const QImage saved(logo);
    ASSERT_EQ(saved.size(), QSize(40, 20));
    EXPECT_EQ(saved.pixel(5, 5), qRgb(255, 255, 255));

    // "Inform about using the load template feature" unchecked and OK stores false.
    f.settings.WarnInformLoad = true;
    TOptionsForm again;
    again.Initialize();
    OnModal<TOptionsForm>([&](TOptionsForm& d) {
        d.PageControl->setCurrentIndex(5);
        d.cbWarnInformLoad->click();
        // Return presses the default button, which is OK.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_EQ(again.exec(), QDialog::Accepted);
    // Accepting the dialog alone stores nothing; the caller has to finalize after exec returns
    // Accepted.
    again.Finalize();
    EXPECT_FALSE(f.settings.WarnInformLoad);
}

TEST_F(WidgetTest, OptionsShowHalfAnInchInEachUnit) {
    TProgramSettings f;
    f.settings.TemplatePrintMarginTop = 0.5;
    f.settings.MeasurementUnit = 0;
    TOptionsForm form;
    form.Initialize();
    form.show();
    form.PageControl->setCurrentIndex(1);
    // Focus events reach a widget only in the active window, and the steps below depend on an edit
    // noticing that it is left.
    QApplication::setActiveWindow(&form);
    struct TCase {
        int unit;
        const char* text;
        const char* name;
    } cases[] = {{0, "0.50", "in"}, {1, "1.27", "cm"}, {2, "12.7", "mm"}, {0, "0.50", "in"}, {2, "12.7", "mm"}};
    for (const TCase& c : cases) {
        form.cbMeasurementUnits->setCurrentIndex(c.unit);
        EXPECT_EQ(ShownText(form.edMarginTop), c.text) << c.name;
        EXPECT_EQ(form.lblMarginUnit[0]->text(), c.name);
        // Exact equality is intended: a change of unit may alter the display but must not
        // recompute the margin.
        EXPECT_EQ(form.Margin(0), 0.5) << "switching the unit keeps the stored value";
    }
    // The layout has to settle before the widths are measured. The labels must have room for the
    // current unit, as mm is wider than the in they started with.
    QApplication::processEvents();
    for (QLabel* unit : form.lblMarginUnit)
        EXPECT_GE(unit->width(), unit->fontMetrics().horizontalAdvance(unit->text())) << unit->text().toStdString();
    SaveArtefact(form, "options_dialog_template_millimeters");
    // The code-point format re-reads the unit too, and changes no margin.
    form.cbTemplateCaptions->setCurrentIndex(0);
    EXPECT_EQ(form.Margin(0), 0.5);
    // Tabbing through the edit without typing changes nothing.
    form.edMarginTop->setFocus();
    form.edMarginBottom->setFocus();
    EXPECT_EQ(form.Margin(0), 0.5);
    // A margin typed in millimetres is kept in inches when the edit is left.
    form.edMarginTop->setFocus();
    form.edMarginTop->selectAll();
    QTest::keyClicks(form.edMarginTop, "25.4");
    // Moving the focus away is what commits the typed text: 25.4 mm / 25.4 gives 1 inch.
    form.edMarginBottom->setFocus();
    EXPECT_DOUBLE_EQ(form.Margin(0), 1.0);
    // Limited by the spin edit (0 to 500 in the unit); OK keeps what is still in an edit.
    form.edMarginLeft->setValue(900);
    form.Finalize();
    EXPECT_EQ(f.settings.MeasurementUnit, 2);
    EXPECT_DOUBLE_EQ(f.settings.TemplatePrintMarginTop, 1.0);
    EXPECT_DOUBLE_EQ(f.settings.TemplatePrintMarginLeft, 500 / 25.4);
}

TEST_F(WidgetTest, OptionsUpdateIntervalOfFourteenDaysShowsNever) {
    TProgramSettings f;
    // No entry of the list stands for 14 days, so the dialog falls back to Never. Unlike an
    // untouched margin, the old number is not kept: OK stores 0.
    f.settings.UpdateCheckInterval = 14;
    TOptionsForm form;
    form.Initialize();
    EXPECT_EQ(form.cbUpdateInterval->currentText(), "Never");
    form.Finalize();
    EXPECT_EQ(f.settings.UpdateCheckInterval, 0);
}

TEST_F(WidgetTest, OptionsGuideLineColours) {
    TProgramSettings f;
    f.settings.TemplateGuideLineAscenderInclude = true;
    f.settings.TemplateGuideLineAscenderColor = 0x00800000;  // too dark, but not asked before showing
    TOptionsForm form;
    form.Initialize();
    // The question about dark colours belongs to choosing one; showing a stored dark colour must
    // not start the timer.
    EXPECT_FALSE(form.tmColor->isActive());
    form.show();
    form.PageControl->setCurrentIndex(1);

    QMenu* menu = form.pmGuideLine[0];
    QStringList captions;
    for (QAction* action : menu->actions()) captions << (action->isSeparator() ? "-" : action->text());
    // The menu is compared as a whole, with separators as dashes, because both the order and the
    // grouping count.
    EXPECT_EQ(captions, QStringList({"Default", "-", "Yellow", "Light Yellow", "Light Green", "Light Turquoise",
                                     "Sky Blue", "Light Red", "Light Gray", "-", "More Colors..."}));
    EXPECT_EQ(menu->defaultAction(), MenuItem(menu, "Default"));

    // Sky Blue (brightness 196) asks nothing.
    bool asked = false;
    MenuItem(menu, "Sky Blue")->trigger();
    EXPECT_EQ(form.FColorGuideLineAscender, 0x00F0CAA6);
    // The form remembers which of the four colour buttons was used last. Index 0 is the ascender,
    // 1 the x-height, 2 the baseline and 3 the descender.
    EXPECT_EQ(form.btnColorGuideLine, form.btnColorGuideLine2[0]);
    const QPointer<QTimer> noQuestion = OnModal<QMessageBox>([&](QMessageBox& box) {
        asked = true;
        box.reject();
    });
    // The colour is judged when the timer fires, so the test first waits for the timer to end, and
    // then a little longer, in which a question would have had time to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.tmColor->isActive(); }));
    QTest::qWait(50);
    EXPECT_FALSE(asked);
    // The pointer becomes null if the watch is already gone, and deleting null does nothing.
    delete noQuestion.data();  // no question came: the watch must not take a later one

    // Yellow marks both "Default" and "Yellow" when the menu drops down.
    MenuItem(menu, "Yellow")->trigger();
    // Stops the pending colour check, so that no message box can come up while the menu is open.
    form.tmColor->stop();
    QStringList marked;
    // Showing the menu blocks until it closes, so a timer polls for the popup from inside the
    // menu's own event loop, records the checked entries and closes it. Without that close the
    // test would hang.
    auto* watch = new QTimer(&form);
    QObject::connect(watch, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || !popup->isVisible()) return;
        // Stopped before the entries are read, so a further tick cannot record them twice.
        watch->stop();
        for (QAction* action : popup->actions())
            if (action->isChecked()) marked << action->text();
        SaveArtefact(*popup, "options_dialog_colour_menu");
        popup->close();
    });
    watch->start(5);
    form.btnColorGuideLine2[0]->showMenu();  // runs until the menu closes
    EXPECT_EQ(marked, QStringList({"Default", "Yellow"}));

    // "More Colors..." with a dark blue asks; Yes lightens it in steps of 2.
    struct TCase {
        QMessageBox::StandardButton answer;
        TColor result;
    } cases[] = {{QMessageBox::No, 0x00800000}, {QMessageBox::Yes, 0x00FFBCBC}};
    for (const TCase& c : cases) {
        OnModal<QColorDialog>([](QColorDialog& dialog) {
            SaveArtefact(dialog, "options_dialog_more_colors");
            dialog.setCurrentColor(QColor(0, 0, 128));
            dialog.accept();
        });
        MenuItem(menu, "More Colors...")->trigger();
        // The picked colour is in place before the question is asked, so answering No has nothing
        // to undo.
        EXPECT_EQ(form.FColorGuideLineAscender, 0x00800000);
        QString question;
        // Registered after the colour dialog has closed, which is early enough because the
        // question comes from the timer and that needs the event loop to run. An empty question
        // text means it has not been asked yet.
        OnModal<QMessageBox>([&](QMessageBox& box) {
            question = box.text();
            SaveArtefact(box, "options_dialog_too_dark");
            box.button(c.answer)->click();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty(); }));
        EXPECT_EQ(question, "This color is probably too dark. Vellumite can enlighten the color. Press the Yes button "
                            "to enlighten the color.");
        // The answer takes effect after the callback has clicked the button, so the result is read
        // once the timer has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.tmColor->isActive(); }));
        EXPECT_EQ(form.FColorGuideLineAscender, c.result);
        EXPECT_EQ(form.btnColorGuideLine2[0]->Color(), c.result);
    }

    // Each check box enables its colour button.
    EXPECT_FALSE(form.btnColorGuideLine2[2]->isEnabled());
    form.cbGuideLineBaseline->click();
    EXPECT_TRUE(form.btnColorGuideLine2[2]->isEnabled());
    SaveArtefact(form, "options_dialog_template_colours");
}

TEST_F(WidgetTest, OptionsLogoLoadRefuseAndReset) {
    TProgramSettings f;
    QTemporaryDir dir;
    const QString picture = dir.filePath("my logo.png");
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    WriteFile(picture, PngOf(image));
    TOptionsForm form;
    // Set before Initialize, which shows this logo when the settings name none.
    form.DefaultLogo = &BuiltInLogo();
    form.Initialize();
    form.show();
    form.PageControl->setCurrentIndex(2);
    // Without a logo of the user's, the box shows the program's own.
    EXPECT_EQ(form.Image1->Picture().size(), QSize(BuiltInLogo().Bitmap().Width(), BuiltInLogo().Bitmap().Height()));

    // "Load..." through the picture dialog.
    OnModal<QFileDialog>([&](QFileDialog& dialog) {
        dialog.selectFile(picture);
        // The cast reaches the public accept of the base class, as QFileDialog's own is protected.
        static_cast<QDialog&>(dialog).accept();
    });
    form.btnTemplateLogoLoad->click();
    const QString logo = UserDataFolder() + "/Vellumite/customlogo.png";
    EXPECT_EQ(f.settings.TemplateLogoFilename, logo);
    EXPECT_EQ(QImage(logo).pixel(1, 1), qRgb(200, 0, 0));
    EXPECT_EQ(form.Image1->Picture().size(), QSize(60, 30));
    SaveArtefact(form, "options_dialog_rebrand_logo");
    // The bytes of the accepted logo are kept, to prove below that a refused picture does not
    // touch the file.
    const QByteArray good = [&] {
        QFile file(logo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // A file that is not a picture, and a picture too large: a message, the old logo kept.
    struct TCase {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text.png", QByteArray("This is not a picture.\n")},
        {"cut.png", PngOf(image).left(40)},
        {"huge.png", PngClaiming(100000, 100000)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        WriteFile(file, c.bytes);
        QString message;
        OnModal<QMessageBox>([&](QMessageBox& box) {
            message = box.text();
            SaveArtefact(box, "options_dialog_logo_refused");
            box.accept();
        });
        // A refusal must leave four things as they were: the setting, the file, the picture in the
        // box and the usability of the form, which goes on to the next case.
        EXPECT_FALSE(form.LoadLogo(file));
        EXPECT_TRUE(message.startsWith("The picture " + file + " could not be used as the logo")) << message.toStdString();
        EXPECT_EQ(f.settings.TemplateLogoFilename, logo);
        QFile kept(logo);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), good);
        EXPECT_EQ(form.Image1->Picture().size(), QSize(60, 30));
    }

    // Initialize shows the stored logo.
    TOptionsForm second;
    second.Initialize();
    EXPECT_EQ(second.Image1->Picture().size(), QSize(60, 30));

    // "Reset": the default title and subtitle, the file gone, the built-in logo shown.
    form.edTemplateTitle->setText("Mine");
    form.edTemplateSubtitle->setText("Mine too");
    // Reset works on two levels: the logo's file and setting are gone at once, while the title and
    // subtitle change in the edits and reach the settings with Finalize.
    form.btnTemplateLogoClear->click();
    EXPECT_FALSE(QFileInfo::exists(logo));
    EXPECT_TRUE(f.settings.TemplateLogoFilename.isEmpty());
    EXPECT_EQ(form.edTemplateTitle->text(), TAppSettings().TemplateTitle);
    EXPECT_EQ(form.edTemplateSubtitle->text(), "Add a personal touch to your computer");
    EXPECT_EQ(form.Image1->Picture().size(), QSize(BuiltInLogo().Bitmap().Width(), BuiltInLogo().Bitmap().Height()));
    EXPECT_EQ(f.settings.TemplateTitle, TAppSettings().TemplateTitle) << "written only on OK";
    SaveArtefact(form, "options_dialog_rebrand_reset");

    // A setting that names another file: "Reset" forgets it but deletes nothing.
    const QString other = dir.filePath("not a logo.png");
    WriteFile(other, PngOf(image));
    // Stands for a setting that points at a file outside the program's data folder. Reset deletes
    // the program's own copy of a logo but must leave such a file alone.
    f.settings.TemplateLogoFilename = other;
    form.btnTemplateLogoClear->click();
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(f.settings.TemplateLogoFilename.isEmpty());
}

TEST_F(WidgetTest, OptionsSampleListEditor) {
    TProgramSettings f;
    TOptionsForm form;
    form.fSamples->RestoreDefaults();
    form.Initialize();
    form.show();
    form.PageControl->setCurrentIndex(4);
    QTreeWidget* tree = form.vtTextSamples;
    // Two positions are in play below. The tree's current node decides which sample is edited,
    // while ItemIndex of fSamples says which one the preview shows; they start on the same sample
    // but move separately.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->headerItem()->text(0), "Text Sample");
    EXPECT_EQ(tree->topLevelItem(3)->text(0), "Template Character Set");
    EXPECT_EQ(form.edTextSampleTitle->text(), "Default");
    EXPECT_EQ(form.edTextSampleTitle->maxLength(), 100);
    // The memo gives its lines joined with LF, while the sample stores CR LF, so the two texts
    // cannot be compared directly.
    EXPECT_TRUE(form.mmTextSample->toPlainText().startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabc"));
    SaveArtefact(form, "options_dialog_sample_default");

    // Editing the shown sample's text changes what the preview shows; lines join with CR LF.
    QTest::keyClick(form.mmTextSample, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.mmTextSample, Qt::Key_Return);
    QTest::keyClicks(form.mmTextSample, "xyz");
    EXPECT_TRUE(form.fSamples->TextSample(0)->Text().endsWith("\r\nxyz"));
    // Sample 0 is the shown one, so an edit to it has to reach the current text too.
    EXPECT_EQ(form.fSamples->CurrentText(), form.fSamples->TextSample(0)->Text());

    // The title goes to the sample and its node.
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_EQ(form.edTextSampleTitle->text(), "Snow White");
    form.edTextSampleTitle->selectAll();
    QTest::keyClicks(form.edTextSampleTitle, "Rose Red");
    EXPECT_EQ(form.fSamples->TextSample(2)->Title(), "Rose Red");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Rose Red");
    // Selecting and renaming another node leaves the preview on its sample.
    EXPECT_EQ(form.fSamples->CurrentTitle(), "Default");

    // Deleting the shown sample leaves ItemIndex -1 and the shown text as it was.
    tree->setCurrentItem(tree->topLevelItem(0));
    // Saved before the deletion, because afterwards the text no longer belongs to any sample in
    // the list.
    const QString shown = form.fSamples->CurrentText();
    form.btnSamplesDelete->click();
    EXPECT_EQ(form.fSamples->Count(), 3);
    EXPECT_EQ(form.fSamples->ItemIndex(), -1);
    EXPECT_EQ(form.fSamples->CurrentText(), shown);
    EXPECT_EQ(form.edTextSampleTitle->text(), "Lorem Ipsum") << "the next node is selected";

    // "Add" takes the shown text when the preview shows a text of its own.
    form.btnSamplesAdd->click();
    ASSERT_EQ(form.fSamples->Count(), 4);
    EXPECT_EQ(form.fSamples->TextSample(3)->Title(), "New sample text");
    // ItemIndex is -1 here, so the new sample takes over the text that was left without a sample
    // when Default was deleted.
    EXPECT_EQ(form.fSamples->TextSample(3)->Text(), shown);
    EXPECT_EQ(form.edTextSampleTitle->text(), "New sample text");

    // Deleting the last selects the one before; Delete is off with one sample left.
    form.btnSamplesDelete->click();
    // The added sample was last, at index 3, and has no successor, so the selection moves back to
    // index 2.
    EXPECT_EQ(form.edTextSampleTitle->text(), "Template Character Set");
    while (form.fSamples->Count() > 1) form.btnSamplesDelete->click();
    // The list is never emptied through the button: at one sample it is disabled until Reset or
    // Add brings more.
    EXPECT_FALSE(form.btnSamplesDelete->isEnabled());
    SaveArtefact(form, "options_dialog_sample_one_left");

    // "Reset" restores the built-in samples with the first selected and shown.
    form.btnSamplesResetClick();
    EXPECT_EQ(form.fSamples->Count(), 4);
    EXPECT_EQ(form.fSamples->ItemIndex(), 0);
    EXPECT_EQ(form.edTextSampleTitle->text(), "Default");
    EXPECT_TRUE(form.btnSamplesDelete->isEnabled());

    // "Add" with a sample shown: the new sample's text is its title.
    form.btnSamplesAdd->click();
    // Reset has set ItemIndex back to 0, so there is no loose text to take over as there was
    // before. The new sample comes after the four built-in ones, at index 4.
    EXPECT_EQ(form.fSamples->TextSample(4)->Text(), "New sample text");

    // With no selection the fields are empty and closed.
    tree->clearSelection();
    // Clearing the edit because nothing is selected must not be mistaken for typing, which would
    // write an empty title to a sample.
    EXPECT_TRUE(form.edTextSampleTitle->text().isEmpty());
    EXPECT_FALSE(form.edTextSampleTitle->isEnabled());
    EXPECT_FALSE(form.mmTextSample->isEnabled());
}

// Stands in for the browser and the mail program by recording the addresses handed to it.
// QDesktopServices calls the slot by its name, which is why the class needs Q_OBJECT and the
// generated code included at the end.
class TLinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl& url) { Opened << url; }
};

TEST_F(WidgetTest, OptionsOpenLinkOpensOnlyWebAndMailAddresses) {
    TProgramSettings f;
    TLinkCatcher catcher;
    // Handlers are also set for the schemes that must be refused. If the dialog let one through,
    // it would be recorded as a failure and nothing would start on the machine.
    for (const char* scheme : {"https", "http", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    TOptionsForm form;
    form.Initialize();
    form.show();
    form.PageControl->setCurrentIndex(3);
    SaveArtefact(form, "options_dialog_personalize");
    struct TCase {
        const char* link;
        bool opened;
    } cases[] = {
        {"https://ada.example/license", true},
        {"http://ada.example/", true},
        {"mailto:ada@ada.example", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://ada.example/", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.link);
        catcher.Opened.clear();
        form.edNamingLicenseAgreementLink->setText(c.link);
        QString message;
        // A box is expected only for a refused address. Watching for one in the other cases would
        // leave a watch behind that could take the box of a later case.
        if (!c.opened)
            OnModal<QMessageBox>([&](QMessageBox& box) {
                message = box.text();
                box.accept();
            });
        form.btnOpenLicenseLink->click();
        EXPECT_EQ(catcher.Opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            // value gives an empty address if nothing was recorded, so a failed count above does
            // not turn into a crash here.
            EXPECT_EQ(catcher.Opened.value(0), QUrl(c.link));
        } else {
            EXPECT_TRUE(message.contains("Only addresses that begin with https:, http: or mailto: are opened"));
        }
    }
    form.edNamingFontDesignerLink->setText("https://ada.example/");
    catcher.Opened.clear();
    // The designer link has its own edit and button; one accepted address shows that they are
    // connected to each other.
    form.btnOpenDesignerLink->click();
    EXPECT_EQ(catcher.Opened.size(), 1);
    // The handlers are registered for the whole process, so they are removed before other tests
    // run.
    for (const char* scheme : {"https", "http", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(WidgetTest, OptionsNamingFieldButtonsOpenTheEditor) {
    TProgramSettings f;
    f.settings.FontLicenseAgreement = "Free to use.";
    TOptionsForm form;
    form.Initialize();
    form.show();
    struct TCase {
        QToolButton* button;
        QLineEdit* edit;
        const char* title;
    } cases[] = {
        {form.btnNamingCopyright, form.edNamingCopyright, "Edit Naming Field: Copyright Notice"},
        {form.btnNamingTrademark, form.edNamingTrademark, "Edit Naming Field: Trademark"},
        {form.btnNamingFontDesigner, form.edNamingFontDesigner, "Edit Naming Field: Font Designer"},
        {form.btnNamingLicenseAgreement, form.edNamingLicenseAgreement, "Edit Naming Field: License Agreement"},
    };
    // The button passes the text of its edit to the editor and puts the result back when OK is
    // pressed. Both strings are filled in by the callback while click is still running.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString old = c.edit->text();
        QString title, shown;
        OnModal<TAdvancedEditForm>([&](TAdvancedEditForm& editor) {
            title = editor.windowTitle();
            shown = editor.Text();
            // Two lines, because the result must come back with its CR LF intact even though it is
            // held in an edit of one line.
            editor.SetText("Line one\r\nLine two");
            if (QString(c.title).endsWith("License Agreement")) SaveArtefact(editor, "options_dialog_naming_editor");
            editor.OKButton->click();
        });
        c.button->click();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(shown, old);
        EXPECT_EQ(c.edit->text(), "Line one\r\nLine two");
    }
    // Cancel leaves the edit alone.
    OnModal<TAdvancedEditForm>([](TAdvancedEditForm& editor) {
        editor.SetText("nothing");
        editor.CancelButton->click();
    });
    form.btnNamingTrademark->click();
    EXPECT_EQ(form.edNamingTrademark->text(), "Line one\r\nLine two");
    // The multi-line text is written as it stands, trimmed.
    form.Finalize();
    // The inner break survives storing, since trimming removes white space at the two ends only.
    EXPECT_EQ(f.settings.FontLicenseAgreement, "Line one\r\nLine two");
}

TEST_F(WidgetTest, OptionsHelpMnemonicsAndKeys) {
    TProgramSettings f;
    TOptionsForm form;
    form.Initialize();
    std::vector<int> topics;
    QObject::connect(&form, &TOptionsForm::HelpRequested, [&](int topic) { topics.push_back(topic); });
    for (int i = 0; i < form.PageControl->count(); ++i) {
        form.PageControl->setCurrentIndex(i);
        form.btnHelp->click();
    }
    // One help topic for each tab, in tab order, so a page that is moved or inserted has to bring
    // its number along.
    EXPECT_EQ(topics, std::vector<int>({1150, 1160, 1188, 1183, 1184, 1170}));
    // Every label with a mnemonic leads to its control.
    int mnemonics = 0;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // An ampersand marks the letter used with Alt. On a label it can lead somewhere only
        // through a buddy, as the label itself takes no input.
        if (!label->text().contains('&')) continue;
        ++mnemonics;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    // A lower bound, so that the loop above cannot pass merely by finding no labels.
    EXPECT_GE(mnemonics, 15);
    EXPECT_TRUE(form.btnOk->isDefault());
    EXPECT_EQ(form.btnHelp->text(), "&Help");
    // Alt+M on the General tab goes to the measurement units.
    form.show();
    QApplication::setActiveWindow(&form);
    // The loop over the topics ended on the last tab, and the shortcut works only while its page
    // is visible.
    form.PageControl->setCurrentIndex(0);
    // hasFocus is true only in the active window, so the key is not sent before the window has
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(form.cbMeasurementUnits->hasFocus());
    // Esc cancels.
    OnModal<TOptionsForm>([](TOptionsForm& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // The form is already open without being modal; hidden first, it is shown again by exec as a
    // modal dialog.
    form.hide();
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

namespace {

// No header font named: the box says the captions choose their font themselves, and
// keeping that choice keeps the setting empty.
TEST_F(WidgetTest, OptionsHeaderFontAutomatic) {
    TProgramSettings f;
    f.settings.TemplateHeaderFont.clear();
    TOptionsForm form;
    form.Initialize();
    EXPECT_EQ(form.cbSamples->currentText(), "Automatic");
    EXPECT_EQ(form.cbSamples->currentIndex(), 0);
    // Automatic is a caption and not a font name, so Finalize has to turn it back into an empty
    // setting.
    form.Finalize();
    EXPECT_TRUE(f.settings.TemplateHeaderFont.isEmpty());
}

} // namespace

#include "options_dialog_test.moc"
