#pragma once

#include <QByteArray>
#include <QList>

// One HTTP cookie: parsed from the text of a "Set-Cookie"-style header and
// written back as such a text. Attribute names are matched as written
// ("Comment", "Domain", "Max-Age", "Path", "Secure", "Version").
class HttpCookie {
public:
    HttpCookie() = default;
    HttpCookie(const QByteArray &name, const QByteArray &value, int maxAge,
               const QByteArray &path = QByteArray(), const QByteArray &comment = QByteArray(),
               const QByteArray &domain = QByteArray(), bool secure = false);

    static HttpCookie fromHeaderText(const QByteArray &text);
    QByteArray toHeaderText() const;

    // Splits a cookie text at ";" outside double quotes. The quotes are
    // dropped, parts are trimmed and empty parts left out.
    static QList<QByteArray> splitAttributes(const QByteArray &source);

    // Splits one attribute at its first "=" into name and value, both
    // trimmed. A part without "=" gives an empty name and the part as value;
    // a part that starts with "=" gives the part as name and an empty value.
    static void splitNameValue(const QByteArray &part, QByteArray *name, QByteArray *value);

    QByteArray name() const { return m_name; }
    QByteArray value() const { return m_value; }
    QByteArray comment() const { return m_comment; }
    QByteArray domain() const { return m_domain; }
    int maxAge() const { return m_maxAge; }
    QByteArray path() const { return m_path; }
    bool secure() const { return m_secure; }
    int version() const { return m_version; }

    void setName(const QByteArray &name) { m_name = name; }
    void setValue(const QByteArray &value) { m_value = value; }
    void setComment(const QByteArray &comment) { m_comment = comment; }
    void setDomain(const QByteArray &domain) { m_domain = domain; }
    void setMaxAge(int maxAge) { m_maxAge = maxAge; }
    void setPath(const QByteArray &path) { m_path = path; }
    void setSecure(bool secure) { m_secure = secure; }

private:
    QByteArray m_name;
    QByteArray m_value;
    QByteArray m_comment;
    QByteArray m_domain;
    int m_maxAge = 0;
    QByteArray m_path;
    bool m_secure = false;
    int m_version = 1;
};
