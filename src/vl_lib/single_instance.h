#pragma once

#include <QtGlobal>

#include <utility>

// The process-wide object of a manager class T, reached through instance(), with a
// lifetime of its own: start-up makes it with initInstance() and the end of the program
// frees it with freeInstance(), the managers in reverse order of their making. A test
// makes fresh ones the same way. Using instance() outside that lifetime is a fault of the
// program and ends it with a message naming the class.
template <typename T>
class SingleInstance {
public:
    template <typename... Args>
    static T &initInstance(Args &&...args)
    {
        if (s_instance)
            qFatal("%s: made twice", Q_FUNC_INFO);
        s_instance = new T(std::forward<Args>(args)...);
        return *s_instance;
    }

    static void freeInstance() { delete std::exchange(s_instance, nullptr); }

    static bool hasInstance() { return s_instance != nullptr; }

    static T &instance()
    {
        if (!s_instance)
            qFatal("%s: used before it was made or after it was freed", Q_FUNC_INFO);
        return *s_instance;
    }

protected:
    SingleInstance() = default;
    ~SingleInstance() = default;

private:
    static inline T *s_instance = nullptr;
};
