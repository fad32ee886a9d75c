#include "vl_lib/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

constexpr int kMaxFrames = 48;

struct RecordedStack {
    std::array<void *, kMaxFrames> frames{};
    int count = 0;
};

thread_local RecordedStack t_lastThrow;

QString demangleFrame(const char *symbol)
{
    // backtrace_symbols gives "binary(mangled+0xoff) [0xaddr]".
    QString line = QString::fromLocal8Bit(symbol);
    const qsizetype open = line.indexOf(u'(');
    const qsizetype plus = line.indexOf(u'+', open);
    if (open < 0 || plus <= open + 1)
        return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return line;
    return line.left(open + 1) + QString::fromLocal8Bit(name.get()) + line.mid(plus);
}

QString format(void *const *frames, int count)
{
    QString out;
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                          &std::free);
    for (int i = 0; i < count; ++i) {
        out += QStringLiteral("#%1 ").arg(i);
        out += symbols ? demangleFrame(symbols.get()[i])
                       : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16);
        out += u'\n';
    }
    return out;
}

} // namespace

QString StackTrace::current(int skipFrames)
{
    std::array<void *, kMaxFrames> frames{};
    const int count = backtrace(frames.data(), kMaxFrames);
    const int skip = std::min(count, skipFrames + 1); // this function's own frame
    return format(frames.data() + skip, count - skip);
}

QString StackTrace::ofLastThrow()
{
    if (t_lastThrow.count == 0)
        return {};
    return format(t_lastThrow.frames.data(), t_lastThrow.count);
}

// Records the stack of every throw before handing it to the C++ runtime's own
// __cxa_throw. Only raw addresses are taken here; names are looked up when a trace is
// actually logged.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void *object, std::type_info *type,
                            void(_GLIBCXX_CDTOR_CALLABI *destructor)(void *))
{
    using ThrowFn = void (*)(void *, std::type_info *, void(_GLIBCXX_CDTOR_CALLABI *)(void *));
    static const auto realThrow = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    t_lastThrow.count = backtrace(t_lastThrow.frames.data(), kMaxFrames);
    if (!realThrow)
        std::abort();
    realThrow(object, type, destructor);
    std::abort(); // the runtime's __cxa_throw does not return
}
} // namespace __cxxabiv1
