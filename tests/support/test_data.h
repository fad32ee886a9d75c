#pragma once

#include <QString>

// The data a test of the screens starts from.
class TestData {
public:
    TestData() = delete;

    // Makes dir/mdata and points the settings' data directory at dir; false on failure.
    static bool useDataDir(const QString &dir);
    // Ten empty quick-send slots, as a first start has.
    static void emptyQuickSlots();
};
