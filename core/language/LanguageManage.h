#pragma once
// A hook for switching the interface language while the client runs:
// CLanguageManage restyles the application for a language type and then tells
// every connected CTranslationBase frame to translate itself. The client
// selects its language once at start-up (CInitLanguage) and creates neither
// class, so the language does not change during a run.
//
// Threads: GUI thread only (the application style sheet and the frames are
// widgets' state). No locks.

#include <QFrame>
#include <QObject>
#include <QString>

// The language type passed along a switch. 0 is Chinese, which gets a Chinese
// font family; every other value gets the Latin style.
enum LanguageType : int {
    LANGUAGE_CHINESE = 0,
};

class CLanguageManage : public QObject
{
    Q_OBJECT
public:
    explicit CLanguageManage(QObject *parent = nullptr);

    // The application style sheet set for a language type.
    static QString StyleSheetFor(LanguageType type);

signals:
    void translation(LanguageType type);

public slots:
    // Sets the application style sheet for `type`, then emits translation.
    void translationUI(LanguageType type);
};

class CTranslationBase : public QFrame
{
    Q_OBJECT
public:
    // Connects manage's translation signal to this frame's slot when given.
    explicit CTranslationBase(CLanguageManage *manage = nullptr, QWidget *parent = nullptr);

public slots:
    // Re-translates the frame's texts; the base does nothing.
    virtual void translation(LanguageType type);
};
