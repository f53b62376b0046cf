#pragma once
// A line-edit validator that bounds a text by its UTF-8 bytes: a text of at
// most maxBytes bytes is accepted, anything longer is refused as typed or
// pasted (nothing is cut, so no character is split). A record field of N
// bytes with its terminator takes maxBytes = N - 1.
//
// GUI thread only, as its line edit.

#include <QValidator>

class CUtf8LengthValidator : public QValidator
{
    Q_OBJECT
public:
    CUtf8LengthValidator(int maxBytes, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes;
};
