#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>

// One QuickJS runtime with its context, owned by one script rule.
//
// A run evaluates the script as a global script (so globals it does not set again at its
// top level keep their values from run to run), then calls its global function
// parse(frame, state) with real JavaScript values: the frame as an array of numbers and
// the state parsed from its JSON text. The returned value comes back as JSON. The script
// can call the checksum functions of JsCheckFunctions (crc16modbus, crc32, checksum).
//
// Limits: 1 MiB of stack, a memory limit, and a time limit per run enforced by an
// interrupt handler; reading the returned value counts against the same time limit and
// stops once it has read kResultLimit bytes' worth. A stopped run leaves the engine usable
// for the next one.
class JsEngine {
public:
    using Json = nlohmann::ordered_json;

    enum class Status { Ok, Error, TimedOut, OutOfMemory, TooLarge };

    struct Result {
        Status status = Status::Error;
        // The return value when Ok: arrays, objects (own enumerable string-keyed properties
        // in their order; those holding undefined, functions or symbols left out), texts,
        // booleans, null, and numbers (integers when integral and within 64 bits, otherwise
        // floating point, NaN and infinities included). Undefined, a function or a symbol
        // is a discarded value at the top and null inside an array.
        Json value;
        // Otherwise the error's message, followed by a line break and its stack trace.
        QString error;
    };

    static constexpr std::size_t kStackLimit = 1024 * 1024;
    static constexpr std::size_t kMemoryLimit = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{1000};
    // About the size of the returned value's compact JSON text beyond which it is not read.
    static constexpr std::size_t kResultLimit = 8 * 1024 * 1024;

    JsEngine();
    ~JsEngine();
    JsEngine(const JsEngine &) = delete;
    JsEngine &operator=(const JsEngine &) = delete;

    // script is UTF-8 text; fileName only names it in stack traces. state is JSON text, or
    // empty for null.
    Result run(const QByteArray &script, const QString &fileName, const QByteArray &frame,
               const QByteArray &state);

    // A readable form of a returned value, for console traces.
    static QString textForm(const Json &value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
