#pragma once

#include <QString>

// True when text contains a dotted IPv4 address (four numbers of 0 to 255,
// one to three digits each) anywhere: the search is unanchored, so
// "x10.0.0.1y" and "999.1.1.1" (which holds 99.1.1.1) both count.
bool hasIPAddress(const QString &text);

// True when the whole text is one dotted IPv4 address of that form, with
// nothing before or after it: "192.168.1.256" and "10.0.0.1234" are not.
bool isIPAddress(const QString &text);
