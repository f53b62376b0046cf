#pragma once
// Catches the messages of one logging category at one level while alive,
// from whichever thread logs them; every message also goes on to the handler
// installed before. One catcher at a time. Header only.
//
// Threads: made, read and destroyed on one thread; the messages may come from
// any thread (a leaf mutex guards what is caught).

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class CategoryLog
{
public:
    CategoryLog(const char *category, QtMsgType type) : m_category(category), m_type(type)
    {
        {
            QMutexLocker guard(&Guard());
            Self() = this;
        }
        Previous() = qInstallMessageHandler(&Catch);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(Previous());
        QMutexLocker guard(&Guard());
        Self() = nullptr;
    }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    // The texts caught so far, in order.
    QStringList Lines() const
    {
        QMutexLocker guard(&Guard());
        return m_lines;
    }

private:
    // Guards Self() and what the catcher holds; a leaf.
    static QMutex &Guard()
    {
        static QMutex guard;
        return guard;
    }
    static CategoryLog *&Self()
    {
        static CategoryLog *self = nullptr;
        return self;
    }
    static QtMessageHandler &Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Catch(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            QMutexLocker guard(&Guard());
            CategoryLog *self = Self();
            if (self && type == self->m_type && context.category && self->m_category == context.category)
                self->m_lines.append(text);
        }
        if (QtMessageHandler previous = Previous())
            previous(type, context, text);
    }

    const QByteArray m_category;
    const QtMsgType m_type;
    QStringList m_lines; // guarded by Guard()
};

} // namespace testsupport
