/*
 * Checks three small helpers: a warning collector that formats messages but stores none, a font
 * record whose setters differ in trimming, and font lookup and drawing through Qt. The lookup
 * needs the DejaVu faces installed on the machine, and the drawing needs a GUI application object,
 * which its test creates when the process has none. The tests share no data and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "fontdata/font_helpers.h"
#include "fontdata/general_font_info.h"
#include "fontdata/warning_collector.h"

using namespace vellumite;

TEST(WarningCollector, AcceptsAndKeepsNothing) {
    TWarningCollector::Add(QStringLiteral("glyph 5 is damaged"));
    TWarningCollector::AddFmt(QStringLiteral("table '%s' at %d"), {QStringLiteral("cmap"), 4});
    EXPECT_TRUE(TWarningCollector::Warnings().isEmpty());
    // The message is formatted even though it is then dropped, so an argument that does not fit
    // its placeholder, here a string for %d, still throws.
    EXPECT_THROW(TWarningCollector::AddFmt(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
    TWarningCollector::Clear();
    EXPECT_TRUE(TWarningCollector::Warnings().isEmpty());
}

TEST(GeneralFontInfo, SettersTrimWhereTheyShould) {
    TGeneralFontInfoItem item;
    EXPECT_FALSE(item.Selected);
    EXPECT_FALSE(item.IsRegular);
    EXPECT_FALSE(item.IsSymbol);
    EXPECT_EQ(item.FVFontType, fdtUnknown);
    item.SetFullFontName(QStringLiteral("  Sans Bold\t"));
    item.SetFontStyle(QStringLiteral(" Bold "));
    item.SetFontNameForRegistry(QStringLiteral("\nSans "));
    item.SetPreferredFontFamilyName(QStringLiteral(" Sans"));
    item.SetPreferredFontStyle(QStringLiteral("Bold "));
    // This setter and the next two keep the text as given; the five above strip blanks, tabs and
    // line breaks at both ends.
    item.SetFontFamilyName(QStringLiteral(" Sans "));
    item.SetCopyright(QStringLiteral(" (c) "));
    item.SetFullFontNameKnownByWindows(QStringLiteral(" Sans Bold "));
    EXPECT_EQ(item.FullFontName(), "Sans Bold");
    EXPECT_EQ(item.FontStyle(), "Bold");
    EXPECT_EQ(item.FontNameForRegistry(), "Sans");
    EXPECT_EQ(item.PreferredFontFamilyName(), "Sans");
    EXPECT_EQ(item.PreferredFontStyle(), "Bold");
    EXPECT_EQ(item.FontFamilyName(), " Sans ");
    EXPECT_EQ(item.Copyright(), " (c) ");
    EXPECT_EQ(item.FullFontNameKnownByWindows(), " Sans Bold ");
}

TEST(FontHelper, InstalledFacesThroughFontconfig) {
    // DejaVu Sans has regular and bold faces (fonts-dejavu-core) and oblique and bold
    // oblique ones (fonts-dejavu-extra).
    EXPECT_TRUE(TFontHelper::FontExists(QStringLiteral("DejaVu Sans"), false, false));
    EXPECT_TRUE(TFontHelper::FontExists(QStringLiteral("DejaVu Sans"), true, true));
    EXPECT_TRUE(TFontHelper::FontExists(QStringLiteral("DejaVu Sans"), false, true));
    EXPECT_FALSE(TFontHelper::FontExists(QStringLiteral("No Such Family Vellumite"), false, false));
    EXPECT_FALSE(TFontHelper::FontExists(QString(), false, false));
}

TEST(FontHelper, DrawUnicodeTextInks) {
    // Text needs the GUI application object (off-screen in tests).
    static int argc = 1;
    // Qt refers to argc and argv for as long as the application object lives, so they are static
    // rather than locals.
    static char name[] = "test_fontdata";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read back.
        QPainter p(&image);
        p.setPen(Qt::black);
        DrawUnicodeText(p, QStringLiteral("\u00C4W"), TRect{0, 0, 64, 32}, Qt::AlignCenter);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 0);
}
