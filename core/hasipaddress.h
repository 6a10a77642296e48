#pragma once

#include <QString>

// True when text contains a dotted IPv4 address (four numbers of 0 to 255,
// one to three digits each) anywhere: the search is unanchored, so
// "x10.0.0.1y" and "999.1.1.1" (which holds 99.1.1.1) both count.
bool hasIPAddress(const QString &text);

// The first dotted IPv4 address that hasIPAddress finds in text, as it
// stands there ("10.0.0.5" for "host=10.0.0.5"); empty when there is none.
QString findIPAddress(const QString &text);
