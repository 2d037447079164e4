// Must not compile: the capture library does not see the settings dialog's headers.
#include "Unit2.h"
