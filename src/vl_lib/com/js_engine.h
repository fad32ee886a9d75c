#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstddef>
#include <memory>

// One QuickJS runtime with its context, owned by one script rule.
//
// A run evaluates the script as a global script (so globals it does not set again at its
// top level keep their values from run to run), then calls its global function
// parse(frame, state) with real JavaScript values: the frame as an array of numbers and
// the state converted from QVariant (texts stay texts, numbers numbers, lists arrays, maps
// objects, a null QVariant null). The returned value comes back as QVariant.
//
// Limits: 1 MiB of stack, a memory limit, and a time limit per run enforced by an
// interrupt handler; a stopped run leaves the engine usable for the next one.
class JsEngine {
public:
    enum class Status { Ok, Error, TimedOut, OutOfMemory };

    struct Result {
        Status status = Status::Error;
        // The return value when Ok: QVariantList for arrays, QVariantMap for objects
        // (properties holding undefined or functions are left out), QString, int (a number
        // with an integral value that fits an int), double, bool, a null QVariant
        // (std::nullptr_t) for null and an invalid QVariant for undefined.
        QVariant value;
        // Otherwise the error's message, followed by a line break and its stack trace.
        QString error;
    };

    static constexpr std::size_t kStackLimit = 1024 * 1024;
    static constexpr std::size_t kMemoryLimit = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{1000};

    JsEngine();
    ~JsEngine();
    JsEngine(const JsEngine &) = delete;
    JsEngine &operator=(const JsEngine &) = delete;

    // script is UTF-8 text; fileName only names it in stack traces.
    Result run(const QByteArray &script, const QString &fileName, const QByteArray &frame,
               const QVariant &state);

    // The JavaScript null as QVariant.
    static QVariant null();
    static bool isNull(const QVariant &value);
    // A readable form of a converted value, for console traces.
    static QString textForm(const QVariant &value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
