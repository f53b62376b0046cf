#pragma once
// The main window's close-down steps as it logs them (category
// "ovx.mainwindow.closedown", its debug output on while a catcher catches):
// a test runs the close-down with a CloseDownSteps alive, stops it and reads
// the steps. Other messages go on to the handler installed before.
//
// Threads: created, stopped and read on the GUI thread, which logs the
// steps; one catcher at a time.

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class CloseDownSteps
{
public:
    CloseDownSteps()
    {
        Steps().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\novx.mainwindow.closedown.debug=true"));
        Previous() = qInstallMessageHandler(&Catch);
    }
    ~CloseDownSteps() { Stop(); }
    CloseDownSteps(const CloseDownSteps &) = delete;
    CloseDownSteps &operator=(const CloseDownSteps &) = delete;

    // Ends the catching and the close-down's debug output.
    void Stop()
    {
        if (!m_catching)
            return;
        m_catching = false;
        qInstallMessageHandler(Previous());
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // The steps caught, in order.
    const QStringList &Caught() const { return Steps(); }

private:
    static QStringList &Steps()
    {
        static QStringList steps;
        return steps;
    }
    static QtMessageHandler &Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Catch(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (context.category && QByteArray(context.category) == "ovx.mainwindow.closedown")
            Steps().append(text);
        else if (Previous())
            Previous()(type, context, text);
    }

    bool m_catching = true;
};

} // namespace testsupport
