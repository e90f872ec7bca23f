#pragma once
// What the application's tests share: a widget application per test, private user
// folders, pictures of the windows the tests open, and small fonts of box letters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vellumite {

class TFontContainer;

// A letter drawn as boxes: each box is {left, bottom, right, top} in font units.
struct TBoxLetter {
    char16_t Char;
    std::vector<std::array<double, 4>> Boxes;
};

// A font of 1000 units per em with one glyph per letter in its default master: the
// boxes moved right by aBearing, the advance the boxes' right edge plus twice aBearing,
// so both side bearings are aBearing. A symbol font when aSymbol is set.
std::unique_ptr<TFontContainer> BoxLetterFont(const std::vector<TBoxLetter>& aLetters, double aBearing, bool aSymbol);

// The user's home and XDG folders point into a fresh temporary folder for the life
// of the object; the previous values come back afterwards.
class TPrivateUserFolders {
public:
    TPrivateUserFolders();
    ~TPrivateUserFolders();
    TPrivateUserFolders(const TPrivateUserFolders&) = delete;
    TPrivateUserFolders& operator=(const TPrivateUserFolders&) = delete;

    QString Path() const { return fDir.path(); }
    QString ConfigFolder() const { return fDir.filePath(QStringLiteral("config")); }
    // The folder that holds "settings.json".
    QString SettingsFolder() const;
    // The documents folder's "Fonts".
    QString PersonalFontsFolder() const;

private:
    QTemporaryDir fDir;
    std::vector<std::pair<const char*, QByteArray>> fSaved;
};

// Runs a program with its arguments (two minutes at most) and returns what it wrote on
// both channels; aExitCode gets its exit code (-1 when it crashed or did not end).
QString ProgramOutput(const QString& aProgram, const QStringList& aArguments, int* aExitCode = nullptr);

// Saves a picture of the widget as artefacts/<name>.png in the build folder, for
// people to look at.
void SaveArtefact(QWidget& widget, const QString& name);

// Calls aAction, from the event loop of whatever modal dialog runs, with every visible
// top-level widget of type T until it answers true (a dialog the test opens by a click).
template <class T> void WhenShown(std::function<bool(T&)> aAction) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<T*>(w);
            if (!window || !window->isVisible() || !aAction(*window)) continue;
            timer->stop();
            timer->deleteLater();
            return;
        }
    });
    timer->start(1);
}

// A widget application for one test; the start-up tests of this program make their
// own, so none may outlive its test.
class WidgetTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[9] = "test_app";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

} // namespace vellumite
