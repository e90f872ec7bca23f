// The template editor and the positioning dialog, driven as a user drives them, and a
// template made in the editor going all the way to a generated font.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/positioning_dialog.h"
#include "app/template_drawing.h"
#include "app/template_editor_dialog.h"
#include "font/font_container.h"
#include "generator/template_to_font_worker.h"
#include "platform/datetime.h"
#include "support/character_data.h"
#include "template_test_support.h"

namespace vellumite {
namespace {


// Tests the template editor and the positioning dialog without a person at the screen. The rule
// tests call plain functions that decide enabling, code point reading, messages and guide line
// marks. The TemplateEditorTest fixture puts callbacks in place of the editor's message boxes and
// file dialogs; they record what was asked and give the answer a test has set. A test calls Open
// first, then sets controls, calls button handlers directly and looks at the list, the messages
// and the stored template. Edits reach a template when it is left, exported, cloned or confirmed
// with OK, and one that fails its checks is not stored. The last test takes a template through
// saving, reloading, drawing and the font worker.
TEST(TemplateEditorRules, EnabledStates) {
    struct TCase {
        TTemplateEditorState state;
        bool editing, details, characters;
    } cases[] = {
        {{false, false, true, true}, false, false, false},
        {{true, true, true, true}, false, false, false},   // built-in: nothing to edit
        {{true, false, false, true}, true, false, true},   // no signature: its details are off
        {{true, false, true, false}, true, true, false},   // symbols: no characters memo
        {{true, false, true, true}, true, true, true},
    };
    // The first flag off or the second one on switches everything off, whatever the other flags
    // say. The third flag then governs the signature's details and the fourth the characters memo,
    // independently of each other.
    for (const TCase& c : cases) {
        const TTemplateEditorEnabling e = TemplateEditorEnabling(c.state);
        EXPECT_EQ(e.Editing, c.editing);
        EXPECT_EQ(e.SignatureDetails, c.details);
        EXPECT_EQ(e.Characters, c.characters);
    }
}

// Decimal, or hexadecimal after a dollar sign, in either case and with blanks around it.
// Everything else gives 0, which therefore means "not valid" to the callers: a sign, a 0x prefix,
// a lone dollar or a digit outside the base.
TEST(TemplateEditorRules, CodepointValues) {
    const std::pair<const char*, int64_t> cases[] = {
        {"94", 94}, {"$5E", 94}, {"$005E", 94}, {"$f05e", 0xF05E}, {"128512", 0x1F600}, {" 65 ", 65},
        {"0", 0},   {"", 0},     {"word", 0},   {"$", 0},           {"-5", 0},          {"0x41", 0}, {"$G1", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(CodepointValue(QString::fromLatin1(text)), value) << text;
}

// The box shows the signature in force, or a proposal where there is none: $5E, and $F05E for a
// symbol template.
TEST(TemplateEditorRules, SignatureBoxText) {
    TFontTemplate t;
    t.Characters->AssignCharactersEx("$41-$5A");
    EXPECT_EQ(SignatureCodepointText(t), "$5E");  // no signature
    // The same template with only the symbol flag changed, so the different proposal comes from
    // the flag.
    t.IsSymbol = true;
    EXPECT_EQ(SignatureCodepointText(t), "$F05E");
    t.IsSymbol = false;
    t.SignatureCodepoint = 94;
    EXPECT_EQ(SignatureCodepointText(t), "$5E");
    // A value above $FF is written with as many digits as it needs.
    t.SignatureCodepoint = 0x20AC;
    EXPECT_EQ(SignatureCodepointText(t), "$20AC");
    // A signature among the characters is no signature.
    t.SignatureCodepoint = 0x41;
    // The code point is still stored, but it lies in $41-$5A. The box then falls back to the
    // proposal instead of showing $41.
    EXPECT_FALSE(t.Signature());
    EXPECT_EQ(SignatureCodepointText(t), "$5E");
}

TEST(TemplateEditorRules, EmptyCellsAndTheValidationReport) {
    // 106 characters and a signature of 4 cells fill 10 x 11 = 110 cells exactly, which gives no
    // text at all.
    EXPECT_EQ(EmptyCellsText(106, true, 4, 10, 11), "");
    // One character fewer leaves 110 - 109 = 1 cell. The text ends in a blank because the report
    // puts another sentence after it.
    EXPECT_EQ(EmptyCellsText(105, true, 4, 10, 11),
              "There are 1 empty cells left on the last page of this template. ");
    // The signature takes no more cells than a row has.
    EXPECT_EQ(EmptyCellsText(2, true, 25, 2, 2), "");
    // Without a signature its width of 4 is not counted: 2 x 3 cells less 3 characters leaves 3.
    EXPECT_EQ(EmptyCellsText(3, false, 4, 2, 3), "There are 3 empty cells left on the last page of this template. ");
    // No duplicates and no empty cells: both parts drop out and the count alone remains.
    EXPECT_EQ(ValidationReport(0, "", 3), "Number of characters: 3");
    EXPECT_EQ(ValidationReport(1, "There are 2 empty cells left on the last page of this template. ", 3),
              "Removed 1 duplicates. There are 2 empty cells left on the last page of this template. Number of "
              "characters: 3");
}

// An editor over the built-in templates whose message boxes and file dialogs are
// answered by the test.
class TemplateEditorTest : public WidgetTest {
protected:
    // The callbacks are in place before any test opens the editor, so no modal box can stop the
    // run waiting for a click.
    void SetUp() override {
        fBuiltIn.AddBuiltInTemplates();
        fEditor.ShowError = [this](QWidget*, const QString& text) { fErrors << text; };
        fEditor.ShowInformation = [this](QWidget*, const QString& text) { fInformation << text; };
        // The answer is read when the question comes, so a test can change fAnswerYes between two
        // clicks.
        fEditor.AskYesNo = [this](QWidget*, const QString& text) {
            fQuestions << text;
            return fAnswerYes;
        };
        // Folder and filter are kept for the test to check; the reply is whatever file name it has
        // set by then.
        fEditor.GetOpenFileName = [this](QWidget*, const QString& folder, const QString& filter) {
            fFolders << folder;
            fFilters << filter;
            return fOpenFile;
        };
        fEditor.GetSaveFileName = [this](QWidget*, const QString& proposed, const QString&) {
            fProposed << proposed;
            return fSaveFile;
        };
        // The editor gets the address of the fixture's string, so a folder assigned later in a
        // test is the one it uses.
        fEditor.LastKnownFolderTemplateEditor = &fFolder;
    }

    // Initialize comes last because it fills the controls from the templates and the index set
    // before it. A test calls this before it touches any control.
    void Open(int32_t activeIndex) {
        fEditor.TheFontTemplates.Assign(fBuiltIn);
        fEditor.ActiveIndex = activeIndex;
        fEditor.Initialize();
    }

    // Read from the list widget on each call, so it shows what a user would see at that moment.
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < fEditor.lbTemplates()->count(); ++i) entries << fEditor.lbTemplates()->item(i)->text();
        return entries;
    }

    // Changing the row makes the editor store the template being left. When that is refused the
    // row goes back, so a test that expects a refusal has to check the current row afterwards.
    void Select(int row) { fEditor.lbTemplates()->setCurrentRow(row); }

    // Filled once in SetUp and handed to the editor by Open.
    TFontTemplates fBuiltIn;
    TTemplateEditorForm fEditor;
    // One list per callback, in the order of the calls. Tests often use takeLast, which removes
    // the message, so that an old one cannot pass for the next.
    QStringList fErrors, fInformation, fQuestions, fFolders, fFilters, fProposed;
    bool fAnswerYes = true;
    QString fOpenFile, fSaveFile, fFolder;
};

TEST_F(TemplateEditorTest, BuiltInTemplatesCanOnlyBeViewed) {
    Open(1);
    EXPECT_EQ(fEditor.windowTitle(), "Template Editor");
    ASSERT_EQ(Entries().size(), 4);
    EXPECT_EQ(Entries()[1], "Basic Character Set (10x11) 1 page [read only]");
    EXPECT_EQ(fEditor.lbTemplates()->currentRow(), 1);
    // The active template is the list's own object, not a separate one, so the tests can check
    // stored values through either.
    EXPECT_EQ(fEditor.ActiveFontTemplate(), fEditor.TheFontTemplates.GetItem(1));
    EXPECT_EQ(fEditor.tcCharacters->currentIndex(), 0);
    EXPECT_EQ(fEditor.edTemplateTitle->text(), "Basic Character Set");
    EXPECT_EQ(fEditor.edSigCodepoint->text(), "$5E");
    EXPECT_TRUE(fEditor.cbIncludeSignature->isChecked());
    EXPECT_TRUE(fEditor.mmCharacters->toPlainText().startsWith("A B C D"));
    // The controls have different classes; the list names QWidget* so that they can share one
    // loop.
    for (QWidget* w : std::initializer_list<QWidget*>{
             fEditor.btnDelete, fEditor.edTemplateTitle, fEditor.edTemplateColumns, fEditor.edTemplateRows,
             fEditor.rbCharacterSetUnicode, fEditor.cbIncludeSignature, fEditor.cbFirstPage, fEditor.edSigColumns,
             fEditor.edSigCodepoint, fEditor.mmCharacters, fEditor.mmCodepoints, fEditor.btnValidateCharacters,
             fEditor.btnValidateCodepoints})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // These three leave the built-in template itself alone: they copy it, write it to a file or
    // add another.
    for (QWidget* w : std::initializer_list<QWidget*>{fEditor.btnClone, fEditor.btnExport, fEditor.btnAdd})
        EXPECT_TRUE(w->isEnabled());
    // OK changes nothing in it.
    const QByteArray before = fEditor.TheFontTemplates.GetItem(1)->ToXml();
    fEditor.btnOkClick();
    EXPECT_EQ(fEditor.result(), QDialog::Accepted);
    // The XML taken before is compared after this call, so even a value rounded by one of the
    // controls and written back would be noticed.
    fEditor.Finalize();
    EXPECT_EQ(fEditor.TheFontTemplates.GetItem(1)->ToXml(), before);
    EXPECT_TRUE(fErrors.isEmpty());

    // The symbol template shows a note instead of its characters.
    Select(3);
    EXPECT_TRUE(fEditor.rbCharacterSetSymbol->isChecked());
    EXPECT_TRUE(fEditor.mmCharacters->toPlainText().startsWith("Character information not available"));
    // Symbol templates have their signature at $F05E where the others have $5E.
    EXPECT_EQ(fEditor.edSigCodepoint->text(), "$F05E");
    fEditor.show();
    // Lets the window lay itself out and paint before its picture is taken.
    QCoreApplication::processEvents();
    SaveArtefact(fEditor, "template_editor_built_in");
}

// The owner may refuse OK (its unsaved work would go): the editor stays open as it was.
TEST_F(TemplateEditorTest, OkWaitsForTheOwner) {
    Open(1);
    int asked = 0;
    bool agree = false;
    // Asked on each OK. The answer is captured by reference, so the second click gets the new one.
    fEditor.ConfirmAccept = [&] {
        ++asked;
        return agree;
    };
    fEditor.btnOkClick();
    EXPECT_EQ(asked, 1);
    // Refusal must not close the editor, and it stays usable: the same button works once the owner
    // agrees.
    EXPECT_NE(fEditor.result(), QDialog::Accepted);
    agree = true;
    fEditor.btnOkClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(fEditor.result(), QDialog::Accepted);
}

TEST_F(TemplateEditorTest, AddEditAndOk) {
    Open(0);
    fEditor.btnAddClick();
    // Four built-in templates and the new one, which goes to the end and becomes the active one.
    ASSERT_EQ(Entries().size(), 5);
    EXPECT_EQ(Entries()[4], "New");
    TFontTemplate* t = fEditor.ActiveFontTemplate();
    ASSERT_EQ(t, fEditor.TheFontTemplates.GetItem(4));
    // A new template starts with the basic set of 106 characters and with the signature at 94,
    // which is $5E.
    EXPECT_EQ(t->Characters->Count(), 106);
    EXPECT_EQ(t->SignatureCodepoint, 94);
    EXPECT_TRUE(fEditor.edTemplateTitle->isEnabled());
    EXPECT_TRUE(fEditor.mmCharacters->isEnabled());
    EXPECT_EQ(fEditor.edTemplateTitle->text(), "New template");
    // With 106 characters, 10 x 11 cells and a four-cell signature no cell is left.
    fEditor.btnValidateCharactersClick();
    EXPECT_EQ(fInformation.takeLast(), "Number of characters: 106");

    // The two leading blanks count towards the box's 32 characters, so 30 are left for the words
    // and the text ends at "tha". Trimming when it is stored then removes the blanks.
    fEditor.edTemplateTitle->setText("  My own hand, a name longer than thirty-two characters");
    fEditor.edTemplateColumns->setValue(6);
    fEditor.edTemplateRows->setValue(5);
    fEditor.tcCharacters->setCurrentIndex(1);
    // Five code points with $41 twice. Four remain, and with the 4 signature cells they take 8 of
    // the 6 x 5 = 30 cells, which leaves the 22 reported below.
    fEditor.mmCodepoints->setPlainText("$41-$43, $61, $41");
    fEditor.btnValidateCodepointsClick();
    // Validating also rewrites the box, without the duplicate.
    EXPECT_EQ(fEditor.mmCodepoints->toPlainText(), "$41-$43, $61");
    EXPECT_EQ(fInformation.takeLast(),
              "Removed 1 duplicates. There are 22 empty cells left on the last page of this template. Number of "
              "characters: 4");
    fEditor.cbIncludeSignature->setChecked(false);
    EXPECT_FALSE(fEditor.edSigCodepoint->isEnabled());
    fEditor.btnOkClick();
    ASSERT_EQ(fEditor.result(), QDialog::Accepted);
    fEditor.Finalize();
    // The box holds 32 characters, the name keeps them trimmed.
    EXPECT_EQ(t->Name(), "My own hand, a name longer tha");
    EXPECT_EQ(t->TableColumns, 6);
    EXPECT_EQ(t->TableRows, 5);
    EXPECT_EQ(t->Characters->ToStringEx(), "$41-$43, $61");
    // 0 is how a template says that it has no signature, whatever the box still shows.
    EXPECT_EQ(t->SignatureCodepoint, 0);
    EXPECT_EQ(Entries()[4], t->Title());
    EXPECT_TRUE(fErrors.isEmpty());
}

TEST_F(TemplateEditorTest, SignatureCodePointsThatAreRefused) {
    Open(0);
    fEditor.btnAddClick();
    TFontTemplate* t = fEditor.ActiveFontTemplate();
    ASSERT_TRUE(fEditor.cbIncludeSignature->isChecked());
    // All three read as 0, so they get the same message, with the text in brackets just as it was
    // typed.
    for (const char* text : {"0", "word", ""}) {
        fEditor.edSigCodepoint->setText(QString::fromLatin1(text));
        fEditor.btnOkClick();
        // The editor stays open, and the next value can be tried in the same session.
        EXPECT_NE(fEditor.result(), QDialog::Accepted);
        ASSERT_FALSE(fErrors.isEmpty());
        EXPECT_EQ(fErrors.takeLast(), QStringLiteral("Signature code point [%1] is not valid.").arg(text));
    }
    // Among the characters.
    fEditor.edSigCodepoint->setText("$41");
    fEditor.btnOkClick();
    EXPECT_EQ(fErrors.takeLast(), "Signature code point [$41] is also assigned to the character set.");
    // Leaving the template is refused too: the selection stays.
    Select(1);
    EXPECT_EQ(fErrors.takeLast(), "Signature code point [$41] is also assigned to the character set.");
    // Row 4 is the new template. The list had already moved to row 1, so the editor has to set the
    // row back as well as keep its active template.
    EXPECT_EQ(fEditor.lbTemplates()->currentRow(), 4);
    EXPECT_EQ(fEditor.ActiveFontTemplate(), t);
    // Above U+FFFF only in decimal: the box holds five characters.
    fEditor.edSigCodepoint->setText("128512");
    // The sixth digit does not fit and is dropped. $2030 below has exactly five characters with
    // its dollar sign.
    EXPECT_EQ(fEditor.edSigCodepoint->text(), "12851");
    fEditor.edSigCodepoint->setText("$2030");
    fEditor.btnOkClick();
    // Nothing is left over from the refusals: a valid value is accepted on the first try.
    EXPECT_EQ(fEditor.result(), QDialog::Accepted);
    EXPECT_EQ(t->SignatureCodepoint, 0x2030);
}

TEST_F(TemplateEditorTest, CodePointsThatCannotBeReadLeaveTheTemplateAsItWas) {
    Open(0);
    fEditor.btnAddClick();
    TFontTemplate* t = fEditor.ActiveFontTemplate();
    // The whole template as XML, so any field stored too early would show as a difference.
    const QByteArray before = t->ToXml();
    fEditor.tcCharacters->setCurrentIndex(1);
    fEditor.mmCodepoints->setPlainText("$41-$43, zz");
    // This change is valid by itself. It must not be stored either, since a template is stored as
    // a whole or not at all.
    fEditor.edTemplateColumns->setValue(3);
    // Switching reports the parser's message and stays.
    Select(0);
    ASSERT_EQ(fErrors.size(), 1);
    // Checks that this is not the editor's own message, which belongs to the OK button below.
    EXPECT_FALSE(fErrors.takeLast().startsWith("Character code point data not valid"));
    EXPECT_EQ(fEditor.ActiveFontTemplate(), t);
    EXPECT_EQ(fEditor.lbTemplates()->currentRow(), 4);
    EXPECT_EQ(t->ToXml(), before);
    // OK brings the Code Points tab to the front with its own message.
    fEditor.tcCharacters->setCurrentIndex(0);
    // The characters cannot be worked out from text that does not parse, so the memo shows a note
    // and is locked. Otherwise the note could be edited and taken for characters.
    EXPECT_FALSE(fEditor.mmCharacters->isEnabled());
    EXPECT_TRUE(fEditor.mmCharacters->toPlainText().startsWith("Character code point data not valid"));
    fEditor.btnOkClick();
    EXPECT_NE(fEditor.result(), QDialog::Accepted);
    // OK was pressed on the other tab; the user is taken to the text that needs correcting.
    EXPECT_EQ(fEditor.tcCharacters->currentIndex(), 1);
    EXPECT_TRUE(fErrors.takeLast().startsWith("Character code point data not valid. Please go to the Code points tab"));
    EXPECT_EQ(t->ToXml(), before);
}

TEST_F(TemplateEditorTest, CloneAndDelete) {
    Open(1);
    fEditor.btnCloneClick();
    ASSERT_EQ(Entries().size(), 5);
    TFontTemplate* copy = fEditor.ActiveFontTemplate();
    EXPECT_EQ(copy->Name(), "Basic Character Set - copy");
    // The template cloned is built-in and read only. The copy is not, which makes cloning the way
    // to change a built-in set.
    EXPECT_FALSE(copy->ReadOnly);
    EXPECT_TRUE(fEditor.edTemplateTitle->isEnabled());
    EXPECT_EQ(copy->Characters->Count(), 106);
    // A clone is made of the template as last stored.
    fEditor.edTemplateTitle->setText("abcdefghijklmnopqrstuvwxyz1234");
    // The name typed above is not stored yet, so the new clone is named after the old one. "Basic
    // Character Set - copy" has 26 characters; 7 more make 33, and the last is cut.
    fEditor.btnCloneClick();
    EXPECT_EQ(fEditor.ActiveFontTemplate()->Name(), "Basic Character Set - copy - cop");
    ASSERT_EQ(Entries().size(), 6);
    // Making the clone moved the selection, and that stored the typed name in the first copy.
    EXPECT_EQ(copy->Name(), "abcdefghijklmnopqrstuvwxyz1234");
    // The clone of a 30-character name is cut to 32.
    Select(4);
    fEditor.btnCloneClick();
    // 30 characters leave room for two of the seven in " - copy".
    EXPECT_EQ(fEditor.ActiveFontTemplate()->Name(), "abcdefghijklmnopqrstuvwxyz1234 -");
    ASSERT_EQ(Entries().size(), 7);

    // Deleting the last entry selects the one before it; No keeps it.
    fAnswerYes = false;
    // The question is answered No, so the list keeps its seven entries.
    fEditor.btnDeleteClick();
    EXPECT_EQ(Entries().size(), 7);
    fAnswerYes = true;
    fEditor.btnDeleteClick();
    EXPECT_EQ(fQuestions.last(), "Are you sure you want to delete this template?");
    ASSERT_EQ(Entries().size(), 6);
    EXPECT_EQ(fEditor.TheFontTemplates.Count(), 6);
    // Row 6 was the last. The selection moves to row 5, and the active template moves with it, as
    // the name below shows.
    EXPECT_EQ(fEditor.lbTemplates()->currentRow(), 5);
    EXPECT_EQ(fEditor.ActiveFontTemplate()->Name(), "Basic Character Set - copy - cop");
    // A built-in template is never deleted.
    Select(0);
    // The button is disabled for a built-in template, but the handler is called directly here, so
    // it has to refuse by itself.
    fEditor.btnDeleteClick();
    EXPECT_EQ(fEditor.TheFontTemplates.Count(), 6);
}

TEST_F(TemplateEditorTest, ExportAndImportAFile) {
    QTemporaryDir dir;
    fFolder = dir.path();
    Open(0);
    fEditor.btnAddClick();
    // The slash may stand in a template's name but not in a file name. The proposed file loses it,
    // while the name in the file keeps it.
    fEditor.edTemplateTitle->setText("Exported/one");
    fEditor.edTemplateRows->setValue(7);
    fSaveFile = dir.filePath("exported.xml");
    // Pressed without OK before it. The name and the 7 rows found after the import show that
    // export stores the pending edits first.
    fEditor.btnExportClick();
    EXPECT_EQ(fProposed.last(), dir.path() + "/Exportedone");
    ASSERT_TRUE(QFile::exists(fSaveFile));
    // A built-in template can be exported too.
    Select(2);
    fSaveFile = dir.filePath("signatures.xml");
    // Nothing has to be edited for an export, so read only makes no difference.
    fEditor.btnExportClick();
    EXPECT_TRUE(QFile::exists(fSaveFile));

    fOpenFile = dir.filePath("exported.xml");
    fEditor.btnImportClick();
    EXPECT_EQ(fFolders.last(), dir.path());
    EXPECT_EQ(fFilters.last(), "Template Files (*.xml)");
    // The four built-in templates, the new one and the import, which is added beside the template
    // it came from though both have the same name.
    ASSERT_EQ(Entries().size(), 6);
    TFontTemplate* imported = fEditor.ActiveFontTemplate();
    ASSERT_EQ(imported, fEditor.TheFontTemplates.GetItem(5));
    EXPECT_EQ(imported->Name(), "Exported/one");
    EXPECT_EQ(imported->TableRows, 7);
    EXPECT_EQ(Entries()[5], imported->Title());
    EXPECT_EQ(fEditor.edTemplateRows->value(), 7);

    // A file that is not a template adds nothing, and the message names it.
    const struct {
        const char* Name;
        // The second entry gives its length because it contains zero bytes, at which a plain
        // string would end: 8 for the signature, 4 for the chunk length and 4 for IHDR make 16.
        // The first is text that stops within a tag.
        QByteArray Bytes;
    } bad[] = {{"bad.xml", "<template><nonsense"}, {"picture.xml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}};
    for (const auto& b : bad) {
        QFile file(dir.filePath(b.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(b.Bytes);
        file.close();
        fOpenFile = file.fileName();
        const QStringList before = Entries();
        fErrors.clear();
        fEditor.btnImportClick();
        EXPECT_EQ(Entries(), before) << b.Name;
        ASSERT_EQ(fErrors.size(), 1) << b.Name;
        EXPECT_TRUE(fErrors[0].contains(file.fileName())) << fErrors[0].toStdString();
        // The selection stays on the last good import, so a failed one costs the user nothing.
        EXPECT_EQ(fEditor.ActiveFontTemplate(), imported) << b.Name;
    }

    // A file that cannot be written is named in the message.
    fErrors.clear();
    // The folder "gone" does not exist, so the file cannot be created.
    fSaveFile = dir.filePath("gone/signatures.xml");
    fEditor.btnExportClick();
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains(fSaveFile)) << fErrors[0].toStdString();
}

// The list shows a template's name as it is typed.
TEST_F(TemplateEditorTest, TheListFollowsTheNameAsItIsTyped) {
    Open(0);
    fEditor.btnAddClick();
    const int32_t row = Entries().size() - 1;
    // With all text selected, the first key replaces the old name instead of adding to it.
    fEditor.edTemplateTitle->selectAll();
    // Sends real key presses, one for each letter. setText would not go through the line edit's
    // handling of typed input.
    QTest::keyClicks(fEditor.edTemplateTitle, "Greek letters");
    EXPECT_EQ(Entries()[row], fEditor.ActiveFontTemplate()->Title());
    EXPECT_TRUE(Entries()[row].contains("Greek letters")) << Entries()[row].toStdString();
}

// The grid and the page count of the entry follow the controls as they are edited, before
// the template is stored; what cannot be read yet leaves the count as it was.
TEST_F(TemplateEditorTest, TheListFollowsTheGridAndTheCharactersAsTheyAreEdited) {
    Open(0);
    fEditor.btnAddClick();
    const int32_t row = Entries().size() - 1;
    fEditor.edTemplateTitle->setText("Mine");
    // The signature is set in full, so that the page counts below do not depend on what a new
    // template starts with.
    fEditor.cbIncludeSignature->setChecked(true);
    fEditor.edSigCodepoint->setText("$5E");
    fEditor.edSigColumns->setValue(4);
    fEditor.tcCharacters->setCurrentIndex(1);
    const struct {
        const char* name;
        // The edits build on one another, so the order of the rows matters.
        std::function<void()> edit;
        const char* entry;
    } cases[] = {
        // 26 letters and a signature of 4 cells.
        {"characters", [&] { fEditor.mmCodepoints->setPlainText("$41-$5A"); }, "(10x11) 1 page"},
        {"columns", [&] { fEditor.edTemplateColumns->setValue(5); }, "(5x11) 1 page"},
        {"rows", [&] { fEditor.edTemplateRows->setValue(4); }, "(5x4) 2 pages"},
        {"signature off", [&] { fEditor.cbIncludeSignature->setChecked(false); }, "(5x4) 2 pages"},
        {"rows again", [&] { fEditor.edTemplateRows->setValue(6); }, "(5x6) 1 page"},
        {"signature on", [&] { fEditor.cbIncludeSignature->setChecked(true); }, "(5x6) 1 page"},
        {"wider signature", [&] { fEditor.edSigColumns->setValue(5); }, "(5x6) 2 pages"},
        {"unreadable text", [&] { fEditor.mmCodepoints->setPlainText("$41-$5A, zz"); }, "(5x6) 2 pages"},
        {"fewer characters", [&] { fEditor.mmCodepoints->setPlainText("$41-$44"); }, "(5x6) 1 page"},
    };
    // A page count is characters plus signature cells, divided by the cells of a page and rounded
    // up. 26 letters and 4 cells are 30: one page of 5 x 11, two of 5 x 4, and exactly one of 5 x
    // 6. A signature of 5 makes 31 and needs a second page. Four letters and 5 cells are 9, again
    // one page.
    for (const auto& c : cases) {
        c.edit();
        EXPECT_EQ(Entries()[row], QStringLiteral("Mine ") + QLatin1String(c.entry)) << c.name;
    }
    // Stored when another template is chosen: its own title is the one shown.
    Select(0);
    // The stored template now gives the same title the list showed while it was being edited.
    EXPECT_EQ(fEditor.TheFontTemplates.GetItem(row)->Title(), "Mine (5x6) 1 page");
    EXPECT_EQ(Entries()[row], "Mine (5x6) 1 page");
}

TEST_F(TemplateEditorTest, TemplateFromTheCharactersOfAFont) {
    Open(0);
    fOpenFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The test needs this font installed and stops here with a clear failure where it is not.
    ASSERT_TRUE(QFile::exists(fOpenFile));
    fEditor.btnFontBasedClick();
    ASSERT_TRUE(fErrors.isEmpty()) << fErrors.join("; ").toStdString();
    ASSERT_EQ(Entries().size(), 5);
    TFontTemplate* t = fEditor.ActiveFontTemplate();
    EXPECT_EQ(t->Name(), "Template from DejaVu Sans");
    // The entry of a new template is its bare name; the grid and page count are not shown until it
    // is edited or stored.
    EXPECT_EQ(Entries()[4], "Template from DejaVu Sans");
    EXPECT_FALSE(t->Signature());
    EXPECT_FALSE(t->IsSymbol);
    EXPECT_GT(t->Characters->Count(), 3000);
    // IndexOf gives -1 for a character that is not there: the space is left out although the font
    // has one, while the letter A is kept.
    EXPECT_EQ(t->Characters->IndexOf(0x20), -1);
    EXPECT_GE(t->Characters->IndexOf(0x41), 0);

    // A file that is no font gives no template.
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.ttf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64, 'x'));
    junk.close();
    fOpenFile = junk.fileName();
    fEditor.btnFontBasedClick();
    // One message and no more. It names the file first, and the reason follows the colon.
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].startsWith(QStringLiteral("The font %1 could not be read: ").arg(junk.fileName())))
        << fErrors[0].toStdString();
    // The template made from the good font is still there, and no half-made entry was added.
    EXPECT_EQ(Entries().size(), 5);
}

// --- the positioning dialog ---

TEST(PositioningRules, GuideLineMarks) {
    using B = std::vector<std::pair<int32_t, QString>>;
    // Arguments are top, bottom, the bands from above and their total. Each mark lies at the end
    // of its band: 24, 24 + 12 = 36, then 56 and 70 of 80. In the second case 50 of 68 over a
    // height of 100 from 10 gives 83.5, so 84, while the last border falls on the bottom at 110.
    EXPECT_EQ(GuideLineMarks(0, 80, B{{24, "A"}, {12, "x"}, {20, "B"}, {14, "D"}}, 80),
              (std::vector<TGuideLineMark>{{24, "A"}, {36, "x"}, {56, "B"}, {70, "D"}}));
    // A band of 0 draws no line and leaves the sum; a border on the bottom is not drawn.
    EXPECT_EQ(GuideLineMarks(10, 110, B{{0, "A"}, {0, "x"}, {50, "B"}, {18, "D"}}, 68),
              (std::vector<TGuideLineMark>{{84, "B"}}));
    // With a total of 0 no share of the height can be worked out, so there are no marks.
    EXPECT_TRUE(GuideLineMarks(0, 100, B{{0, "A"}, {0, "x"}, {0, "B"}, {0, "D"}}, 0).empty());
    // Halves round to even.
    EXPECT_EQ(GuideLineMarks(0, 10, B{{1, "H"}}, 4), (std::vector<TGuideLineMark>{{2, "H"}}));
    // 14 / 4 is 3.5 and goes up to 4, while 10 / 4 above is 2.5 and goes down to 2.
    EXPECT_EQ(GuideLineMarks(0, 14, B{{1, "H"}}, 4), (std::vector<TGuideLineMark>{{4, "H"}}));
}

TEST_F(WidgetTest, PositioningDialogEditsTheProportions) {
    TFontTemplates list;
    list.AddBuiltInTemplates();
    {
        // A built-in template: nothing can be changed, OK writes back the same values.
        TFontTemplate* t = list.GetItem(2);
        const QByteArray before = t->ToXml();
        TGuidelineRatioForm dialog;
        // The template has to be set before Initialize, which reads the values to show from it.
        dialog.TheFontTemplate = t;
        dialog.Initialize();
        EXPECT_EQ(dialog.windowTitle(), "Positioning");
        EXPECT_FALSE(dialog.edRatioCaption->isEnabled());
        EXPECT_FALSE(dialog.btnDefault->isEnabled());
        EXPECT_EQ(dialog.cbCaptionPosition->currentText(), "Left");
        EXPECT_DOUBLE_EQ(dialog.edRatioCaption->value(), 7.0);
        dialog.show();
        QCoreApplication::processEvents();
        SaveArtefact(dialog, "positioning_dialog_built_in");
        // Finalize writes the values also for a built-in template. Equal XML shows that they pass
        // through the controls without being rounded.
        dialog.Finalize();
        EXPECT_EQ(t->ToXml(), before);
    }
    // A template of the test's own, not built-in, so its controls can be edited. The four values
    // set next differ from the defaults, so that reverting has something to change.
    TFontTemplate t;
    t.CellCaptionPosition = cpRight;
    t.CellRatioCaption = 12.5;
    t.CellRatioHeaderAscender = 30;
    t.PageRatioTopHeader = 2;
    const QByteArray before = t.ToXml();
    TGuidelineRatioForm dialog;
    dialog.TheFontTemplate = &t;
    dialog.Initialize();
    EXPECT_TRUE(dialog.edRatioCaption->isEnabled());
    EXPECT_DOUBLE_EQ(dialog.edRatioCaption->value(), 12.5);
    // Revert to default, then Cancel: the template is unchanged.
    dialog.btnDefaultClick();
    // The positions in the box are in the order of the enumeration, so an index can be compared
    // with its value directly.
    EXPECT_EQ(dialog.cbCaptionPosition->currentIndex(), cpTop);
    EXPECT_EQ(dialog.edPageRatioTopHeader->value(), 1);
    EXPECT_EQ(dialog.edPageRatioHeaderBottom->value(), 15);
    EXPECT_EQ(dialog.edRatioHeaderAscender->value(), 24);
    EXPECT_EQ(dialog.edRatioDescenderBottom->value(), 10);
    // The button changes the controls alone. As long as Finalize is not called, which is what
    // Cancel amounts to, the template keeps its values.
    EXPECT_EQ(t.ToXml(), before);
    // Changed values go into the template on Finalize.
    dialog.cbCaptionPosition->setCurrentIndex(cpBottom);
    dialog.edRatioxHeightBaseline->setValue(33);
    dialog.show();
    QCoreApplication::processEvents();
    SaveArtefact(dialog, "positioning_dialog");
    dialog.Finalize();
    EXPECT_EQ(t.CellCaptionPosition, cpBottom);
    EXPECT_EQ(t.CellRatioxHeightBaseline, 33);
    // These two come from the default button, not from the later edits: Finalize stores all
    // controls, so the 2 and the 12.5 set at the start are gone.
    EXPECT_EQ(t.PageRatioTopHeader, 1);
    EXPECT_DOUBLE_EQ(t.CellRatioCaption, 20.0);
}

TEST_F(TemplateEditorTest, AdvancedSettingsOpenThePositioningDialog) {
    Open(0);
    fEditor.btnAddClick();
    TFontTemplate* t = fEditor.ActiveFontTemplate();
    bool shown = false;
    // Takes the place of showing the dialog: it acts as the user and returns true for OK. The cast
    // holds because the editor passes its positioning dialog here.
    fEditor.ExecPositioning = [&](QDialog& d) {
        auto& dialog = static_cast<TGuidelineRatioForm&>(d);
        shown = true;
        EXPECT_EQ(dialog.TheFontTemplate, t);
        dialog.edPageRatioTopHeader->setValue(3);
        return true;
    };
    fEditor.btnAdvancedClick();
    EXPECT_TRUE(shown);
    // Stored by the editor after the true result, at once and without OK in the editor itself.
    EXPECT_EQ(t->PageRatioTopHeader, 3);
    // Returning false stands for Cancel: the 9 must not arrive, and the 3 from the first round
    // stays.
    fEditor.ExecPositioning = [](QDialog& d) {
        static_cast<TGuidelineRatioForm&>(d).edPageRatioTopHeader->setValue(9);
        return false;
    };
    fEditor.btnAdvancedClick();
    EXPECT_EQ(t->PageRatioTopHeader, 3);
    fEditor.show();
    QCoreApplication::processEvents();
    SaveArtefact(fEditor, "template_editor");
}

// --- from the editor to a font ---

// Writes every cell's character into a page drawn for the template, in a plain font
// on the cell's baseline.
void WriteCharacters(TBitmap32& page, const TFontTemplate& t, int32_t p, double pixelsPerUnit) {
    // Default settings, as in the source the page is drawn from. Other margins here would put the
    // letters beside their cells.
    const TTemplatePageSettings settings;
    const TTemplatePageLayout l = TemplatePageLayout(t, kLetterWidth, kLetterHeight, settings);
    // The image lies on the page's own memory, so the text is written straight into the bitmap the
    // caller passes on.
    QImage image(reinterpret_cast<uchar*>(page.Bits()), page.Width(), page.Height(), qsizetype(page.Width()) * 4,
                 QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Two fifths of the row height, which keeps the letters clear of the cell's edges.
    font.setPixelSize(int(l.RowHeight * 0.4 * pixelsPerUnit));
    painter.setFont(font);
    painter.setPen(QColor(25, 30, 110));
    for (int32_t r = 0; r < t.TableRows; ++r)
        for (int32_t c = 0; c < t.TableColumns; ++c) {
            // A negative code point means that the cell asks for no character.
            const int32_t cp = t.CellCodePoint(p, c, r);
            if (cp < 0) continue;
            const double x = (l.Left + (c + 0.3) * l.ColumnWidth) * pixelsPerUnit;
            // HeightBaseline is a share of the row height counted from the top of the cell.
            // drawText takes the point where the baseline starts, so the letter stands on the
            // template's own baseline.
            const double y = (l.GridTop + r * l.RowHeight + l.RowHeight * t.HeightBaseline()) * pixelsPerUnit;
            // A QChar holds one UTF-16 unit, so this serves code points up to U+FFFF; the test
            // uses $41 to $48.
            painter.drawText(QPointF(x, y), QString(QChar(cp)));
        }
}

TEST_F(TemplateEditorTest, ATemplateMadeInTheEditorBecomesAFont) {
    // Made and edited in the editor.
    Open(0);
    fEditor.btnAddClick();
    fEditor.edTemplateTitle->setText("Eight letters");
    fEditor.edTemplateColumns->setValue(4);
    // 4 x 3 = 12 cells hold the eight letters on one page, which the page count below confirms.
    fEditor.edTemplateRows->setValue(3);
    fEditor.tcCharacters->setCurrentIndex(1);
    fEditor.mmCodepoints->setPlainText("$41-$48");
    fEditor.cbIncludeSignature->setChecked(false);
    fEditor.btnOkClick();
    ASSERT_EQ(fEditor.result(), QDialog::Accepted);
    fEditor.Finalize();

    // Taken over by the program's collection, saved, and read again.
    {
        // This collection is gone at the end of the block, so what is read afterwards can only
        // come from the file.
        TFontTemplates collection;
        collection.LoadFromFile();
        collection.Assign(fEditor.TheFontTemplates);
        collection.SaveToFile();
    }
    TFontTemplates reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(), TTemplatesLoadResult::lrLoaded);
    const TFontTemplate* t = nullptr;
    // Looked up by name, so the test does not depend on where the template stands. The pointer
    // belongs to reloaded, which has to live until the worker is done.
    for (int32_t i = 0; i < reloaded.Count(); ++i)
        if (reloaded.GetItem(i)->Name() == "Eight letters") t = reloaded.GetItem(i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Characters->ToStringEx(), "$41-$48");
    EXPECT_EQ(t->NumPages(), 1);

    // Its page drawn, written in and generated.
    TTemplatePageSource source;
    source.Template = t;
    source.Logo = BuiltInLogo().Picture();
    TBitmap32 page = RenderTemplatePage(source, kLetterWidth, kLetterHeight, 300, 1, 1, pkTemplatePage);
    // The same 300 dpi as the rendering, in pixels per paper unit.
    WriteCharacters(page, *t, 1, 300 / 2540.0);
    testing::SaveBitmapPicture(page, "template_editor_page_written");

    testing::TCharacterDataScope characterData;
    TFontContainer font;
    font.Init(false, 0);
    // Puts in a pause that returns at once, so that waiting does not lengthen the test.
    TScopedPause noPause([](uint32_t) {});
    // The worker is given the addresses of the font, the template and the page. They are declared
    // before it and so are destroyed after it.
    TTemplateToFontThread worker(&font, t, &page, {}, QStringLiteral("Eight"), fsfsRegular, QString());
    QStringList errors;
    // Both handlers are set before Start, so no early error or finish is missed.
    worker.SetOnError([&](TTemplateToFontThread*, int32_t code, int32_t, const QString& message) {
        errors << QString::number(code) + ": " + message;
    });
    int finished = 0;
    worker.SetOnFinished([&](TTemplateToFontThread*) { ++finished; });
    worker.Start();
    // The font and the counters are read only after the worker has ended. A run that takes too
    // long stops the test here, before a half-filled font is looked at.
    ASSERT_TRUE(worker.WaitFor(900000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // Finished is reported exactly once, also when there were no errors to report.
    EXPECT_EQ(finished, 1);
    // Each of the eight letters must be in the font with an outline. One missing cell fails here
    // with its code point, even if the worker reported no error.
    for (int32_t cp = 0x41; cp <= 0x48; ++cp) {
        int32_t index = -1;
        ASSERT_TRUE(font.Characters().Find(cp, index)) << cp;
        ASSERT_NE(font.Characters().Items(index)->Glyph(), nullptr);
        EXPECT_FALSE(font.Characters().Items(index)->IsIncomplete()) << cp;
    }
}

} // namespace
} // namespace vellumite
