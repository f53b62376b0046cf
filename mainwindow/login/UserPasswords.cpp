/*
 * Checks and enciphers user passwords with the password cipher, and shows the shared prompt box.
 * The check deciphers into a zeroed buffer and compares it with the typed text's UTF-8 bytes, both
 * in length and content.
 */
#include "mainwindow/login/UserPasswords.h"

#include "core/language/InitLanguage.h"
#include "core/util/PasswordCipher.h"
#include "uikit/TipsDlg.h"

#include <cstring>

// Messages below warning level are off for this category unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcLoginDialog, "ovx.mainwindow.login", QtWarningMsg)

bool StoredPasswordMatches(const QByteArray &storedText, const QString &typed)
{
    // An empty stored text never matches, not even an empty typed password.
    if (storedText.isEmpty())
        return false;
    char plain[PASSWORD_BUFFER_SIZE] = {};
    if (!DecryptPassword(storedText.constData(), plain, sizeof plain))
        return false;
    const QByteArray typedBytes = typed.toUtf8();
    // Lengths are compared first, so a stored "abc" against a typed "abcd" fails before any bytes
    // are compared; the zeroed buffer gives strlen its end.
    return std::strlen(plain) == static_cast<std::size_t>(typedBytes.size())
           && std::memcmp(plain, typedBytes.constData(), static_cast<std::size_t>(typedBytes.size())) == 0;
}

bool EncipherUserPassword(const QString &password, QByteArray *text)
{
    if (!text)
        return false;
    const QByteArray bytes = password.toUtf8();
    // A password with a zero byte in it would be cut short by the cipher.
    if (bytes.contains('\0'))
        return false;
    // The enciphered result is copied up to its first zero byte, and text is written only on
    // success.
    char out[PASSWORD_BUFFER_SIZE] = {};
    if (!EncryptPassword(bytes.constData(), out, sizeof out))
        return false;
    *text = QByteArray(out);
    return true;
}

void ShowLoginPrompt(const QString &key)
{
    const CInitLanguage *language = CInitLanguage::Instance();
    // The box is modal and lives on the stack, so this call returns only once the prompt is
    // dismissed.
    TipsDlg box;
    box.ShowMessage(language->GetString(key), language->GetString(QStringLiteral("System.Prompt")), true, 0);
}
