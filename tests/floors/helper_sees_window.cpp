// A helper including a window: must not compile.
#include "Unit1.h"
