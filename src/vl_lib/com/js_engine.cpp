#include "vl_lib/com/js_engine.h"

#include "vl_lib/vl_error.h"

#include <QScopeGuard>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <quickjs.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// Deeper values are refused rather than followed (an object that holds itself would
// otherwise never end); longer arrays and objects likewise.
constexpr int kMaxDepth = 64;
constexpr uint32_t kMaxElements = 1u << 20;

QString fromJsString(JSContext *ctx, JSValueConst value)
{
    size_t length = 0;
    const char *text = JS_ToCStringLen(ctx, &length, value);
    if (!text)
        return {};
    QString result = QString::fromUtf8(text, qsizetype(length));
    JS_FreeCString(ctx, text);
    return result;
}

JSValue toJsString(JSContext *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return JS_NewStringLen(ctx, utf8.constData(), size_t(utf8.size()));
}

// Bytes the allocator adds to each block, as QuickJS's own allocator counts them.
constexpr std::size_t kBlockOverhead = 8;
// The engine refuses an allocation that would take it this far beyond the memory limit;
// below that, the limit is enforced by the interrupt handler.
constexpr std::size_t kHardHeadroom = 64 * 1024 * 1024;
// Granted once an allocation was refused, so that the engine can build its error and
// unwind: QuickJS 2021-03-27 frees the error it is working on when one of its own
// allocations fails while it adds the stack trace, and then crashes on it.
constexpr std::size_t kUnwindReserve = 16 * 1024 * 1024;

QVariant numberVariant(double number)
{
    if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max())
        return int(number);
    return number;
}

} // namespace

struct JsEngine::Impl {
    JSRuntime *rt = nullptr;
    JSContext *ctx = nullptr;
    const std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
    Clock::time_point deadline;
    bool running = false;
    bool interrupted = false;
    // Bytes the runtime holds, counted by the allocation functions below.
    std::size_t used = 0;
    // The run went over the memory limit (seen by the interrupt handler or by a refused
    // allocation).
    bool overMemory = false;

    // The compiled script, reused while the same text is run again.
    QByteArray compiledSource;
    JSValue compiled = JS_UNDEFINED;
    // Its top level has run once in this context.
    bool compiledRan = false;
    // Set by a conversion that refused a value without a JavaScript exception.
    QString conversionError;

    static int interruptHandler(JSRuntime *, void *opaque);
    static void *allocate(JSMallocState *s, std::size_t size);
    static void release(JSMallocState *s, void *block);
    static void *reallocate(JSMallocState *s, void *block, std::size_t size);
    static std::size_t usableSize(const void *block);
    static bool admit(JSMallocState *s, std::size_t grow);
    static constexpr JSMallocFunctions allocator{&allocate, &release, &reallocate, &usableSize};

    Result failure();
    bool compile(const QByteArray &script, const QString &fileName);
    bool runTopLevel();
    bool isRedeclaration(JSValueConst error);
    QString describe(JSValueConst error);
    void drainJobs();

    JSValue toJs(const QVariant &value, int depth);
    JSValue frameArray(const QByteArray &frame);
    bool toVariant(JSValueConst value, int depth, QVariant &out);
    bool arrayToVariant(JSValueConst array, int depth, QVariant &out);
    bool objectToVariant(JSValueConst object, int depth, QVariant &out);
};

int JsEngine::Impl::interruptHandler(JSRuntime *, void *opaque)
{
    auto *d = static_cast<Impl *>(opaque);
    if (!d->running)
        return 0;
    // Stopping the run here, rather than failing an allocation somewhere inside the
    // engine, leaves the engine in a sound state.
    if (d->used > kMemoryLimit)
        d->overMemory = true;
    else if (Clock::now() >= d->deadline)
        d->interrupted = true;
    return d->overMemory || d->interrupted ? 1 : 0;
}

// The allocation functions count like QuickJS's own and keep a hard limit of their own.
bool JsEngine::Impl::admit(JSMallocState *s, std::size_t grow)
{
    if (s->malloc_size + grow <= s->malloc_limit)
        return true;
    if (auto *d = static_cast<Impl *>(s->opaque); d && !d->overMemory) {
        d->overMemory = true;
        s->malloc_limit += kUnwindReserve;
    }
    return false;
}

void *JsEngine::Impl::allocate(JSMallocState *s, std::size_t size)
{
    if (size == 0 || !admit(s, size))
        return nullptr;
    void *block = std::malloc(size);
    if (!block)
        return nullptr;
    const std::size_t counted = malloc_usable_size(block) + kBlockOverhead;
    s->malloc_count++;
    s->malloc_size += counted;
    if (auto *d = static_cast<Impl *>(s->opaque))
        d->used += counted;
    return block;
}

void JsEngine::Impl::release(JSMallocState *s, void *block)
{
    if (!block)
        return;
    const std::size_t counted = malloc_usable_size(block) + kBlockOverhead;
    s->malloc_count--;
    s->malloc_size -= counted;
    if (auto *d = static_cast<Impl *>(s->opaque))
        d->used -= counted;
    std::free(block);
}

void *JsEngine::Impl::reallocate(JSMallocState *s, void *block, std::size_t size)
{
    if (!block)
        return allocate(s, size);
    if (size == 0) {
        release(s, block);
        return nullptr;
    }
    const std::size_t before = malloc_usable_size(block);
    if (size > before && !admit(s, size - before))
        return nullptr;
    void *moved = std::realloc(block, size);
    if (!moved)
        return nullptr;
    const std::size_t after = malloc_usable_size(moved);
    s->malloc_size = s->malloc_size - before + after;
    if (auto *d = static_cast<Impl *>(s->opaque))
        d->used = d->used - before + after;
    return moved;
}

std::size_t JsEngine::Impl::usableSize(const void *block)
{
    return malloc_usable_size(const_cast<void *>(block));
}

JsEngine::JsEngine() : d(std::make_unique<Impl>())
{
    d->rt = JS_NewRuntime2(&Impl::allocator, d.get());
    if (!d->rt)
        throw VlError(QStringLiteral("cannot create a JavaScript runtime"));
    JS_SetMemoryLimit(d->rt, kMemoryLimit + kHardHeadroom);
    JS_SetMaxStackSize(d->rt, kStackLimit);
    JS_SetInterruptHandler(d->rt, &Impl::interruptHandler, d.get());
    d->ctx = JS_NewContext(d->rt);
    if (!d->ctx) {
        JS_FreeRuntime(d->rt);
        throw VlError(QStringLiteral("cannot create a JavaScript context"));
    }
}

JsEngine::~JsEngine()
{
    JS_FreeValue(d->ctx, d->compiled);
    JS_FreeContext(d->ctx);
    JS_FreeRuntime(d->rt);
}

JsEngine::Result JsEngine::run(const QByteArray &script, const QString &fileName,
                               const QByteArray &frame, const QVariant &state)
{
    // The stack limit counts from the stack depth of this call.
    JS_UpdateStackTop(d->rt);
    d->interrupted = false;
    d->overMemory = false;
    JS_SetMemoryLimit(d->rt, kMemoryLimit + kHardHeadroom);
    d->conversionError.clear();
    d->deadline = Clock::now() + d->timeLimit;
    d->running = true;
    const auto stop = qScopeGuard([this] { d->running = false; });
    JSContext *ctx = d->ctx;

    if (!d->compile(script, fileName) || !d->runTopLevel())
        return d->failure();

    JSValue global = JS_GetGlobalObject(ctx);
    JSValue parse = JS_GetPropertyStr(ctx, global, "parse");
    JS_FreeValue(ctx, global);
    if (JS_IsException(parse))
        return d->failure();
    if (!JS_IsFunction(ctx, parse)) {
        JS_FreeValue(ctx, parse);
        return {Status::Error, {}, QStringLiteral("the script defines no function parse")};
    }

    JSValue args[2] = {d->frameArray(frame), d->toJs(state, 0)};
    JSValue ret = JS_EXCEPTION;
    if (!JS_IsException(args[0]) && !JS_IsException(args[1]))
        ret = JS_Call(ctx, parse, JS_UNDEFINED, 2, args);
    JS_FreeValue(ctx, args[0]);
    JS_FreeValue(ctx, args[1]);
    JS_FreeValue(ctx, parse);
    if (JS_IsException(ret))
        return d->failure();

    Result result{Status::Ok, {}, {}};
    const bool converted = d->toVariant(ret, 0, result.value);
    JS_FreeValue(ctx, ret);
    if (!converted)
        return d->failure();
    d->drainJobs();
    return result;
}

bool JsEngine::Impl::compile(const QByteArray &script, const QString &fileName)
{
    if (!JS_IsUndefined(compiled) && compiledSource == script)
        return true;
    JS_FreeValue(ctx, compiled);
    compiled = JS_UNDEFINED;
    compiledSource.clear();
    compiledRan = false;
    // JS_Eval reads up to the length given but wants a terminating zero after it, which
    // QByteArray always keeps.
    JSValue code =
        JS_Eval(ctx, script.constData(), size_t(script.size()), fileName.toUtf8().constData(),
                JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(code))
        return false;
    compiled = code;
    compiledSource = script;
    return true;
}

bool JsEngine::Impl::runTopLevel()
{
    JSValue value = JS_EvalFunction(ctx, JS_DupValue(ctx, compiled));
    if (!JS_IsException(value)) {
        JS_FreeValue(ctx, value);
        compiledRan = true;
        return true;
    }
    if (!compiledRan)
        return false;
    // A top-level let, const or class cannot be declared twice in one context. The check
    // comes before any top-level statement runs, so on a repeated run nothing has changed
    // and the parse function of the earlier run is still the script's own.
    JSValue error = JS_GetException(ctx);
    const bool redeclared = isRedeclaration(error);
    if (!redeclared) {
        JS_Throw(ctx, error);
        return false;
    }
    JS_FreeValue(ctx, error);
    return true;
}

bool JsEngine::Impl::isRedeclaration(JSValueConst error)
{
    if (!JS_IsError(ctx, error))
        return false;
    JSValue name = JS_GetPropertyStr(ctx, error, "name");
    JSValue message = JS_GetPropertyStr(ctx, error, "message");
    const bool result = JS_IsString(name) && JS_IsString(message) &&
                        fromJsString(ctx, name) == QLatin1String("SyntaxError") &&
                        fromJsString(ctx, message).startsWith(QLatin1String("redeclaration of "));
    JS_FreeValue(ctx, name);
    JS_FreeValue(ctx, message);
    return result;
}

JsEngine::Result JsEngine::Impl::failure()
{
    Result result;
    JSValue error = JS_GetException(ctx);
    if (overMemory) {
        result.status = Status::OutOfMemory;
        result.error = QStringLiteral("out of memory: the script went over %1 MiB\n%2")
                           .arg(kMemoryLimit / (1024 * 1024))
                           .arg(describe(error));
        JS_RunGC(rt);
    } else if (interrupted) {
        result.status = Status::TimedOut;
        result.error = QStringLiteral("the script was stopped after %1 ms\n%2")
                           .arg(qint64(timeLimit.count()))
                           .arg(describe(error));
    } else if (!conversionError.isEmpty()) {
        result.error = conversionError;
    } else {
        result.error = describe(error);
        if (result.error.startsWith(QLatin1String("InternalError: out of memory"))) {
            result.status = Status::OutOfMemory;
            JS_RunGC(rt);
        }
    }
    JS_FreeValue(ctx, error);
    return result;
}

QString JsEngine::Impl::describe(JSValueConst error)
{
    // The error's toString may be the script's own and fail in turn.
    JSValue text = JS_ToString(ctx, error);
    QString result;
    if (JS_IsException(text)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        result = QStringLiteral("uncaught exception");
    } else {
        result = fromJsString(ctx, text);
        JS_FreeValue(ctx, text);
    }
    if (JS_IsError(ctx, error)) {
        JSValue stack = JS_GetPropertyStr(ctx, error, "stack");
        if (JS_IsString(stack)) {
            QString trace = fromJsString(ctx, stack);
            while (trace.endsWith(u'\n'))
                trace.chop(1);
            if (!trace.isEmpty())
                result += u'\n' + trace;
        } else if (JS_IsException(stack)) {
            JS_FreeValue(ctx, JS_GetException(ctx));
        }
        JS_FreeValue(ctx, stack);
    }
    return result;
}

void JsEngine::Impl::drainJobs()
{
    // Promise reactions queued by the run; leaving them would let the queue grow with
    // every frame. Their results are not used.
    JSContext *jobCtx = nullptr;
    while (JS_IsJobPending(rt) && !interrupted && !overMemory && Clock::now() < deadline) {
        if (JS_ExecutePendingJob(rt, &jobCtx) < 0)
            JS_FreeValue(jobCtx, JS_GetException(jobCtx));
    }
}

JSValue JsEngine::Impl::frameArray(const QByteArray &frame)
{
    JSValue array = JS_NewArray(ctx);
    if (JS_IsException(array))
        return array;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        const int byte = static_cast<unsigned char>(frame[i]);
        if (JS_DefinePropertyValueUint32(ctx, array, uint32_t(i), JS_NewInt32(ctx, byte),
                                         JS_PROP_C_W_E) < 0) {
            JS_FreeValue(ctx, array);
            return JS_EXCEPTION;
        }
    }
    return array;
}

JSValue JsEngine::Impl::toJs(const QVariant &value, int depth)
{
    if (depth > kMaxDepth) {
        conversionError = QStringLiteral("the state is nested too deeply");
        return JS_ThrowRangeError(ctx, "state nested too deeply");
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return JS_UNDEFINED;
    case QMetaType::Nullptr:
        return JS_NULL;
    case QMetaType::Bool:
        return JS_NewBool(ctx, value.toBool());
    case QMetaType::Int:
        return JS_NewInt32(ctx, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return JS_NewFloat64(ctx, value.toDouble());
    case QMetaType::QString:
        return toJsString(ctx, value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        JSValue array = JS_NewArray(ctx);
        for (qsizetype i = 0; i < list.size() && !JS_IsException(array); ++i) {
            JSValue element = toJs(list[i], depth + 1);
            if (JS_IsException(element) ||
                JS_DefinePropertyValueUint32(ctx, array, uint32_t(i), element, JS_PROP_C_W_E) < 0) {
                JS_FreeValue(ctx, array);
                array = JS_EXCEPTION;
            }
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        JSValue object = JS_NewObject(ctx);
        for (auto it = map.cbegin(); it != map.cend() && !JS_IsException(object); ++it) {
            JSValue element = toJs(it.value(), depth + 1);
            const QByteArray key = it.key().toUtf8();
            const JSAtom atom = JS_NewAtomLen(ctx, key.constData(), size_t(key.size()));
            // Defining (not assigning) keeps a key such as "__proto__" an own property.
            if (JS_IsException(element) || atom == JS_ATOM_NULL ||
                JS_DefinePropertyValue(ctx, object, atom, element, JS_PROP_C_W_E) < 0) {
                if (atom == JS_ATOM_NULL)
                    JS_FreeValue(ctx, element);
                JS_FreeValue(ctx, object);
                object = JS_EXCEPTION;
            }
            JS_FreeAtom(ctx, atom);
        }
        return object;
    }
    default:
        return value.canConvert<QString>() ? toJsString(ctx, value.toString()) : JS_NULL;
    }
}

bool JsEngine::Impl::toVariant(JSValueConst value, int depth, QVariant &out)
{
    if (depth > kMaxDepth) {
        conversionError = QStringLiteral("the returned value is nested too deeply");
        return false;
    }
    switch (JS_VALUE_GET_NORM_TAG(value)) {
    case JS_TAG_INT:
        out = int(JS_VALUE_GET_INT(value));
        return true;
    case JS_TAG_FLOAT64:
        out = numberVariant(JS_VALUE_GET_FLOAT64(value));
        return true;
    case JS_TAG_BOOL:
        out = bool(JS_VALUE_GET_BOOL(value));
        return true;
    case JS_TAG_NULL:
        out = null();
        return true;
    case JS_TAG_STRING:
        out = fromJsString(ctx, value);
        return true;
    case JS_TAG_OBJECT: {
        if (JS_IsFunction(ctx, value)) {
            out = QVariant();
            return true;
        }
        const int isArray = JS_IsArray(ctx, value);
        if (isArray < 0)
            return false;
        return isArray ? arrayToVariant(value, depth, out) : objectToVariant(value, depth, out);
    }
    default:
        // undefined, symbols, big numbers: nothing a reply or the state can carry.
        out = QVariant();
        return true;
    }
}

bool JsEngine::Impl::arrayToVariant(JSValueConst array, int depth, QVariant &out)
{
    JSValue lengthValue = JS_GetPropertyStr(ctx, array, "length");
    uint32_t length = 0;
    const bool read = JS_ToUint32(ctx, &length, lengthValue) == 0;
    JS_FreeValue(ctx, lengthValue);
    if (!read)
        return false;
    if (length > kMaxElements) {
        conversionError =
            QStringLiteral("the returned array has more than %1 elements").arg(kMaxElements);
        return false;
    }
    QVariantList list;
    list.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        JSValue element = JS_GetPropertyUint32(ctx, array, i);
        QVariant converted;
        const bool ok = !JS_IsException(element) && toVariant(element, depth + 1, converted);
        JS_FreeValue(ctx, element);
        if (!ok)
            return false;
        list.append(std::move(converted));
    }
    out = std::move(list);
    return true;
}

bool JsEngine::Impl::objectToVariant(JSValueConst object, int depth, QVariant &out)
{
    JSPropertyEnum *names = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, object, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) <
        0)
        return false;
    const auto release = qScopeGuard([&] {
        for (uint32_t i = 0; i < count; ++i)
            JS_FreeAtom(ctx, names[i].atom);
        js_free(ctx, names);
    });
    if (count > kMaxElements) {
        conversionError =
            QStringLiteral("the returned object has more than %1 properties").arg(kMaxElements);
        return false;
    }
    QVariantMap map;
    for (uint32_t i = 0; i < count; ++i) {
        JSValue element = JS_GetProperty(ctx, object, names[i].atom);
        QVariant converted;
        const bool ok = !JS_IsException(element) && toVariant(element, depth + 1, converted);
        JS_FreeValue(ctx, element);
        if (!ok)
            return false;
        // Like JSON: a property holding undefined (or a function) is no property.
        if (!converted.isValid())
            continue;
        const char *key = JS_AtomToCString(ctx, names[i].atom);
        if (!key)
            return false;
        map.insert(QString::fromUtf8(key), std::move(converted));
        JS_FreeCString(ctx, key);
    }
    out = std::move(map);
    return true;
}

QVariant JsEngine::null()
{
    return QVariant::fromValue(nullptr);
}

bool JsEngine::isNull(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

QString JsEngine::textForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("undefined");
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QString:
        return u'"' + value.toString() + u'"';
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(textForm(element));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + textForm(it.value()));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    default:
        return value.toString();
    }
}
