#pragma once

// Start-up, the top floor: nothing in the program includes it but main() and the tests.
#ifndef PUSTIFILM_SEES_STARTUP
#error "a start-up header: only main() and the tests see it; nothing below start-up includes it"
#endif
