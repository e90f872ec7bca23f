/*
 * Drives the modal warning dialog from a timer, because ShowWideWarning and ConfirmWarning block
 * until the dialog closes. A test first queues an action with OnWarning and then makes the
 * blocking call; the action runs inside the dialog's own event loop, clicks or presses a key, and
 * the call returns the answer to check. What must be read from the open dialog is copied into
 * locals of the test by the action, since it is gone afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/form_helpers.h"
#include "app/warning_dialog.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

// Acts on the warning dialog once it is open.
void OnWarning(std::function<void(TWideWarningForm&)> aAct) {
    // Parented to the application, the timer outlives this function and ticks every 5 ms until a
    // warning is visible. Queue an action only when a warning will follow, or it stays pending and
    // acts on a later one.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, aAct] {
        auto* dialog = qobject_cast<TWideWarningForm*>(QApplication::activeModalWidget());
        // A tick may come before the dialog is shown; returning here leaves the timer running for
        // another try.
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the action runs, so an action that turns the event loop itself is not
        // entered twice. The deferred delete keeps the captured aAct alive until the action has
        // returned.
        timer->stop();
        timer->deleteLater();
        aAct(*dialog);
    });
    timer->start(5);
}

const QString kMessage =
    "You are about to select Basic Latin and as a result your current completed template will be lost. "
    "Do you want to continue?";

} // namespace

TEST_F(WidgetTest, WarningAnswersYesNoAndCancel) {
    // The answer and the check box are reported separately: showAgain is false once the box is
    // ticked, even when Escape cancels the dialog.
    struct TCase {
        const char* name;
        std::function<void(TWideWarningForm&)> act;
        int result;
        bool showAgain;
    } cases[] = {
        {"yes", [](TWideWarningForm& d) { d.btnYes->click(); }, mrYes, true},
        {"no", [](TWideWarningForm& d) { d.btnNo->click(); }, mrNo, true},
        {"enter", [](TWideWarningForm& d) { QTest::keyClick(&d, Qt::Key_Return); }, mrYes, true},
        {"escape", [](TWideWarningForm& d) { QTest::keyClick(&d, Qt::Key_Escape); }, mrCancel, true},
        {"checked, then escape",
         [](TWideWarningForm& d) {
             d.cbDontShowAgain->click();
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         mrCancel, false},
        {"checked: No is off, Yes answers",
         [](TWideWarningForm& d) {
             d.cbDontShowAgain->click();
             EXPECT_FALSE(d.btnNo->isEnabled());
             SaveArtefact(d, "warning_dialog_dont_show_again");
             // Were No still live here, it would close the dialog with mrNo and the expected mrYes
             // would fail.
             d.btnNo->click();  // disabled: nothing happens
             d.btnYes->click();
         },
         mrYes, false},
        {"mnemonics",
         [](TWideWarningForm& d) {
             EXPECT_EQ(QKeySequence::mnemonic(d.btnYes->text()), QKeySequence(Qt::ALT | Qt::Key_Y));
             EXPECT_EQ(QKeySequence::mnemonic(d.btnNo->text()), QKeySequence(Qt::ALT | Qt::Key_N));
             d.btnNo->click();
         },
         mrNo, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnWarning(c.act);
        const TWideWarningResult r = ShowWideWarning(nullptr, "Confirm empty template", kMessage, true);
        EXPECT_EQ(r.ModalResult, c.result);
        EXPECT_EQ(r.ShowAgain, c.showAgain);
    }
}

TEST_F(WidgetTest, WarningWithOnlyOK) {
    QString caption, button;
    // Starts as true so that the check below fails if the action did not run.
    bool noShown = true;
    OnWarning([&](TWideWarningForm& d) {
        caption = d.windowTitle();
        button = d.btnYes->text();
        noShown = d.btnNo->isVisible();
        EXPECT_EQ(d.lblMessage->text(), "Not all pages were loaded.");
        EXPECT_NE(d.findChild<QLabel*>("Image"), nullptr);
        SaveArtefact(d, "warning_dialog_ok");
        d.btnYes->click();
    });
    // The last argument chooses the buttons: false leaves btnYes alone, captioned OK, and it still
    // answers mrYes.
    const TWideWarningResult r = ShowWideWarning(nullptr, "Missing pages", "Not all pages were loaded.", false);
    EXPECT_EQ(r.ModalResult, mrYes);
    EXPECT_EQ(caption, "Missing pages");
    EXPECT_EQ(button, "OK");
    EXPECT_FALSE(noShown);
}

TEST_F(WidgetTest, ALongMessageWrapsWithoutWideningTheDialog) {
    // Sizes are taken while each dialog is open; the second message is the first one six times
    // over, so the extra text must show up as height only.
    int shortWidth = 0, longWidth = 0, shortHeight = 0, longHeight = 0;
    OnWarning([&](TWideWarningForm& d) {
        shortWidth = d.width();
        shortHeight = d.height();
        SaveArtefact(d, "warning_dialog");
        d.btnNo->click();
    });
    ShowWideWarning(nullptr, "Confirm empty template", kMessage, true);
    OnWarning([&](TWideWarningForm& d) {
        longWidth = d.width();
        longHeight = d.height();
        SaveArtefact(d, "warning_dialog_long");
        d.btnNo->click();
    });
    ShowWideWarning(nullptr, "Confirm empty template", (kMessage + " ").repeated(6), true);
    EXPECT_EQ(longWidth, shortWidth);
    EXPECT_GT(longHeight, shortHeight);
}

// A warning governed by a setting: asked only while it is set; Yes stores the answer to
// the check box, anything else cancels and leaves the setting, except after OK.
TEST_F(WidgetTest, AGovernedWarningFollowsItsSetting) {
    bool setting = true;
    OnWarning([](TWideWarningForm& d) {
        d.cbDontShowAgain->click();
        d.btnYes->click();
    });
    EXPECT_TRUE(ConfirmWarning(nullptr, setting, "Confirm", "Go on?", true));
    EXPECT_FALSE(setting);
    // Not asked any more: the command goes on.
    EXPECT_TRUE(ConfirmWarning(nullptr, setting, "Confirm", "Go on?", true));

    setting = true;
    OnWarning([](TWideWarningForm& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(ConfirmWarning(nullptr, setting, "Confirm", "Go on?", true));
    EXPECT_TRUE(setting);
    // Escape and No both make ConfirmWarning return false, though ShowWideWarning tells them apart
    // as mrCancel and mrNo.
    OnWarning([](TWideWarningForm& d) { d.btnNo->click(); });
    EXPECT_FALSE(ConfirmWarning(nullptr, setting, "Confirm", "Go on?", true));
    EXPECT_TRUE(setting);

    // With only OK the check box counts whatever closes the dialog.
    OnWarning([](TWideWarningForm& d) {
        d.cbDontShowAgain->click();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // The two results part here: Escape still refuses the command, yet the ticked box clears the
    // setting.
    EXPECT_FALSE(ConfirmWarning(nullptr, setting, "Note", "Scanning may fail.", false));
    EXPECT_FALSE(setting);
}
