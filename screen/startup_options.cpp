/*
 * Keeps a StartupOptions record and puts it back to its member defaults.
 */
#include "screen/startup_options.h"

StartupOptions startupOptions;

void ResetStartupOptions() { startupOptions = StartupOptions{}; }
