#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// The two short codes a receiver shows for its IPv4 address: a 6-digit PIN
// that carries the last two octets, and an 8-letter code that carries the
// whole address. Both use a constant shared with the receivers that make
// them; the constants are settings ("codes/k6", "codes/c8" in
// "<data folder>/settings.ini") with project defaults.
//
// Codes are secrets of the user's network: nothing here writes one to the log.

struct AddressCodeConstants {
    qint32 k6 = 842150;          // PIN constant: K6 - PIN = c * 256 + d
    quint32 c8 = 2654435769u;    // code offset: N = (-V - C8) mod 2^32
};

// The constants as the settings give them now (read on every call); a value
// that is missing or does not convert falls back to its default.
AddressCodeConstants addressCodeConstants();

// True when every character is an ASCII digit (also for an empty text).
bool isSixDigitCode(const QString &text);
// True when every character lies from 'A' (65) to 'z' (122), which lets the
// six characters between 'Z' and 'a' through too (also for an empty text).
bool isEightLetterCode(const QString &text);

// The host part "c.d" of a PIN: K6 - PIN = c * 256 + d, both parts keeping
// the sign of the difference. "0.0" when the text is not a decimal number.
QString sixDigitCodeToHostPart(const QString &pincode);
// The address of an 8-letter code of upper-case letters. A character that is
// not an upper-case letter stands for no digit: the result is then empty, so
// a connection to it fails at once.
QString eightLetterCodeToIp(const QString &code);
// The receiver's address for a 6-digit or 8-letter code; a PIN takes the
// first two octets of the local address. Empty for any other text, and for
// a PIN when the local text has three parts or fewer.
QString codeToIp(const QString &code, const QString &localIp);

// An 8-letter code for the address, with a random high part so that each
// call gives another code for the same address. Empty when the address has
// fewer than four parts.
QString ipToEightLetterCode(const QString &ip);
// The same with the high part given (0 to 47).
QString encodeWithHigh(const QString &ip, int high);
// The client has no 6-digit encoder: always empty.
QString ipToSixDigitCode(const QString &ip);
QString ipToCode(const QString &ip, bool eightLetters);

// Four random octets of 0 to 254, dotted.
QString randomIpString();
// Encodes and decodes random addresses until one does not come back, writing
// each to the debug output.
void codeSelfTest();
// Writes the alphabet letter of each of count digits to out; returns count.
int digitsToLetters(QChar *out, const int *digits, const QString &alphabet, int count);
