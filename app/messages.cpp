#include "app/messages.h"


namespace kesti::app {

namespace {
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}
} // namespace

QMessageBox::StandardButton showMessage(QWidget *parent, MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons)
{
    if (handler())
        return handler()({kind, text, buttons});
    // The program's own name, not the file's ("kesti").
    const QString title = QStringLiteral("КЕСТИ");
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::information(parent, title, text, buttons);
    case MessageKind::Warning:
        return QMessageBox::warning(parent, title, text, buttons);
    case MessageKind::Error:
        return QMessageBox::critical(parent, title, text, buttons);
    case MessageKind::Question:
        return QMessageBox::question(parent, title, text, buttons);
    }
    return QMessageBox::NoButton;
}

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace kesti::app
