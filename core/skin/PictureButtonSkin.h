#pragma once
// What the skin readers need from a picture button. The button class lives in
// the user-interface library, above the core; it implements this interface so
// that CAppContext::SetPictureButtonStyle can dress it without the core
// knowing the widget class. GUI thread only, like the button itself.

#include <QStringList>

class IPictureButtonSkin
{
public:
    // True when the button keeps a checked state (then eight pictures).
    virtual bool IsSkinCheckable() const = 0;
    // Pictures by state: normal, hover, pressed, disabled, and for a
    // checkable button the same four while checked.
    virtual void SetImages(const QStringList &images) = 0;
    // Text colours ("rgb(r,g,b);") of normal, hover, pressed and disabled.
    virtual void SetFontColors(const QStringList &colours) = 0;
    // Fixes the button to the given size.
    virtual void SetSkinFixedSize(int width, int height) = 0;

protected:
    ~IPictureButtonSkin() = default;
};
