#pragma once

#include <QString>

// What the command-line modes print: lines on standard output or standard error, each
// written out at once, so that a reader at the other end of a pipe sees it as it happens.
class CliOutput {
public:
    CliOutput() = delete;

    // A line (or several) on standard output.
    static void out(const QString &text);
    // A line on standard error.
    static void err(const QString &text);
    // The line with the local date and time in front: "[2024-03-07 09:05:03.007] text".
    static QString stamped(const QString &text);
    // Bytes as lowercase hex pairs separated by single spaces.
    static QString hex(const QByteArray &bytes);
};
