#pragma once

// Start-up, the top floor: only main() and the tests include it.
#ifndef PUSTIFILM_SEES_STARTUP
#error "a start-up header: only main() and the tests see it; nothing below start-up includes it"
#endif
