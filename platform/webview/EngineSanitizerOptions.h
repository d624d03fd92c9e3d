#pragma once
// Include in exactly one source file of an executable that shows pages and is built with
// AddressSanitizer. The web engine's own code (not built with the sanitizer) frees some objects
// through a base of another size; those reports are the engine's, not ours, and would end the
// process. The sanitizer reads these defaults from the executable only, so a library cannot set
// them; ASAN_OPTIONS still overrides them.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
