#pragma once
// Checks and changes of the client's own user passwords, shared by the
// log-in, password-change and lock dialogs. A password is kept only as the
// text of the password cipher (core/util/PasswordCipher.h); a check deciphers
// the stored text and compares it exactly with what was typed.
//
// Threads: any thread; no shared state (the cipher guards its key itself).

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

class QWidget;

// Diagnostics of the log-in, password and lock dialogs (quiet by default).
Q_DECLARE_LOGGING_CATEGORY(lcLoginDialog)

// True when the stored password text deciphers and equals `typed` exactly
// (case-sensitive). An empty stored text, or one that does not decipher,
// matches no typed password, not even an empty one.
bool StoredPasswordMatches(const QByteArray &storedText, const QString &typed);

// The stored text of `password` (its UTF-8 bytes enciphered); false, with
// `text` untouched, when the cipher refuses the password (too long).
bool EncipherUserPassword(const QString &password, QByteArray *text);

// The common prompt box with the catalogue text of `key`, the title
// "System.Prompt", no Cancel button and the warning picture. GUI thread.
void ShowLoginPrompt(const QString &key);
