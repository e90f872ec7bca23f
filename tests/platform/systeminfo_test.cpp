/*
 * Checks when a session bus counts as given: an address is enough by itself, and without one the
 * runtime folder must hold an entry named "bus".
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/systeminfo.h"

using namespace vellumite;

TEST(SessionBus, GivenByAnAddressOrTheUsersBus) {
    QTemporaryDir withBus, withoutBus;
    ASSERT_TRUE(withBus.isValid() && withoutBus.isValid());
    // An empty regular file is enough for the folder to count; no socket has to listen there.
    QFile bus(withBus.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();
    const struct {
        QByteArray Address;
        QString RuntimeFolder;
        bool Given;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", QString(), true},
        {"unix:path=/run/user/1000/bus", withoutBus.path(), true},
        {QByteArray(), withBus.path(), true},
        {QByteArray(), withoutBus.path(), false},
        {QByteArray(), QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionBusGiven(c.Address, c.RuntimeFolder), c.Given) << c.Address.constData() << " " << qPrintable(c.RuntimeFolder);
}
