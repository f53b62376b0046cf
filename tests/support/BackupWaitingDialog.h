#pragma once
// Catches the backup client's waiting message as it comes up: an application
// event filter sees the message's Show, so no poll can miss a wait that ends
// between two of its ticks on a loaded machine. `shown` runs at the Show,
// before the message's own wait begins: it may read the message or move a
// clock, but must not end the message.
#include "mainwindow/backup/BackupClient.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>

namespace backuptest {

class CWaitingDialogWatch : public QObject
{
public:
    CWaitingDialogWatch(CClient &client, std::function<void(CMessageDialog *)> shown)
        : QObject(&client), m_client(client), m_shown(std::move(shown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_shown) {
            CMessageDialog *dialog = m_client.WaitingDialog();
            if (dialog && object == dialog) {
                QCoreApplication::instance()->removeEventFilter(this);
                auto shown = std::move(m_shown);
                m_shown = nullptr;
                shown(dialog);
            }
        }
        return false;
    }

private:
    CClient &m_client;
    std::function<void(CMessageDialog *)> m_shown;
};

// Runs `shown` once, when the client's waiting message is shown.
inline void OnWaitingDialog(CClient &client, std::function<void(CMessageDialog *)> shown)
{
    new CWaitingDialogWatch(client, std::move(shown));
}

} // namespace backuptest
