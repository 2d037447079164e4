// Compiled with the include path and definitions of a core library: one of that library's own
// headers must be found, and the adapter's header, when one is named, must not.
#include OWN_HEADER
#ifdef ADAPTER_HEADER
#include ADAPTER_HEADER
#endif
