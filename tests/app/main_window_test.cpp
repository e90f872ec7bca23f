/*
 * Checks the main window from the inside out: first the pure rules that turn a state record into
 * enabled flags and texts, then the text form of the window's place, then real windows driven
 * through their named child widgets. The widget tests share the process clipboard, the stored
 * settings and the AppSettings global, so the fixture gives each one a known start. Modal
 * questions block the call that raises them, so an answer has to be armed on a timer before the
 * action. Settings are written before a window is made and read back after it is gone. Along the
 * way, many tests save pictures of what they show.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/about_dialog.h"
#include "app/application_settings.h"
#include "app/main_window.h"
#include "app/main_window_rules.h"
#include "app/panel.h"
#include "app/preview_frame.h"
#include "app/template_preview.h"
#include "app/warning_dialog.h"
#include "app/welcome_dialog.h"
#include "app/window_position.h"
#include "app_test_support.h"
#include "message_box_answers.h"
#include "font/font_container.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"
#include "platform/settingsstore.h"
#include "support/named_child.h"

using namespace vellumite;

// ---- the enabling rule, without widgets ---------------------------------------------

namespace {

// A multi-page template on page 2 of 3, no completed page, no font, empty clipboard.
TMainWindowState BaseState() {
    TMainWindowState s;
    s.LogicalTotalPages = 3;
    s.CurrentPage = 2;
    s.Zoom = 75;
    s.SinglePage = false;
    return s;
}

} // namespace

// With a single-page template, the shown page alone decides Generate. The hint follows the same
// condition: it asks for a click when Generate is on and for a completed template when it is off.
TEST(MainWindowRules, WithoutAFontOnlyGenerateMayBeEnabled) {
    TMainWindowState s = BaseState();
    s.SinglePage = true;
    s.PageShown = true;
    // UpdateGUI takes the whole state and returns a whole view without touching a widget, so each
    // case can change one field and call it again. Nothing carries over between calls.
    const TMainWindowView v = UpdateGUI(s);
    EXPECT_TRUE(v.Generate);
    EXPECT_FALSE(v.FontCommands);
    EXPECT_FALSE(v.RemoveKerning);
    EXPECT_FALSE(v.FontPreview);  // the memo is hidden and disabled
    EXPECT_TRUE(v.SamplesInfoVisible);
    EXPECT_EQ(v.SamplesInfo, "No font generated. Click Generate button.");
    EXPECT_EQ(v.PreviewTitle, " Preview ");
    EXPECT_TRUE(v.CompletedSaveAs);

    // Only this field changes, so the three differences below all come from the shown page: no
    // Generate, the other hint, and nothing to save.
    s.PageShown = false;
    EXPECT_FALSE(UpdateGUI(s).Generate);
    EXPECT_EQ(UpdateGUI(s).SamplesInfo, "No font generated. First add a completed template.");
    EXPECT_FALSE(UpdateGUI(s).CompletedSaveAs);
}

// The two cases are crossed on purpose. A shown page without a valid first page leaves Generate
// off, and a valid first page with nothing shown turns it on, so for several pages PageShown does
// not count.
TEST(MainWindowRules, AMultiPageTemplateNeedsItsFirstPage) {
    TMainWindowState s = BaseState();
    s.PageShown = true;  // another page is shown
    s.FirstPageValid = false;
    EXPECT_FALSE(UpdateGUI(s).Generate);
    s.FirstPageValid = true;
    s.PageShown = false;
    EXPECT_TRUE(UpdateGUI(s).Generate);
}

TEST(MainWindowRules, PasteFollowsTheClipboard) {
    TMainWindowState s = BaseState();
    EXPECT_FALSE(UpdateGUI(s).CompletedPaste);
    s.ClipboardHasImage = true;
    EXPECT_TRUE(UpdateGUI(s).CompletedPaste);
}

TEST(MainWindowRules, FontCommandsNeedAFontAndRemoveKerningAFeature) {
    TMainWindowState s = BaseState();
    s.HasFont = true;
    s.FullFontName = "Handwriting Regular";
    TMainWindowView v = UpdateGUI(s);
    EXPECT_TRUE(v.FontCommands);
    EXPECT_FALSE(v.RemoveKerning);
    EXPECT_TRUE(v.FontPreview);
    EXPECT_FALSE(v.SamplesInfoVisible);
    EXPECT_EQ(v.PreviewTitle, " Preview - Handwriting Regular ");
    // Any feature will do, kerning or not.
    s.FontFeatureCount = 1;
    EXPECT_TRUE(UpdateGUI(s).RemoveKerning);
    // The feature count stays at 1 here, which shows that the font itself is needed as well as a
    // feature.
    s.HasFont = false;
    EXPECT_FALSE(UpdateGUI(s).RemoveKerning);
}

// One flag covers a pair of buttons: First and Previous go together, as do Next and Last. With 3
// pages, page 1 gives only the forward pair, page 2 both and page 3 only the backward pair. An
// empty template, 0 of 0, has neither.
TEST(MainWindowRules, PageNavigationAndZoom) {
    struct TCase {
        int pages, page;
        bool first, next;
        const char* box;
    } cases[] = {
        {3, 1, false, true, "1 of 3"}, {3, 2, true, true, "2 of 3"}, {3, 3, true, false, "3 of 3"},
        {1, 1, false, false, "1 of 1"}, {0, 0, false, false, "0 of 0"},
    };
    for (const TCase& c : cases) {
        // A fresh state for each row keeps one case from leaking into the next.
        TMainWindowState s = BaseState();
        s.LogicalTotalPages = c.pages;
        s.CurrentPage = c.page;
        const TMainWindowView v = UpdateGUI(s);
        EXPECT_EQ(v.PageFirst, c.first) << c.box;
        EXPECT_EQ(v.PagePrevious, c.first) << c.box;
        EXPECT_EQ(v.PageNext, c.next) << c.box;
        EXPECT_EQ(v.PageLast, c.next) << c.box;
        EXPECT_EQ(v.PageBox, c.box);
    }
    // The base state has a plain zoom of 75, so neither fit button is down at first. Each fit
    // state then turns on its own button, and fit page is tested after fit width on the same
    // record.
    TMainWindowState s = BaseState();
    EXPECT_EQ(UpdateGUI(s).ZoomText, "75%");
    EXPECT_FALSE(UpdateGUI(s).FitWidthChecked);
    s.ZoomState = mzFitWidth;
    EXPECT_TRUE(UpdateGUI(s).FitWidthChecked);
    EXPECT_FALSE(UpdateGUI(s).FitPageChecked);
    s.ZoomState = mzFitPage;
    EXPECT_TRUE(UpdateGUI(s).FitPageChecked);
}

TEST(MainWindowRules, Texts) {
    EXPECT_EQ(StepHintText(1), "Step 1");
    EXPECT_EQ(StepHintText(3), "Step 3");
    // The tenth run is the last with hints; 10 and 11 stand on either side of the limit.
    EXPECT_TRUE(ShowStepHintsFor(10));
    EXPECT_FALSE(ShowStepHintsFor(11));
    EXPECT_EQ(SaveFontQuestion("Anna Bold"), "Do you want to save the font 'Anna Bold'?");
    EXPECT_EQ(PageListEntry(2, "empty"), "Page 2 - <empty>");
    // Blanks around a number are ignored. Text that is no number gives 0, which can never be a
    // page because pages count from 1.
    EXPECT_EQ(PageBoxNumber(" 12 "), 12);
    EXPECT_EQ(PageBoxNumber("two"), 0);

    // The filter is a flat list of description and pattern pairs parted by bars. Filter numbers
    // count from 1, so number 3 is the third pair, "*.jpg;*.jpeg", and the first of its patterns
    // gives ".jpg". There are four pairs, so number 5 finds nothing and gives an empty text.
    const QString filter = "Bitmap (*.bmp)|*.bmp|CompuServe GIF Image (*.gif)|*.gif|"
                           "JPEG Image File (*.jpg,*.jpeg)|*.jpg;*.jpeg|Portable Network Graphics (*.png)|*.png";
    EXPECT_EQ(SelectedFilterExtension(filter, 3), ".jpg");
    EXPECT_EQ(SelectedFilterExtension(filter, 1), ".bmp");
    EXPECT_EQ(SelectedFilterExtension(filter, 5), "");
    // An empty item in the middle is kept, but a separator at the very end adds no further item:
    // "a||b|" gives three items and not four.
    EXPECT_EQ(SplitText("a||b|", '|'), QStringList({"a", "", "b"}));
    EXPECT_EQ(ImageFormatOfExtension(".jpeg"), pifJPEG);
    // Upper and lower case make no difference to an extension, and one that is not known, such as
    // ".tif" below, falls back to BMP.
    EXPECT_EQ(ImageFormatOfExtension(".Png"), pifPNG);
    EXPECT_EQ(ImageFormatOfExtension(".gif"), pifGIF);
    EXPECT_EQ(ImageFormatOfExtension(".tif"), pifBMP);
}

// A failure with a file names it once: the reason alone when it names the file already.
TEST(MainWindowRules, FileTexts) {
    // The %s takes the file name. The four cases are a reason that lacks the name, one that holds
    // it, no reason at all, which ends the sentence with a full stop, and one that holds only
    // "/home/a/p". That last is the start of the name and not the name, so the full failure text
    // still goes in front.
    const QString failure = "The page %s could not be opened";
    const struct {
        const char* reason;
        const char* text;
    } cases[] = {
        {"Invalid image (Unknown image type)", "The page /home/a/p 1.png could not be opened: Invalid image (Unknown image type)"},
        {"Cannot create file \"/home/a/p 1.png\". Permission denied", "Cannot create file \"/home/a/p 1.png\". Permission denied"},
        {"", "The page /home/a/p 1.png could not be opened."},
        {"Cannot open file \"/home/a/p\".", "The page /home/a/p 1.png could not be opened: Cannot open file \"/home/a/p\"."},
    };
    for (const auto& c : cases) EXPECT_EQ(FileErrorText(failure, "/home/a/p 1.png", c.reason), c.text) << c.reason;

    // One file is named by its full path. Several share a folder, so the folder is given once and
    // the files follow by name alone.
    EXPECT_EQ(SavedPagesText({"/home/a/t.png"}), "The template was saved as /home/a/t.png.");
    EXPECT_EQ(SavedPagesText({"/home/a/t.png", "/home/a/t page 2.png"}),
              "The template's 2 pages were saved in /home/a: t.png, t page 2.png.");
}

TEST(MainWindowRules, TheStatusTextOfATemplate) {
    EXPECT_EQ(TemplateInfoText(nullptr), "");
    TFontTemplate t;
    t.SetName("Basic Latin");
    // Four columns by three rows give 12 cells to a page. Ten characters fit on one; 26 fill two
    // pages with 24 and leave 2 for a third. The single page also checks the singular "1 page".
    t.TableColumns = 4;
    t.TableRows = 3;
    t.Characters->AssignCharactersEx("$41-$4A");  // 10 characters: one page
    // A code point of 0 means no signature, so the closing words "signature included" are missing
    // until one is set below.
    t.SignatureCodepoint = 0;
    EXPECT_EQ(TemplateInfoText(&t), "Basic Latin - 1 page, 4 columns, 3 rows, 10 characters");
    t.Characters->AssignCharactersEx("$41-$5A");  // 26 characters: three pages
    t.SignatureCodepoint = 0x2665;
    EXPECT_EQ(TemplateInfoText(&t), "Basic Latin - 3 pages, 4 columns, 3 rows, 26 characters, signature included");
}

// ---- the window's place ----------------------------------------------------------------

TEST(WindowPosition, TheRecordAndItsItems) {
    TWindowPlacement p;
    p.Visible = true;
    p.Maximized = true;
    p.Normal = QRect(10, -20, 800, 600);
    // The record is six numbers: visible, maximised, left, top, width and height. The second
    // argument says whether the maximised state may be written; when it is false a 0 is stored
    // although the window is maximised.
    EXPECT_EQ(FormatWindowPosition(p, true), "1,1,10,-20,800,600");
    EXPECT_EQ(FormatWindowPosition(p, false), "1,0,10,-20,800,600");
    // Each call takes one item off the front of the text. The item "x" fails but is still taken
    // off, which is why the call after it reads 3 and does not fail on "x" again.
    QString text = "12,x,3";
    int32_t v = 0;
    EXPECT_TRUE(NextIntItem(text, v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(text, "x,3");
    EXPECT_FALSE(NextIntItem(text, v));
    EXPECT_TRUE(NextIntItem(text, v));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(text, "3");  // the last item leaves the text as it is
    // An empty item before the comma is a failure, not a 0.
    text = ",5";
    EXPECT_FALSE(NextIntItem(text, v));
}

TEST(WindowPosition, PlacementOverTheScreensThatAreThere) {
    // The rectangles are the screens' usable areas, so the tests need no real screens. The point
    // passed with them picks the nearest screen when the stored place cannot be used.
    const QList<QRect> one = {QRect(0, 0, 1920, 1040)};
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    TWindowPlacement p;
    // On the second screen while it is attached.
    EXPECT_TRUE(PlaceWindow("1,0,2000,100,900,700", two, QPoint(0, 0), true, p));
    EXPECT_EQ(p.Normal, QRect(2000, 100, 900, 700));
    // The second screen is gone: the default place on the nearest one that is there.
    EXPECT_FALSE(PlaceWindow("1,0,2000,100,900,700", one, QPoint(2000, 100), true, p));
    // The default place leaves a twentieth of the area free on every side: 1920 / 20 = 96 and 1040
    // / 20 = 52, which leaves 1920 - 192 = 1728 by 1040 - 104 = 936.
    EXPECT_EQ(p.Normal, QRect(96, 52, 1728, 936));
    EXPECT_FALSE(p.Maximized);
    // Maximised comes back only when allowed.
    EXPECT_TRUE(PlaceWindow("1,1,100,100,900,700", one, QPoint(), true, p));
    EXPECT_TRUE(p.Maximized);
    EXPECT_EQ(p.Normal, QRect(100, 100, 900, 700));
    // The same record with the permission taken away still restores its rectangle, and only the
    // maximised state is dropped.
    EXPECT_TRUE(PlaceWindow("1,1,100,100,900,700", one, QPoint(), false, p));
    EXPECT_FALSE(p.Maximized);
    // The last item stands for all that are missing after it.
    EXPECT_TRUE(PlaceWindow("1,0,100,100,900", one, QPoint(), true, p));
    // The width, 900, is the last item, and reading a last item leaves it in the text. The read
    // for the height therefore finds 900 again.
    EXPECT_EQ(p.Normal, QRect(100, 100, 900, 900));
    // Damaged records.
    for (const char* bad : {"", "1,0,,100,900,700", "1,0,a,100,900,700", "1,0,100,100,900,", "1,0,100,100,0,0"}) {
        // The cases are an empty record, an empty item, a letter, a missing last item and a size
        // of zero. Before the first of them p still holds the 900 by 900 rectangle from above, so
        // the comparison also shows that a refused record writes the default place into p.
        EXPECT_FALSE(PlaceWindow(bad, one, QPoint(5, 5), true, p)) << bad;
        EXPECT_EQ(p.Normal, QRect(96, 52, 1728, 936)) << bad;
    }
}

// ---- the window --------------------------------------------------------------------------

namespace {

// Answers the next message box or warning that opens with the button `aButton`.
void AnswerNextBox(QMessageBox::StandardButton aButton, QString* aText = nullptr) {
    // The box runs its own event loop inside the call that opens it, so the test cannot go on
    // until it is answered. A timer still fires in that loop, which is why this must be called
    // before the action that asks.
    auto* timer = new QTimer(qApp);
    // The lambda runs after this function has returned, so it copies what it needs. The string
    // behind aText must live until the box has been answered.
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Not open yet: the timer goes on and looks again at its next tick.
        if (!box || !box->isVisible()) return;
        // Stopped before the click, so that one call answers one box. The timer is inside its own
        // signal here and must not be deleted directly, hence deleteLater.
        timer->stop();
        timer->deleteLater();
        if (aText) *aText = box->text();
        SaveArtefact(*box, "main_window_close_question");
        // aButton has to be one that the box offers, since button() gives null for any other.
        box->button(aButton)->click();
    });
    timer->start(5);
}

// A window whose font saving answers as told.
class TTestMainForm : public TMainFormVellumite {
public:
    // False stands for a save that was refused or cancelled, the case in which the window has to
    // stay open.
    bool SaveAnswer = false;
    int SaveCalls = 0;
    // Replaces the real save, so closing runs its whole path without a file dialog, and the
    // counter shows whether and how often the window asked for it.
    bool SaveFont() override {
        ++SaveCalls;
        return SaveAnswer;
    }
};

// Counts the clearly red pixels of a widget as it is painted. The picture is in device pixels, so
// the number grows with the screen's scale; callers should compare it with zero or a low limit,
// not an exact count.
int RedPixels(QWidget& aWidget) {
    const QImage image = aWidget.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    return red;
}

// Loads the stored settings first, so that only what aChange touches is different afterwards. The
// assertion leaves just this function when saving fails; the calling test goes on.
void WriteSettings(const std::function<void(TAppSettings&)>& aChange) {
    TAppSettings s;
    s.LoadFromFile();
    aChange(s);
    ASSERT_TRUE(s.SaveToFile());
}

class MainWindowTest : public WidgetTest {
protected:
    // As a member it is in place before SetUp runs and stays until the test is over. googletest
    // makes a new fixture for each test, so the run count and the settings start afresh every
    // time.
    TPrivateUserFolders Home;
    // The clipboard belongs to the process and outlasts a window, and one test below ends with a
    // picture still on it. Without clearing it, tests that expect pasting to be off would depend
    // on the order in which they run.
    void SetUp() override {
        // A known place for the window on the one screen there is.
        QGuiApplication::clipboard()->clear();
    }
};

} // namespace

TEST_F(MainWindowTest, EveryStepOnTheScreen) {
    TMainFormVellumite window;
    window.show();
    // Visibility checks and pictures mean something only once the window is really on the screen,
    // so a window that never gets there ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.CurrentStep(), 1);
    ASSERT_NE(window.ActiveFontTemplate(), nullptr);  // the built-in templates, the first chosen
    EXPECT_EQ(window.statusBar()->isVisible(), true);
    EXPECT_EQ(Child<QLabel>(window, "sbpInfo")->text(), TemplateInfoText(window.ActiveFontTemplate()));
    EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Page(), 1);
    // The expected text comes from the same function that the rules use, so the test holds for
    // whatever number of pages the first template has.
    EXPECT_EQ(Child<QLineEdit>(window, "edPrintPreviewPages")->text(), PageBoxText(1, window.LogicalTotalPages()));
    EXPECT_GE(window.minimumWidth(), 700);
    QApplication::processEvents();
    SaveArtefact(window, "main_window_step1_empty_template");

    Child<TStepButton>(window, "btnProjectCompletedTemplate")->click();
    EXPECT_EQ(window.CurrentStep(), 2);
    // Step 2 has two pages in the stack, one for templates of a single page and one for the rest,
    // and the template chosen at the start decides between them.
    EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->currentWidget(),
              window.IsSinglePage() ? Child<QWidget>(window, "tsCompletedTemplateSP") : Child<QWidget>(window, "tsCompletedTemplateMP"));
    EXPECT_FALSE(Child<QPushButton>(window, "btnCompletedTemplateSaveAs")->isEnabled());
    QApplication::processEvents();
    SaveArtefact(window, window.IsSinglePage() ? "main_window_step2_single_page" : "main_window_step2_multi_page");

    // A template of one page shows the single-page step.
    int single = -1;
    for (int i = 0; i < window.FontTemplates().Count() && single < 0; ++i)
        if (window.FontTemplates().Items(i)->NumPages() == 1) single = i;
    if (single < 0) {
        // None of the templates has just one page, so the test adds one with the ten digits, $30
        // to $39.
        auto digits = std::make_unique<TFontTemplate>();
        digits->SetName("Digits");
        digits->Characters->AssignCharactersEx("$30-$39");
        // The combo box row and the index into the template list must match. Both get the new
        // entry at their end, and the title is read before the template is moved away.
        Child<QComboBox>(window, "cbTemplateEmpty")->addItem(digits->Title());
        window.FontTemplates().Add(std::move(digits));
        single = window.FontTemplates().Count() - 1;
    }
    // Step 2 is already open here, so choosing the template must also swap the page that is
    // showing.
    Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(single);
    ASSERT_TRUE(window.IsSinglePage());
    EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->currentWidget(), Child<QWidget>(window, "tsCompletedTemplateSP"));
    QApplication::processEvents();
    SaveArtefact(window, "main_window_step2_single_page");

    Child<TStepButton>(window, "btnProjectFont")->click();
    EXPECT_EQ(window.CurrentStep(), 3);
    // There is neither a completed page nor a font at this point, so generating and saving are
    // both off.
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontGenerate")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontSaveAs")->isEnabled());
    EXPECT_FALSE(Child<QPlainTextEdit>(window, "mmFontPreview")->isVisible());
    EXPECT_TRUE(Child<QLabel>(window, "lblSamplesInfo")->isVisible());
    EXPECT_EQ(Child<QLabel>(window, "lblSamplesInfo")->text(), "No font generated. First add a completed template.");
    QApplication::processEvents();
    SaveArtefact(window, "main_window_step3_font");

    // With a font the font commands come on and the preview shows it.
    window.SetFontContainer(std::make_unique<TFontContainer>(), "Handwriting Regular", true);
    EXPECT_TRUE(Child<QPushButton>(window, "btnFontSaveAs")->isEnabled());
    // The container is empty and so has no features. That keeps kerning removal off while the
    // other font commands come on.
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontRemoveKern")->isEnabled());
    EXPECT_TRUE(Child<QPlainTextEdit>(window, "mmFontPreview")->isVisible());
    EXPECT_EQ(Child<QGroupBox>(window, "gbFontPreview")->title(), " Preview - Handwriting Regular ");
    QApplication::processEvents();
    SaveArtefact(window, "main_window_step3_font_generated");
    window.SetFontContainer(nullptr, QString(), false);  // no question on closing
    window.close();
}

// The Font step with no font is an empty state of its own: after the first two steps
// drew a dark page, its preview panel holds nothing but the text area's colour and the
// hint saying what to do next, in the first case ("add a completed template") and the
// second ("Click Generate").
TEST_F(MainWindowTest, TheFontStepWithNoFontShowsItsOwnEmptyState) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Opens the Font step, checks what is visible and then looks at the pixels, since a widget may
    // report that it is hidden while its old picture is still on the screen. It returns the hint
    // so that the caller can compare the wording.
    const auto emptyStatePixels = [&window](const char* aPicture) {
        window.ShowStepFont();
        QApplication::processEvents();
        SaveArtefact(window, aPicture);
        QLabel* hint = Child<QLabel>(window, "lblSamplesInfo");
        auto* panel = Child<TQzkPanel>(window, "QzkPanel1");
        EXPECT_FALSE(Child<QPlainTextEdit>(window, "mmFontPreview")->isVisible());
        EXPECT_TRUE(hint->isVisible());
        // A fixed 32-bit format makes the pixels comparable with the palette colour whatever the
        // grab delivered.
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = shot.devicePixelRatio();
        const QRgb base = panel->palette().color(QPalette::Base).rgb();
        // Inside the bevel: the base colour everywhere but where the hint's lines go.
        const QRect area(panel->mapTo(&window, QPoint(1, 1)), panel->size() - QSize(2, 2));
        // Works out where the wrapped text falls, with the label's own font and alignment, and
        // moves that from label to window coordinates. The two extra pixels on each side leave
        // room for glyph edges that reach beyond the measured box.
        const QRect text =
            QFontMetrics(hint->font())
                .boundingRect(hint->contentsRect(), int(hint->alignment()) | Qt::TextWordWrap, hint->text())
                .translated(hint->mapTo(&window, QPoint()))
                .adjusted(-2, -2, 2, 2);
        // If the hint ran past the panel, its outer parts would be cut off and the pixel counts
        // below would not describe the whole text.
        EXPECT_TRUE(area.contains(text)) << aPicture;
        // Pixels that differ from the base colour are sorted by place: inside the hint's rectangle
        // they are ink, anywhere else they are left over from another step.
        int stale = 0, ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // Positions are in window units while the picture is in device pixels, so the
                // point is multiplied by the scale; at a scale of 2, (10, 5) reads pixel (20, 10).
                // The mask drops the alpha byte so that only the colour counts.
                const QRgb pixel = shot.pixel(QPoint(x, y) * scale) & 0xFFFFFFu;
                if (text.contains(x, y)) ink += pixel != (base & 0xFFFFFFu);
                else stale += pixel != (base & 0xFFFFFFu);
            }
        EXPECT_EQ(stale, 0) << aPicture;
        // A blank panel would pass the check above, so some ink proves that the hint was really
        // painted.
        EXPECT_GT(ink, 20) << aPicture;
        return hint->text();
    };
    Child<TStepButton>(window, "btnProjectCompletedTemplate")->click();
    QApplication::processEvents();
    EXPECT_EQ(emptyStatePixels("main_window_font_step_empty_no_page"),
              "No font generated. First add a completed template.");

    // A dark page drawn in step 2 first: none of it may show in step 3.
    TBitmap32 page(1700, 2200);
    // Opaque and dark, so that any piece of the page left behind stands out from a light panel.
    page.Clear(0xFF203040u);
    // The bitmap is moved in and must not be used afterwards. The page enters through the Road
    // object and not through a dialog, so the window is told to refresh in the next line.
    ASSERT_TRUE(window.Road().TakePageImage(std::move(page), QStringLiteral("Test")).Done());
    window.UpdateCompletedTemplate();
    window.ShowStepCompletedTemplate();
    QApplication::processEvents();
    // The only change since the first call is the page, and the hint has moved on from adding a
    // template to generating.
    EXPECT_EQ(emptyStatePixels("main_window_font_step_empty"), "No font generated. Click Generate button.");
    window.close();
}

TEST_F(MainWindowTest, PagesAndZoomOfTheEmptyTemplate) {
    TMainFormVellumite window;
    window.show();
    // A template of several pages.
    for (int i = 0; i < Child<QComboBox>(window, "cbTemplateEmpty")->count() && window.LogicalTotalPages() < 2; ++i)
        Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(i);
    // Everything below goes to page 2, so without a template of several pages the test cannot
    // continue.
    ASSERT_GE(window.LogicalTotalPages(), 2);
    EXPECT_FALSE(Child<QToolButton>(window, "btnPrintPreviewPrevious")->isEnabled());
    Child<QToolButton>(window, "btnPrintPreviewNext")->click();
    EXPECT_EQ(window.LogicalCurrentPage(), 2);
    EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Page(), 2);
    Child<QToolButton>(window, "btnPrintPreviewFirst")->click();
    EXPECT_EQ(window.LogicalCurrentPage(), 1);
    // Typed page numbers: a page that is not there keeps the page and the text.
    for (const char* bad : {"0", "999", "two"}) {
        Child<QLineEdit>(window, "edPrintPreviewPages")->setText(bad);
        // The Return key is what commits the typed number; setText alone only changes the field.
        QTest::keyClick(Child<QLineEdit>(window, "edPrintPreviewPages"), Qt::Key_Return);
        EXPECT_EQ(window.LogicalCurrentPage(), 1) << bad;
        // The field goes back to the full "1 of n" text, so the rejected input does not stay in
        // view.
        EXPECT_EQ(Child<QLineEdit>(window, "edPrintPreviewPages")->text(), PageBoxText(1, window.LogicalTotalPages())) << bad;
    }
    Child<QLineEdit>(window, "edPrintPreviewPages")->setText("2");
    QTest::keyClick(Child<QLineEdit>(window, "edPrintPreviewPages"), Qt::Key_Return);
    EXPECT_EQ(window.LogicalCurrentPage(), 2);
    EXPECT_EQ(Child<QLineEdit>(window, "edPrintPreviewPages")->text(), PageBoxText(2, window.LogicalTotalPages()));

    // Zoom typed, chosen, and by the standard keys.
    Child<QComboBox>(window, "cbPrintPreviewZoom")->setEditText("150%");
    // The typed text of an editable combo box lives in its line edit, so that is where the key has
    // to go.
    QTest::keyClick(Child<QComboBox>(window, "cbPrintPreviewZoom")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Zoom(), 150);
    EXPECT_EQ(Child<QComboBox>(window, "cbPrintPreviewZoom")->currentText(), "150%");
    Child<QComboBox>(window, "cbPrintPreviewZoom")->setEditText("large");
    QTest::keyClick(Child<QComboBox>(window, "cbPrintPreviewZoom")->lineEdit(), Qt::Key_Return);
    // Text without a number leaves the zoom at the 150 set just before.
    EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Zoom(), 150);
    Child<QAction>(window, "actZoomIn")->trigger();
    EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Zoom(), 175);
    Child<QToolButton>(window, "btnPrintPreviewFitPage")->click();
    // The two fit buttons exclude each other: choosing one leaves the other up.
    EXPECT_TRUE(Child<QToolButton>(window, "btnPrintPreviewFitPage")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(window, "btnPrintPreviewFitWidth")->isChecked());
    window.close();
}

TEST_F(MainWindowTest, StandardShortcuts) {
    TMainFormVellumite window;
    // Each shortcut is compared with the platform's own standard key and not with fixed letters,
    // so the test holds on desktops with other bindings. The window need not be shown, since the
    // actions exist as soon as it is constructed.
    EXPECT_EQ(Child<QAction>(window, "actOpen")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(Child<QAction>(window, "actSaveFont")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(Child<QAction>(window, "actPrint")->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_EQ(Child<QAction>(window, "actPasteFromClipBoard")->shortcut(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(Child<QAction>(window, "miFileExit")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(Child<QAction>(window, "actZoomIn")->shortcut(), QKeySequence(QKeySequence::ZoomIn));
    EXPECT_EQ(Child<QAction>(window, "actZoomOut")->shortcut(), QKeySequence(QKeySequence::ZoomOut));
    // Without a font, saving it is off; without a picture on the clipboard, pasting.
    EXPECT_FALSE(Child<QAction>(window, "actSaveFont")->isEnabled());
    EXPECT_FALSE(Child<QAction>(window, "actPasteFromClipBoard")->isEnabled());
}

// Loading pages, saving the font and printing are in the File menu, which shows their
// standard shortcuts.
TEST_F(MainWindowTest, TheFileMenuShowsTheCommandsAndTheirShortcuts) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* file = window.menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "&File");
    // Every entry becomes "text|shortcut", so a single comparison checks the order, the wording
    // and the keys. Entries without a shortcut end in a bare bar, and separators are left out.
    QStringList shown;
    for (QAction* action : file->actions())
        if (!action->isSeparator())
            shown << action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::NativeText);
    // The desktop's own keys (Quit has none under some keyboard schemes).
    const auto key = [](QKeySequence::StandardKey aKey) { return QKeySequence(aKey).toString(QKeySequence::NativeText); };
    // If one of these keys were empty here, the comparison below would match empty with empty and
    // say nothing about the shortcut being shown.
    for (const auto standard : {QKeySequence::Open, QKeySequence::Save, QKeySequence::Print})
        EXPECT_FALSE(key(standard).isEmpty());
    EXPECT_EQ(shown, QStringList({"&Load Pages...|" + key(QKeySequence::Open), "&Save Font...|" + key(QKeySequence::Save),
                                  "&Print Template...|" + key(QKeySequence::Print), "Print &Instruction Page...|",
                                  "Print &Guideline Underlay...|", "E&xit|" + key(QKeySequence::Quit)}));
    // The menu's own picture: each shortcut beside its command.
    file->popup(window.mapToGlobal(QPoint(0, 0)));
    // popup() returns at once, unlike exec(), so the menu needs a moment of running events before
    // its picture is taken.
    QTest::qWait(50);
    SaveArtefact(*file, "main_window_file_menu");
    file->close();
    window.close();
}

TEST_F(MainWindowTest, PasteFollowsTheClipboardWithoutAnyAction) {
    TMainFormVellumite window;
    window.show();
    EXPECT_FALSE(Child<QPushButton>(window, "btnCompletedTemplatePaste")->isEnabled());
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(picture);
    // The clipboard's change notice may arrive through the event loop, and the buttons follow it
    // only then.
    QApplication::processEvents();
    EXPECT_TRUE(Child<QPushButton>(window, "btnCompletedTemplatePaste")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(window, "btnMPCompletedTemplatePaste")->isEnabled());
    // Setting text replaces the whole clipboard content, so the picture is gone and pasting must
    // go off again.
    QGuiApplication::clipboard()->setText("no picture");
    QApplication::processEvents();
    EXPECT_FALSE(Child<QPushButton>(window, "btnCompletedTemplatePaste")->isEnabled());
    window.close();
}

// A window whose pages follow its first paint asks the clipboard once they are made:
// a picture that was there before the window turns pasting on, whether the pages come
// after the paint or a command needs them before it.
TEST_F(MainWindowTest, PasteFollowsAPictureOnTheClipboardBeforeTheWindow) {
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Set once, before either window exists. No change notice reaches the windows, so they can
    // only know of the picture by asking for themselves.
    QGuiApplication::clipboard()->setImage(picture);
    for (const bool pagesBeforePaint : {false, true}) {
        SCOPED_TRACE(pagesBeforePaint);
        TMainFormVellumite window(nullptr, TMainFormVellumite::TStepPages::spAfterFirstPaint);
        // Opening step 2 needs its page, so this makes the later pages before anything has been
        // painted.
        if (pagesBeforePaint) window.ShowStepCompletedTemplate();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The later pages are made in some later turn of the event loop, so the test keeps running
        // events until they are there.
        QTRY_VERIFY(window.StepPagesBuilt());
        QApplication::processEvents();
        EXPECT_TRUE(Child<QAction>(window, "actPasteFromClipBoard")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(window, "btnCompletedTemplatePaste")->isEnabled());
        window.close();
    }
}

TEST_F(MainWindowTest, StepHintsForTheFirstTenRuns) {
    // The count after loading decides: 10 shows the hints, 11 no more.
    for (const int before : {9, 10}) {
        // Stored before the window is made, because making the window loads the count and adds
        // one: 9 becomes 10 and 10 becomes 11.
        WriteSettings([&](TAppSettings& s) { s.RunCounter = before; });
        TMainFormVellumite window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(AppSettings->RunCounter, before + 1);
        EXPECT_EQ(window.StepHintsShown(), before + 1 <= 10);
        // The hints are the red on this button. The run without hints must have none at all, which
        // also shows that the red does not come from the button itself.
        const int red = RedPixels(*Child<TStepButton>(window, "btnProjectCompletedTemplate"));
        if (before + 1 <= 10) {
            EXPECT_GT(red, 20);
            SaveArtefact(*Child<QToolBar>(window, "tbSteps"), "main_window_step_hints");
        } else {
            EXPECT_EQ(red, 0);
        }
        window.close();
    }
}

TEST_F(MainWindowTest, ClosingWithAnUnsavedFontAsks) {
    TTestMainForm window;
    window.show();
    window.SetFontContainer(std::make_unique<TFontContainer>(), "Anna Bold", true);
    QString question;
    // Armed before close(), which does not return until the question has been answered.
    AnswerNextBox(QMessageBox::Cancel, &question);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(question, "Do you want to save the font 'Anna Bold'?");
    // Cancel must not reach the save at all.
    EXPECT_EQ(window.SaveCalls, 0);
    // Yes, but the save is refused: the window stays.
    AnswerNextBox(QMessageBox::Yes);
    EXPECT_FALSE(window.close());
    // The refused save leaves the font unsaved, so the next attempt to close asks again.
    EXPECT_EQ(window.SaveCalls, 1);
    EXPECT_TRUE(window.isVisible());
    // Yes with a save: closed.
    window.SaveAnswer = true;
    AnswerNextBox(QMessageBox::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.SaveCalls, 2);
}

TEST_F(MainWindowTest, NoDiscardsTheFontAndASavedFontIsNotAskedFor) {
    {
        TTestMainForm window;
        window.show();
        window.SetFontContainer(std::make_unique<TFontContainer>(), "Anna Bold", true);
        // No lets the window close without calling the save.
        AnswerNextBox(QMessageBox::No);
        EXPECT_TRUE(window.close());
        EXPECT_EQ(window.SaveCalls, 0);
    }
    {
        TTestMainForm window;
        window.show();
        window.SetFontContainer(std::make_unique<TFontContainer>(), "Anna Bold", false);
        // No answer is armed here, so a question that came up by mistake would hold the test
        // instead of passing unseen.
        EXPECT_TRUE(window.close());  // nothing asked
    }
}

TEST_F(MainWindowTest, TheSettingsAndThePlaceAreKeptBetweenRuns) {
    QRect normal;
    {
        TMainFormVellumite window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The place is taken relative to the usable area, so the test works on whatever screen it
        // gets.
        const QRect area = window.screen()->availableGeometry();
        normal = QRect(area.left() + 40, area.top() + 30, 760, 600);
        // The size must not be below the window's minimum, as Qt would enlarge it and the second
        // run could not find the same rectangle.
        window.setGeometry(normal);
        Child<QSpinBox>(window, "seFontSize")->setValue(30);
        Child<TTemplatePreview>(window, "ppTemplate")->SetZoom(125);
        window.close();
    }
    // A separate settings object, loaded after the window is gone, shows what was really stored
    // and not what the window held in memory.
    TAppSettings saved;
    saved.LoadFromFile();
    EXPECT_EQ(saved.RunCounter, 1);
    EXPECT_FALSE(saved.FirstRun);
    EXPECT_EQ(saved.PreviewFontSize, 30);
    EXPECT_EQ(saved.PreviewTemplateEmptyZoom, 125);
    EXPECT_FALSE(saved.SampleText.isEmpty());
    // Only the start is compared: visible and not maximised. The four numbers after it are checked
    // by the second window, which must come up with the same geometry.
    EXPECT_TRUE(TSettingsStore::ReadString(TRootKey::HKEY_CURRENT_USER, kMainWindowPositionKey, "Position")
                    .startsWith("1,0,"));
    {
        TMainFormVellumite window;
        // Checked before show(), so the place is restored while the window is being made and it
        // does not jump after it appears.
        EXPECT_EQ(window.geometry(), normal);
        EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 30);
        window.show();
        EXPECT_EQ(Child<TTemplatePreview>(window, "ppTemplate")->Zoom(), 125);
        EXPECT_EQ(AppSettings->RunCounter, 2);
        window.close();
    }
    // The settings are the window's: they go with it.
    EXPECT_EQ(AppSettings, nullptr);
    // A place on a screen that is gone: the default place on the screen there is.
    TSettingsStore::WriteValue(TRootKey::HKEY_CURRENT_USER, kMainWindowPositionKey, "Position",
                               "1,0,-30000,-30000,800,600");
    TMainFormVellumite window;
    const QRect area = window.screen()->availableGeometry();
    // The record itself is well formed, but its rectangle touches no screen, so the stored size of
    // 800 by 600 is given up together with the position.
    EXPECT_EQ(window.geometry(), DefaultWindowRect(area));
}

TEST_F(MainWindowTest, ChoosingAnotherTemplateOverACompletedPageAsksFirst) {
    TMainFormVellumite window;
    window.show();
    ASSERT_GE(Child<QComboBox>(window, "cbTemplateEmpty")->count(), 2);
    Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(0);
    // Kept only to compare identities; the window's template list owns the object.
    const TFontTemplate* first = window.ActiveFontTemplate();
    // A completed page is shown.
    TBitmap32 shown(10, 10);
    shown.Clear(clWhite32);
    // The page is put in place directly, without loading a file. What the question depends on is
    // that a page image is there.
    window.Road().PageImage() = TPackedPage(shown);
    // This question comes in the program's own warning form and not in a message box, so it needs
    // its own helper. It works in the same way as AnswerNextBox: it polls from a timer, stops,
    // then clicks.
    auto answer = [](bool aYes) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [=] {
            auto* d = qobject_cast<TWideWarningForm*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            EXPECT_EQ(d->windowTitle(), "Confirm empty template");
            EXPECT_TRUE(d->lblMessage->text().startsWith("You are about to select "));
            SaveArtefact(*d, "main_window_confirm_empty_template");
            (aYes ? d->btnYes : d->btnNo)->click();
        });
        timer->start(5);
    };
    answer(false);
    // The question comes up inside this call. After No, the combo box has to return to row 0 to
    // match the template still in use, and that step back must not ask a second time, because the
    // timer has already gone.
    Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(1);
    EXPECT_EQ(window.ActiveFontTemplate(), first);
    EXPECT_EQ(Child<QComboBox>(window, "cbTemplateEmpty")->currentIndex(), 0);
    EXPECT_FALSE(window.Road().PageImage().Empty());
    answer(true);
    Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(1);
    EXPECT_NE(window.ActiveFontTemplate(), first);
    // Agreeing gives up the page, since it belonged to the template that was replaced.
    EXPECT_TRUE(window.Road().PageImage().Empty());
    EXPECT_EQ(AppSettings->LastTemplateUsed, 1);
    // No page loaded: no page warning, but the unsaved font is asked about; let go, it goes.
    window.SetFontContainer(std::make_unique<TFontContainer>(), "Anna", true);
    {
        // Lives only in this block, so its answers end with it. The texts it collects must be
        // exactly one question, about the font and not about a page.
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::No);
        Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(0);
        EXPECT_EQ(answers.Texts, QStringList{"Do you want to save the font 'Anna'?"});
    }
    EXPECT_EQ(window.Road().Font(), nullptr);
    window.close();
}

// The first idle pass shows the welcome dialog when the setting says so; what its box
// says when the window goes is kept, even with the dialog still open.
TEST_F(MainWindowTest, TheWelcomeAtStartAsTheSettingSays) {
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        WriteSettings([&](TAppSettings& s) { s.OptionsOnStartupShowWelcome = show; });
        {
            TMainFormVellumite window;
            window.show();
            // Called directly instead of waiting for the event loop to fall idle, so the test
            // decides when the first pass takes place.
            window.ApplicationIdle();
            auto* welcome = window.findChild<TWelcomeForm*>();
            ASSERT_EQ(welcome != nullptr, show);
            // With the setting off there is nothing more to check, so the loop goes on to its next
            // value and the window is destroyed on the way.
            if (!welcome) continue;
            EXPECT_TRUE(welcome->isVisible());
            EXPECT_FALSE(welcome->isModal());
            SaveArtefact(*welcome, "main_window_welcome");
            // Only the first pass shows it.
            window.ApplicationIdle();
            EXPECT_EQ(window.findChildren<TWelcomeForm*>().size(), 1);
            // The window is then destroyed at the end of the block with the dialog still open, so
            // the unticked box has to be stored on that path.
            welcome->cbShowStartup->setChecked(false);
        }
        TAppSettings s;
        s.LoadFromFile();
        EXPECT_FALSE(s.OptionsOnStartupShowWelcome);
    }
    // A window closed before its first idle pass shows nothing more (the program ends).
    WriteSettings([&](TAppSettings& s) { s.OptionsOnStartupShowWelcome = true; });
    TMainFormVellumite window;
    window.show();
    EXPECT_TRUE(window.close());
    // The idle pass comes after the close although the setting asks for the welcome, so the closed
    // state has to win.
    window.ApplicationIdle();
    EXPECT_EQ(window.findChild<TWelcomeForm*>(), nullptr);
}

TEST_F(MainWindowTest, AboutShowsTheProgramAndWhatItIsBuiltWith) {
    TMainFormVellumite window;
    window.show();
    QString credits;
    bool readable = false;
    // trigger() blocks while the dialog is open, so the inspection is queued beforehand and runs
    // inside the dialog's own event loop. Capturing by reference works because the locals live
    // until trigger() returns.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TAboutDialog*>(QApplication::activeModalWidget());
        if (!about) return;
        credits = about->Credits();
        // Lets the layout settle first, as the scroll bars show whether the text fits only after
        // that.
        QApplication::processEvents();
        // The credits in the dialog's own letters, every line whole without scrolling.
        auto* label = about->findChild<QLabel*>(QStringLiteral("imgCredits"));
        auto* box = about->findChild<QScrollArea*>(QStringLiteral("pnlCredits"));
        if (label && box) {
            // Readable means three things here: letters no smaller than the dialog's own,
            // smoothing not switched off, and neither scroll bar needed.
            readable = label->font().pointSizeF() >= about->font().pointSizeF() &&
                       !(label->font().styleStrategy() & QFont::NoAntialias) &&
                       !box->horizontalScrollBar()->isVisible() && !box->verticalScrollBar()->isVisible();
        }
        SaveArtefact(*about, "main_window_about");
        about->btnClose->click();
    });
    QAction* about = nullptr;
    // The action is looked up by its text, so a changed menu label has to be changed here too.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == "&About") about = action;
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_TRUE(credits.contains("Qt"));
    EXPECT_TRUE(readable);
}

namespace {

// What the controls of steps 2 and 3 show and how the window is sized, to compare a
// window whose later pages were made with it and one whose pages came after its first
// paint.
QStringList LaterStepsAsShown(TMainFormVellumite& aWindow) {
    // Entries are written as "name=value", so a failed comparison of two lists shows which control
    // differs.
    QStringList shown;
    auto add = [&](const QString& aName, const QVariant& aValue) { shown << aName + QLatin1Char('=') + aValue.toString(); };
    add("font size", Child<QSpinBox>(aWindow, "seFontSize")->value());
    add("samples", Child<QComboBox>(aWindow, "cbSampleText2")->count());
    add("sample", Child<QComboBox>(aWindow, "cbSampleText2")->currentText());
    add("preview text", Child<QPlainTextEdit>(aWindow, "mmFontPreview")->toPlainText());
    add("preview font", Child<QPlainTextEdit>(aWindow, "mmFontPreview")->font().toString());
    add("pages", Child<QListWidget>(aWindow, "lbCompletedTemplate")->count());
    add("page row", Child<QListWidget>(aWindow, "lbCompletedTemplate")->currentRow());
    // An empty list has no item 0 to read, so it gives an empty text instead.
    add("first page", Child<QListWidget>(aWindow, "lbCompletedTemplate")->count() ? Child<QListWidget>(aWindow, "lbCompletedTemplate")->item(0)->text() : QString());
    add("frame", Child<TFramePreview>(aWindow, "FPreviewFrame")->gbCompletedTemplatePreview->title());
    add("frame zoom", Child<TFramePreview>(aWindow, "FPreviewFrame")->ppTemplateCompleted->Zoom());
    add("frame zoom state", int(Child<TFramePreview>(aWindow, "FPreviewFrame")->ppTemplateCompleted->ZoomState()));
    add("generate", Child<QPushButton>(aWindow, "btnFontGenerate")->isEnabled());
    add("save page", Child<QPushButton>(aWindow, "btnCompletedTemplateSaveAs")->isEnabled());
    add("paste", Child<QPushButton>(aWindow, "btnMPCompletedTemplatePaste")->isEnabled());
    add("save font", Child<QPushButton>(aWindow, "btnFontSaveAs")->isEnabled());
    add("samples info", Child<QLabel>(aWindow, "lblSamplesInfo")->text());
    add("preview title", Child<QGroupBox>(aWindow, "gbFontPreview")->title());
    add("icon", Child<QPushButton>(aWindow, "btnCompletedTemplateLoad")->iconSize());
    // A page's heading is taken to be the first label found in it. The same is read from the first
    // step below, so the fonts of an early and a later page are both compared.
    add("heading", Child<QWidget>(aWindow, "tsFont")->findChild<QLabel*>()->font().toString());
    add("first heading", Child<QWidget>(aWindow, "tsEmptyTemplate")->findChild<QLabel*>()->font().toString());
    add("minimum", aWindow.minimumSize());
    add("size", aWindow.size());
    return shown;
}

} // namespace

TEST_F(MainWindowTest, TheLaterStepsMadeAfterTheFirstPaintShowWhatTheyWouldWithTheWindow) {
    // The welcome is switched off so that no extra dialog opens. The other values give the later
    // pages something to take over from the settings when they are made.
    WriteSettings([](TAppSettings& s) {
        s.OptionsOnStartupShowWelcome = false;
        s.PreviewFontSize = 31;
        s.PreviewTemplateCompletedZoom = 150;
        s.PreviewTemplateCompletedZoomState = zsZoomOther;
    });
    QStringList withWindow;
    {
        TMainFormVellumite window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        withWindow = LaterStepsAsShown(window);
        window.close();
    }
    // Checks the reference list itself: two windows that both ignored the settings would otherwise
    // agree with each other and pass.
    EXPECT_TRUE(withWindow.contains("font size=31"));
    EXPECT_TRUE(withWindow.contains("frame zoom=150"));
    {
        TMainFormVellumite window(nullptr, TMainFormVellumite::TStepPages::spAfterFirstPaint);
        EXPECT_FALSE(window.StepPagesBuilt());
        // Only the first step is in the stack at this point. The two forms of step 2 and the Font
        // step follow later, which makes the 4 expected below.
        EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->count(), 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.StepPagesBuilt());
        EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->count(), 4);
        // Adding pages to the stack must not move the user away from the step that is showing.
        EXPECT_EQ(window.CurrentStep(), 1);
        EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->currentWidget(), Child<QWidget>(window, "tsEmptyTemplate"));
        EXPECT_EQ(LaterStepsAsShown(window), withWindow);
        Child<TStepButton>(window, "btnProjectFont")->click();
        QApplication::processEvents();
        SaveArtefact(window, "main_window_step3_made_after_first_paint");
        window.close();
    }
    {
        // A command that needs a later page before the first paint makes the pages first.
        TMainFormVellumite window(nullptr, TMainFormVellumite::TStepPages::spAfterFirstPaint);
        window.ShowStepFont();
        EXPECT_TRUE(window.StepPagesBuilt());
        EXPECT_EQ(Child<QStackedWidget>(window, "pcMain")->currentWidget(), Child<QWidget>(window, "tsFont"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        // The reference list was taken in step 1, so the window goes back there before the two are
        // compared.
        window.ShowStepEmptyTemplate();
        EXPECT_EQ(LaterStepsAsShown(window), withWindow);
        window.close();
    }
    // Pages never made leave the settings as they were.
    {
        TMainFormVellumite window(nullptr, TMainFormVellumite::TStepPages::spAfterFirstPaint);
        // Closed without being shown, so the controls that hold the font size and the zoom of step
        // 2 never existed. Closing must keep the stored 31 and 150 and not write values for
        // controls that are not there.
        window.close();
    }
    TAppSettings saved;
    saved.LoadFromFile();
    EXPECT_EQ(saved.PreviewFontSize, 31);
    EXPECT_EQ(saved.PreviewTemplateCompletedZoom, 150);
}
