// The actions and menus of the main window, built from their descriptions
// in app/actions.cpp.
#include "app/actions.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/windowparts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kesti::app {

// Null for an unknown name, so a caller whose name may not be among the definitions has to check.
QAction *TMAIN::action(const QString &name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Does nothing for an unknown action or one marked neverHandled. A second call for the same name
// adds a handler to the first instead of replacing it, because triggered is simply connected
// again.
void TMAIN::setHandler(const QString &name, std::function<void()> handler)
{
    QAction *a = action(name);
    const ActionDef *def = findActionDef(name);
    if (!a || !def || def->neverHandled)
        return;
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    a->setProperty("hasHandler", true);
    a->setEnabled(true);
}

// Creates one action for each definition, connects those the window carries out itself, and
// disables the rest. The hasHandler property records which have work: the window's own actions
// keep their enabledAtStart state, while the others wait for setHandler() to enable them.
void TMAIN::buildActions()
{
    for (const ActionDef &def : actionDefs()) {
        auto *a = named(new QAction(QString::fromUtf8(def.caption), this), QString::fromLatin1(def.name));
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut), QKeySequence::PortableText));
        a->setProperty("category", QString::fromUtf8(def.category));
        a->setProperty("hasHandler", false);
        a->setEnabled(def.enabledAtStart);
        addAction(a);   // shortcuts work while the menus are hidden
        actions_[a->objectName()] = a;
    }
    // Each name here must be in actionDefs(), because the loop below uses what action() returns
    // directly.
    const std::pair<const char *, void (TMAIN::*)()> own[] = {
        {"DBConnect", &TMAIN::DBConnectExecute}, {"DBDisconnect", &TMAIN::DBDisconnectExecute},
        {"DBIndex", &TMAIN::DBIndexExecute},     {"DBChange", &TMAIN::DBChangeExecute},
        {"Add", &TMAIN::AddExecute},             {"Save", &TMAIN::SaveExecute},
        {"Clear", &TMAIN::ClearExecute},         {"Cancel", &TMAIN::CancelExecute},
        {"Delete", &TMAIN::DeleteExecute},
    };
    for (const auto &[name, slot] : own) {
        QAction *a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setProperty("hasHandler", true);
    }
    QAction *exit = action(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    exit->setProperty("hasHandler", true);
    QAction *about = action(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, [this] {
        // Null until setDialogs() has supplied it.
        if (about_)
            about_->exec();
    });
    about->setProperty("hasHandler", true);
    // Entry windows, the conversion and the analyses get their work from
    // setHandler(); until then they are shown disabled.
    for (const ActionDef &def : actionDefs())
        if (!action(QString::fromLatin1(def.name))->property("hasHandler").toBool())
            action(QString::fromLatin1(def.name))->setEnabled(false);
}

// Adds the entries in the order given and calls itself for submenus. A definition is read as a
// separator, then as an action, then as a submenu, and otherwise becomes a plain entry.
void TMAIN::fillMenu(QMenu *menu, const std::vector<MenuDef> &defs)
{
    for (const MenuDef &d : defs) {
        if (d.action && QLatin1String(d.action) == QLatin1String("-")) {
            menu->addSeparator();
        } else if (d.action) {
            QAction *a = action(QString::fromLatin1(d.action));
            // The menu shares the action object with the buttons and other menus that use it, so
            // its text and enabled state agree wherever it appears.
            menu->addAction(a);
            if (d.isDefault)
                menu->setDefaultAction(a);
        } else if (!d.children.empty()) {
            QMenu *sub = named(menu->addMenu(QString::fromUtf8(d.caption)), QString::fromStdString(d.objectName));
            fillMenu(sub, d.children);
        } else {
            // A plain entry with nothing behind it.
            menu->addAction(named(new QAction(QString::fromUtf8(d.caption), menu),
                                  QString::fromStdString(d.objectName)));
        }
    }
}

void TMAIN::buildMenus()
{
    for (const MenuDef &d : mainMenuDefs()) {
        QMenu *m = named(menuBar()->addMenu(QString::fromUtf8(d.caption)), QString::fromStdString(d.objectName));
        fillMenu(m, d.children);
        // These three are hidden while there is no connection; showConnectedParts() does not touch
        // the other menus.
        if (d.objectName == "MenuEdit" || d.objectName == "MenuInput" || d.objectName == "MenuAnalysis")
            connectedMenus_.push_back(m);
    }
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    fillMenu(PopupMenu1, popupMenuDefs());
}

} // namespace kesti::app
