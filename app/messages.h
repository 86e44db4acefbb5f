#pragma once
// Every message box of the program goes through here, so that tests can
// read and answer them without a modal loop.
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace kesti::app {

enum class MessageKind { Information, Warning, Error, Question };

struct MessageRequest {
    MessageKind kind;
    QString text;
    QMessageBox::StandardButtons buttons;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Shows the message (or hands it to the installed handler) and returns the
// button chosen.
QMessageBox::StandardButton showMessage(QWidget *parent, MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// A question the program takes back by itself when what it asks about is
// settled while it is on the screen.
class Question {
public:
    // Shows it as showMessage does and returns the button chosen, or
    // `ifWithdrawn` when withdraw() closed it.
    QMessageBox::StandardButton ask(QWidget *parent, MessageKind kind, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton ifWithdrawn);
    // Closes the question on the screen; nothing when none is shown.
    void withdraw();

private:
    QPointer<QMessageBox> box_;
    bool withdrawn_ = false;
};

// Installs a handler in place of the real message box; an empty handler
// restores the real one. Returns the previous handler.
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace kesti::app
