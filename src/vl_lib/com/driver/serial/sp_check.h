#pragma once

#include "vl_lib/vl_error.h"

#include <libserialport.h>

// Turns libserialport results into errors carrying the library's last message and code.
class SpCheck {
public:
    SpCheck() = delete;

    // The error for a failed call (negative result), with the library's message when it
    // left one, otherwise with what failed.
    static VlError error(int result, const char *what);
    // Throws error(result, what) when result is negative; returns result otherwise.
    static int check(int result, const char *what);
};
