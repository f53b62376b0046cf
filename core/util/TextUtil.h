#pragma once
// Text, path and colour helpers shared by the skin readers, the stores and the
// sessions. No state and no locks: every thread may call them.

#include <QRgb>
#include <QString>

#include <cstddef>

// Splits at the first ":". Returns -1, leaving both outs unchanged, when the
// text is empty or the colon is missing or stands first; else 0 with the text
// before and after the colon ("1:2:3" gives "1" and "2:3").
int SplitAtColon(const QString &text, QString *first, QString *second);


// Splits at the last "/": the folder keeps its trailing "/"; without a "/"
// the folder is empty and the name is the whole path.
void SplitFilePath(const QString &path, QString *folder, QString *name);

// A path below the parent of the application folder written relative to the
// application folder: with the program in /opt/ovx/bin, "/opt/ovx/User/a"
// gives "../User/a". Any other path is returned unchanged.
QString MakeAppRelativePath(const QString &path);

// Copies the UTF-8 form of the text into `buffer` of `size` bytes, always
// zero-terminated and zero-filled after the text; a text that does not fit is
// cut at a character boundary. Returns the number of bytes before the
// terminator, or -1 (nothing written) for a null buffer or a size below 1.
int QStringToBuffer(const QString &text, char *buffer, int size);

// "r:g:b" to a colour; qRgb(10, 10, 10) when the text is empty or its first
// colon is missing or stands first. Without a second colon blue repeats green.
QRgb ParseRgbText(const QString &text);

// "r:g:b" to the style-sheet fragment "rgb(r,g,b);" of ParseRgbText's colour.
QString RgbTextToStyle(const QString &text);

// "a:b:c:d" (left:top:right:bottom) to four ints. Writes nothing when the text
// is empty or its first colon is missing or stands first; when a later colon
// is missing the remaining outs take the value of the last part.
void ParseRgbTriple(const QString &text, int *a, int *b, int *c, int *d);

// Formats into a 256-byte buffer (longer texts are cut) and writes the result
// to the debug output. Returns 0.
int DebugPrint(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
