// The dark-count measurement: its rules on chosen readings, and the dialog against the fake
// head's light counter (a count-down of 120 short ticks): the value handed to the
// configuration, the stray-light refusal, a failed reading, "Stopper" while the second reading
// waits for the port, a dialog closed while a reading runs, and every text of the dialog whole
// in both languages.
#include "dialogs/DarkCountCalibration.h"
#include "dialogs/FormConfigBrumac.h"
#include "dialogs/FormDlgDarkCompute.h"

#include "model/DateTime.h"
#include "model/Locks.h"
#include "monitor/InterfaceLanguage.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The dialog's controls, found by their names.
struct Controls {
    // Each lookup that finds nothing records a non-fatal failure naming the control and leaves
    // that pointer null, so the test goes on and reports every missing control at once.
    explicit Controls(const QWidget &dialog)
        : ButtonActions(find<QPushButton>(dialog, "ButtonActions"))
        , ButtonOkTerminate(find<QPushButton>(dialog, "ButtonOkTerminate"))
        , StaticTextcptdeb(find<QLabel>(dialog, "StaticTextcptdeb"))
        , StaticTextEndCpt(find<QLabel>(dialog, "StaticTextEndCpt"))
        , StaticTextDiff(find<QLabel>(dialog, "StaticTextDiff"))
        , StaticTextValueFinale(find<QLabel>(dialog, "StaticTextValueFinale")) {}
    // findChild searches every descendant by object name, not just direct children. EXPECT_NE is
    // used here rather than ASSERT_NE because gtest's ASSERT macros can only be used in functions
    // returning void, and this one returns the pointer.
    template <typename T> static T *find(const QWidget &dialog, const char *name) {
        T *control = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QPushButton *ButtonActions, *ButtonOkTerminate;
    QLabel *StaticTextcptdeb, *StaticTextEndCpt, *StaticTextDiff, *StaticTextValueFinale;
};

// Builds a reading stamped `seconds` after a fixed start. TDateTime counts in days, hence the
// multiplication by OneSecond. The default gain 100 and divider 1 match what the fixture gives the
// fake head. For example, Reading(120, 5100) is a counter of 5100 taken two minutes after the
// start.
TCalibrationPD Reading(double seconds, Cardinal counter, Byte gain = 100, Byte divider = 1) {
    const TDateTime start = EncodeDateTime(2024, 1, 10, 22, 0, 0, 0);
    return {start + seconds * OneSecond, counter, gain, divider};
}

// The value is ticks per second divided by 100. For example, 100 ticks in 120 s is 0.008333, shown
// as "0.00833". A counter going from 0xFFFFFFF0 to 10 differs by 26 in 32-bit arithmetic, giving
// 0.002167, shown as "0.00217". 9996 ticks in 10000 s is 0.009996, which shows as "0.01000" and is
// still expected to be refused as too large. A gain or divider change yields no difference and no
// value. A stamp at or before the first keeps the difference but gives no value.
TEST(DarkCountRules, JudgesTheTwoReadings) {
    struct Case {
        const char *what;
        TCalibrationPD first, last;
        bool accepted;
        std::optional<Cardinal> difference;
        const char *value; // "%1.5f", or null when none is worked out
        const char *refusalStart;
    } cases[] = {
        {"100 ticks in 120 s", Reading(0, 5000), Reading(120, 5100), true, 100, "0.00833", ""},
        {"120 ticks in 120 s", Reading(0, 5000), Reading(120, 5120), false, 120, "0.01000",
         "La valeur finale (0.01000) est trop importante"},
        {"rounds up to 0.01000", Reading(0, 0), Reading(10000, 9996), false, 9996, "0.01000",
         "La valeur finale (0.01000) est trop importante"},
        {"counter wrapped", Reading(0, 0xFFFFFFF0u), Reading(120, 10), true, 26, "0.00217", ""},
        {"divider 2 at the end", Reading(0, 5000), Reading(120, 5001, 100, 2), false, std::nullopt,
         nullptr, "La mesure n'est pas valide, de la lumière"},
        {"gain changed", Reading(0, 5000, 10), Reading(120, 5001, 100), false, std::nullopt,
         nullptr, "La mesure n'est pas valide, de la lumière"},
        {"clock set back", Reading(120, 5000), Reading(0, 5001), false, 1, nullptr,
         "La mesure n'est pas valide, l'horloge du PC"},
        {"same time stamp", Reading(0, 5000), Reading(0, 5001), false, 1, nullptr,
         "La mesure n'est pas valide, l'horloge du PC"},
        {"counter did not move", Reading(0, 5000), Reading(120, 5000), false, 0, "0.00000",
         "La valeur finale (0.00000) est trop faible"},
    };
    for (const Case &c : cases) {
        const DarkCountResult result = EvaluateDarkCount(c.first, c.last);
        EXPECT_EQ(result.Accepted, c.accepted) << c.what;
        EXPECT_EQ(result.Difference, c.difference) << c.what;
        if (c.value != nullptr) {
            ASSERT_TRUE(result.Value.has_value()) << c.what;
            EXPECT_EQ(DarkCountText(*result.Value), c.value) << c.what;
        } else {
            EXPECT_FALSE(result.Value.has_value()) << c.what;
        }
        // rfind with position 0 only looks for a match at the start of the refusal, so this is a
        // prefix test. An empty start always matches at 0, so accepted rows make no demand on the
        // refusal text.
        EXPECT_EQ(result.Refusal.rfind(c.refusalStart, 0), 0u) << c.what << ": " << result.Refusal;
    }
}

// Every text shown whole: the wrapped lines at the label's width, the one-line captions, the
// values and the buttons within their own width and height, inside the dialog and on top of
// no other.
void ExpectEveryTextWhole(const QWidget &dialog) {
    // Pending layout and resize events are delivered first so the geometry read below is the one
    // on screen.
    QApplication::processEvents();
    // Each visible label and button is paired with its name and its rectangle in dialog
    // coordinates, so controls in nested layouts can be compared with one another.
    std::vector<std::pair<std::string, QRect>> placed;
    for (const QWidget *control : dialog.findChildren<QWidget *>()) {
        if (control->isVisible() && (qobject_cast<const QLabel *>(control) != nullptr ||
                                     qobject_cast<const QPushButton *>(control) != nullptr))
            placed.emplace_back(control->objectName().toStdString(),
                                QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size()));
    }
    // Each pair is compared once, since j starts after i. Every rectangle must lie inside the
    // dialog and overlap no other.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(dialog.rect().contains(placed[i].second)) << placed[i].first;
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                << placed[i].first << " over " << placed[j].first;
    }
    // A wrapped label only needs the height its text takes at its current width. A one-line label
    // needs its full size hint both ways, or the caption would be cut.
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        const std::string name = label->objectName().toStdString();
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name;
            EXPECT_GE(label->height(), label->sizeHint().height()) << name;
        }
    }
    // Buttons are held to their size hint so their text is not clipped in either language.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    }
}

// Runs the event loop until a message box of the dialog shows; returns its text (closed).
QString NextMessage(QWidget &dialog) {
    QString text;
    // The predicate takes the text of the first visible box of the dialog and closes it before
    // answering true, so the next call waits for a fresh box. If the wait ends with no box shown,
    // the returned text stays empty.
    WaitFor([&] {
        for (auto *box : dialog.findChildren<QMessageBox *>())
            if (box->isVisible()) {
                text = box->text();
                box->close();
                return true;
            }
        return false;
    });
    return text;
}

class DarkCountDialog : public ::testing::Test {
protected:
    // Port 1 is mapped to the fake head's slave device before OpenCom opens port 1. The head
    // starts with a counter of 5000 that does not tick by itself (countsPerSecond 0), so the
    // counter only moves when a test sets it.
    void SetUp() override {
        StartWindowModules("darkcount");
        UseFreshSettings();
        WritePortMapping(1, m_head.slavePath());
        m_port->OpenCom(1, false);
        m_model.change([](FakeHeadModel::State &s) {
            s.lightCounter = 5000;
            s.countsPerSecond = 0;
            s.lightGain = 100;
            s.lightDivider = 1;
        });
    }
    // Every test must leave no communication thread running. A reading still alive after a test's
    // body fails that test here.
    void TearDown() override {
        EXPECT_TRUE(WaitFor([] { return NbThreadComRunning == 0; }));
    }

    // 120 ticks of 10 ms: the readings are 1.2 s apart or more.
    std::unique_ptr<TFormDlgDarkCompute> makeDialog() {
        // The fixture's open port is shared with the dialog. The 10 is the tick length the comment
        // above refers to.
        auto dialog = std::make_unique<TFormDlgDarkCompute>(m_port, 10);
        dialog->show();
        return dialog;
    }
    // Starts a measurement and waits for the count-down, then sets the counter the second
    // reading finds.
    void firstReading(TFormDlgDarkCompute &dialog, Cardinal nextCounter, Byte divider = 1) {
        // The button is disabled from the click until the first reading has come back and the
        // count-down has begun. After that it reads "Stopper" and the start counter shows the
        // head's 5000.
        Controls ui(dialog);
        ui.ButtonActions->click();
        EXPECT_FALSE(ui.ButtonActions->isEnabled()); // no second first reading meanwhile
        ASSERT_TRUE(WaitFor([&] { return dialog.CalibrationPending(); }));
        EXPECT_EQ(ui.ButtonActions->text(), QStringLiteral("Stopper"));
        EXPECT_TRUE(ui.ButtonActions->isEnabled());
        EXPECT_EQ(ui.StaticTextcptdeb->text(), QStringLiteral("5000"));
        // Copied by value into the change, so the second reading, taken after the count-down,
        // finds the new counter and divider.
        m_model.change([=](FakeHeadModel::State &s) {
            s.lightCounter = nextCounter;
            s.lightDivider = divider;
        });
    }

    // m_model is built on m_head, so m_head must be declared before it, since members are
    // initialised in declaration order.
    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
    std::shared_ptr<TComObjRs232> m_port = std::make_shared<TComObjRs232>();
};

TEST_F(DarkCountDialog, GivesTheRateOfTheTwoReadingsAndHandsItToTheConfiguration) {
    TFormConfigBrumac configuration;
    // The configuration gets the same port and tick length, so the dialog it opens reads the fake
    // head.
    configuration.setDarkCountLink(m_port, 10);
    configuration.show();
    auto *compute = configuration.findChild<QPushButton *>(QStringLiteral("BitBtnComputeDK"));
    ASSERT_NE(compute, nullptr);

    // "No" to the question opens nothing.
    compute->click();
    // Answering "No" to the question opens no measuring dialog as a child of the configuration.
    EXPECT_FALSE(closeNextBox(5000, QMessageBox::No).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(configuration.findChild<TFormDlgDarkCompute *>(), nullptr);

    compute->click();
    EXPECT_TRUE(closeNextBox(5000, QMessageBox::Yes).startsWith(QStringLiteral("Ceci va durer")));
    TFormDlgDarkCompute *dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        dialog = configuration.findChild<TFormDlgDarkCompute *>();
        return dialog != nullptr && dialog->isVisible();
    }));
    // The second reading will find one tick more than the first.
    firstReading(*dialog, 5001);
    Controls ui(*dialog);
    // Once completed, the dialog shows the end counter, a difference of 1, and the value, with the
    // button back at "Démarrer".
    ASSERT_TRUE(WaitFor([&] { return dialog->Completed(); }));
    EXPECT_EQ(ui.ButtonActions->text(), QStringLiteral("Démarrer"));
    EXPECT_EQ(ui.StaticTextEndCpt->text(), QStringLiteral("5001"));
    EXPECT_EQ(ui.StaticTextDiff->text(), QStringLiteral("1"));
    // One tick over the time between the two readings' own stamps, per 1/100 s.
    const double seconds = (dialog->lastReading().DateMes - dialog->firstReading().DateMes) * 86400;
    EXPECT_GE(seconds, 1.0);
    // Working from the dialog's own stamps keeps the expected text independent of scheduling. For
    // example, 1.25 s gives 1 / 1.25 / 100 = 0.008, shown as "0.00800".
    const std::string expected = DarkCountText(1 / seconds / 100);
    EXPECT_EQ(ui.StaticTextValueFinale->text().toStdString(), expected);
    EXPECT_TRUE(ui.ButtonOkTerminate->isVisible());

    // The QPointer becomes null when the dialog object is deleted, so the wait below proves that
    // OK both closes and destroys it.
    QPointer<TFormDlgDarkCompute> closing(dialog);
    ui.ButtonOkTerminate->click();
    ASSERT_TRUE(WaitFor([&] { return closing.isNull(); }));
    // The value reaches the configuration's edit as exactly the text the dialog showed.
    EXPECT_EQ(configuration.findChild<QLineEdit *>(QStringLiteral("NumberEditDCphoto"))
                  ->text()
                  .toStdString(),
              expected);
}

// A divider of 2 at the second reading means the readings are not comparable. The end counter is
// still shown, but the difference and value stay "-", OK stays hidden, and a new start is
// possible.
TEST_F(DarkCountDialog, ChangedDividerGivesTheStrayLightMessage) {
    auto dialog = makeDialog();
    firstReading(*dialog, 5001, 2);
    EXPECT_EQ(NextMessage(*dialog),
              QStringLiteral("La mesure n'est pas valide, de la lumière a du arriver sur la "
                             "photodiode..."));
    Controls ui(*dialog);
    EXPECT_FALSE(dialog->Completed());
    EXPECT_EQ(ui.StaticTextEndCpt->text(), QStringLiteral("5001"));
    EXPECT_EQ(ui.StaticTextDiff->text(), QStringLiteral("-"));
    EXPECT_EQ(ui.StaticTextValueFinale->text(), QStringLiteral("-"));
    EXPECT_FALSE(ui.ButtonOkTerminate->isVisible());
    EXPECT_TRUE(ui.ButtonActions->isEnabled());
}

TEST_F(DarkCountDialog, FailedReadingShowsItsOwnErrorAndComputesNothing) {
    // No port: the list fails on its first write, whatever another list did since.
    auto dialog = std::make_unique<TFormDlgDarkCompute>(std::make_shared<TComObjRs232>(), 10);
    dialog->show();
    Controls(*dialog).ButtonActions->click();
    EXPECT_TRUE(NextMessage(*dialog).startsWith(QStringLiteral("Erreur d'écriture sur COM")));
    // The failure leaves nothing pending, the start counter unset, and the button ready for
    // another try.
    EXPECT_FALSE(dialog->CalibrationPending());
    EXPECT_EQ(Controls(*dialog).StaticTextcptdeb->text(), QStringLiteral("-"));
    EXPECT_TRUE(Controls(*dialog).ButtonActions->isEnabled());
}

TEST_F(DarkCountDialog, StopDuringTheSecondReadingLetsNoValueThrough) {
    auto dialog = makeDialog();
    Controls ui(*dialog);
    // defer_lock leaves the mutex free until the first reading, which needs the port itself, has
    // come back.
    std::unique_lock<std::mutex> portBusy(CS_ComPort, std::defer_lock);
    firstReading(*dialog, 5001);
    // The second reading starts and waits for the port, held here as a long poll would.
    portBusy.lock();
    // The second reading's thread exists and is blocked on the mutex the test holds.
    ASSERT_TRUE(WaitFor([&] { return NbThreadComRunning > 0; }));
    EXPECT_EQ(ui.ButtonActions->text(), QStringLiteral("Stopper"));
    // Stopping resets the caption at once. The button stays disabled until the blocked thread has
    // ended.
    ui.ButtonActions->click();
    EXPECT_EQ(ui.ButtonActions->text(), QStringLiteral("Démarrer"));
    EXPECT_FALSE(ui.ButtonActions->isEnabled()); // until the dropped reading has ended
    // Releasing the port lets the dropped reading finish. Its counter must not reach the labels,
    // so the end counter and value stay "-".
    portBusy.unlock();
    ASSERT_TRUE(WaitFor([&] { return ui.ButtonActions->isEnabled(); }));
    EXPECT_FALSE(dialog->Completed());
    EXPECT_EQ(ui.StaticTextEndCpt->text(), QStringLiteral("-"));
    EXPECT_EQ(ui.StaticTextValueFinale->text(), QStringLiteral("-"));
    EXPECT_FALSE(ui.ButtonOkTerminate->isVisible());
}

TEST_F(DarkCountDialog, ClosedDuringAReadingIsNeverTouchedAgain) {
    // The first round closes the dialog while its first reading waits for the port. The second
    // round closes it during the count-down.
    for (bool duringCountDown : {false, true}) {
        auto dialog = makeDialog();
        std::unique_lock<std::mutex> portBusy(CS_ComPort, std::defer_lock);
        if (duringCountDown)
            firstReading(*dialog, 5001);
        else {
            portBusy.lock(); // the first reading waits for the port
            Controls(*dialog).ButtonActions->click();
        }
        dialog->close();
        // The dialog is deleted while its reading may still be blocked. The port is released only
        // afterwards, so the reading ends with no dialog left.
        dialog.reset();
        // Only the first round took the lock.
        if (portBusy.owns_lock())
            portBusy.unlock();
        // The readings end (or the count-down's would have started) with no dialog left.
        EXPECT_TRUE(WaitFor([] { return NbThreadComRunning == 0; }));
        // Gives any event still queued for the deleted dialog time to be delivered inside this
        // round.
        QTest::qWait(50);
    }
}

} // namespace

// Layout is checked in English at opening and after a measurement, then after switching to French
// while the dialog is open, and finally in a dialog opened in French.
TEST_F(DarkCountDialog, EveryRowReadsWholeInBothLanguages) {
    InterfaceLanguage language;
    ASSERT_TRUE(language.use(kLanguageEnglish));
    {
        // Opened in English, measured, then switched to French while open.
        auto dialog = makeDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        SCOPED_TRACE("English");
        ExpectEveryTextWhole(*dialog);
        Controls ui(*dialog);
        ui.ButtonActions->click();
        ASSERT_TRUE(WaitFor([&] { return dialog->CalibrationPending(); }));
        // The counter is set directly rather than through firstReading, whose checks expect the
        // French "Stopper" caption.
        m_model.change([](FakeHeadModel::State &s) { s.lightCounter = 5001; });
        ASSERT_TRUE(WaitFor([&] { return dialog->Completed(); }));
        ExpectEveryTextWhole(*dialog);
        ASSERT_TRUE(language.use(kLanguageFrench));
        QApplication::processEvents(); // the texts change, then the dialog's layout follows
        SCOPED_TRACE("switched to French");
        ExpectEveryTextWhole(*dialog);
    }
    // The first dialog was destroyed at the end of the block, so this one is built entirely in
    // French.
    auto dialog = makeDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    SCOPED_TRACE("French");
    ExpectEveryTextWhole(*dialog);
}
