// The Qt headers every test executable includes, precompiled once per area
// library and reused by the tests of that area (tests/CMakeLists.txt). Only
// headers that never change while the project is built belong here.
#include <QtCore>
#include <QtTest>
#if defined(QT_WIDGETS_LIB)
#include <QtWidgets>
#endif
