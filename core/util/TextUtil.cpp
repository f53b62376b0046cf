/*
 * Stateless text helpers. Colon splitting underlies the colour parser and the four-value parser.
 * The path helpers split a path or rewrite it relative to the application folder. A QString is
 * copied into a fixed C buffer, and formatted debug text is sent through a 256-byte buffer.
 */
#include "core/util/TextUtil.h"

#include "core/util/FixedText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstdarg>
#include <cstdio>

int SplitAtColon(const QString &text, QString *first, QString *second)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    // indexOf gives -1 when there is no colon and 0 when it stands first; both fail, so ":5" is
    // rejected just like "5".
    if (text.isEmpty() || colon <= 0)
        return -1;
    if (first)
        *first = text.left(colon);
    if (second)
        *second = text.mid(colon + 1);
    return 0;
}

void SplitFilePath(const QString &path, QString *folder, QString *name)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // With no slash, lastIndexOf is -1, so left(0) gives an empty folder and mid(0) gives the
    // whole path.
    if (folder)
        *folder = path.left(slash + 1);
    if (name)
        *name = path.mid(slash + 1);
}

QString MakeAppRelativePath(const QString &path)
{
    QDir dir(QCoreApplication::applicationDirPath());
    // If the application folder has no parent, every path comes back unchanged.
    if (!dir.cdUp())
        return path;
    const QString parent = dir.absolutePath();
    if (path == parent)
        return QStringLiteral("..");
    // The slash is appended so that a sibling such as /opt/ovx2/a does not match the prefix of
    // /opt/ovx.
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return path;
    return QStringLiteral("../") + path.mid(prefix.size());
}

int QStringToBuffer(const QString &text, char *buffer, int size)
{
    if (!buffer || size < 1)
        return -1;
    CopyFixedText(buffer, static_cast<std::size_t>(size), text);
    // The length is measured in the buffer, so it counts the stored bytes before the first zero,
    // not the full length of the text.
    return static_cast<int>(strnlen(buffer, static_cast<std::size_t>(size)));
}

QRgb ParseRgbText(const QString &text)
{
    QString red, rest;
    if (SplitAtColon(text, &red, &rest) != 0)
        return qRgb(10, 10, 10);
    QString green, blue;
    if (SplitAtColon(rest, &green, &blue) != 0) {
        green = rest;
        blue = rest;
    }
    return qRgb(red.toInt(), green.toInt(), blue.toInt());
}

QString RgbTextToStyle(const QString &text)
{
    const QRgb c = ParseRgbText(text);
    return QStringLiteral("rgb(%1,%2,%3);").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

void ParseRgbTriple(const QString &text, int *a, int *b, int *c, int *d)
{
    QString part, rest;
    if (SplitAtColon(text, &part, &rest) != 0)
        return;
    int *outs[] = {a, b, c, d};
    int value = part.toInt();
    bool more = true;
    for (int i = 0; i < 4; ++i) {
        // Example: "1:2:3" gives a = 1, b = 2 and c = 3. The split of "3" then fails, so d repeats
        // 3.
        if (i > 0 && more) {
            QString next;
            if (SplitAtColon(rest, &part, &next) == 0) {
                rest = next;
            } else {
                // No further colon: this last part fills every remaining out.
                part = rest;
                more = false;
            }
            value = part.toInt();
        }
        if (outs[i])
            *outs[i] = value;
    }
}

int DebugPrint(const char *format, ...)
{
    // The buffer is zero-filled, so a null format logs an empty line. vsnprintf cuts longer output
    // to 255 characters plus the terminator.
    char buffer[256] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    // The text goes through "%s", so any "%" left in it is not read as a format a second time.
    qDebug("%s", buffer);
    return 0;
}
