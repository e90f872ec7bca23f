#pragma once
// How the desktop knows the program, and the maker's addresses that its dialogs link to.

#include <QString>

namespace vellumite {

// The desktop entry's and the AppStream component's identifier (the icon's name too).
inline const QString kDesktopId = QStringLiteral("example.ostrel_hub.Vellumite");
// The identity on the task bar and of the jump list.
inline const QString kAppUserModelId = QStringLiteral("OstrelHub.Vellumite.8");

// The maker's addresses.
inline const QString kMakerWebSite = QStringLiteral("https://www.ostrel-hub.example/");
inline const QString kMakerSupportPage = QStringLiteral("https://www.ostrel-hub.example/vellumite/support/");
inline const QString kMakerFaqPage = QStringLiteral("https://www.ostrel-hub.example/vellumite/faq/");
inline const QString kMakerForum = QStringLiteral("https://forum.ostrel-hub.example/");
inline const QString kMakerSupportMail = QStringLiteral("support@ostrel-hub.example");

} // namespace vellumite
