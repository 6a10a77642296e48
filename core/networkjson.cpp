/*
 * Checks JSON text in one pass over its bytes before Qt's parser may see it. scan() keeps a stack
 * with one frame per open object or array and collects each object's decoded keys, using
 * readString() to step over strings so that brackets and commas inside them do not count. parse()
 * hands the text to Qt only when the scan found neither a repeated key nor too much depth. The
 * scan does not validate: malformed text counts as Clean and is left for Qt to reject.
 */
#include "core/networkjson.h"

#include <QSet>
#include <QString>

#include <vector>

namespace networkjson {

namespace {

enum class Scan { Clean, Duplicate, TooDeep };

// One open bracket. expectingKey tells a key from a string value; it stays false for arrays, so
// their strings are never compared.
struct Frame {
    bool object;
    bool expectingKey;
    QSet<QString> keys;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the string that starts at text[*pos] (the opening quote) and leaves
// *pos after its closing quote. With key set the decoded text is stored
// there. False when the string does not end or holds a broken escape: the
// text is not JSON from there on.
bool readString(const QByteArray &text, int *pos, QString *key)
{
    int i = *pos + 1;
    int runStart = i;
    const int n = text.size();
    // Plain bytes are decoded a run at a time, not singly, so a multi-byte UTF-8 character stays
    // whole. Runs end only at a quote or backslash, bytes that never occur inside such a
    // character.
    auto flushRun = [&](int end) {
        if (key && end > runStart)
            key->append(QString::fromUtf8(text.constData() + runStart, end - runStart));
    };
    while (i < n) {
        const char c = text.at(i);
        if (c == '"') {
            flushRun(i);
            *pos = i + 1;
            return true;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        flushRun(i);
        if (i + 1 >= n)
            return false;
        const char e = text.at(i + 1);
        ushort unit = 0;
        int length = 2;
        switch (e) {
        case '"': unit = '"'; break;
        case '\\': unit = '\\'; break;
        case '/': unit = '/'; break;
        case 'b': unit = '\b'; break;
        case 'f': unit = '\f'; break;
        case 'n': unit = '\n'; break;
        case 'r': unit = '\r'; break;
        case 't': unit = '\t'; break;
        case 'u':
            if (i + 6 > n)
                return false;
            for (int k = 2; k < 6; ++k) {
                const int d = hexDigit(text.at(i + k));
                if (d < 0)
                    return false;
                unit = ushort(unit * 16 + d);
            }
            length = 6;
            break;
        default:
            return false;
        }
        if (key)
            key->append(QChar(unit));
        i += length;
        runStart = i;
    }
    return false;
}

// For {"a":1,"a":2} the first "a" is stored, the colon and number pass, the comma makes a key
// expected again, and the second "a" is found in the set: Duplicate. The same key in a nested
// object is no repeat, because that object has its own frame.
Scan scan(const QByteArray &text)
{
    std::vector<Frame> stack;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const char c = text.at(i);
        switch (c) {
        case '{':
        case '[':
            // Checked before the push, so 64 open brackets are accepted and the 65th is refused.
            if (int(stack.size()) >= kMaxDepth)
                return Scan::TooDeep;
            stack.push_back(Frame{c == '{', c == '{', {}});
            ++i;
            break;
        case '}':
        case ']':
            // A bracket that closes nothing, or the wrong kind: Qt stops here.
            if (stack.empty() || stack.back().object != (c == '}'))
                return Scan::Clean;
            stack.pop_back();
            ++i;
            break;
        case ':':
            if (!stack.empty() && stack.back().object)
                stack.back().expectingKey = false;
            ++i;
            break;
        case ',':
            if (!stack.empty() && stack.back().object)
                stack.back().expectingKey = true;
            ++i;
            break;
        case '"': {
            const bool isKey = !stack.empty() && stack.back().object && stack.back().expectingKey;
            QString key;
            // On success readString() has already moved i past the closing quote, so this case
            // does not advance it.
            if (!readString(text, &i, isKey ? &key : nullptr))
                return Scan::Clean;
            if (isKey) {
                Frame &frame = stack.back();
                if (frame.keys.contains(key))
                    return Scan::Duplicate;
                frame.keys.insert(key);
                frame.expectingKey = false;
            }
            break;
        }
        default:
            // Blanks, numbers and literals carry no structure.
            ++i;
            break;
        }
    }
    return Scan::Clean;
}

} // namespace

bool hasDuplicateKeys(const QByteArray &text)
{
    return scan(text) != Scan::Clean;
}

QJsonDocument parse(const QByteArray &text, QJsonParseError *error)
{
    const Scan result = scan(text);
    if (result != Scan::Clean) {
        if (error) {
            error->offset = 0;
            error->error = result == Scan::Duplicate ? QJsonParseError::IllegalValue
                                                     : QJsonParseError::DeepNesting;
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(text, error);
}

} // namespace networkjson
