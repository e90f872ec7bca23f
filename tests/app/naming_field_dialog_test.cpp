/*
 * Tests the editor for a font's naming texts, first as a bare form and then through
 * EditNamingField, which runs it as a modal dialog. The bare form is fed by SetText or
 * LoadFromFile, and Text is compared character by character, since the kinds of line break that
 * survive are the point. Calls that open a dialog block until it closes, so the callback that
 * answers it is handed to OnModal beforehand. Files are written to a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/application_settings.h"
#include "app/naming_field_dialog.h"
#include "app/options_rules.h"
#include "app_test_support.h"
#include "options_test_support.h"

using namespace vellumite;

namespace {

// An unreadable file gives empty bytes, so a save that wrote nothing shows up as a mismatch in the
// caller's comparison.
QByteArray ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(WidgetTest, NamingEditorFixesLineBreaksOfALoadedFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("license.txt");
    WriteFile(file, "Licensed under the terms\nof the license.\n");
    TAdvancedEditForm form;
    form.show();
    // The button depends on the text: an empty editor has no break to fix, and a lone LF is enough
    // to enable it.
    EXPECT_FALSE(form.btnFixLineBreaks->isEnabled());
    ASSERT_TRUE(form.LoadFromFile(file));
    EXPECT_EQ(form.Text(), "Licensed under the terms\nof the license.\n");
    EXPECT_TRUE(form.btnFixLineBreaks->isEnabled());
    SaveArtefact(form, "naming_field_dialog");
    form.btnFixLineBreaks->click();
    EXPECT_EQ(form.Text(), "Licensed under the terms\r\nof the license.\r\n");
    EXPECT_FALSE(form.btnFixLineBreaks->isEnabled());
}

TEST_F(WidgetTest, NamingEditorKeepsEachLineBreakAndTypesCrLf) {
    TAdvancedEditForm form;
    form.show();
    // CR LF, LF and CR all occur here. The memo's plain text does not tell them apart, so Text has
    // to restore the right one at each place.
    form.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(form.Text(), "one\r\ntwo\nthree\rfour");
    EXPECT_TRUE(form.btnFixLineBreaks->isEnabled());
    // A break typed in the memo is CR LF; the others stay.
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.movePosition(QTextCursor::End);
    form.Memo1->setTextCursor(cursor);
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, "five");
    EXPECT_EQ(form.Text(), "one\r\ntwo\nthree\rfour\r\nfive");
    form.SetText("only\r\ncr lf\r\n");
    EXPECT_FALSE(form.btnFixLineBreaks->isEnabled());
    QTest::keyClicks(form.Memo1, "x");
    EXPECT_FALSE(form.btnFixLineBreaks->isEnabled());
}

TEST_F(WidgetTest, NamingEditorSavesUtf8WithMarkAndReadsEncodings) {
    QTemporaryDir dir;
    TAdvancedEditForm form;
    form.SetText(QString::fromUtf8("\u00A9 <year> Someone\nAll rights reserved."));
    const QString saved = dir.filePath("saved.txt");
    ASSERT_TRUE(form.SaveToFile(saved));
    // The text has a lone LF and no final break, while the file has CR LF and a closing CR LF:
    // saving converts the breaks and ends the last line.
    EXPECT_EQ(ReadFile(saved), QByteArray("\xEF\xBB\xBF\xC2\xA9 <year> Someone\r\nAll rights reserved.\r\n"));

    // Lengths are given because the bytes contain zeros, where a C string would end: a 2-byte mark
    // and 4 characters of 2 bytes make 10. The literal is split after the mark because the hex
    // escape would otherwise take the A as a further digit. The cut file holds half a character
    // after its mark and loads as empty text, without a failure.
    struct TCase {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf-16", QByteArray("\xFF\xFE" "A\0\r\0\n\0B\0", 10), QStringLiteral("A\r\nB")},
        // Without a mark, bytes of no known encoding read as Windows-1252.
        {"unknown", QByteArray("\x81\x8D\x8F\x90\x9D\xFF\x00\xC3", 8), QString::fromUtf8("\u0081\u008D\u008F\u0090\u009D\u00FF") + QChar(0) + QString::fromUtf8("\u00C3")},
        {"utf-16 cut", QByteArray("\xFE\xFF\x00", 3), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".txt");
        WriteFile(file, c.bytes);
        ASSERT_TRUE(form.LoadFromFile(file));
        EXPECT_EQ(form.Text(), c.text);
    }
}

TEST_F(WidgetTest, NamingEditorRefusesAFileTooLargeOrMissing) {
    QTemporaryDir dir;
    const QString large = dir.filePath("large.txt");
    // One byte over the limit is the smallest file that must be refused.
    WriteFile(large, QByteArray(kMaxNamingFieldFileSize + 1, 'a'));
    TAdvancedEditForm form;
    form.SetText("kept");
    struct TCase {
        QString file;
        const char* says;
    } cases[] = {{large, "too large"}, {dir.filePath("missing.txt"), "could not be opened"}};
    for (const TCase& c : cases) {
        QString message;
        OnModal<QMessageBox>([&](QMessageBox& box) {
            message = box.text();
            SaveArtefact(box, "naming_field_dialog_refused");
            box.accept();
        });
        EXPECT_FALSE(form.LoadFromFile(c.file));
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_EQ(form.Text(), "kept");
    }
}

TEST_F(WidgetTest, NamingEditorLoadButtonRemembersTheFolder) {
    TProgramSettings s;
    QTemporaryDir dir;
    const QString file = dir.filePath("copyright.txt");
    WriteFile(file, "\xEF\xBB\xBF\xC2\xA9 2026");
    QString startFolder;
    const QString initial = s.settings.OpenDialogInitialDirNamingField = s.folders.Path();
    OnModal<QFileDialog>([&](QFileDialog& dialog) {
        startFolder = dialog.directory().absolutePath();
        SaveArtefact(dialog, "naming_field_open_dialog");
        dialog.selectFile(file);
        // QFileDialog makes accept protected; through the base class it is callable, and the
        // virtual call still runs the file dialog's version.
        static_cast<QDialog&>(dialog).accept();
    });
    QString text = "old";
    bool ok = false;
    // Two watches wait at once: this one takes the editor, and its click on Load opens the file
    // dialog that the earlier one takes.
    OnModal<TAdvancedEditForm>([&](TAdvancedEditForm& form) {
        EXPECT_EQ(form.windowTitle(), "Edit Naming Field: Copyright Notice");
        EXPECT_EQ(form.Text(), "old");
        form.btnLoad->click();
        EXPECT_EQ(form.Text(), QString::fromUtf8("\u00A9 2026"));
        form.OKButton->click();
    });
    ok = EditNamingField(nullptr, "Copyright Notice", text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, QString::fromUtf8("\u00A9 2026"));
    EXPECT_EQ(QDir(startFolder), QDir(initial));
    // The folder of the chosen file replaces the one the dialog started in.
    EXPECT_EQ(QDir(s.settings.OpenDialogInitialDirNamingField), QDir(dir.path()));

    // Cancel (Esc) keeps the text.
    OnModal<TAdvancedEditForm>([&](TAdvancedEditForm& form) {
        form.SetText("changed");
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditNamingField(nullptr, "Trademark", text));
    EXPECT_EQ(text, QString::fromUtf8("\u00A9 2026"));

    // Help opens the editor's topic.
    int topic = 0;
    OnModal<TAdvancedEditForm>([&](TAdvancedEditForm& form) {
        form.HelpBtn->click();
        form.CancelButton->click();
    });
    EditNamingField(nullptr, "Trademark", text, [&](int context) { topic = context; });
    EXPECT_EQ(topic, 287);
}
