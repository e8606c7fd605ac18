#include "dialogs/NumberEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace {

// Raised while an edit takes the focus back after a refusal, so that the edit it takes the
// focus from does not check (and refuse) in turn: two bad texts would otherwise toss the focus
// between them for ever.
bool s_takingFocusBack = false;
// Counts explicit checks: a message queued by an earlier focus loss is dropped once a dialog
// has checked its edits itself (its own message is the one the user must read).
unsigned s_checkGeneration = 0;

void showRefusal(QWidget *parent, const QString &message) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), message, QMessageBox::Ok,
                    parent ? parent->window() : nullptr);
    box.setObjectName(QStringLiteral("NumberEditMessage"));
    box.exec();
}

// A button of a dialog's button box: Cancel leaves the values unchecked and OK checks every
// edit itself, so a check on the way would only show a message twice or eat the click.
bool isDialogButton(QWidget *widget) {
    auto *button = qobject_cast<QAbstractButton *>(widget);
    return button && qobject_cast<QDialogButtonBox *>(button->parentWidget());
}

} // namespace

TNumberEdit::TNumberEdit(QWidget *parent)
    : QLineEdit(parent) {}

NumberTextCheck TNumberEdit::check() const {
    if (!m_confirmedText.isEmpty() && text() == m_confirmedText)
        return CheckNumberText(text().toStdString(), m_typeValue, 0, 0); // no bounds
    return CheckNumberText(text().toStdString(), m_typeValue, m_minValue, m_maxValue);
}

bool TNumberEdit::validateText() {
    ++s_checkGeneration;
    const NumberTextCheck result = check();
    if (result.accepted) {
        if (!result.text.empty())
            setText(QString::fromStdString(result.text));
        return true;
    }
    refuse(QString::fromStdString(result.text));
    return false;
}

void TNumberEdit::refuse(const QString &message) {
    // The focus comes back before the box opens, while the window is still active, so that the
    // edit it leaves does not check in turn; the box then gives it back to this edit.
    s_takingFocusBack = true;
    BringForwardAndFocus(this);
    s_takingFocusBack = false;
    showRefusal(this, message);
    // The window manager may give the activation to another window once the box is gone.
    window()->activateWindow();
}

bool TNumberEdit::validatesOnFocusOut(const QFocusEvent &event) const {
    // Another window or a popup (the context menu) takes the focus for a while; a hidden or
    // closing dialog is not asked for its values.
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason)
        return false;
    if (s_takingFocusBack || !isVisible() || !window()->isVisible())
        return false;
    return !isDialogButton(QApplication::focusWidget());
}

void TNumberEdit::focusOutEvent(QFocusEvent *event) {
    if (validatesOnFocusOut(*event)) {
        const NumberTextCheck result = check();
        if (result.accepted) {
            if (!result.text.empty())
                setText(QString::fromStdString(result.text));
        } else {
            // The message waits for the end of the focus change: a modal box opened in the
            // middle of it would swallow the click that moved the focus.
            const unsigned generation = s_checkGeneration;
            QPointer<TNumberEdit> self(this);
            QTimer::singleShot(0, this, [self, generation] {
                if (!self || generation != s_checkGeneration || !self->isVisible() ||
                    !self->window()->isVisible() || !self->isEnabled())
                    return;
                const NumberTextCheck again = self->check();
                if (!again.accepted)
                    self->refuse(QString::fromStdString(again.text));
            });
        }
    }
    QLineEdit::focusOutEvent(event);
}

bool ValidateNumberEdits(QWidget *root) {
    for (QWidget *widget = root->nextInFocusChain(); widget && widget != root;
         widget = widget->nextInFocusChain()) {
        auto *edit = qobject_cast<TNumberEdit *>(widget);
        if (edit && root->isAncestorOf(edit) && edit->isEnabled() && !edit->validateText())
            return false;
    }
    return true;
}

void BringForwardAndFocus(QWidget *control) {
    for (QWidget *page = control; page && !page->isWindow(); page = page->parentWidget()) {
        QWidget *stack = page->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
    control->setFocus(Qt::OtherFocusReason);
}

void ShowRefusal(QWidget *dialog, const QString &boxName, const QString &message,
                 const QString &control) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), message, QMessageBox::Ok,
                    dialog);
    box.setObjectName(boxName);
    box.exec();
    if (auto *widget = dialog->findChild<QWidget *>(control))
        BringForwardAndFocus(widget);
}
