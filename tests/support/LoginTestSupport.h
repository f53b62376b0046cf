#pragma once
// A users folder ("../User") in a temporary directory for the log-in,
// password and lock dialog tests: the fixture tree of tests/data/login/User
// (the administrator with two devices, Guard1 with the right to one), each
// user's userinfo.xml written with a password enciphered by the client's own
// cipher, and a prompt recorder that answers the common prompt box.

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/UserInfoStore.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "support/CopyTree.h"
#include "uikit/TipsDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>

#include <cstring>

namespace logintest {

using testsupport::CopyTree;

// The stored text of a password, as the dialogs write it.
inline QByteArray Encipher(const QString &password)
{
    char text[PASSWORD_BUFFER_SIZE] = {};
    if (!EncryptPassword(password.toUtf8().constData(), text, sizeof text))
        return QByteArray();
    return QByteArray(text);
}

// The clear password of a stored text; a null text when it does not decipher.
inline QString Decipher(const QByteArray &text)
{
    char plain[PASSWORD_BUFFER_SIZE] = {};
    if (!DecryptPassword(text.constData(), plain, sizeof plain))
        return QString();
    return QString::fromUtf8(plain, static_cast<int>(std::strlen(plain)));
}

// Writes <folder>/userinfo.xml with the given stored password text.
inline bool WriteUserInfo(const QString &folder, const char *name, const QByteArray &passwordText, int type,
                          int power, int id)
{
    if (!QDir().mkpath(folder))
        return false;
    CUserInfoStore record;
    record.UserID = id;
    std::strncpy(record.UserName, name, sizeof record.UserName - 1);
    std::strncpy(record.UserPassword, passwordText.constData(), sizeof record.UserPassword - 1);
    record.UserType = type;
    record.UserPower = power;
    return record.SaveFile((folder + "/userinfo.xml").toUtf8().constData()) == 0;
}

// The stored password text of <folder>/userinfo.xml; null when it does not load.
inline QByteArray StoredPassword(const QString &folder)
{
    CUserInfoStore record;
    if (record.LoadFile((folder + "/userinfo.xml").toUtf8().constData()) != 0)
        return QByteArray();
    return QByteArray(record.UserPassword);
}

inline QList<int> DeviceIds(CDataCenter *dc)
{
    QList<int> ids;
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ids << d.Id();
    return ids;
}

// Answers every prompt box with OK and keeps its text.
class PromptRecorder
{
public:
    PromptRecorder()
    {
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            texts << box.TextLabel()->text();
            return 1;
        });
    }
    ~PromptRecorder() { TipsDlg::SetAnswerer(TipsDlg::Answerer()); }
    PromptRecorder(const PromptRecorder &) = delete;
    PromptRecorder &operator=(const PromptRecorder &) = delete;

    QStringList texts;
};

// The catalogue texts of prompt keys, as the recorder sees them.
inline QStringList Texts(const QStringList &keys)
{
    QStringList out;
    for (const QString &key : keys)
        out << CInitLanguage::Instance()->GetString(key);
    return out;
}

} // namespace logintest
