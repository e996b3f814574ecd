#pragma once

// Ends the installer at once with `status`, without returning to the event loop and without
// waiting for worker threads that may still run; buffered log output is written first.
[[noreturn]] void end_process(int status);
