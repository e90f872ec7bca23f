/*
 * Creates the shared resource module and checks that the global pointer follows its lifetime, and
 * that its text styles take the system font's family but keep their designed sizes, colours and
 * attributes.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "app/resource_module.h"
#include "app_test_support.h"

using namespace vellumite;

TEST_F(WidgetTest, TheSharedStyleIsInTheMessageFont) {
    EXPECT_EQ(ResourceModule, nullptr);
    {
        TResourceModule module;
        EXPECT_EQ(ResourceModule, &module);
        const TRichTextStyles designed = DefaultRichTextStyles();
        // Stops on a wrong count, because the loop below indexes this list.
        ASSERT_EQ(module.rvStyleGlobal.size(), 7u);
        const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        for (size_t i = 0; i < designed.size(); ++i) {
            SCOPED_TRACE(i);
            const TRichTextStyle& s = module.rvStyleGlobal[i];
            EXPECT_EQ(s.FontName, family);
            // Everything else as designed: sizes, colours and attributes.
            EXPECT_EQ(s.Size, designed[i].Size);
            EXPECT_EQ(s.Color, designed[i].Color);
            EXPECT_EQ(s.Bold, designed[i].Bold);
            EXPECT_EQ(s.Italic, designed[i].Italic);
            EXPECT_EQ(s.Underline, designed[i].Underline);
        }
        EXPECT_EQ(module.rvStyleGlobal[rsHeading1].Size, 16);
        EXPECT_TRUE(module.rvStyleGlobal[rsHyperlink].Underline);
        EXPECT_EQ(module.HoverColor, QColor(221, 105, 0));
    }
    // Leaving the block destroyed the module, which must clear the pointer so that nothing reaches
    // a dead object.
    EXPECT_EQ(ResourceModule, nullptr);
}
