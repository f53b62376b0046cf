/*
 * Turns the common prompt box into a three-answer save question. The constructor adds a Discard
 * button to the box's button row just before Cancel, relabels OK as Save and widens the row
 * leftwards so it fits. Discard ends the dialog with kDiscard, whether it is clicked or has focus
 * when Return or Enter is pressed. Ask shows the question modally.
 */
#include "uikit/SaveQuestion.h"

#include "core/language/InitLanguage.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

CSaveQuestion::CSaveQuestion(QWidget *parent)
    : TipsDlg(parent)
{
    // Discard goes into the same row as OK and Cancel and copies OK's minimum size and style; if
    // that row's layout is not a box layout, the button is created but not inserted.
    QWidget *row = OkButton()->parentWidget();
    auto *buttons = qobject_cast<QBoxLayout *>(row->layout());
    m_discardBtn = new QToolButton(row);
    m_discardBtn->setObjectName(QStringLiteral("m_DiscardBtn"));
    m_discardBtn->setMinimumSize(OkButton()->minimumSize());
    m_discardBtn->setFocusPolicy(Qt::TabFocus);
    m_discardBtn->setStyleSheet(OkButton()->styleSheet());
    if (buttons)
        buttons->insertWidget(buttons->indexOf(CancelButton()), m_discardBtn);
    setTabOrder(OkButton(), m_discardBtn);
    setTabOrder(m_discardBtn, CancelButton());

    OkButton()->setText(CatalogueText("Save"));
    m_discardBtn->setText(CatalogueText("Discard"));
    // The prompt box's button row, widened leftwards for the third button:
    // its right edge, top and height stay where the prompt box put them.
    const QRect place = row->geometry();
    const int width = row->sizeHint().width();
    row->setGeometry(place.x() + place.width() - width, place.y(), width, place.height());

    connect(m_discardBtn, &QToolButton::clicked, this, [this] { done(kDiscard); });
}

int CSaveQuestion::Ask(const QString &text, const QString &title)
{
    return ShowMessage(text, title, false, 0);
}

void CSaveQuestion::keyPressEvent(QKeyEvent *e)
{
    // Return or Enter while Discard has focus answers kDiscard here; every other key goes to the
    // base dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_discardBtn->hasFocus()) {
        done(kDiscard);
        return;
    }
    TipsDlg::keyPressEvent(e);
}
