/*
 * Shows message boxes, or passes the request to an installed handler whose answer is returned as
 * the button. Question adds a box that withdraw() can close from outside while ask() waits in its
 * event loop.
 */
#include "app/messages.h"


namespace kesti::app {

namespace {
// Being a local static, the handler is constructed at its first use, whoever asks first.
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

// The program's own name, not the file's ("kesti").
const QString kTitle = QStringLiteral("КЕСТИ");
} // namespace

QMessageBox::StandardButton showMessage(QWidget *parent, MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons)
{
    if (handler())
        return handler()({kind, text, buttons});
    const QString &title = kTitle;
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

QMessageBox::StandardButton Question::ask(QWidget *parent, MessageKind kind, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton ifWithdrawn)
{
    // With a handler no box exists, so withdraw() has nothing to close and ifWithdrawn is not
    // used.
    if (handler())
        return handler()({kind, text, buttons});
    const QMessageBox::Icon icon = kind == MessageKind::Question   ? QMessageBox::Question
                                   : kind == MessageKind::Warning  ? QMessageBox::Warning
                                   : kind == MessageKind::Error    ? QMessageBox::Critical
                                                                   : QMessageBox::Information;
    QMessageBox box(icon, kTitle, text, buttons, parent);
    box_ = &box;
    withdrawn_ = false;
    // The event loop inside exec() is what lets withdraw() be called while the question is open.
    const int chosen = box.exec();
    box_ = nullptr;
    // The 0 that withdraw() passes to done() is no button chosen by the user, so the flag decides
    // which answer counts.
    return withdrawn_ ? ifWithdrawn : QMessageBox::StandardButton(chosen);
}

void Question::withdraw()
{
    if (!box_)
        return;
    // Set before done(), which ends exec() in ask().
    withdrawn_ = true;
    box_->done(0);
}

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace kesti::app
