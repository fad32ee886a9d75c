#pragma once

#include "vl_lib/outside_file.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>

// A file sent in pieces: read kPieceSize bytes at a time and handed to the sender, with at
// most kInFlight pieces handed over and not yet written; the next piece is read when one has
// been written. Memory stays small whatever the file's size, other sends go out between the
// pieces, and the window never waits for the whole file. Pieces whose sends complete at once
// (a closed port) are taken kInFlight per turn of the event loop.
class FileSend : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kPieceSize = 256 * 1024;
    static constexpr int kInFlight = 4;

    // Hands one piece to the port; done(true) once it is written, done(false) when its write
    // failed or was refused, which ends the file send.
    using SendPiece =
        std::function<void(const QByteArray &piece, std::function<void(bool written)> done)>;

    explicit FileSend(SendPiece send, QObject *parent = nullptr);

    // Runs when a send that started ends: its last piece written, failed or cancelled.
    std::function<void()> onFinished;

    // Starts sending the regular file at path. Missing when nothing is there; Failed with the
    // reason when it cannot be read (nothing is sent then).
    OutsideFile::Read start(const QString &path, QString *reason);
    // From start() until the last piece is written, the send failed or it was cancelled.
    bool isRunning() const { return m_file.isOpen(); }
    // Reads no further piece; pieces already handed over complete as they do.
    void cancel();

private:
    void pump();
    void schedulePump();
    void pieceDone(quint64 generation, bool written);
    void finish();

    SendPiece m_send;
    QFile m_file;
    QString m_path;
    // Told apart from the pieces of an earlier, cancelled send.
    quint64 m_generation = 0;
    int m_inFlight = 0;
    bool m_atEnd = false;
    bool m_pumpQueued = false;
};
