/*
 * Gives every default rich text style the message font's family, and publishes the first module
 * constructed through the global pointer.
 */
#include "app/resource_module.h"

#include <QFont>

#include "app/form_helpers.h"

namespace vellumite {

TResourceModule* ResourceModule = nullptr;

TResourceModule::TResourceModule() : rvStyleGlobal(DefaultRichTextStyles()) {
    QFont message;
    SetMessageFont(message, ScreenPPI());
    for (TRichTextStyle& style : rvStyleGlobal) style.FontName = message.family();
    if (!ResourceModule) ResourceModule = this;
}

TResourceModule::~TResourceModule() {
    // Destroying a later module leaves the published one in place.
    if (ResourceModule == this) ResourceModule = nullptr;
}

} // namespace vellumite
