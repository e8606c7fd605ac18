// A hand inside the monitor for the tests that run it as a program: a Qt generic plugin the
// monitor loads only when its environment asks for it (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=
// brumacasthand), listening on the local socket BRUMACAST_TEST_HAND names. It does what an
// observer does with the mouse, one line per command, and answers one line:
//   confirm-configuration   "Options" > "Configuration", then "Ok" once the dialog shows;
//                           answers "done" once the sending has ended (the menu item is back),
//                           or "refused: <text>" / "failed: <why>".
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtGui/qgenericplugin.h>

#include <functional>

namespace {

template <typename T> T *findInWindows(const QString &name) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *self = qobject_cast<T *>(top); self != nullptr && top->objectName() == name)
            return self;
        if (T *found = top->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

class MonitorHand final : public QObject {
public:
    explicit MonitorHand(QObject *parent)
        : QObject(parent) {
        // Once the application is up: the window is made after the plugins.
        QTimer::singleShot(0, this, [this] { listen(); });
    }

private:
    void listen() {
        const QString path = qEnvironmentVariable("BRUMACAST_TEST_HAND");
        if (path.isEmpty())
            return;
        QLocalServer::removeServer(path);
        m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void read(QLocalSocket *socket) {
        while (socket->canReadLine()) {
            const QByteArray command = socket->readLine().trimmed();
            QPointer<QLocalSocket> to(socket);
            auto answer = [to](const QString &text) {
                if (to) {
                    to->write(text.toUtf8() + '\n');
                    to->flush();
                }
            };
            if (command == "confirm-configuration")
                confirmConfiguration(answer);
            else
                answer(QStringLiteral("failed: unknown command"));
        }
    }

    // Checks `step` every 20 ms until it returns true, at most `limitMs`; then `then(true)`, or
    // `then(false)` at the limit.
    void poll(std::function<bool()> step, int limitMs, std::function<void(bool)> then) {
        auto *timer = new QTimer(this);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        connect(timer, &QTimer::timeout, this, [timer, clock, step, limitMs, then] {
            const bool done = step();
            if (!done && clock->elapsed() < limitMs)
                return;
            timer->stop();
            timer->deleteLater();
            then(done);
        });
        timer->start(20);
    }

    void confirmConfiguration(std::function<void(const QString &)> answer) {
        QAction *menu = findInWindows<QAction>(QStringLiteral("Configuration1"));
        if (menu == nullptr || !menu->isEnabled()) {
            answer(QStringLiteral("failed: no configuration menu item to choose"));
            return;
        }
        menu->trigger();
        poll(
            [] {
                auto *dialog = findInWindows<QDialog>(QStringLiteral("FormConfigBrumac"));
                return dialog != nullptr && dialog->isVisible();
            },
            60000,
            [this, answer](bool shown) {
                auto *dialog = findInWindows<QDialog>(QStringLiteral("FormConfigBrumac"));
                auto *ok = dialog != nullptr
                               ? dialog->findChild<QPushButton *>(QStringLiteral("ButtonOk"))
                               : nullptr;
                if (!shown || ok == nullptr) {
                    answer(QStringLiteral("failed: the dialog did not show"));
                    return;
                }
                ok->click();
                QPointer<QDialog> still(dialog);
                if (still && still->isVisible()) {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    answer(QStringLiteral("refused: ") +
                           (box != nullptr ? box->text() : QStringLiteral("(no text)")));
                    return;
                }
                poll(
                    [] {
                        QAction *item = findInWindows<QAction>(QStringLiteral("Configuration1"));
                        return item != nullptr && item->isEnabled();
                    },
                    60000,
                    [answer](bool ended) {
                        answer(ended ? QStringLiteral("done")
                                     : QStringLiteral("failed: the sending did not end"));
                    });
            });
    }

    QLocalServer m_server;
};

} // namespace

class MonitorHandPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "hand.json")
public:
    QObject *create(const QString &key, const QString &) override {
        if (key.compare(QLatin1String("brumacasthand"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new MonitorHand(nullptr); // the application deletes its plugins' objects
    }
};

#include "MonitorHandPlugin.moc"
