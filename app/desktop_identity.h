#pragma once
// How the desktop knows the program, and the maker's addresses that its dialogs link to.

#include <QString>

namespace vellumite {

// The desktop entry's and the AppStream component's identifier (the icon's name too).
inline const QString kDesktopId = QStringLiteral("example.ostrel_hub.Vellumite");
// The identity on the task bar and of the jump list.
inline const QString kAppUserModelId = QStringLiteral("OstrelHub.Vellumite.8");

// The maker's web site when the settings name none (the setting MakerWebSite; every
// web address the program shows, prints or writes into a font is on that one site).
inline const QString kDefaultMakerWebSite = QStringLiteral("https://www.ostrel-hub.example/");
inline const QString kMakerSupportMail = QStringLiteral("support@ostrel-hub.example");

} // namespace vellumite
