// The program on the desktop: the files `cmake --install` puts there (checked by the
// desktop's own validators), the jump list's task as the desktop entry's action, the
// progress on the launcher over D-Bus, the identity and the icon lists.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/desktop_identity.h"
#include "app/global_modules.h"
#include "app/unity_launcher.h"
#include "app_test_support.h"
#include "fontdata/application_progress.h"
#include "fontdata/global_data_module.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "platform/streams.h"
#include "support/recording_progress_sink.h"

using namespace vellumite;

namespace {

// What a finished program left behind. ExitCode stays -1 unless the program ended normally, so a
// check for 0 also catches a crash, a timeout and a program that could not be started.
struct TRun {
    int ExitCode = -1;
    QString Output;
};

// Runs a program to its end, waiting at most two minutes, and gathers stdout and stderr in one
// text for the failure message. When the wait fails, Output holds the reason in place of the
// program's own text.
TRun RunProgram(const QString& aProgram, const QStringList& aArguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(aProgram, aArguments);
    TRun run;
    if (!process.waitForFinished(120000)) {
        run.Output = QStringLiteral("%1 did not finish: %2").arg(aProgram, process.errorString());
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 here.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// The groups of a desktop entry file: group name → key → value.
std::map<QString, std::map<QString, QString>> ReadDesktopEntry(const QString& aPath) {
    std::map<QString, std::map<QString, QString>> groups;
    QFile file(aPath);
    // An unreadable file gives an empty map, and the at() calls of the tests then throw, which
    // fails the test.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return groups;
    QString group;
    // A line in brackets opens a group, and the key lines after it belong to that group until the
    // next one. Only the first = separates, so "Exec=a b=c" gives the key "Exec" and the value "a
    // b=c". A key that occurs twice in a group keeps its last value.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('[') && line.endsWith(']'))
            group = line.mid(1, line.size() - 2);
        else if (line.contains('='))
            groups[group][line.section('=', 0, 0)] = line.section('=', 1);
    }
    return groups;
}

// Keeps what the jump list commits.
class TCountingJumpListSink : public TJumpListSink {
public:
    // The list itself is ignored; only the number of commits matters to the test.
    void Commit(const TTaskBarJumpList&) override { ++Commits; }
    int Commits = 0;
};


} // namespace

TEST(DesktopFiles, InstalledAndValidatedByTheDesktopsTools) {
    QTemporaryDir prefix;
    // Installs just the "desktop" component from the build directory, and --prefix sends it into
    // the temporary folder, so the system's own share folder is not touched and the files vanish
    // with the test.
    const TRun install = RunProgram(QStringLiteral("cmake"), {"--install", VELLUMITE_BINARY_DIR, "--component", "desktop",
                                                       "--prefix", prefix.path()});
    ASSERT_EQ(install.ExitCode, 0) << install.Output.toStdString();
    const QString share = prefix.path() + "/share/";
    const QString desktopFile = share + "applications/" + kDesktopId + ".desktop";
    const QString metainfo = share + "metainfo/" + kDesktopId + ".metainfo.xml";
    ASSERT_TRUE(QFile::exists(desktopFile));
    ASSERT_TRUE(QFile::exists(metainfo));
    EXPECT_TRUE(QFile::exists(share + "icons/hicolor/scalable/apps/" + kDesktopId + ".svg"));
    // Every size of the theme, and the same at twice the pixels in its "@2" folder.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        for (int scale : {1, 2}) {
            // Size 16 at scale 2 gives the folder "16x16@2", whose picture must measure 32 by 32
            // pixels: the folder's name keeps the nominal size.
            const QString folder = QStringLiteral("%1x%1%2").arg(size).arg(scale == 1 ? "" : "@2");
            // A missing or unreadable file leaves a null image of size 0 by 0, so the size check
            // below also tells whether the file is there.
            const QImage icon(QStringLiteral("%1icons/hicolor/%2/apps/%3.png").arg(share, folder, kDesktopId));
            EXPECT_EQ(icon.size(), QSize(size * scale, size * scale)) << folder.toStdString();
            EXPECT_TRUE(icon.hasAlphaChannel()) << folder.toStdString();
        }
    }

    const TRun desktopCheck = RunProgram(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(desktopCheck.ExitCode, 0) << desktopCheck.Output.toStdString();
    // Exit code 0 is not enough: a remark the validator prints about a file it accepts fails the
    // test as well.
    EXPECT_EQ(desktopCheck.Output.trimmed(), "") << desktopCheck.Output.toStdString();
    // With --no-net the check needs no network, so it gives the same result offline.
    const TRun metainfoCheck = RunProgram(QStringLiteral("appstreamcli"), {"validate", "--no-net", metainfo});
    EXPECT_EQ(metainfoCheck.ExitCode, 0) << metainfoCheck.Output.toStdString();

    // The entry names the installed icon; the metadata launches the entry.
    const auto entry = ReadDesktopEntry(desktopFile);
    EXPECT_EQ(entry.at("Desktop Entry").at("Icon"), kDesktopId);
    EXPECT_EQ(entry.at("Desktop Entry").at("Exec"), "vellumite");
    QFile meta(metainfo);
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QByteArray metaText = meta.readAll();
    EXPECT_TRUE(metaText.contains("<id>" + kDesktopId.toUtf8() + "</id>"));
    EXPECT_TRUE(metaText.contains("<launchable type=\"desktop-id\">" + kDesktopId.toUtf8() + ".desktop</launchable>"));
}

TEST(DesktopFiles, TheJumpListsTaskIsTheDesktopEntrysAction) {
    // Reads the entry from the source tree, so this test does not depend on an install having been
    // run.
    const auto entry = ReadDesktopEntry(QStringLiteral(VELLUMITE_SOURCE_DIR "/data/desktop/") + kDesktopId + ".desktop");
    TdmGlobal global(nullptr, nullptr);
    const TJumpListCategory& tasks = global.JumpList().Tasks();
    ASSERT_EQ(tasks.Count(), 1);
    // Lists in a desktop entry end with a semicolon, so "x;" would split into "x" and an empty
    // part; skipping empty parts leaves the one action.
    QStringList actions = entry.at("Desktop Entry").at("Actions").split(';', Qt::SkipEmptyParts);
    ASSERT_EQ(actions.size(), 1);
    const auto& action = entry.at("Desktop Action " + actions[0]);
    EXPECT_EQ(action.at("Name"), tasks.GetItem(0)->Title());
    // The action has to start the program with the same argument as the task, which is "vellumite
    // /newproject" with the argument the next test expects.
    EXPECT_EQ(action.at("Exec"), "vellumite " + tasks.GetItem(0)->Arguments);
}

TEST_F(WidgetTest, GlobalModuleSetsTheIdentityAndCommitsTheJumpListOnce) {
    // The test keeps its own share of the sink so that it can read the count after handing the
    // sink to the module.
    auto sink = std::make_shared<TCountingJumpListSink>();
    // Declared before the module, and so destroyed after it, because the recording sink writes its
    // entries here.
    std::vector<TShownProgress> shown;
    TdmGlobal global(std::make_unique<TRecordingProgressSink>(shown), sink);
    // The commit comes from the constructor: nothing else has been called on the module yet.
    EXPECT_EQ(sink->Commits, 1);
    EXPECT_EQ(GetCurrentAppUserModelID(), "OstrelHub.Vellumite.8");
    EXPECT_EQ(global.JumpList().ApplicationId(), "OstrelHub.Vellumite.8");
    EXPECT_EQ(QGuiApplication::desktopFileName(), kDesktopId);
    EXPECT_TRUE(global.JumpList().ShowRecent());
    const TJumpListItem* task = global.JumpList().Tasks().GetItem(0);
    EXPECT_EQ(task->Title(), "New project");
    EXPECT_EQ(task->Description, "Start a new Tessaline project");
    EXPECT_EQ(task->Arguments, "/newproject");
    // Building the module alone must not send any progress to the launcher.
    EXPECT_TRUE(shown.empty());

    EXPECT_EQ(global.JumpList().Tasks().Count(), 1);
}

TEST_F(WidgetTest, LauncherFollowsTheApplicationProgress) {
    // Holds the progress object that the module below listens to, and therefore has to outlive it.
    TdmGlobalNon globalNon;
    TApplicationProgress& progress = globalNon.ApplicationProgress();
    std::vector<TShownProgress> shown;
    {
        TdmGlobal global(std::make_unique<TRecordingProgressSink>(shown), nullptr);
        EXPECT_EQ(progress.ListenerCount(), 1);
        // A bracket: normal from 0, the percentage, paused, nothing at the end.
        progress.BeginProgress();
        progress.SetProgress("Exporting", 40);
        progress.SetProgressState(apsPause);
        progress.SetProgressState(apsNormal);
        progress.EndProgress();
        // Each entry is a state and a position out of 100. BeginProgress accounts for the first
        // two and the four calls after it for one each, six in all. A change of state keeps the
        // position, so the last entry still carries 40.
        std::vector<TShownProgress> expected{{pbsNoProgress, 0, 100}, {pbsNormal, 0, 100}, {pbsNormal, 40, 100},
                                             {pbsPaused, 40, 100},    {pbsNormal, 40, 100}, {pbsNoProgress, 40, 100}};
        EXPECT_EQ(shown, expected);
        // After a dialog's error report the button is full and red until the bracket ends.
        shown.clear();
        // The first bracket ended at position 40, yet this one starts with {pbsNoProgress, 0,
        // 100}: BeginProgress sets the position back to 0 before it makes the progress visible.
        progress.BeginProgress();
        progress.SetProgress("Generating", 100);
        progress.SetProgressState(apsError);
        EXPECT_EQ(global.TaskbarProgress1.State(), pbsError);
        EXPECT_EQ(global.TaskbarProgress1.Position(), 100);
        progress.EndProgress();
        expected = {{pbsNoProgress, 0, 100}, {pbsNormal, 0, 100}, {pbsNormal, 100, 100}, {pbsError, 100, 100},
                    {pbsNoProgress, 100, 100}};
        EXPECT_EQ(shown, expected);
    }
    // The module takes its listener off when it is destroyed, so later progress cannot call into a
    // dead object.
    EXPECT_EQ(progress.ListenerCount(), 0);
}

TEST(ScaledIcons, ListsChosenByScale) {
    // The cases sit on both sides of each step: 124 still gives 16 and 24, 125 gives 24 and 32,
    // and 175 gives 32 and 48. Below 100 the smallest pair applies, and above 200 the largest.
    const struct {
        int Percent, Menu, Large;
    } cases[] = {{96, 16, 24}, {100, 16, 24}, {124, 16, 24}, {125, 24, 32}, {150, 24, 32},
                 {174, 24, 32}, {175, 32, 48}, {200, 32, 48}, {300, 32, 48}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScaledIconSize(c.Percent, true), c.Menu) << c.Percent;
        EXPECT_EQ(ScaledIconSize(c.Percent, false), c.Large) << c.Percent;
    }
}

TEST_F(WidgetTest, IconListsHoldTheSameIconsAtTheirSizes) {
    TUnicodeNames names;
    TUnicodeScripts scripts;
    // Remembered because the two globals point at this test's own empty tables while the modules
    // are built.
    TUnicodeNames* oldNames = GlobalUnicodeNames;
    TUnicodeScripts* oldScripts = GlobalUnicodeScripts;
    GlobalUnicodeNames = &names;
    GlobalUnicodeScripts = &scripts;
    {
        // Empty tables are filled from the copies the program carries.
        Tdm module;
        // The constructor publishes the module through dm and the destructor clears it again, as
        // the check after this block shows.
        EXPECT_EQ(dm, &module);
        EXPECT_GT(names.Count(), 30000);
        EXPECT_GT(scripts.Count(), 100);
        TPngImageList& menu = module.GetScaledIcons(150, true);
        TPngImageList& large = module.GetScaledIcons(150, false);
        EXPECT_EQ(menu.Size(), 24);
        EXPECT_EQ(large.Size(), 32);
        // Compares addresses: the call returns the module's own list, not a copy, so a reference
        // taken earlier sees icons added later.
        EXPECT_EQ(&module.GetScaledIcons(175, false), &module.ilIcons48);
        // Index 0 is taken by the program's icon, so the first added icon gets 1. It goes into the
        // lists of the different sizes together, which is why one index is valid at whatever scale
        // is chosen.
        const int index = module.AddIcon(QIcon::fromTheme("document-open"));
        EXPECT_EQ(index, 1);
        EXPECT_EQ(menu.Count(), 2);
        EXPECT_EQ(large.Count(), 2);
        // Index 0 is the program's icon at every size.
        EXPECT_EQ(module.ilIcons16.Pixmap(0).size(), QSize(16, 16));
        EXPECT_EQ(module.ilIcons48.Pixmap(0).size(), QSize(48, 48));
        // Looks at the middle of the 48 pixel icon, since a pixmap of the right size could still
        // be fully transparent.
        EXPECT_FALSE(module.ilIcons48.Pixmap(0).toImage().pixelColor(24, 24).alpha() == 0);
        // On a screen of two device pixels per pixel the icon is drawn with twice the pixels.
        const QPixmap sharp = module.ilIcons24.Pixmap(0, 2.0);
        // 24 pixels at a ratio of 2.0 give 48 real pixels, while layouts go on counting the icon
        // as 24.
        EXPECT_EQ(sharp.size(), QSize(48, 48));
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
    }
    EXPECT_EQ(dm, nullptr);
    {
        // Tables already loaded from the data files are left as they are.
        TUnicodeNames loaded;
        TMemoryStream line;
        // One record in the semicolon-separated form of UnicodeData.txt. A table holding just this
        // one is easy to tell from the built-in one with its more than 30000 names.
        const QByteArray a = "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n";
        line.WriteBuffer(a.constData(), a.size());
        // Writing left the position at the end, where there would be nothing to load.
        line.SetPosition(0);
        loaded.LoadFromStream(line);
        ASSERT_EQ(loaded.Count(), 1);
        GlobalUnicodeNames = &loaded;
        // The script table is still filled from the first module, so its count has to stay the
        // same when a second module is built.
        const int scriptCount = scripts.Count();
        Tdm module;
        EXPECT_EQ(loaded.Count(), 1);
        EXPECT_EQ(scripts.Count(), scriptCount);
    }
    // The old pointers go back before the local tables are destroyed, so later tests do not reach
    // them through the globals.
    GlobalUnicodeNames = oldNames;
    GlobalUnicodeScripts = oldScripts;
}

namespace {

// A D-Bus session bus of the test's own, ended with the test.
class TPrivateSessionBus {
public:
    TPrivateSessionBus() {
        // With --nofork the daemon stays this QProcess's own child and can be ended with it. It
        // prints its address on file descriptor 1, where the loop below reads it; if it does not
        // start or prints nothing in time, fAddress stays empty and Running() is false.
        fDaemon.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!fDaemon.waitForStarted(10000)) return;
        while (fAddress.isEmpty() && fDaemon.waitForReadyRead(10000))
            fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
    }
    ~TPrivateSessionBus() {
        // Qt keeps a named connection open until it is closed by its name, so the connections are
        // closed while the daemon still runs.
        for (const QString& name : fConnections) QDBusConnection::disconnectFromBus(name);
        fDaemon.terminate();
        fDaemon.waitForFinished(10000);
    }
    bool Running() const { return !fAddress.isEmpty(); }
    // The name identifies the connection within the whole process, so sender and receiver need
    // different ones. It is noted down for the destructor.
    QDBusConnection Connect(const QString& aName) {
        fConnections << aName;
        return QDBusConnection::connectToBus(fAddress, aName);
    }

private:
    QProcess fDaemon;
    QString fAddress;
    QStringList fConnections;
};

// Stands in for the desktop's launcher: it stores each Update signal in order of arrival. As the
// class is declared in a .cpp file, its moc output has to be included at the end of that file.
class TLauncherListener : public QObject {
    Q_OBJECT
public:
    struct TUpdate {
        QString Uri, Path;
        QVariantMap Properties;
    };
    std::vector<TUpdate> Updates;
public Q_SLOTS:
    // Taking the whole message gives access to the object path as well as the arguments. A map
    // inside a message arrives as a QDBusArgument, which qdbus_cast unpacks. Missing arguments
    // become empty values, so a malformed signal shows up in the test's comparisons.
    void Update(const QDBusMessage& aMessage) {
        const QList<QVariant> arguments = aMessage.arguments();
        Updates.push_back({arguments.value(0).toString(), aMessage.path(),
                           qdbus_cast<QVariantMap>(arguments.value(1))});
    }
};

} // namespace

TEST_F(WidgetTest, LauncherProgressGoesOverDBus) {
    TPrivateSessionBus bus;
    ASSERT_TRUE(bus.Running()) << "dbus-daemon could not start a session bus";
    QDBusConnection sender = bus.Connect(QStringLiteral("vellumite-sender"));
    QDBusConnection receiver = bus.Connect(QStringLiteral("vellumite-receiver"));
    ASSERT_TRUE(sender.isConnected());
    ASSERT_TRUE(receiver.isConnected());
    TLauncherListener listener;
    // The empty service and path match a signal from whatever sender and object. Subscribing comes
    // before the first progress call, because the bus does not keep signals for those who join
    // later.
    ASSERT_TRUE(receiver.connect(QString(), QString(), TUnityLauncherSink::kInterface, QStringLiteral("Update"),
                                 &listener, SLOT(Update(QDBusMessage))));

    TTaskbarProgress progress;
    progress.SetSink(std::make_unique<TUnityLauncherSink>(kDesktopId, sender));
    // This call and the two after it must send one update each. Setting the sink beforehand must
    // send none, or the indexes below would be shifted.
    progress.Progress(25, 100);
    progress.SetError();
    progress.SetState(pbsNoProgress);
    // Runs the event loop while waiting, without which the listener's slot would not be called.
    // The exact count is checked afterwards, so a surplus update that has arrived fails too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.Updates.size() >= 3; }, 30000));
    ASSERT_EQ(listener.Updates.size(), 3u);
    const QString uri = "application://" + kDesktopId + ".desktop";
    for (const auto& update : listener.Updates) {
        EXPECT_EQ(update.Uri, uri);
        EXPECT_TRUE(update.Path.startsWith("/com/canonical/unity/launcherentry/"));
    }
    const QVariantMap& normal = listener.Updates[0].Properties;
    EXPECT_TRUE(normal.value("progress-visible").toBool());
    EXPECT_DOUBLE_EQ(normal.value("progress").toDouble(), 0.25);
    EXPECT_FALSE(normal.value("urgent").toBool());
    const QVariantMap& error = listener.Updates[1].Properties;
    // The position was 25, but an error shows the bar full, hence 1.0 and not 0.25.
    EXPECT_DOUBLE_EQ(error.value("progress").toDouble(), 1.0);
    EXPECT_TRUE(error.value("urgent").toBool());
    const QVariantMap& none = listener.Updates[2].Properties;
    EXPECT_FALSE(none.value("progress-visible").toBool());
    EXPECT_FALSE(none.value("urgent").toBool());
}

// Under dbus-run-session, as on a desktop: the global module's own default finds the
// session bus and the application progress reaches the launcher from there. The test
// runs itself again in a session of its own.
TEST_F(WidgetTest, OnTheSessionBusTheLauncherFollowsTheApplicationProgress) {
    // The variable marks the inner run. Without it the process started below would take this
    // branch again and start yet another.
    if (qEnvironmentVariableIsEmpty("VELLUMITE_SESSION_BUS_CHILD")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELLUMITE_SESSION_BUS_CHILD"), QStringLiteral("1"));
        // Removes the desktop's own bus address, so that the child can only find the one
        // dbus-run-session sets for it.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // The child runs the one test it is asked for, whichever shard of a parallel
        // run this process is.
        for (const char* sharding : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
            environment.remove(QString::fromLatin1(sharding));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("dbus-run-session"),
                    {"--", QCoreApplication::applicationFilePath(),
                     "--gtest_filter=WidgetTest.OnTheSessionBusTheLauncherFollowsTheApplicationProgress"});
        ASSERT_TRUE(child.waitForFinished(120000)) << child.errorString().toStdString();
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // GoogleTest also exits with 0 when the filter matches nothing, so the output has to show
        // that one test really ran. The filter above spells out this test's name and must change
        // along with it.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    // From here on the code runs in the child, inside its private session.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection receiver =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vellumite-receiver"));
    ASSERT_TRUE(receiver.isConnected());
    TLauncherListener listener;
    ASSERT_TRUE(receiver.connect(QString(), QString(), TUnityLauncherSink::kInterface, QStringLiteral("Update"),
                                 &listener, SLOT(Update(QDBusMessage))));
    {
        TdmGlobalNon globalNon;
        // Built without arguments, so the module picks its sinks itself; this choice is what the
        // test is about.
        TdmGlobal global;
        // The cast gives null for a sink of another kind, and the fatal check stops the test
        // before the pointer is used.
        auto* sink = dynamic_cast<TUnityLauncherSink*>(global.TaskbarProgress1.Sink());
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->ApplicationUri(), "application://" + kDesktopId + ".desktop");
        TApplicationProgress& progress = globalNon.ApplicationProgress();
        progress.BeginProgress();
        progress.SetProgress("Exporting", 40);
        progress.EndProgress();
        // Waits while both modules are still alive, so the four updates come from the bracket and
        // not from the modules being taken down.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listener.Updates.size() >= 4; }, 30000));
    }
    // Comes before the fatal count check, so the connection is closed even when that check ends
    // the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("vellumite-receiver"));
    // The bracket as the button shows it: position 0 set, normal from 0, 40 %, nothing.
    ASSERT_EQ(listener.Updates.size(), 4u);
    // Pairs of visibility and fraction; 40 of 100 gives 0.4. The last fraction reads 0.0 although
    // the position is still 40 when the bracket ends, because hidden progress is not sent with its
    // old value.
    const std::pair<bool, double> expected[] = {{false, 0.0}, {true, 0.0}, {true, 0.4}, {false, 0.0}};
    for (size_t i = 0; i < 4; ++i) {
        const QVariantMap& shown = listener.Updates[i].Properties;
        EXPECT_EQ(listener.Updates[i].Uri, "application://" + kDesktopId + ".desktop") << i;
        EXPECT_EQ(shown.value("progress-visible").toBool(), expected[i].first) << i;
        EXPECT_DOUBLE_EQ(shown.value("progress").toDouble(), expected[i].second) << i;
    }
}

#include "desktop_integration_test.moc"
