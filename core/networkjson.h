#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// JSON text that came from the network (a receiver, a web service) is read
// through here instead of QJsonDocument::fromJson directly.
//
// Qt 5.15's parser leaks the earlier value of a key that appears twice in one
// object when that value is an object or an array, so a peer that repeats
// keys could grow the client without bound. Such text is refused before Qt
// sees it, as is text nested deeper than any message of ours.
namespace networkjson {

// Deepest nesting of objects and arrays accepted.
constexpr int kMaxDepth = 64;

// True when some object in text holds one key twice (keys compared after
// their escapes are decoded, as Qt compares them) or the nesting is deeper
// than kMaxDepth. Text that is not valid JSON is only scanned as far as it
// can be read; whatever Qt would parse of it is covered.
bool hasDuplicateKeys(const QByteArray &text);

// QJsonDocument::fromJson for network input. Refused text gives an empty
// document and QJsonParseError::IllegalValue (Qt 5 has no code for a
// repeated key), or DeepNesting for text nested too deep.
QJsonDocument parse(const QByteArray &text, QJsonParseError *error = nullptr);

} // namespace networkjson
