/*
 * Native QuickJS functions that give scripts the checksum catalogue. Each callback checks its
 * arguments and turns the JavaScript array into a QByteArray with bytesOf. It then computes the
 * value with Checksum::of and returns it as an unsigned 32-bit number. A failure throws in the
 * context and returns JS_EXCEPTION, so the script sees an ordinary exception. install puts the
 * three functions on the context's global object.
 */
#include "vl_lib/com/autoreply/js_check_functions.h"

#include "vl_lib/check/checksum_catalogue.h"

#include <QByteArray>

#include <quickjs.h>

#include <cmath>
#include <optional>

namespace {

// The bytes of the array argument, or none with a JavaScript exception pending.
std::optional<QByteArray> bytesOf(JSContext *ctx, JSValueConst value, const char *function)
{
    const int isArray = JS_IsArray(ctx, value);
    // A negative result means the engine has already thrown, so nothing more is thrown here.
    if (isArray < 0)
        return std::nullopt;
    if (!isArray) {
        JS_ThrowTypeError(ctx, "%s: bytes must be an array of numbers", function);
        return std::nullopt;
    }
    // Read as a property; if it cannot be turned into a uint32, JS_ToUint32 leaves its exception
    // pending.
    JSValue lengthValue = JS_GetPropertyStr(ctx, value, "length");
    uint32_t length = 0;
    const bool read = JS_ToUint32(ctx, &length, lengthValue) == 0;
    JS_FreeValue(ctx, lengthValue);
    if (!read)
        return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    for (uint32_t i = 0; i < length; ++i) {
        JSValue element = JS_GetPropertyUint32(ctx, value, i);
        // A getter on the array may throw; its exception is passed on as it stands.
        if (JS_IsException(element))
            return std::nullopt;
        // A small integer, as parse's frame holds them, needs no conversion.
        if (JS_VALUE_GET_TAG(element) == JS_TAG_INT) {
            // The int tag holds a 32-bit integer, so masking gives the same low byte as the
            // general path below: 300 gives 44 and -1 gives 255.
            bytes[i] = static_cast<char>(JS_VALUE_GET_INT(element) & 0xff);
            continue;
        }
        double number = NAN;
        // JS_IsNumber comes first, so a string such as "5" is refused rather than converted.
        const bool isNumber = JS_IsNumber(element) && JS_ToFloat64(ctx, &number, element) == 0;
        JS_FreeValue(ctx, element);
        // NaN, the infinities and fractions such as 1.5 are refused.
        if (!isNumber || !std::isfinite(number) || std::trunc(number) != number) {
            JS_ThrowTypeError(ctx, "%s: bytes[%u] is not a whole number", function, i);
            return std::nullopt;
        }
        // The low 8 bits of any whole number, also beyond 64 bits.
        double low = std::fmod(number, 256.0);
        // fmod keeps the sign of number, so -1 gives -1 here, which becomes 255; 513 gives 1.
        if (low < 0)
            low += 256.0;
        bytes[i] = static_cast<char>(int(low));
    }
    return bytes;
}

JSValue valueOf(JSContext *ctx, const Checksum &algo, JSValueConst bytesArg, const char *function)
{
    const std::optional<QByteArray> bytes = bytesOf(ctx, bytesArg, function);
    // bytesOf has already thrown, so only the exception marker is returned.
    if (!bytes)
        return JS_EXCEPTION;
    return JS_NewUint32(ctx, algo.of(*bytes));
}

JSValue named(JSContext *ctx, const char *name, int argc, JSValueConst *argv, const char *function)
{
    if (argc < 1)
        return JS_ThrowTypeError(ctx, "%s: expects an array of bytes", function);
    // Looks the fixed name up in the catalogue and uses it without a null check, so each name
    // passed here must be one the catalogue knows.
    return valueOf(ctx, *ChecksumCatalogue::find(QString::fromLatin1(name)), argv[0], function);
}

JSValue crc16modbus(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
{
    return named(ctx, "CRC-16/MODBUS", argc, argv, "crc16modbus");
}

JSValue crc32(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
{
    return named(ctx, "CRC-32", argc, argv, "crc32");
}

JSValue checksum(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
{
    if (argc < 2)
        return JS_ThrowTypeError(ctx, "checksum: expects an algorithm name and an array of bytes");
    // A name of any other type is refused rather than converted with toString.
    if (!JS_IsString(argv[0]))
        return JS_ThrowTypeError(ctx, "checksum: the algorithm name must be a string");
    size_t size = 0;
    // Taken with its length, so the name is copied whole even when it holds a NUL.
    const char *text = JS_ToCStringLen(ctx, &size, argv[0]);
    if (!text)
        return JS_EXCEPTION;
    const QString name = QString::fromUtf8(text, qsizetype(size));
    JS_FreeCString(ctx, text);
    const Checksum *algo = ChecksumCatalogue::find(name);
    if (!algo) {
        // The message lists every catalogue name, joined with ", ".
        return JS_ThrowRangeError(
            ctx, "checksum: unknown algorithm \"%s\" (known: %s)", name.toUtf8().constData(),
            ChecksumCatalogue::names().join(QStringLiteral(", ")).toUtf8().constData());
    }
    // The name is checked before the bytes, so a bad name is reported even when the bytes are bad
    // too.
    return valueOf(ctx, *algo, argv[1], "checksum");
}

} // namespace

bool JsCheckFunctions::install(JSContext *ctx)
{
    struct Function {
        const char *name;
        JSCFunction *call;
        // The declared arity, which scripts see as the function's length property.
        int length;
    };
    static constexpr Function functions[] = {
        {"crc16modbus", &crc16modbus, 1},
        {"crc32", &crc32, 1},
        {"checksum", &checksum, 2},
    };
    // Its reference is freed at the end on both the success and the failure path.
    JSValue global = JS_GetGlobalObject(ctx);
    bool ok = true;
    for (const Function &f : functions) {
        JSValue value = JS_NewCFunction(ctx, f.call, f.name, f.length);
        // Like the built-in functions: writable and configurable, not enumerable.
        if (JS_IsException(value) ||
            JS_DefinePropertyValueStr(ctx, global, f.name, value,
                                      JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
            // Stops at the first function that fails; any defined before it stay on the global
            // object.
            ok = false;
            break;
        }
    }
    JS_FreeValue(ctx, global);
    return ok;
}
