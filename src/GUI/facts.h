#pragma once

#include <QStringList>

// The curious facts shown under the progress bar, one list for the whole process. The fact
// rotator shuffles this very list, so the new order holds for the rest of the run.
QStringList &facts();
