/*
 * Builds the text of a desktop entry from the fields of a DesktopEntry and puts it in place as a
 * file its owner may execute. Text for the Exec key passes through two layers in a fixed order:
 * each argument is quoted for the key's splitter, then the joined line is escaped like other
 * string values. The finished bytes go to a temporary file that takes the target's name by a
 * rename, so a failed write leaves an existing target as it was. Failures come back as false, with
 * a reason if the caller passed a string for it.
 */
#include "platform/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::desktop {

namespace {

// The characters that make the Exec key's splitter treat an argument as more
// than plain text: such an argument must be quoted.
bool isReserved(QChar ch)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(ch);
}

// Tab, line feed and carriage return pass because escapeValue has an escape for each; the other
// characters below 0x20 and 0x7f have none there, so they must be refused before writing.
bool hasBadControl(const QString &text)
{
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f)
            return true;
    }
    return false;
}

// The escapes of a string value of a desktop file: a backslash, the line
// breaks and the tab, and a leading blank (which a reader would drop).
QString escapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (ch == QLatin1Char(' ') && out.isEmpty())
            out += QLatin1String("\\s");
        else
            out += ch;
    }
    return out;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Quotes are added only when needed, but a percent sign is doubled either way, since a single one
// starts a field code in an Exec key. So 50% becomes 50%%, a b$c becomes "a b\$c", and an empty
// argument becomes "" so that it still counts as one.
QString quoteExecArgument(const QString &argument)
{
    bool quote = argument.isEmpty();
    for (QChar ch : argument)
        quote = quote || isReserved(ch);
    QString out;
    if (quote)
        out += QLatin1Char('"');
    for (QChar ch : argument) {
        if (quote && (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$')
                      || ch == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        if (ch == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += ch;
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

QString execLine(const QString &program, const QStringList &arguments)
{
    QStringList parts{quoteExecArgument(program)};
    for (const QString &argument : arguments)
        parts << quoteExecArgument(argument);
    // Escaping has to come after quoting: the backslash in "a b\$c" is doubled here, and a reader
    // that undoes the value escapes first gets the quoted form back.
    return escapeValue(parts.join(QLatin1Char(' ')));
}

// The result may be empty, for instance for a name made only of dots, so a caller has to be ready
// for that.
QString safeFileStem(const QString &name, int maxBytes)
{
    // Whole code points are needed for the category test, as half of a surrogate pair would not
    // show the real category.
    const QVector<uint> codePoints = name.toUcs4();
    QString cleaned;
    for (uint cp : codePoints) {
        const QChar::Category category = QChar::category(cp);
        // Control characters, and format characters such as the bidi
        // overrides that would make a name read differently than it is.
        if (category == QChar::Other_Control || category == QChar::Other_Format || cp == 0xfffd)
            continue;
        if (cp == '/')
            cp = '_';
        cleaned += QString::fromUcs4(&cp, 1);
    }
    cleaned = cleaned.trimmed();
    // A leading dot would hide the file and a leading dash could be taken for an option. Trimming
    // inside the loop exposes the next one, so ". -name" ends up as "name".
    while (cleaned.startsWith(QLatin1Char('.')) || cleaned.startsWith(QLatin1Char('-')))
        cleaned = cleaned.mid(1).trimmed();
    // Cut at whole characters until the UTF-8 form fits.
    while (!cleaned.isEmpty() && cleaned.toUtf8().size() > maxBytes) {
        cleaned.chop(1);
        // A character outside the basic plane takes two QChars; once its low half is gone, the
        // high half must follow.
        if (!cleaned.isEmpty() && cleaned.at(cleaned.size() - 1).isHighSurrogate())
            cleaned.chop(1);
    }
    // The cut can leave a blank at the end, hence the second trim.
    return cleaned.trimmed();
}

bool writeDesktopEntry(const QString &path, const DesktopEntry &entry, QString *error)
{
    if (entry.name.trimmed().isEmpty())
        return fail(error, QStringLiteral("the entry has no name"));
    if (entry.program.isEmpty())
        return fail(error, QStringLiteral("the entry has no program"));
    const QStringList texts = QStringList{entry.name, entry.comment, entry.program, entry.workingDirectory, entry.icon}
        + entry.arguments;
    for (const QString &text : texts) {
        if (hasBadControl(text))
            return fail(error, QStringLiteral("a value holds a control character"));
    }

    QString content = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    content += QStringLiteral("Name=") + escapeValue(entry.name) + QLatin1Char('\n');
    if (!entry.comment.isEmpty())
        content += QStringLiteral("Comment=") + escapeValue(entry.comment) + QLatin1Char('\n');
    content += QStringLiteral("Exec=") + execLine(entry.program, entry.arguments) + QLatin1Char('\n');
    if (!entry.workingDirectory.isEmpty())
        content += QStringLiteral("Path=") + escapeValue(entry.workingDirectory) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        content += QStringLiteral("Icon=") + escapeValue(entry.icon) + QLatin1Char('\n');
    content += QStringLiteral("Terminal=false\n");
    const QByteArray bytes = content.toUtf8();

    // A temporary file beside the target, renamed over it once complete.
    const QFileInfo target(path);
    // The template must be a writable buffer: mkstemp replaces the X characters in place, and the
    // rename and unlink below rely on the name it leaves there.
    QByteArray temp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create a file in %1: %2")
                               .arg(target.absolutePath(), QString::fromLocal8Bit(std::strerror(errno))));
    // mkstemp creates the file with mode 0600; the execute bit is added before the file appears
    // under its final name.
    bool ok = ::fchmod(fd, 0700) == 0;
    qint64 written = 0;
    // A write may take only part of the data: if 120 of 300 bytes went out, the next call starts
    // at offset 120 and asks for 180.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    // Data is flushed before the rename, so that after a crash the final name does not point at
    // contents that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    // The close stands on the left so that it runs even after an earlier failure; its own call may
    // change errno, which is why that was saved first.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) == 0)
        return true;
    // If ok is still true, the rename is what failed and errno belongs to it; otherwise the value
    // kept before the close is used.
    const QString why = QString::fromLocal8Bit(std::strerror(ok ? errno : savedErrno));
    ::unlink(temp.constData());
    return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
}

} // namespace plat::desktop
