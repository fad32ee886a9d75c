#include "vl_lib/com/autoreply/js_engine.h"

#include "vl_lib/com/autoreply/js_check_functions.h"
#include "vl_lib/vl_error.h"

#include <QScopeGuard>

#include <quickjs.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

using Json = JsEngine::Json;

// Deeper values are refused rather than followed (an object that holds itself would
// otherwise never end).
constexpr int kMaxDepth = 64;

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

// Bytes the allocator adds to each block, as QuickJS's own allocator counts them.
constexpr std::size_t kBlockOverhead = 8;
// The engine refuses an allocation that would take it this far beyond the memory limit;
// below that, the limit is enforced by the interrupt handler.
constexpr std::size_t kHardHeadroom = 64 * 1024 * 1024;
// Granted once an allocation was refused, so that the engine can build its error and
// unwind: QuickJS 2021-03-27 frees the error it is working on when one of its own
// allocations fails while it adds the stack trace, and then crashes on it.
constexpr std::size_t kUnwindReserve = 16 * 1024 * 1024;

// Integral numbers within 64 bits as integers, all others as floating point.
Json numberJson(double number)
{
    if (std::trunc(number) == number && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0)
        return Json(std::int64_t(number));
    return Json(number);
}

// The length of a number's decimal text, as the budget counts it.
std::size_t digitsOf(std::int64_t number)
{
    std::size_t digits = number < 0 ? 2 : 1;
    for (std::uint64_t rest = number < 0 ? 0 - std::uint64_t(number) : std::uint64_t(number);
         rest >= 10; rest /= 10)
        ++digits;
    return digits;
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
    // The class of Proxy objects, whose traps reading the result must not run.
    JSClassID proxyClass = 0;
    // What reading the result may still take, in bytes of its JSON text; values read.
    std::size_t budget = 0;
    std::size_t paced = 0;
    // The result was larger than kResultLimit.
    bool tooLarge = false;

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

    void findProxyClass();
    JSValue frameArray(const QByteArray &frame);
    JSValue stateValue(const QByteArray &state);
    bool spend(std::size_t bytes);
    bool pace();
    bool toJson(JSValueConst value, int depth, Json &out);
    bool stringToJson(JSValueConst text, Json &out);
    bool arrayToJson(JSValueConst array, int depth, Json &out);
    bool objectToJson(JSValueConst object, int depth, Json &out);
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
    if (!JsCheckFunctions::install(d->ctx)) {
        JS_FreeContext(d->ctx);
        JS_FreeRuntime(d->rt);
        throw VlError(QStringLiteral("cannot add the checksum functions to a JavaScript context"));
    }
    d->findProxyClass();
}

void JsEngine::Impl::findProxyClass()
{
    // The engine does not export it: the class whose opaque pointer a proxy answers to.
    static constexpr char probe[] = "new Proxy({}, {})";
    JSValue proxy = JS_Eval(ctx, probe, sizeof(probe) - 1, "<probe>", JS_EVAL_TYPE_GLOBAL);
    for (JSClassID id = 1; id < 256 && !proxyClass && JS_IsObject(proxy); ++id) {
        if (JS_GetOpaque(proxy, id))
            proxyClass = id;
    }
    if (JS_IsException(proxy))
        JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, proxy);
}

JsEngine::~JsEngine()
{
    JS_FreeValue(d->ctx, d->compiled);
    JS_FreeContext(d->ctx);
    JS_FreeRuntime(d->rt);
}

JsEngine::Result JsEngine::run(const QByteArray &script, const QString &fileName,
                               const QByteArray &frame, const QByteArray &state)
{
    // The stack limit counts from the stack depth of this call.
    JS_UpdateStackTop(d->rt);
    d->interrupted = false;
    d->overMemory = false;
    JS_SetMemoryLimit(d->rt, kMemoryLimit + kHardHeadroom);
    d->conversionError.clear();
    d->tooLarge = false;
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

    JSValue args[2] = {d->frameArray(frame), d->stateValue(state)};
    JSValue ret = JS_EXCEPTION;
    if (!JS_IsException(args[0]) && !JS_IsException(args[1]))
        ret = JS_Call(ctx, parse, JS_UNDEFINED, 2, args);
    JS_FreeValue(ctx, args[0]);
    JS_FreeValue(ctx, args[1]);
    JS_FreeValue(ctx, parse);
    if (JS_IsException(ret))
        return d->failure();

    // Read within the run's limits: the time limit goes on, and so does the interrupt
    // handler for getters the value may run.
    Result result{Status::Ok, {}, {}};
    d->budget = kResultLimit;
    d->paced = 0;
    const bool converted = d->toJson(ret, 0, result.value);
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
    // Reading the result can stop without a JavaScript exception.
    const QString detail = JS_IsNull(error) ? QString() : u'\n' + describe(error);
    if (overMemory) {
        result.status = Status::OutOfMemory;
        result.error = QStringLiteral("out of memory: the script went over %1 MiB%2")
                           .arg(kMemoryLimit / (1024 * 1024))
                           .arg(detail);
        JS_RunGC(rt);
    } else if (interrupted) {
        result.status = Status::TimedOut;
        result.error = QStringLiteral("the script was stopped after %1 ms%2")
                           .arg(qint64(timeLimit.count()))
                           .arg(detail);
    } else if (tooLarge) {
        result.status = Status::TooLarge;
        result.error = conversionError;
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

JSValue JsEngine::Impl::stateValue(const QByteArray &state)
{
    if (state.isEmpty())
        return JS_NULL;
    // QByteArray keeps the terminating zero after its data that the parser wants.
    return JS_ParseJSON(ctx, state.constData(), size_t(state.size()), "<state>");
}

bool JsEngine::Impl::spend(std::size_t bytes)
{
    if (bytes <= budget) {
        budget -= bytes;
        return true;
    }
    tooLarge = true;
    conversionError = QStringLiteral("the returned value is larger than %1 MiB as JSON")
                          .arg(kResultLimit / (1024 * 1024));
    return false;
}

bool JsEngine::Impl::pace()
{
    if (interrupted || overMemory)
        return false;
    if ((++paced & 0x3ff) == 0 && Clock::now() >= deadline) {
        interrupted = true;
        return false;
    }
    return true;
}

bool JsEngine::Impl::toJson(JSValueConst value, int depth, Json &out)
{
    if (!pace())
        return false;
    if (depth > kMaxDepth) {
        conversionError = QStringLiteral("the returned value is nested too deeply");
        return false;
    }
    // Each value is counted with the separator that follows it.
    switch (JS_VALUE_GET_NORM_TAG(value)) {
    case JS_TAG_INT:
        out = std::int64_t(JS_VALUE_GET_INT(value));
        return spend(digitsOf(JS_VALUE_GET_INT(value)) + 1);
    case JS_TAG_FLOAT64:
        out = numberJson(JS_VALUE_GET_FLOAT64(value));
        return spend(out.is_number_integer() ? digitsOf(out.get<std::int64_t>()) + 1 : 25);
    case JS_TAG_BOOL:
        out = bool(JS_VALUE_GET_BOOL(value));
        return spend(6);
    case JS_TAG_NULL:
        out = nullptr;
        return spend(5);
    case JS_TAG_STRING:
        return stringToJson(value, out);
    case JS_TAG_OBJECT: {
        if (JS_IsFunction(ctx, value)) {
            out = Json(Json::value_t::discarded);
            return true;
        }
        // A proxy's traps can take any time inside the engine, where no time limit reaches
        // them (listing a million keys checks them against each other).
        if (proxyClass && JS_GetOpaque(value, proxyClass)) {
            conversionError = QStringLiteral("the returned value holds a Proxy, which is not read");
            return false;
        }
        const int isArray = JS_IsArray(ctx, value);
        if (isArray < 0)
            return false;
        return isArray ? arrayToJson(value, depth, out) : objectToJson(value, depth, out);
    }
    default:
        // undefined, symbols, big numbers: nothing a reply or the state can carry.
        out = Json(Json::value_t::discarded);
        return true;
    }
}

bool JsEngine::Impl::stringToJson(JSValueConst text, Json &out)
{
    // Its length first: a text too long is refused before it is copied. Its UTF-8 form has
    // at least one byte per UTF-16 unit.
    JSValue lengthValue = JS_GetPropertyStr(ctx, text, "length");
    uint32_t length = 0;
    const bool read = JS_ToUint32(ctx, &length, lengthValue) == 0;
    JS_FreeValue(ctx, lengthValue);
    if (!read)
        return false;
    if (std::size_t(length) > budget)
        return spend(std::size_t(length) + 3);
    std::size_t size = 0;
    const char *utf8 = JS_ToCStringLen(ctx, &size, text);
    if (!utf8)
        return false;
    out = std::string(utf8, size);
    JS_FreeCString(ctx, utf8);
    return spend(size + 3);
}

bool JsEngine::Impl::arrayToJson(JSValueConst array, int depth, Json &out)
{
    JSValue lengthValue = JS_GetPropertyStr(ctx, array, "length");
    uint32_t length = 0;
    const bool read = JS_ToUint32(ctx, &length, lengthValue) == 0;
    JS_FreeValue(ctx, lengthValue);
    // Each element takes two bytes at least: refused at once when they cannot fit.
    if (!read || !spend(2) || !spend(std::size_t(length) * 2))
        return false;
    budget += std::size_t(length) * 2;
    Json::array_t list;
    list.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        JSValue element = JS_GetPropertyUint32(ctx, array, i);
        // Small integers, the bytes of a reply, go the short way.
        if (JS_VALUE_GET_TAG(element) == JS_TAG_INT) {
            const int32_t number = JS_VALUE_GET_INT(element);
            if (!pace() || !spend(digitsOf(number) + 1))
                return false;
            list.emplace_back(std::int64_t(number));
            continue;
        }
        Json converted;
        const bool ok = !JS_IsException(element) && toJson(element, depth + 1, converted);
        JS_FreeValue(ctx, element);
        if (!ok)
            return false;
        // Like JSON: undefined (or a function) in an array reads as null.
        if (converted.is_discarded())
            converted = nullptr;
        list.push_back(std::move(converted));
    }
    out = Json(std::move(list));
    return true;
}

bool JsEngine::Impl::objectToJson(JSValueConst object, int depth, Json &out)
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
    // Each property takes four bytes at least ("":0,).
    if (!spend(2) || !spend(std::size_t(count) * 4))
        return false;
    budget += std::size_t(count) * 4;
    Json map = Json::object();
    // The names are distinct: appended in order, without the map's search for an equal key.
    auto &members = map.get_ref<Json::object_t &>();
    members.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        JSValue element = JS_GetProperty(ctx, object, names[i].atom);
        Json converted;
        const bool ok = !JS_IsException(element) && toJson(element, depth + 1, converted);
        JS_FreeValue(ctx, element);
        if (!ok)
            return false;
        // Like JSON: a property holding undefined (or a function) is no property.
        if (converted.is_discarded())
            continue;
        // Through a JavaScript text, so that a name holding a NUL stays whole.
        JSValue keyText = JS_AtomToString(ctx, names[i].atom);
        std::size_t size = 0;
        const char *key = JS_IsException(keyText) ? nullptr : JS_ToCStringLen(ctx, &size, keyText);
        JS_FreeValue(ctx, keyText);
        if (!key)
            return false;
        std::string name(key, size);
        JS_FreeCString(ctx, key);
        if (!spend(size + 3))
            return false;
        members.emplace_back(std::move(name), std::move(converted));
    }
    out = std::move(map);
    return true;
}

QString JsEngine::textForm(const Json &value)
{
    if (value.is_discarded())
        return QStringLiteral("undefined");
    if (value.is_number_float())
        return QString::number(value.get<double>(), 'g', 17);
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
