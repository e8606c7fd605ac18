// The numeric edit: its formula evaluator and check as tables, and the control itself losing
// the focus in a real (offscreen) window.
#include "dialogs/NumberEdit.h"
#include "dialogs/NumberFormula.h"
#include "monitor/InterfaceLanguage.h"

#include "tests/support/ModalBoxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>

// The French texts are the system's own, bound glued to the colon; the English ones read as
// English: a blank between the words and the bound.
TEST(NumberTextCheck, EnglishTextsSetTheBoundApartFromTheWords) {
    InterfaceLanguage language;
    ASSERT_TRUE(language.use(kLanguageEnglish));
    // With integer bounds of 450 to 900, 901 and 449 give the two English messages, each with a
    // blank before the bound.
    EXPECT_EQ(CheckNumberText("901", TTypeValue::Int, 450, 900).text,
              "Number too large compared with: 900");
    EXPECT_EQ(CheckNumberText("449", TTypeValue::Int, 450, 900).text,
              "Number too small compared with: 450");
    EXPECT_EQ(CheckNumberText("3", TTypeValue::Float, -0.5, 2.5).text,
              "Number too large compared with: 2.5");
}

// Operators are applied in order with no precedence: 2+3*4 is (2+3)*4 = 20, and 10/2/5 is 1.
// Parentheses take only two numbers, so 2*(1+2+3) is 2*(1+2) = 6, then +3 = 9. A lone leading sign
// is allowed. An unmatched parenthesis at either end is accepted, for example "1+2)" = 3 and
// "(2+3" = 5.
TEST(NumberFormula, OperatorsApplyFromLeftToRightAndParenthesesCombineTwoNumbers) {
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"2+3*4", 20},   {"10/2/5", 1},    {"8-2-1", 5}, {"(1+2)*3", 9},     {"2*(3+4)-1", 13},
        {"10-(2+3)", 5}, {"2*(1+2+3)", 9}, {"-5", -5},   {"+5", 5},          {"-(2+3)", -5},
        {"1+2)", 3},     {"(2+3", 5},      {"7", 7},     {"0.0025", 0.0025}, {".5", 0.5},
        {"7/2", 3.5},    {"1.5*2", 3},     {"0/5", 0},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so 0.0025 and 3.5 compare without
    // exact binary equality.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(EvaluateFormula(c.text), c.value) << c.text;
}

TEST(NumberFormula, RefusesWhatIsNoFormula) {
    // Refused texts include: a lone number in parentheses, a sign before a number followed by an
    // operator, blanks, division by zero, exponents, commas, an empty text, a trailing operator,
    // and doubled operators.
    const char *cases[] = {"(5)", "((2))", "2*(3)", "-2+3", "3*-2", "5-", "2 + 3",
                           "4/0", "0/0",   "1.5.2", "1e3",  "",     ".",  "*",
                           "abc", "1,5",   "()",    "5 ",   "2**3", "2é3"};
    for (const char *text : cases) {
        // Only EFormuleError is caught. Any other exception leaves the loop and fails the test,
        // and a text that throws nothing is reported through ADD_FAILURE.
        try {
            EvaluateFormula(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EFormuleError &error) {
            EXPECT_EQ(error.Message(), "Entrée incorrecte !") << text;
        }
    }
}

TEST(NumberFormula, StackHoldsAHundredTokens) {
    // 50 numbers and 49 operators fit; one more number and operator do not.
    std::string fits = "1";
    for (int i = 0; i < 49; ++i)
        fits += "+1";
    EXPECT_DOUBLE_EQ(EvaluateFormula(fits), 50);
    EXPECT_THROW(EvaluateFormula(fits + "+1"), EFormuleError);
    // An overflow of the arithmetic is a bad entry too.
    std::string huge = "1" + std::string(300, '0');
    EXPECT_THROW(EvaluateFormula(huge + "*" + huge), EFormuleError);
}

// Each row checks a text against a type and bounds. The message or the normalised text is written
// back. In the table, 0/0 bounds check no range, so -1000 and 1000000 pass. An integer must be
// whole and fit in signed 32 bits, so 2147483648 is refused while -2147483648 passes. "1E-3" is
// accepted for a float but "1E3" is refused for an integer. A float is written back in its
// shortest form, and 0.00001 comes back as "1E-5". An empty text is accepted and stays empty.
TEST(NumberTextCheck, IntegerAndFloatEditsNormaliseOrRefuse) {
    struct Case {
        TTypeValue type;
        double min, max;
        const char *text;
        bool accepted;
        const char *result; // written back, or the message
    } cases[] = {
        {TTypeValue::Int, 1, 100, "50", true, "50"},
        {TTypeValue::Int, 1, 100, "2*50", true, "100"},
        {TTypeValue::Int, 1, 100, "2*51", false, "Nombre trop grand par rapport à :100"},
        {TTypeValue::Int, 1, 100, "0", false, "Nombre trop petit par rapport à  :1"},
        {TTypeValue::Int, 1, 100, "7/2", false, "7/2 n'est pas une valeur entière valide !"},
        {TTypeValue::Int, 1, 100, "3.0", true, "3"},
        {TTypeValue::Int, 1, 100, "(5)", false, "Entrée incorrecte !"},
        {TTypeValue::Int, 1, 100, "", true, ""},
        {TTypeValue::Int, -75, 20, "-10", true, "-10"},
        {TTypeValue::Int, 0, 0, "-1000", true, "-1000"},
        {TTypeValue::Int, 0, 0, "1000000", true, "1000000"},
        {TTypeValue::Int, 0, 0, "2.5", false, "2.5 n'est pas une valeur entière valide !"},
        // Outside 32 bits is no integer of the edit, whatever the bounds.
        {TTypeValue::Int, 0, 0, "2147483648", false,
         "2147483648 n'est pas une valeur entière valide !"},
        {TTypeValue::Int, 0, 0, "-2147483648", true, "-2147483648"},
        {TTypeValue::Int, 1, 100, "99999999999", false,
         "99999999999 n'est pas une valeur entière valide !"},
        {TTypeValue::Int, 1, 100, "1E3", false, "Entrée incorrecte !"},
        {TTypeValue::Float, 0, 0, "1,5", false, "Entrée incorrecte !"},
        {TTypeValue::Float, 0, 0, "1.50", true, "1.5"},
        {TTypeValue::Float, 0, 0, "1E-3", true, "0.001"},
        {TTypeValue::Float, 0, 0, "0.0025", true, "0.0025"},
        {TTypeValue::Float, 0, 0, "2*3", true, "6"},
        {TTypeValue::Float, 0, 0, "0.00001", true, "1E-5"},
        {TTypeValue::Float, 0, 0, "-10.5", true, "-10.5"},
        {TTypeValue::Float, -0.5, 2.5, "3", false, "Nombre trop grand par rapport à :2.5"},
        {TTypeValue::Float, -0.5, 2.5, "-1", false, "Nombre trop petit par rapport à  :-0.5"},
        {TTypeValue::Float, -0.5, 2.5, "2.5", true, "2.5"},
    };
    for (const auto &c : cases) {
        const NumberTextCheck result = CheckNumberText(c.text, c.type, c.min, c.max);
        EXPECT_EQ(result.accepted, c.accepted) << c.text;
        EXPECT_EQ(result.text, c.result) << c.text;
    }
}

namespace {

// A dialog with two edits (1..100) and OK/Cancel, shown and active.
class EditDialog {
public:
    // Only Cancel is connected (to reject). OK does nothing unless a test connects it. The window
    // is made active before the first edit takes the focus, so the focus changes below are real
    // ones.
    EditDialog() {
        auto *layout = new QVBoxLayout(&dialog);
        first = new TNumberEdit(&dialog);
        second = new TNumberEdit(&dialog);
        for (TNumberEdit *edit : {first, second}) {
            edit->setMinValue(1);
            edit->setMaxValue(100);
            layout->addWidget(edit);
        }
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        first->setFocus();
        QCoreApplication::processEvents();
    }

    QDialog dialog;
    TNumberEdit *first;
    TNumberEdit *second;
    QDialogButtonBox *buttons;
};

} // namespace

// "2*51" evaluates to 102, above 100. Tab raises the message, the focus returns to the first edit,
// and the text typed is kept. "2*50" is written back as "100" and the focus moves on with no
// message.
TEST(NumberEdit, FocusLossNormalisesOrShowsTheMessageAndTakesTheFocusBack) {
    EditDialog d;
    QTest::keyClicks(d.first, QStringLiteral("2*51"));
    QTest::keyClick(d.first, Qt::Key_Tab);
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Nombre trop grand par rapport à :100"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.first->hasFocus(); }, 5000));
    EXPECT_EQ(d.first->text(), QStringLiteral("2*51"));

    // The old text is selected so the typed keys replace it.
    d.first->selectAll();
    QTest::keyClicks(d.first, QStringLiteral("2*50"));
    QTest::keyClick(d.first, Qt::Key_Tab);
    EXPECT_EQ(d.first->text(), QStringLiteral("100"));
    EXPECT_TRUE(d.second->hasFocus());
    EXPECT_TRUE(closeNextBox(100).isEmpty());
}

// The second edit gets the focus from Tab and loses it again when the first takes it back. That
// loss must not raise a message for "abc", or the two edits would pull the focus from each other.
TEST(NumberEdit, TwoBadTextsDoNotTossTheFocusBetweenThem) {
    EditDialog d;
    d.first->setText(QStringLiteral("0"));
    d.second->setText(QStringLiteral("abc")); // set by program: not checked until it loses focus
    QTest::keyClick(d.first, Qt::Key_Tab);
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Nombre trop petit par rapport à  :1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.first->hasFocus(); }, 5000));
    EXPECT_TRUE(closeNextBox(200).isEmpty());
    EXPECT_TRUE(d.first->hasFocus());
    EXPECT_EQ(d.second->text(), QStringLiteral("abc"));
}

TEST(NumberEdit, CancelHidingAndAnExplicitCheckShowNoSecondMessage) {
    {
        EditDialog d;
        // A hand holds the button down a moment: the press moves the focus, the release clicks.
        QTest::keyClicks(d.first, QStringLiteral("abc"));
        QAbstractButton *cancel = d.buttons->button(QDialogButtonBox::Cancel);
        // A press on Cancel takes the focus from the edit holding "abc" without raising a message.
        // The release rejects and hides the dialog, again with no message.
        QTest::mousePress(cancel, Qt::LeftButton);
        EXPECT_TRUE(closeNextBox(200).isEmpty());
        QTest::mouseRelease(cancel, Qt::LeftButton);
        EXPECT_FALSE(d.dialog.isVisible());
        EXPECT_TRUE(closeNextBox(200).isEmpty());
    }
    {
        EditDialog d;
        QTest::keyClicks(d.first, QStringLiteral("abc"));
        // Hiding the dialog takes the focus away, but no message may follow.
        d.dialog.hide();
        EXPECT_TRUE(closeNextBox(200).isEmpty());
    }
    {
        // Clicking OK checks through the dialog's own check of its edits: one message, with the
        // focus back in the edit.
        EditDialog d;
        QTest::keyClicks(d.first, QStringLiteral("7/2"));
        // OK is wired here to the edit's own check, which raises the message itself and keeps the
        // dialog open when it fails.
        QObject::connect(d.buttons, &QDialogButtonBox::accepted, [&] {
            if (d.first->validateText())
                d.dialog.accept();
        });
        QAbstractButton *ok = d.buttons->button(QDialogButtonBox::Ok);
        QTest::mousePress(ok, Qt::LeftButton);
        EXPECT_TRUE(closeNextBox(200).isEmpty());
        // The release is queued on a zero timer so it runs once the event loop turns inside
        // closeNextBox, which then finds and closes the message the click raises.
        QTimer::singleShot(0, [&] { QTest::mouseRelease(ok, Qt::LeftButton); });
        EXPECT_EQ(closeNextBox(5000), QStringLiteral("7/2 n'est pas une valeur entière valide !"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.first->hasFocus(); }, 5000));
        EXPECT_TRUE(closeNextBox(200).isEmpty());
        EXPECT_TRUE(d.dialog.isVisible());
    }
}

// The disabled edit holds a text an integer edit would refuse, and it is skipped and left as it
// was. "2*3" is normalised to "6". The edit on the second tab is refused, so its tab is made
// current and it gets the focus.
TEST(NumberEdit, OkCheckSkipsDisabledEditsAndBringsTheRefusedOneForward) {
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);
    auto *firstPage = new QWidget;
    auto *secondPage = new QWidget;
    tabs->addTab(firstPage, QStringLiteral("1"));
    tabs->addTab(secondPage, QStringLiteral("2"));
    auto *disabled = new TNumberEdit(firstPage);
    auto *good = new TNumberEdit(firstPage);
    auto *hiddenBad = new TNumberEdit(secondPage);
    disabled->setText(QStringLiteral("-10.5")); // an integer edit the user cannot reach
    disabled->setEnabled(false);
    good->setText(QStringLiteral("2*3"));
    hiddenBad->setText(QStringLiteral("12x"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Queued on a zero timer because the check raises a message and returns only after the message
    // is closed, which closeNextBox does on the next line.
    QTimer::singleShot(0, [&] { EXPECT_FALSE(ValidateNumberEdits(&dialog)); });
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Entrée incorrecte !"));
    EXPECT_EQ(good->text(), QStringLiteral("6"));
    EXPECT_EQ(tabs->currentWidget(), secondPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hiddenBad->hasFocus(); }, 5000));

    hiddenBad->setText(QStringLiteral("12"));
    // With every enabled edit valid, the check returns true without raising a message.
    EXPECT_TRUE(ValidateNumberEdits(&dialog));
    EXPECT_EQ(disabled->text(), QStringLiteral("-10.5"));
}
