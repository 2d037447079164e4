#pragma once

// xcb's XKB header names a structure member "explicit", a keyword of C++: it is read under
// another name. clang warns of any macro named like a keyword.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
