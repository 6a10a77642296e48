#pragma once

#include <QString>

// The receiver's capability mask, hexadecimal text from discovery or from
// the receiver information. It converts as a signed 32-bit number: a text
// that does not convert, or whose value is above 7FFFFFFF, counts as 0, so
// every bit reads as clear. Each test converts the text afresh.
namespace feature {

enum Bit {
    PasswordRequired = 6,   // the receiver demands a password
    ControlChannel = 20,    // edition with the JSON control channel
    PreviewV2 = 21,         // second preview version
    QueryOnPick = 24,       // a list pick must ask the receiver first
    MovedPorts = 28,        // the receiver moves its ports; ask for them
};

bool hasBit(const QString &mask, int bit);

// True when a pick from the device list must query the receiver first
// (bit 24 or bit 28).
bool needsServerQuery(const QString &mask);

} // namespace feature
