// Under the sanitizers: the web view's engine (Chromium inside Qt WebEngine, built without
// them) frees some objects through a base of another size and keeps some allocations, its own
// and the font configuration it asked for, until the process ends. None of that is ours, so
// this program, which runs only the browser dialog's tests, does not report them; the other
// test programs keep both checks.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n"; }
