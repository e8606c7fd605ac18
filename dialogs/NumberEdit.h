// One-line edit for a number or a small formula, checked and normalised when it loses the focus.
#pragma once

#include "dialogs/NumberFormula.h"

#include <QLineEdit>

class TNumberEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNumberEdit)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(NumberType TypeValue READ typeValueProperty WRITE setTypeValue)

public:
    // The form's name for TTypeValue (Int, Float).
    enum NumberType {
        Int = static_cast<int>(TTypeValue::Int),
        Float = static_cast<int>(TTypeValue::Float)
    };
    Q_ENUM(NumberType)

    explicit TNumberEdit(QWidget *parent = nullptr);

    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    TTypeValue TypeValue() const { return m_typeValue; }
    void setTypeValue(TTypeValue type) { m_typeValue = type; }
    // As the form sets it (TNumberEdit::Float).
    void setTypeValue(NumberType type) { m_typeValue = static_cast<TTypeValue>(type); }

    // A text the program filled in from a device, taken as it stands whatever the bounds (it
    // must still be a number of the type); what the user types keeps the bounds. Empty: none.
    void setConfirmedText(const QString &text) { m_confirmedText = text; }

    // The check of the text against the type and bounds, without touching the control.
    NumberTextCheck check() const;

    // Checks the text now, as on focus loss: writes the normalised value back, or shows the
    // message, takes the focus back and returns false. A dialog calls it for each enabled edit
    // on OK: Enter on the default button moves no focus, and moving the focus to a button of a
    // QDialogButtonBox (OK, Cancel) checks nothing.
    bool validateText();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    NumberType typeValueProperty() const { return static_cast<NumberType>(m_typeValue); }
    bool validatesOnFocusOut(const QFocusEvent &event) const;
    void refuse(const QString &message);

    double m_maxValue = 0;
    double m_minValue = 0;
    TTypeValue m_typeValue = TTypeValue::Int;
    QString m_confirmedText;
};

// Checks every enabled numeric edit under `root` in tab order, as a dialog's OK must: stops at
// the first refused one (its message shown, its page brought forward, the focus in it) and
// returns false. Disabled edits are skipped.
bool ValidateNumberEdits(QWidget *root);

// Brings the pages that hold `control` forward (in every tab widget above it) and gives it the
// focus: a control on a page behind another cannot take the focus the user must see.
void BringForwardAndFocus(QWidget *control);

// A dialog's refused "Ok": the message in a box named `boxName`, then the control named
// `control` brought forward with the focus.
void ShowRefusal(QWidget *dialog, const QString &boxName, const QString &message,
                 const QString &control);
