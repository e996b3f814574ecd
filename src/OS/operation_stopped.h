#pragma once

// Thrown by a platform operation that gave up a wait because it was asked to stop
// (AbstractOS::request_stop), which the installer does only while it is closing. Deliberately not
// a std::exception and free of Qt: a step whose job ends with it reports neither success nor
// failure, and the Qt-free Windows operations can throw it.
struct OperationStopped {};
