# QuickJS 2021-03-27 as a static library from the sources that scripts/setup.sh unpacks.
if(NOT EXISTS "${VL_QUICKJS_DIR}/quickjs.c")
    message(FATAL_ERROR "QuickJS sources not found in ${VL_QUICKJS_DIR}: run scripts/setup.sh")
endif()
file(READ "${VL_QUICKJS_DIR}/VERSION" VL_QUICKJS_VERSION)
string(STRIP "${VL_QUICKJS_VERSION}" VL_QUICKJS_VERSION)

find_package(Threads REQUIRED)
add_library(quickjs STATIC
    ${VL_QUICKJS_DIR}/quickjs.c
    ${VL_QUICKJS_DIR}/libregexp.c
    ${VL_QUICKJS_DIR}/libunicode.c
    ${VL_QUICKJS_DIR}/libbf.c
    ${VL_QUICKJS_DIR}/cutils.c)
target_compile_definitions(quickjs PRIVATE
    _GNU_SOURCE CONFIG_VERSION="${VL_QUICKJS_VERSION}" CONFIG_BIGNUM)
target_compile_options(quickjs PRIVATE -w)
set_target_properties(quickjs PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 11 AUTOMOC OFF)
# Headers are included as <quickjs.h>; mark them as system headers so their
# warnings stay out of the project's build.
target_include_directories(quickjs SYSTEM INTERFACE "${VL_QUICKJS_DIR}")
target_link_libraries(quickjs PRIVATE m Threads::Threads dl)
# QuickJS itself has benign undefined behaviour that UBSan stops on (memcpy of zero bytes
# from a null pointer while compiling any function); keep AddressSanitizer on it, but
# leave UBSan to the project's own code.
if(VL_SANITIZE)
    target_compile_options(quickjs PRIVATE -fno-sanitize=undefined)
endif()
