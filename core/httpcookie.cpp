/*
 * Converts between a cookie's header text and its fields. fromHeaderText cuts the text with
 * splitAttributes and each part with splitNameValue, then sorts the pairs by name: a known
 * attribute fills its field, and another pair becomes the cookie itself as long as that has no
 * name yet. toHeaderText joins the fields again in a fixed order, leaving out optional ones that
 * are unset.
 */
#include "core/httpcookie.h"

#include <QtGlobal>

HttpCookie::HttpCookie(const QByteArray &name, const QByteArray &value, int maxAge,
                       const QByteArray &path, const QByteArray &comment,
                       const QByteArray &domain, bool secure)
    : m_name(name), m_value(value), m_comment(comment), m_domain(domain), m_maxAge(maxAge),
      m_path(path), m_secure(secure)
{
}

void HttpCookie::splitNameValue(const QByteArray &part, QByteArray *name, QByteArray *value)
{
    // Only the first "=" divides: "a=b=c" gives "a" and "b=c", so a value may itself contain the
    // sign.
    const int eq = part.indexOf('=');
    if (eq > 0) {
        *name = part.left(eq).trimmed();
        *value = part.mid(eq + 1).trimmed();
    } else if (eq < 0) {
        *name = QByteArray();
        *value = part.trimmed();
    } else {
        *name = part.trimmed();
        *value = QByteArray();
    }
}

HttpCookie HttpCookie::fromHeaderText(const QByteArray &text)
{
    HttpCookie cookie;
    const QList<QByteArray> parts = splitAttributes(text);
    for (const QByteArray &part : parts) {
        QByteArray name;
        QByteArray value;
        splitNameValue(part, &name, &value);
        // A bare attribute such as "Secure" has an empty name here, so it is
        // taken as the cookie itself or ignored like any unknown attribute.
        if (name == "Comment")
            cookie.m_comment = value;
        else if (name == "Domain")
            cookie.m_domain = value;
        else if (name == "Max-Age")
            cookie.m_maxAge = value.toInt();
        else if (name == "Path")
            cookie.m_path = value;
        else if (name == "Secure")
            cookie.m_secure = true;
        else if (name == "Version")
            cookie.m_version = value.toInt();
        else if (cookie.m_name.isEmpty()) {
            // An empty m_name marks the cookie as not yet found. A bare word leaves it empty, so
            // in "foo; a=b" the later pair replaces "foo".
            cookie.m_name = name;
            cookie.m_value = value;
        } else {
            qWarning("HttpCookie: Ignoring unknown %s=%s", name.constData(), value.constData());
        }
    }
    return cookie;
}

QByteArray HttpCookie::toHeaderText() const
{
    QByteArray text = m_name + '=' + m_value;
    if (!m_comment.isEmpty())
        text += "; Comment=" + m_comment;
    if (!m_domain.isEmpty())
        text += "; Domain=" + m_domain;
    if (m_maxAge != 0)
        text += "; Max-Age=" + QByteArray::number(m_maxAge);
    if (!m_path.isEmpty())
        text += "; Path=" + m_path;
    if (m_secure)
        text += "; Secure";
    text += "; Version=" + QByteArray::number(m_version);
    return text;
}

QList<QByteArray> HttpCookie::splitAttributes(const QByteArray &source)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    auto close = [&] {
        const QByteArray part = current.trimmed();
        if (!part.isEmpty())
            parts.append(part);
        current.clear();
    };
    for (const char c : source) {
        // Inside quotes a ";" is plain text: a="x;y"; Path=/ yields the parts a=x;y and Path=/.
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            close();
        } else {
            current += c;
        }
    }
    // The last part has no ";" after it and would be lost without this call.
    close();
    return parts;
}
