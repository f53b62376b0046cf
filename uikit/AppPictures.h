#pragma once
// Pictures named by paths relative to the application directory, as the
// skin's style sheets write them ("../Resources/icons/off.png"). The path is
// resolved against the given application directory (the running
// executable's folder when empty), component by component: a component that
// does not exist as written is matched without regard to case against the
// real entries of its folder, so "../resources/buttons/on.png" finds
// "Resources/buttons/on.png". A component with no match is kept as written.
//
// Threads: any; reads the file system only.

#include <QString>

namespace AppPictures {

// The absolute path of `relative` below `appDir` (absolute paths are kept and
// only their case is matched).
QString Resolve(const QString &relative, const QString &appDir = QString());

// `url("<resolved path>")` for a style sheet, with quotes and backslashes of
// the path escaped.
QString StyleUrl(const QString &relative, const QString &appDir = QString());

} // namespace AppPictures
