// The checksum functions inside a script's parse: crc16modbus, crc32 and checksum with any
// catalogue name return the check value as a number, take whole numbers by their low 8 bits,
// throw a clear TypeError or RangeError for wrong arguments and unknown names, and give way to a
// script's own function of the same name.

#include "vl_lib/check/checksum_catalogue.h"
#include "vl_lib/com/autoreply/js_engine.h"

#include <QTest>

// Runs scripts through JsEngine that call the built-in checksum functions, and compares their
// returned numbers or error texts.
class TestScriptChecksums : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void everyCatalogueName();
    void errors_data();
    void errors();
    void scriptsOwnFunctionWins();

private:
    static JsEngine::Result run(JsEngine &engine, const QByteArray &body, const QByteArray &frame);
};

JsEngine::Result TestScriptChecksums::run(JsEngine &engine, const QByteArray &body,
                                          const QByteArray &frame)
{
    // Passes the frame bytes and an empty state. The result holds what parse returned, or the
    // error it raised with its status.
    return engine.run("function parse(frame, state) {\n" + body + "\n}\n",
                      QStringLiteral("checks.js"), frame, {});
}

// Each row gives a script body, the frame it runs on and the whole number it must return.
void TestScriptChecksums::values_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("frame");
    // Uses a 64-bit integer because CRC-32 values can exceed 2^31.
    QTest::addColumn<qint64>("value");
    // Shared frame for the first row, whose CRC-16/MODBUS is the 0xCDC5 expected there.
    const QByteArray request = QByteArray::fromHex("01030000000a");
    QTest::newRow("crc16modbus of the frame")
        << QByteArray("return crc16modbus(frame);") << request << qint64(0xcdc5);
    // 0xCBF43926 is above 2^31, so it must come back as a positive whole number, not a negative
    // 32-bit one.
    QTest::newRow("crc32 above 2^31")
        << QByteArray("return crc32(frame);") << QByteArray("123456789") << qint64(0xcbf43926);
    QTest::newRow("checksum by name") << QByteArray("return checksum('CRC-16/XMODEM', frame);")
                                      << QByteArray("123456789") << qint64(0x31c3);
    // Another name for CRC-32 is accepted and gives the same check value, 0xCBF43926.
    QTest::newRow("checksum by catalogue alias")
        << QByteArray("return checksum('CRC-32/ISO-HDLC', frame);") << QByteArray("123456789")
        << qint64(0xcbf43926);
    // An empty array still has a CRC: with no bytes processed, CRC-16/MODBUS returns its initial
    // 0xFFFF.
    QTest::newRow("empty array") << QByteArray("return crc16modbus([]);") << QByteArray()
                                 << qint64(0xffff);
    // 256 counts as 0, -1 as 255, 2^70 as 0, 513.0 (a double) as 1.
    QTest::newRow("low 8 bits") << QByteArray("return checksum('SUM8', [256, -1, 2, "
                                              "Math.pow(2, 70), 1026 / 2]);")
                                << QByteArray() << qint64(2);
    // A reply built with the function: the request's CRC low byte first, as Modbus sends it.
    QTest::newRow("reply with its crc")
        << QByteArray("var r = [1, 3, 2, 0, 7]; var c = crc16modbus(r);\n"
                      "return checksum('CRC-16/MODBUS', r.concat([c & 0xff, c >>> 8]));")
        << QByteArray() << qint64(0);
}

// Each row must run without an error and return a whole number equal to the row's value.
void TestScriptChecksums::values()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, frame);
    JsEngine engine;
    const JsEngine::Result result = run(engine, body, frame);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.status, JsEngine::Status::Ok);
    // is_number_integer rules out a floating-point result, so a value like 0xCBF43926 must not
    // come back as a double.
    QVERIFY(result.value.is_number_integer());
    QTEST(result.value.get<qint64>(), "value");
}

void TestScriptChecksums::everyCatalogueName()
{
    // One script, every name: the values it returns are the catalogue's check values.
    QByteArray names;
    // Builds the body of a JavaScript array literal, one quoted name after another, such as
    // 'SUM8', 'XOR8', with a trailing comma that JavaScript accepts.
    for (const QString &name : ChecksumCatalogue::names())
        names += "'" + name.toLatin1() + "', ";
    JsEngine engine;
    // The loop runs inside one script and returns an object keyed by name, over the frame
    // "123456789".
    const JsEngine::Result result = run(engine,
                                        "var names = [" + names +
                                            "];\n"
                                            "var out = {};\n"
                                            "for (var i = 0; i < names.length; i++)\n"
                                            "  out[names[i]] = checksum(names[i], frame);\n"
                                            "return out;",
                                        QByteArray("123456789"));
    QCOMPARE(result.error, QString());
    // One key per catalogue name shows that no name was refused or lost.
    QCOMPARE(qsizetype(result.value.size()), ChecksumCatalogue::names().size());
    // Each algorithm's check field is its value over "123456789", the frame passed in, so every
    // key must match it.
    for (const Checksum &algo : ChecksumCatalogue::all()) {
        const std::string name = algo.name.toStdString();
        QVERIFY2(result.value.contains(name), name.c_str());
        QCOMPARE(result.value[name].get<qint64>(), qint64(algo.check));
    }
}

// Each row gives a script body and the text its error must start with.
void TestScriptChecksums::errors_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // the start of the error's text
    // Wrong arguments raise a TypeError whose text names the function that was called.
    QTest::newRow("no argument") << QByteArray("return crc32();")
                                 << "TypeError: crc32: expects an array of bytes";
    QTest::newRow("text for bytes") << QByteArray("return crc16modbus('0103');")
                                    << "TypeError: crc16modbus: bytes must be an array of numbers";
    QTest::newRow("array-like object") << QByteArray("return crc32({length: 1, 0: 1});")
                                       << "TypeError: crc32: bytes must be an array of numbers";
    QTest::newRow("fraction") << QByteArray("return crc32([1, 2.5]);")
                              << "TypeError: crc32: bytes[1] is not a whole number";
    QTest::newRow("text element") << QByteArray("return crc32([1, '2']);")
                                  << "TypeError: crc32: bytes[1] is not a whole number";
    // A hole in the array reads as undefined, so it fails at index 1 like a non-number.
    QTest::newRow("hole") << QByteArray("return checksum('SUM8', [1, , 3]);")
                          << "TypeError: checksum: bytes[1] is not a whole number";
    QTest::newRow("infinity") << QByteArray("return crc32([Infinity]);")
                              << "TypeError: crc32: bytes[0] is not a whole number";
    // An unknown name is a RangeError, and its message lists the known names in catalogue order.
    QTest::newRow("unknown name")
        << QByteArray("return checksum('CRC-64/XZ', frame);")
        << "RangeError: checksum: unknown algorithm \"CRC-64/XZ\" (known: SUM8, SUM8-NEG, XOR8, "
           "LRC, CRC-8/SMBUS, CRC-8/MAXIM-DOW, CRC-16/MODBUS, CRC-16/CCITT-FALSE, "
           "CRC-16/XMODEM, CRC-16/KERMIT, CRC-16/X-25, CRC-16/USB, CRC-32, CRC-32C, "
           "CRC-32/MPEG-2)";
    QTest::newRow("name not a string")
        << QByteArray("return checksum(16, frame);")
        << "TypeError: checksum: the algorithm name must be a string";
    // A name with no byte array is refused with the two-argument usage text.
    QTest::newRow("name only") << QByteArray("return checksum('SUM8');")
                               << "TypeError: checksum: expects an algorithm name and an array "
                                  "of bytes";
    // A getter that throws: its own error comes through.
    QTest::newRow("throwing element")
        << QByteArray("var a = [1]; Object.defineProperty(a, 0, {get: function () { throw new "
                      "Error('boom'); }}); return crc32(a);")
        << "Error: boom";
}

// Runs each row on frame 01 03, expects an Error status, and then shows that the same engine still
// runs the next script.
void TestScriptChecksums::errors()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    JsEngine engine;
    // The frame goes unused by most rows, whose arguments are literals.
    const JsEngine::Result result = run(engine, body, QByteArray::fromHex("0103"));
    QCOMPARE(result.status, JsEngine::Status::Error);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    // The stack names the script's line.
    QVERIFY2(result.error.contains(QLatin1String("checks.js:2")), qPrintable(result.error));
    // The engine goes on working.
    QCOMPARE(run(engine, "return crc16modbus(frame);", QByteArray::fromHex("01030000000a"))
                 .value.get<qint64>(),
             qint64(0xcdc5));
}

// A script that declares crc32 itself gets its own 7, while crc16modbus, which it does not
// declare, stays built in.
void TestScriptChecksums::scriptsOwnFunctionWins()
{
    JsEngine engine;
    const JsEngine::Result result =
        engine.run("function crc32(bytes) { return 7; }\n"
                   "function parse(frame, state) { return [crc32(frame), crc16modbus(frame)]; }\n",
                   QStringLiteral("own.js"), QByteArray::fromHex("01030000000a"), {});
    QCOMPARE(result.error, QString());
    // 52677 is 0xCDC5, the same CRC-16/MODBUS value as the first values row.
    QVERIFY2(result.value == JsEngine::Json::parse("[7, 52677]"), result.value.dump().c_str());
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestScriptChecksums)
#include "tst_script_checksums.moc"
