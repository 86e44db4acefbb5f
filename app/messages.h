#pragma once
// Every message box of the program goes through here, so that tests can
// read and answer them without a modal loop.
#include <QMessageBox>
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

// Installs a handler in place of the real message box; an empty handler
// restores the real one. Returns the previous handler.
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace kesti::app
