#pragma once

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// Routes exceptions that no caller handles into the diagnostic log, so that the work
// that failed is abandoned and the program carries on.
//
// Work started from the event loop (timer ticks, posted tasks, bus deliveries, file and
// socket completions) runs inside run(): its exceptions are logged with the tag "MDATA"
// as text + "\nTrackTrace::" + stack trace. Exceptions thrown while the widget toolkit
// handles an input or paint event are logged with the tag "exception" as the compact
// JSON object {"exception": text, "stackTrace": trace}.
class ErrorCapture {
public:
    ErrorCapture() = delete;

    template <typename Fn>
    static void run(Fn &&fn) noexcept
    {
        try {
            std::forward<Fn>(fn)();
        } catch (...) {
            reportGlobal(std::current_exception());
        }
    }

    // A callable that runs fn inside run(); for timer and signal connections. Signal
    // arguments that fn does not take are dropped.
    template <typename Fn>
    static auto guarded(Fn fn)
    {
        return [fn = std::move(fn)](auto &&...args) {
            run([&] {
                if constexpr (std::is_invocable_v<const Fn &, decltype(args)...>)
                    fn(std::forward<decltype(args)>(args)...);
                else
                    fn();
            });
        };
    }

    // The global handler: console line, then MLog.e("MDATA", ...). Null does nothing.
    static void reportGlobal(std::exception_ptr error) noexcept;
    // The toolkit handler: MLog.e("exception", {"exception": ..., "stackTrace": ...}).
    static void reportToolkit(std::exception_ptr error) noexcept;

    // The text of an exception ("unknown exception" for types without a message).
    static QString describe(std::exception_ptr error);
};
