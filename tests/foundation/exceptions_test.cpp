/*
 * Raises errors through objects and classes derived from TObjectEx and checks which exception type
 * and text arrive, then checks the log tags and class names that come from the same base. The
 * three local classes differ by one declaration: TPlain keeps the defaults, TWidget sets its own
 * error class and TTagged its own log tag. Most checks set a class with a declaration against the
 * defaults.
 */
#include <gtest/gtest.h>

#include "foundation/log_client.h"
#include "foundation/exceptions.h"

using namespace vellumite;

namespace {

VELLUMITE_DECLARE_EXCEPTION(EWidgetError, Exception);

class TPlain : public TObjectEx {};

class TWidget : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EWidgetError)
    void Fail() const { RaiseError("widget %d failed", {7}); }
    // With no object to ask, the class is handed over as a template argument.
    static void FailOnClass() { RaiseErrorOf<TWidget>("class-level %s", {"failure"}); }
};

class TTagged : public TObjectEx {
public:
    VELLUMITE_LOG_TAG("TTaggedForTest")
};

} // namespace

TEST(ObjectEx, RaiseErrorUsesTheClassOfTheObject) {
    const TWidget widget;
    // Going through a base reference proves a run-time lookup: a static one would raise the base's
    // Exception and miss the EWidgetError handler.
    const TObjectEx& asBase = widget;
    try {
        asBase.RaiseError(QStringLiteral("boom"));
        FAIL();
    } catch (const EWidgetError& e) {
        EXPECT_EQ(e.Message(), "boom");
    }
    EXPECT_THROW(widget.Fail(), EWidgetError);
    try {
        TWidget::FailOnClass();
        FAIL();
    } catch (const EWidgetError& e) {
        EXPECT_EQ(e.Message(), "class-level failure");
    }
    // The base class raises the plain Exception, not a derived one.
    try {
        TPlain().RaiseError(QStringLiteral("plain"));
        FAIL();
    } catch (const Exception& e) {
        // This handler also takes descendants of Exception, so the name is compared to rule them
        // out.
        EXPECT_EQ(std::string(e.ClassName()), "Exception");
    }
}

TEST(ObjectEx, RaiseErrorWithABadFormatStillRaisesWithTheFailureText) {
    try {
        // Text cannot fill "%d", yet the formatting error must not replace the raise itself.
        TPlain().RaiseError(QStringLiteral("%d"), {"text"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Format raised an EConvertError exception for %d Message: ")) << qPrintable(e.Message());
    }
}

TEST(ObjectEx, RaiseErrorAsPrefixesTheClassName) {
    try {
        // The class passed in wins over TWidget's own EWidgetError.
        TWidget().RaiseErrorAs(QStringLiteral("Not connected"), TExceptionClass::Of<ENamedPipeNotConnected>());
        FAIL();
    } catch (const ENamedPipeNotConnected& e) {
        EXPECT_EQ(e.Message(), "TWidget.Not connected");
    }
}

TEST(ObjectEx, ExceptionClassReferences) {
    const TExceptionClass cls = TExceptionClass::Of<ENamedPipeNotConnected>();
    EXPECT_EQ(cls.Name(), "ENamedPipeNotConnected");
    EXPECT_TRUE(cls == TExceptionClass::Of<ENamedPipeNotConnected>());
    EXPECT_FALSE(cls == TExceptionClass::Of<ENamedPipeSocketException>());
    const ENamedPipeNotConnected derived(QStringLiteral("x"));
    // An object of a descendant class counts as a match.
    EXPECT_TRUE(TExceptionClass::Of<ENamedPipeSocketException>().IsClassOf(derived));
    EXPECT_FALSE(cls.IsClassOf(Exception(QStringLiteral("y"))));
    try {
        // Make hands back the exception without throwing it, so it is rethrown to look at its
        // type.
        std::rethrow_exception(cls.Make(QStringLiteral("made")));
    } catch (const ENamedPipeNotConnected& e) {
        EXPECT_EQ(e.Message(), "made");
    }
    EXPECT_EQ(TWidget::ClassErrorClass().Name(), "EWidgetError");
    EXPECT_EQ(TObjectEx::ClassErrorClass().Name(), "Exception");
}

TEST(ObjectEx, EqualsAndToStringRefuseQuietly) {
    const TPlain a;
    // False even for the object itself: there is no fallback to identity.
    EXPECT_FALSE(a.Equals(&a));
    EXPECT_TRUE(a.ToString().isEmpty());
    EXPECT_FALSE(TObjectEx::CheckCondition(false, QStringLiteral("ignored")));
    EXPECT_TRUE(TObjectEx::CheckConditionFmt(true, QStringLiteral("%d"), {"not formatted"}));
}

TEST(ObjectEx, LogTagsComeFromTheLogClientsTagList) {
    // Every class without its own tag shares the "Default" number; a class with its
    // own gets its own, and registering a known name again returns its number.
    const uint32_t plain = TPlain().LogTag();
    EXPECT_EQ(TWidget().LogTag(), plain);
    EXPECT_TRUE(TLogCollector::Assigned());
    EXPECT_GE(plain, 1000u);
    // Names are matched without regard to case, so "default" finds "Default".
    EXPECT_EQ(TObjectEx::RegLogTag(QStringLiteral("default")), plain);
    const uint32_t tagged = TTagged().LogTag();
    EXPECT_NE(tagged, plain);
    EXPECT_EQ(TObjectEx::RegLogTag(QStringLiteral("TTAGGEDFORTEST")), tagged);
    EXPECT_EQ(TTagged::ClassLogTag(), tagged);
}

TEST(ObjectEx, ClassNamesDropTheNamespace) {
    EXPECT_EQ(TWidget().ClassName(), "TWidget");
    EXPECT_EQ(ClassNameOf(typeid(TObjectEx)), "TObjectEx");
}
