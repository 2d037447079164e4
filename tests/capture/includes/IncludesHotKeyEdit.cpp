// Must not compile: the capture library does not see the hotkey edit's header.
#include "HotKey.h"
