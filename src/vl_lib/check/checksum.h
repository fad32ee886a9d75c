#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// One algorithm of the checksum catalogue, with its parameters as the catalogue of parametrised
// CRC algorithms gives them: width, polynomial, initial value, reflection of the input and of
// the output, final XOR, and the check value (the algorithm's value of the nine bytes
// "123456789"). The sums and the XOR are 8 bits wide and have no polynomial.
struct Checksum {
    enum class Kind { Sum, Crc };
    using Compute = quint32 (*)(const uchar *data, qsizetype size);

    // The name files and scripts use ("CRC-16/MODBUS"), and other catalogue names it is known by.
    QString name;
    QStringList aliases;
    Kind kind = Kind::Crc;
    int width = 8;
    quint32 poly = 0;
    quint32 init = 0;
    bool refIn = false;
    bool refOut = false;
    quint32 xorOut = 0;
    quint32 check = 0;
    Compute compute = nullptr;

    // The value's size in bytes: 1, 2 or 4.
    int bytes() const { return width / 8; }
    quint32 of(QByteArrayView data) const
    {
        return compute(reinterpret_cast<const uchar *>(data.data()), data.size());
    }
};
