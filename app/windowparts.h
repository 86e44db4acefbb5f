#pragma once
// Small pieces the units of the main window share.
#include <QApplication>
#include <QString>

namespace kesti::app {

// The wait cursor for the life of a scope, or until restore().
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore()
    {
        if (on_) {
            QApplication::restoreOverrideCursor();
            on_ = false;
        }
    }

private:
    bool on_ = true;
};

template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace kesti::app
