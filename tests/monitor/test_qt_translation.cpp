// Qt's own buttons follow the interface's language: "Oui" and "Non" under the French
// questions (the second-instance question, the warning of a close with automation clients).
#include "monitor/PowerWiring.h"
#include "monitor/ProgramModules.h"
#include "monitor/QtTranslation.h"

#include "tests/support/ModalBoxes.h"

#include "model/UserPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

struct Buttons {
    QString yes, no;
};

// Shows the question through `ask`, reads the buttons of the box it shows, answers No.
template <typename Ask> Buttons ButtonsOf(Ask ask) {
    Buttons seen;
    QObject context;
    whenNextBoxShows(&context, [&seen](QMessageBox &box) {
        seen.yes = box.button(QMessageBox::Yes)->text();
        seen.no = box.button(QMessageBox::No)->text();
        box.button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(ask());
    return seen;
}

TEST(QtTranslation, DialogButtonsSpeakTheInterfaceLanguage) {
    ASSERT_TRUE(UseQtTranslation(1036));
    InstallUserPrompts();
    const Buttons question =
        ButtonsOf([] { return ConfirmUser("Une instance est déjà lancée, continuer ?"); });
    EXPECT_EQ(question.yes, QStringLiteral("&Oui"));
    EXPECT_EQ(question.no, QStringLiteral("&Non"));
    const Buttons warning = ButtonsOf([] { return PowerWiring::AskCloseWithClients(nullptr); });
    EXPECT_EQ(warning.yes, QStringLiteral("&Oui"));
    EXPECT_EQ(warning.no, QStringLiteral("&Non"));

    // English needs no translation: Qt's own texts come back.
    ASSERT_TRUE(UseQtTranslation(1033));
    const Buttons english =
        ButtonsOf([] { return ConfirmUser("Another instance is running, go on?"); });
    EXPECT_EQ(english.yes, QStringLiteral("&Yes"));
    SetConfirmHandler({});
    SetShowMessageHandler({});
}

} // namespace
