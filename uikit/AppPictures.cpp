/*
 * Turns a picture path relative to the application directory into an absolute path whose
 * components take the case of the entries on disk, and wraps it as a style-sheet url. Resolve
 * walks the path one component at a time through RealEntry. Each step costs one existence check
 * and, on a miss, one folder listing.
 */
#include "uikit/AppPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace AppPictures {

namespace {

// The entry of `folder` named `name`: as written when it exists, else the
// first (in name order) that equals it without regard to case, else as
// written.
QString Join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString RealEntry(const QString &folder, const QString &name)
{
    const QString exact = Join(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return Join(folder, entry);
    }
    return exact;
}

} // namespace

QString Resolve(const QString &relative, const QString &appDir)
{
    QString base = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    QString text = relative;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(text))
        base = QStringLiteral("/");
    base = QDir::cleanPath(QDir(base).absolutePath());

    QString path = base;
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // ".." is applied to the text of the path built so far, so it climbs even when that
            // folder does not exist.
            path = QDir::cleanPath(path + QLatin1String("/.."));
            continue;
        }
        // After a component has no match, the later ones are looked up in a folder that does not
        // exist. Its listing is empty, so they are kept as written.
        path = RealEntry(path, part);
    }
    return path;
}

QString StyleUrl(const QString &relative, const QString &appDir)
{
    QString path = Resolve(relative, appDir);
    // Backslashes are escaped before quotes. In the other order, the backslash added before each
    // quote would be doubled again.
    path.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    path.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("url(\"%1\")").arg(path);
}

} // namespace AppPictures
