// Answers the message boxes a test makes the program open.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Runs the event loop until a modal message box opens (its text is returned and the box
// closed with `button`) or the deadline passes (empty text).
inline QString closeNextBox(int deadlineMs, QMessageBox::StandardButton button = QMessageBox::Ok) {
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!seen.isEmpty())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = box->text();
            if (QAbstractButton *answer = box->button(button))
                answer->click();
            else
                box->done(0);
        }
    });
    poll.start(5);
    QElapsedTimer clock;
    clock.start();
    while (seen.isEmpty() && clock.elapsed() < deadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return seen;
}

// Calls `onShown` with the next message box that comes up modally (a question the code under
// test asks and waits on); `onShown` answers it, for example by clicking one of its buttons.
inline void whenNextBoxShows(QObject *context, std::function<void(QMessageBox &)> onShown) {
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, onShown = std::move(onShown)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        onShown(*box);
    });
    poll->start(10);
}
