// A window including start-up: must not compile.
#include "startup/Application.h"
