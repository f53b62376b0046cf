/*
 * Accepts a text only while its UTF-8 encoding is at most m_maxBytes bytes long.
 */
#include "uikit/Utf8LengthValidator.h"

CUtf8LengthValidator::CUtf8LengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State CUtf8LengthValidator::validate(QString &input, int &) const
{
    return input.toUtf8().size() <= m_maxBytes ? Acceptable : Invalid;
}
