// Reconnecting after a replug, on virtual serial ports: which device is taken for the lost one
// (USB serial number, ids at the same place on the bus, or the name), the entry reopened under
// its old name or a new one with its receive file kept whole and auto-reply answering again,
// the new name saved, and the user's own disconnect ending the wait.

#include "support/bus_recorder.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/driver/serial/reconnect_watch.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/driver/serial/serial_devices.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Waits for pending saves first, so the file shows everything the entry has written so far. A file
// that cannot be opened reads as an empty array, so a missing comList.jsn makes the contains()
// check further down false.
QByteArray readFile(const QString &path)
{
    TestFiles::waitForSaves();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the serial number is set; every other field keeps its UsbDevice default. Two calls with the
// same serial therefore describe the same ids, and the "other ids" row changes just the pid.
VirtualPorts::UsbDevice withSerial(const QString &serial)
{
    VirtualPorts::UsbDevice usb;
    usb.serial = serial;
    return usb;
}

// Clears the serial number, so a device built here can only be matched by its place on the bus,
// with the ids left at their defaults.
VirtualPorts::UsbDevice atPlace(const QString &location)
{
    VirtualPorts::UsbDevice usb;
    usb.serial.clear();
    usb.location = location;
    return usb;
}

// The receive text without the notes, which are not recorded.
QString withoutNotes(const QString &text)
{
    // Drops every line starting with "*** ", which are the unplug and replug notes. For example,
    // "ping 1\n*** note ***\nping 2\n" splits into "ping 1", the note, "ping 2" and "", and joins
    // back as "ping 1\nping 2\n", keeping the trailing newline.
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(QLatin1String("*** ")))
            kept.append(line);
    }
    return kept.join(u'\n');
}

} // namespace

// Needed so QTest data columns and QFETCH can carry an optional UsbDevice.
Q_DECLARE_METATYPE(std::optional<VirtualPorts::UsbDevice>)

class TestReconnect : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    VirtualPorts m_ports;
    // Becomes the data directory in initTestCase, so the receive logs and mdata/comList.jsn of
    // every test land here.
    QTemporaryDir m_dir;

    // Ports 0..3 plugged in again as plain ports, none open.
    void restorePorts()
    {
        QString error;
        // Covers every created port: each gets its USB identity removed, and only ports whose peer
        // an earlier test closed (peerFd below zero) are plugged in again.
        for (int i = 0; i < m_ports.count(); ++i) {
            QVERIFY2(m_ports.setUsbDevice(i, std::nullopt, &error), qPrintable(error));
            if (m_ports.peerFd(i) < 0)
                QVERIFY2(m_ports.replug(i, &error), qPrintable(error));
        }
    }

    void unplugAndPlug(int from, int to)
    {
        m_ports.closePeer(from);
        QString error;
        QVERIFY2(m_ports.replug(to, &error), qPrintable(error));
    }

private slots:
    // The auto-reply list is registered under the name "device", which comesBack passes as
    // autoReplyName. It answers "pong" to received text containing "ping".
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ports.create(4, &error), qPrintable(error));
        QVERIFY(TestData::useDataDir(m_dir.path()));
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("device"));
        list->autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Contains,
                              .recvMatch = QStringLiteral("ping"),
                              .sendStr = QStringLiteral("pong")}));
        AutoReplyManager::instance().lists.append(list);
    }

    // Runs before each test function and each data row, so every row starts from plain, plugged-in
    // ports.
    void init() { restorePorts(); }

    void whichDeviceIsFound_data()
    {
        using Usb = std::optional<VirtualPorts::UsbDevice>;
        QTest::addColumn<Usb>("lost");  // the device of port 0, unplugged
        QTest::addColumn<Usb>("other"); // what is plugged in as port 3
        QTest::addColumn<bool>("found");
        QTest::newRow("same serial number") << Usb(withSerial("A1")) << Usb(withSerial("A1"))
                                            << true;
        QTest::newRow("another serial number")
            << Usb(withSerial("A1")) << Usb(withSerial("B2")) << false;
        // Same serial as the lost device but another pid: matching on the serial number alone is
        // not enough, the ids must agree too.
        VirtualPorts::UsbDevice otherIds = withSerial("A1");
        otherIds.pid = QStringLiteral("6015");
        QTest::newRow("same serial number, other ids")
            << Usb(withSerial("A1")) << Usb(otherIds) << false;
        QTest::newRow("no serial number, same place")
            << Usb(atPlace("1-3")) << Usb(atPlace("1-3")) << true;
        QTest::newRow("no serial number, another place")
            << Usb(atPlace("1-3")) << Usb(atPlace("1-4")) << false;
        // A device known by name only is never found under another name.
        QTest::newRow("no USB") << Usb() << Usb() << false;
    }
    // Takes the identity of port 0 while it is present, checks that it is found under its own
    // name, and checks that it is found nowhere once both peers are gone. Only port 3 is then
    // plugged back, so the identity resolves to port 3 exactly when the row says found.
    void whichDeviceIsFound()
    {
        QFETCH(std::optional<VirtualPorts::UsbDevice>, lost);
        QFETCH(std::optional<VirtualPorts::UsbDevice>, other);
        QFETCH(bool, found);
        QString error;
        QVERIFY2(m_ports.setUsbDevice(0, lost, &error), qPrintable(error));
        QVERIFY2(m_ports.setUsbDevice(3, other, &error), qPrintable(error));
        const std::optional<SerialPortInfo> before = SerialDevices::find(VirtualPorts::portName(0));
        QVERIFY(before);
        const DeviceIdentity device = before->identity();
        // An identity counts as USB exactly when the row gave port 0 a USB device.
        QCOMPARE(device.isUsb(), lost.has_value());
        // Present under its own name.
        QCOMPARE(SerialDevices::locate(device), std::optional(VirtualPorts::portName(0)));
        m_ports.closePeer(0);
        // Port 3 is unplugged as well, so the "other" device is absent until its replug below.
        m_ports.closePeer(3);
        QCOMPARE(SerialDevices::locate(device), std::nullopt);
        QVERIFY2(m_ports.replug(3, &error), qPrintable(error));
        QCOMPARE(SerialDevices::locate(device) == std::optional(VirtualPorts::portName(3)), found);
    }

    void deviceText_data()
    {
        using Usb = std::optional<VirtualPorts::UsbDevice>;
        QTest::addColumn<Usb>("usb");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain port") << Usb() << "ttyV1";
        // A default UsbDevice yields the full text: name, product, manufacturer, vid:pid and
        // serial, each separated by two spaces.
        QTest::newRow("USB adapter")
            << Usb(VirtualPorts::UsbDevice()) << "ttyV1  FT232R USB UART  FTDI  0403:6001  A50285BI";
        // Without manufacturer, product or serial strings, only the name and vid:pid remain in the
        // text.
        VirtualPorts::UsbDevice bare = atPlace("2-1");
        bare.manufacturer.clear();
        bare.product.clear();
        bare.vid = QStringLiteral("1a86");
        bare.pid = QStringLiteral("7523");
        QTest::newRow("USB adapter without strings") << Usb(bare) << "ttyV1  1a86:7523";
    }
    void deviceText()
    {
        QFETCH(std::optional<VirtualPorts::UsbDevice>, usb);
        QString error;
        QVERIFY2(m_ports.setUsbDevice(1, usb, &error), qPrintable(error));
        // Port 1 is looked up in the full device list, so the test also checks that the port is
        // listed at all.
        const QList<SerialPortInfo> ports = SerialDevices::list();
        const auto it = std::find_if(ports.begin(), ports.end(), [](const SerialPortInfo &p) {
            return p.name == VirtualPorts::portName(1);
        });
        QVERIFY(it != ports.end());
        QTEST(it->displayText(), "text");
    }

    void comesBack_data()
    {
        using Usb = std::optional<VirtualPorts::UsbDevice>;
        QTest::addColumn<Usb>("usb");
        // Index of the port under which the lost device comes back: 0 keeps the name, 3 gives a
        // new one.
        QTest::addColumn<int>("backAs");
        QTest::newRow("USB, same name") << Usb(withSerial("A1")) << 0;
        QTest::newRow("USB, new name") << Usb(withSerial("A1")) << 3;
        QTest::newRow("USB without serial number, new name") << Usb(atPlace("1-3")) << 3;
        QTest::newRow("plain port, same name") << Usb() << 0;
    }
    void comesBack()
    {
        QFETCH(std::optional<VirtualPorts::UsbDevice>, usb);
        QFETCH(int, backAs);
        QString error;
        // Ports 0 and 3 get the same identity and port 3 is then unplugged. Only port 0 is present
        // at connect, and replugging port 3 looks like the same device returning under another
        // name.
        for (int i : {0, 3})
            QVERIFY2(m_ports.setUsbDevice(i, usb, &error), qPrintable(error));
        m_ports.closePeer(3);
        BusRecorder bus;
        const QString file = m_dir.path() + QStringLiteral("/logs/S_%S.log");
        auto com = std::make_shared<Com>(VirtualPorts::portName(0),
                                         ComOptions{.gapTime = 20,
                                                    .recvSave = true,
                                                    .recvFileName = file,
                                                    .autoReplyEnable = true,
                                                    .autoReplyName = QStringLiteral("device")},
                                         ComManager::instance().services());
        // The manager holds only this entry, so comList.jsn, read at the end, reflects its name.
        ComManager::instance().coms.clear();
        ComManager::instance().addCom(com);
        QVERIFY(com->doConnect());
        // Kept from before the unplug, to show later that the entry keeps writing to the same
        // file.
        const QString path = *com->recvFilePath();
        QVERIFY(m_ports.writePeer(0, "ping 1\n"));
        // Four bytes are exactly the auto-reply's "pong", proving auto-reply works before the
        // unplug.
        QCOMPARE(m_ports.collectPeer(0, 4), QByteArray("pong"));

        m_ports.closePeer(0);
        QTRY_VERIFY(com->isWaitingForDevice());
        QVERIFY(!com->isConnected());
        QVERIFY(com->recvText().endsWith(QStringLiteral("*** /dev/ttyV0 已断开, 等待设备重新接入 ***\n")));
        QString plugError;
        // The device reappears under backAs while the entry is waiting.
        QVERIFY2(m_ports.replug(backAs, &plugError), qPrintable(plugError));
        QTRY_VERIFY_WITH_TIMEOUT(com->isConnected(), 5000);
        QVERIFY(!com->isWaitingForDevice());
        QVERIFY(m_ports.isPortOpen(backAs));
        const QString name = VirtualPorts::portName(backAs);
        QCOMPARE(com->com(), name);
        QVERIFY(com->recvText().endsWith(QStringLiteral("*** 设备已重新接入: ") + name +
                                         QStringLiteral(" ***\n")));
        // The same settings, auto-reply answering again, the same receive file going on.
        QVERIFY(m_ports.writePeer(backAs, "ping 2\n"));
        QCOMPARE(m_ports.collectPeer(backAs, 4), QByteArray("pong"));
        QTRY_VERIFY(com->recvText().endsWith(QStringLiteral("ping 2\n")));
        // The receive file keeps its path even when the port name changed.
        QCOMPARE(*com->recvFilePath(), path);
        com->doDisconnect();
        // Notes are shown in the receive text but not written to the file, so the file equals the
        // text once the notes are removed.
        QCOMPARE(QString::fromUtf8(readFile(path)), withoutNotes(com->recvText()));
        // The file still starts with the first ping, so reopening appended to it instead of
        // starting a new one.
        QVERIFY(readFile(path).startsWith("ping 1\n"));
        // A new name is the entry's from now on, in the file too.
        const bool renamed = backAs != 0;
        QCOMPARE(readFile(m_dir.path() + QStringLiteral("/mdata/comList.jsn"))
                     .contains(name.toUtf8()),
                 renamed);
        QVERIFY(BusRecorder::waitForDelivery());
        QVERIFY(bus.count(MEventType::update_right) >= 2);
        // Cleared so the next row or test does not find this entry in the manager.
        ComManager::instance().coms.clear();
    }

    void userDisconnectEndsTheWait()
    {
        auto stopped = std::make_unique<Com>(VirtualPorts::portName(1));
        auto watching = std::make_unique<Com>(VirtualPorts::portName(2));
        QVERIFY(stopped->doConnect());
        QVERIFY(watching->doConnect());
        m_ports.closePeer(1);
        m_ports.closePeer(2);
        QTRY_VERIFY(stopped->isWaitingForDevice() && watching->isWaitingForDevice());
        // Disconnecting while waiting ends the wait at once, before either device returns.
        stopped->doDisconnect();
        QVERIFY(!stopped->isWaitingForDevice());
        QString error;
        QVERIFY2(m_ports.replug(1, &error), qPrintable(error));
        QVERIFY2(m_ports.replug(2, &error), qPrintable(error));
        // The other entry's return shows that the watches have looked since the replug.
        QTRY_VERIFY_WITH_TIMEOUT(watching->isConnected(), 5000);
        QVERIFY(!stopped->isConnected());
        QVERIFY(!m_ports.isPortOpen(1));
        // A connect by the user works as ever.
        QVERIFY(stopped->doConnect());
    }

    void noReconnectWhenSwitchedOff()
    {
        // With reconnect off, the entry just closes when the peer goes away.
        Com com(VirtualPorts::portName(1), ComOptions{.reconnect = false});
        QVERIFY(com.doConnect());
        m_ports.closePeer(1);
        QTRY_VERIFY(!com.isConnected());
        QVERIFY(!com.isWaitingForDevice());
        // No waiting note like the one checked in comesBack is added.
        QVERIFY(!com.recvText().contains(QStringLiteral("等待")));
    }

    void deletedEntryStopsWatching()
    {
        // The watch belongs to the entry: it ends with it, and nothing is left to fire.
        auto com = std::make_unique<Com>(VirtualPorts::portName(2));
        QVERIFY(com->doConnect());
        m_ports.closePeer(2);
        QTRY_VERIFY(com->isWaitingForDevice());
        // A QPointer becomes null when the watch object is destroyed, which lets the test observe
        // the end of its life.
        QPointer<ReconnectWatch> watch;
        // The watch is taken from the entry's PortWork, and it is already set when inPort returns,
        // as the next check requires.
        com->inPort([&watch](PortWork &work) { watch = &work.reconnectWatch(); });
        QVERIFY(watch);
        com.reset();
        // Destroying the entry has destroyed its watch with it.
        QVERIFY(!watch);
        QString error;
        QVERIFY2(m_ports.replug(2, &error), qPrintable(error));
        // The replug finds no watch left, so the port stays closed.
        QVERIFY(!m_ports.isPortOpen(2));
    }
};

VL_VPORTS_TEST_MAIN(QCoreApplication, TestReconnect)
#include "tst_reconnect.moc"
