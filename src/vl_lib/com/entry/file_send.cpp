/*
 * Sends a file in pieces: start opens it and pumps, pump hands up to kInFlight read pieces to the
 * sender, and each completion, through pieceDone, ends the send or queues one more pump. The open
 * file is the running flag; cancel bumps the generation so completions of an earlier send are
 * dropped.
 */
#include "vl_lib/com/entry/file_send.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

FileSend::FileSend(SendPiece send, QObject *parent) : QObject(parent), m_send(std::move(send)) {}

OutsideFile::Read FileSend::start(const QString &path, QString *reason)
{
    // An earlier send is cancelled first, so its late completions carry an old generation.
    cancel();
    m_path = path;
    const OutsideFile::Read opened = OutsideFile::openForRead(m_file, path, reason);
    if (opened == OutsideFile::Read::Ok)
        pump();
    return opened;
}

void FileSend::cancel()
{
    const bool wasRunning = isRunning();
    ++m_generation;
    m_inFlight = 0;
    m_atEnd = false;
    m_file.close();
    if (wasRunning && onFinished)
        onFinished();
}

void FileSend::finish()
{
    cancel();
}

void FileSend::schedulePump()
{
    // Only one pump is queued at a time, however many pieces complete before it runs.
    if (std::exchange(m_pumpQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            ErrorCapture::run([this] { pump(); });
        },
        Qt::QueuedConnection);
}

void FileSend::pump()
{
    // At most kInFlight reads per call, also when the sends complete at once.
    for (int n = 0; n < kInFlight && m_inFlight < kInFlight && !m_atEnd && isRunning(); ++n) {
        QByteArray piece(kPieceSize, Qt::Uninitialized);
        const qint64 got = m_file.read(piece.data(), kPieceSize);
        if (got < 0) {
            const QString message =
                QStringLiteral("cannot read %1: %2").arg(m_path, m_file.errorString());
            finish();
            // finish closes the file before the throw, so the send has ended when the error
            // reaches the caller.
            throw VlError(message);
        }
        if (got == 0) {
            m_atEnd = true;
            break;
        }
        piece.truncate(got);
        ++m_inFlight;
        const quint64 generation = m_generation;
        m_send(piece, [this, generation](bool written) { pieceDone(generation, written); });
    }
    if (m_atEnd && m_inFlight == 0)
        finish();
}

void FileSend::pieceDone(quint64 generation, bool written)
{
    if (generation != m_generation)
        return;
    --m_inFlight;
    if (!written)
        finish();
    else if (m_atEnd && m_inFlight == 0)
        finish();
    else
        schedulePump();
}
