#pragma once

#include <QString>

// PINs and codes never reach the log. These cut the code out of texts that
// may carry one.

// A command-line argument as it may be logged: one that begins with "pin:"
// (any letter case) is reduced to that prefix.
QString argumentForLog(const QString &argument);

// A second-instance message ("startArg&&...&&pin:123456&&...") with the code
// of every "pin:" part removed, up to the next "&&".
QString withoutPinCodes(const QString &text);
